// The function dispatcher: opening a function, an editor or a shell target by its tag.
#pragma once
#include "core/logic/Rights.h"
#include "core/logic/ZuzOvoPublic.h"

#include <QString>
#include <functional>

class QMdiArea;
class QWidget;

namespace core {

class TDM;
class TFrmBase;

// The rights context of the logged-in operator of the program's shared routines object; a
// failed lookup is recorded in the program's error log.
RightsContext rightsContextOf(const TZuzOvoPublic& pub);

// Where child windows open (the main window's frame) and where the branding's web address
// comes from. Without a frame child windows open as windows of their own.
// Setting a frame clears what the window around the last one added to the services'
// dispatch frame.
void setDispatchFrame(QMdiArea* frame, std::function<QString()> webAddress = {});
QMdiArea* dispatchFrame();

// The report navigator beside the dispatch frame, for a screen opened in the frame: a
// screen that needs the full width hides it, and closing it shows the navigator again when
// the operator keeps it on. Nothing for a screen outside the frame.
void hideNavPanelFor(const QWidget* child);
void restoreNavPanelFor(const QWidget* child);
// The data module of the window around the dispatch frame (null without one).
TDM* frameDataModule();

// Opens the function of a tag for the logged-in operator of golPub: the right is looked
// up (message 1064 and nothing more without it), the tag becomes the current one, the
// opening is logged, then the screen opens as its tag says. A tag whose screen is not
// registered (or that is not a function) opens nothing. Errors go to the error handler.
void OpenFunction(int tag);

// The open child window of a tag, or null.
TFrmBase* openChildWindow(int tag);

// A list screen's editors. A mask of 0 looks up the editor number's own right. The answer
// is the editor's "saved" flag; an unknown or unregistered number answers false.
bool OpenMasterEdit(int number, const QString& keyValue, bool bNew, const QString& TField,
                    const QString& TValue, int mask, QString* savedKey = nullptr);
// Stock documents: no rights lookup (the list hands its own mask); logged, not made current.
bool OpenBillEdit(int number, const QString& keyText, bool bNew, const QString& TField,
                  const QString& TValue, int mask);

// The category editor for a tree of categories kept in `tableName` (mode 1 add, 0 edit).
void EditTypeContent(QWidget* tree, const QString& tableName, const QString& nodeText, int mode);

// The column settings of a grid of the dictionary: administrators only (others get message
// 1113). False for an empty name or when no settings screen is linked.
bool GridColumnSetup(const QString& gridName);

} // namespace core
