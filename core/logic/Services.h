// The program's services: what screens, programs and tests install for the rest to reach.
#pragma once
#include "core/logic/GridSettings.h"
#include "core/logic/ProgramKind.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace core {

class Prompter;
class TDM;
class TFrmBase;
class TFrmMain;
class TZuzOvoPublic;
struct DisplayDocument;
class UserError;
struct ReportDefinition;
struct ShellTarget;

// Creates a screen without a parent; the dispatcher sets its tag and mask and shows it.
using ScreenFactory = std::function<TFrmBase*()>;
// Runs one report modally for the owner window and returns.
using ReportRunner = std::function<void(QWidget* owner, const ReportDefinition& report)>;
// The report designer, modal.
using ReportDesigner = std::function<void(QWidget* owner)>;
// Opens the menu designer without waiting.
using MenuDesignOpener = std::function<void()>;
// The category editor: tree, table name, node text (empty when adding), mode (1 add, 0 edit).
using TypeContentEditor = std::function<void(QWidget* tree, const QString& tableName,
                                             const QString& nodeText, int mode)>;
// The column settings of one grid of the dictionary, modal; answers its result.
using GridColumnEditor = std::function<bool(const QString& gridName)>;
// The front-desk defaults the table board needs; it shows its own message and the options
// screen when it fails.
using PosDefaultsCheck = std::function<bool()>;
// Prints laid-out pages without a dialog to the printer named (the system's default printer
// when the name is empty).
using DocumentPrinter = std::function<void(const DisplayDocument& doc, const QString& printerName)>;
// Shows laid-out pages in a print preview for the owner window.
using DocumentPreviewer = std::function<void(QWidget* parent, const DisplayDocument& doc)>;
// Hands a document, address or program to the desktop.
using ShellOpener = std::function<void(const ShellTarget& target)>;
// The application error handler: shows, logs and applies the program's rules to an error.
using ErrorHandler = std::function<void(const QString& text)>;
// Shows a refusal of a business rule to the operator.
using RefusalHandler = std::function<void(const UserError& refusal)>;
// Shows a numbered message (the input boxes' messages).
using NumberedMessageHandler = std::function<void(int number)>;

// The window that holds the child windows (the back office's main window), as the screens
// opened in it reach it. Empty without one: child windows are then windows of their own.
struct DispatchFrame
{
    // Where child windows open (a QMdiArea).
    QPointer<QObject> area;
    // The report navigator beside the area: screens that need the full width hide it, and
    // closing them shows it again when the operator keeps it on ("报表中心").
    std::function<void(bool shown)> showNavPanel;
    std::function<bool()> navPanelKept;
    // The data module of the window's catalog connection.
    std::function<TDM*()> dataModule;
};

// The back office main window's steps that tests replace; an empty one runs the window's
// own (the function table's menus, the login form, the platform's program starter, the
// workstation's date).
struct MainWindowSteps
{
    std::function<bool(TZuzOvoPublic&)> login;            // true once an operator logged in
    std::function<void(TFrmMain&)> BuildMenus;
    std::function<void(TFrmMain&)> BuildToolbar;
    std::function<void(TFrmMain&)> BuildReportNav;
    std::function<void(TFrmMain&, int mode)> ShowAlerts;
    std::function<void(TFrmMain&)> onTimer;               // the one-second tick's work
    // Raising or starting the front desks and the programs the start-up runs.
    std::function<bool(const QString& windowClass, const QString& program)> raiseOrStart;
    std::function<bool(const QString& program)> startProgram;
    std::function<QDate()> today;                         // the workstation's date
};

// One per program, filled at start: the programs install the Qt parts (installQtServices)
// and the screens they link (each subsystem's registerScreens()), tests install fakes. An
// empty member means "not linked": the routines that reach it then open nothing, the
// prompter and the handlers write to standard error, a numbered message shows its number.
struct Services
{
    ProgramKind program = ProgramKind::Corvane;

    std::shared_ptr<Prompter> prompter;
    ErrorHandler errorHandler;
    RefusalHandler refusalHandler;
    NumberedMessageHandler numberedMessage;

    // The screens per function tag and per editor number.
    QHash<int, ScreenFactory> functions;
    QHash<int, ScreenFactory> masterEditors;
    QHash<int, ScreenFactory> billEditors;
    ReportRunner reportRunner;
    ReportDesigner reportDesigner;
    MenuDesignOpener menuDesigner;
    TypeContentEditor typeContentEditor;
    GridColumnEditor gridColumnEditor;
    PosDefaultsCheck posDefaultsCheck;
    // Where the grids keep their dictionary; the file dialogs of exports and pictures.
    GridServiceSettings grids;

    // Where prints go; tests put recorders in their place.
    DocumentPrinter printDocument;
    DocumentPreviewer previewDocument;

    ShellOpener shellOpener;
    DispatchFrame dispatchFrame;
    // The branding's web address that the web-site function opens.
    std::function<QString()> webAddress;

    MainWindowSteps mainWindow;
    // The server settings dialog the data module opens when it cannot connect (true once
    // settings were stored), and the training-account chooser of the marker "sample".
    std::function<bool(TDM&)> showLinkDB;
    std::function<void(TDM&)> showLearnAccount;
    // What ends the program after a repair, backup or restore: the connection then stands
    // on a catalog the running screens did not see. Tests put a recorder in its place.
    std::function<void()> programEnder;
};

Services& services();
// Back to an empty set (tests, between cases).
void resetServices();

} // namespace core
