// The function table B_Model: function tags, how each screen opens, and the rights that go with it.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Rights.h"

#include <QList>
#include <QString>

namespace core {

// How the dispatcher shows the screen of a function tag.
enum class OpenWay {
    Modal,          // created, shown modally, released when it closes
    ModalTagOnly,   // as Modal, but the screen gets its tag and no rights mask
    Child,          // the single child window of its kind, created under a redraw lock
    ChildPlain,     // the single child window, created and raised without the lock
    List,           // as Child, filled by the list screen's own preparation instead of shown
    Shell,          // a document, address or program handed to the desktop
};

// One function of the back office: its tag, the screen class that serves it, the caption
// the screen carries and the way it opens.
struct FunctionEntry
{
    int tag = 0;
    QString screen;
    QString caption;
    OpenWay way = OpenWay::Modal;
};

// The dispatcher's table; null for a tag that opens nothing.
const FunctionEntry* findFunction(int tag);
QList<FunctionEntry> functionEntries();

// The editors the list screens open by number (master data and stock documents).
struct EditorEntry
{
    int number = 0;
    QString screen;
    QString caption;
};
const EditorEntry* findMasterEditor(int number);
const EditorEntry* findBillEditor(int number);
QList<EditorEntry> masterEditors();
QList<EditorEntry> billEditors();

// Function tags the dispatcher treats itself.
inline constexpr int kTagCalculator = 1902;
inline constexpr int kTagReportTool = 1903;
inline constexpr int kTagWebSite = 2902;
inline constexpr int kTagHelp = 2903;
inline constexpr int kTagTableBoard = 3102;

// What a shell-way function hands to the desktop.
struct ShellTarget
{
    enum class Kind { None, Program, Document, Address };
    Kind kind = Kind::None;
    QString value;     // program name, absolute file path or web address
};
// `helpFile` is the help file's path in the program folder, `webAddress` the branding's
// address. The branding's address is data anyone with the branding file can change, so only
// an http or https address is handed on: anything else (a file, a program, a script) is None.
ShellTarget shellTargetOf(int tag, const QString& helpFile, const QString& webAddress);
bool isWebAddress(const QString& address);

// The caption of the function with this tag in B_Model (empty when none).
QString functionName(Db& db, int tag);

// Writes the opening of a function to the event log ("89001" with the operator's name, the
// screen named by the function's caption). A log that cannot be written does not stop the
// opening; it is recorded like a failed rights lookup.
void logOpening(Db& db, const RightsContext& ctx, int tag);

// The first steps of every opening by tag: the operator's rights mask (none refuses with
// UserError 1064), then the current function tag and the log row. Answers the mask.
int admitFunction(Db& db, const RightsContext& ctx, int tag, int& currentTag);

// The master-data editors' admission: a list screen hands its own mask; without one the
// editor's own number is looked up (not the list's tag). None refuses with UserError 1064.
int admitMasterEdit(Db& db, const RightsContext& ctx, int number, int mask, int& currentTag);

} // namespace core
