// The back office's start-up: its sequence, marker files, start-up scripts and error log.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Operator.h"
#include "core/logic/ProgramKind.h"

#include <QDate>

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace core {

class TDM;
class TZuzOvoPublic;

// The marker files of the program folder that the back office's start-up reads.
struct StartMarkers
{
    bool net = false;       // "net": network workstation
    bool sample = false;    // "sample": training catalog
    bool quillet = false;   // the counter program is installed beside us
    bool mesaro = false;    // the table-service front desk is installed beside us
    bool sardeno = false;   // the takeout front desk (not ours) is installed beside us
};
StartMarkers readStartMarkers();

// A start-up script as the menu designer exports it: one statement per line; ";" also ends
// a statement (outside quotes). Blank lines and "GO" lines are no statements.
QStringList splitScript(const QString& text);

// Runs "Template/<baseName><edition>" of the program folder, statement by statement, each in
// its stored form and without a transaction. A missing file is skipped (false); a failing
// statement throws DbError naming the script.
bool runStartupScript(Db& db, const QString& baseName, int edition);

// Writes the error text under the time "YYYY-MM-DD HH:MM:SS" into "errorlog.ini", in the
// program's section. A second error in the same second replaces the first.
void writeErrorLog(ProgramKind kind, const QString& text,
                   const QDateTime& now = QDateTime::currentDateTime());

// What the application error handler shows, in order (the error text first), and whether
// the program then ends.
struct ErrorResponse
{
    QStringList boxes;
    bool terminate = false;
};
ErrorResponse errorResponse(ProgramKind kind, const QString& text);

// The back office's edition number (the start-up scripts' and the reports' edition).
inline constexpr int kBackOfficeEdition = 3;

// What the back office's start-up needs of its main window: the steps that show something
// or ask the operator. The sequence and its rules stay in runBackOfficeStartUp.
class BackOfficeFrame
{
public:
    virtual ~BackOfficeFrame() = default;
    // The front-desk buttons of the programs installed beside us.
    virtual void showInstalled(const StartMarkers& markers) = 0;
    // Starts a program of the program folder (the card server link on a network station);
    // whether it started is not the start-up's concern.
    virtual void startProgram(const QString& program) = 0;
    // The catalog is open: the branding's title and version, the alert route, the clock.
    virtual void catalogOpened(TDM& dm) = 0;
    // The workstation's date.
    virtual QDate today() = 0;
    // The colour of the window's buttons as a Windows colour value, which the grids take as
    // their fixed colour.
    virtual int buttonColour() = 0;
    virtual void applySkin(int skinNo) = 0;
    // The login; true once an operator logged in.
    virtual bool login(TZuzOvoPublic& pub) = 0;
    virtual void showOperator(const Operator& op) = 0;
    virtual void loadOpenShift(TZuzOvoPublic& pub) = 0;
    // The menus, toolbar and report bar from the function table; `navShown` is the stored
    // choice of the navigator panel.
    virtual void buildMenus(bool navShown) = 0;
    // The title's mark of the training catalog.
    virtual void markSample() = 0;
    // The navigator's page to show (the stored one, 0 without one).
    virtual void showNavPage(int page) = 0;
    // Everything ran through.
    virtual void ready() = 0;
};

// The back office's start-up, in order: the shared routines' flags, the marker files, the
// grid dictionary, the card server link on a network station, the catalog (a refused
// connection stops), the start-up scripts "ver" and "Rep" of the edition, the options and
// the skin (1-5, else 1), the login (no operator stops), the open shift, the menus (not in
// initialisation mode), the training mark, the navigator's page and on a network station
// the server's date (a wrong date stops). False when the start-up stopped; an error on the
// way throws, and the caller's guard shows it.
bool runBackOfficeStartUp(TZuzOvoPublic& pub, TDM& dm, BackOfficeFrame& frame);

} // namespace core
