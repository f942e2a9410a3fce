// The main window's command box: what a typed text asks for.
#pragma once
#include "core/logic/Db.h"

#include <QString>

namespace core {

// What a text typed into the main window's command box asks for.
enum class BoxCommand {
    None,           // neither a command nor a number: ignored without a message
    CheckOrder,     // "CHECKORDER": the reservation check now
    DesignMenu,     // "DESIGNMENU": the menu designer
    ToolBar,        // "TOOLBAR": show or hide the toolbar
    MenuBar,        // "MENUBAR": nothing
    NavBar,         // "NAVBAR": switch the navigator panel and its splitter
    Alerts,         // "ALATER": the anomaly warnings
    Reminder,       // "INF": the reminder window
    Skin,           // "SKIN": the skin dialog
    Init,           // "INIT": switch the initialisation mode
    ClearAccount,   // "CLEARACCOUNT": clear the business data
    Time,           // any text containing "TIME": the background timer's interval
    Function,       // a whole number: that function tag through the dispatcher
};

struct BoxAction
{
    BoxCommand command = BoxCommand::None;
    int value = 0;          // the interval of Time, the tag of Function
    bool refused = false;   // an administrator's command typed by anyone else
};

// Commands that clear data, open the designers or change how captions are stored: only an
// administrator may run them.
bool isAdministratorCommand(BoxCommand command);

// Reads the typed text (without case). The commands are tried in a fixed order and the
// first that matches takes the text; a Time text whose rest (from the fifth character) is
// not a whole number throws Error, which the application error handler shows.
BoxAction readCommand(const QString& text, bool isAdmin);

// The text the box shows after "INIT" switched the mode.
QString initModeText(bool isInit);

// Clears the business data through the stored routine (the catalog's own procedure).
void ClearAccount(Db& db);

// The main window's one-second tick counts towards the reservation check: true on every
// 301st tick (about every five minutes, never at start), when the counter starts again.
bool reservationTickDue(int& ticks);

} // namespace core
