/*
 * Interprets what is typed into the command box and holds a few helpers beside it. readCommand
 * tries the exact words first, then a text containing TIME, then a plain number, and marks
 * administrator commands as refused for other users. It carries nothing out: the caller must look
 * at refused before acting on the command.
 */
#include "core/logic/CommandBox.h"

#include "core/logic/Procedures.h"

namespace core {

namespace {

struct Word
{
    const char* text;
    BoxCommand command;
};

// Entries must be upper case, as readCommand compares them with the upper-cased input.
constexpr Word kWords[] = {
    {"CHECKORDER", BoxCommand::CheckOrder}, {"DESIGNMENU", BoxCommand::DesignMenu},
    {"TOOLBAR", BoxCommand::ToolBar},       {"MENUBAR", BoxCommand::MenuBar},
    {"NAVBAR", BoxCommand::NavBar},         {"ALATER", BoxCommand::Alerts},
    {"INF", BoxCommand::Reminder},          {"SKIN", BoxCommand::Skin},
    {"INIT", BoxCommand::Init},             {"CLEARACCOUNT", BoxCommand::ClearAccount},
};

} // namespace

bool isAdministratorCommand(BoxCommand command)
{
    return command == BoxCommand::DesignMenu || command == BoxCommand::Init
        || command == BoxCommand::ClearAccount;
}

BoxAction readCommand(const QString& text, bool isAdmin)
{
    const QString upper = text.toUpper();
    BoxAction action;
    for (const Word& w : kWords) {
        if (upper == QLatin1String(w.text)) {
            action.command = w.command;
            break;
        }
    }
    // The number is what follows the first four characters: "TIME30" or "time 30" gives 30, while
    // "TIME" alone throws.
    if (action.command == BoxCommand::None && upper.contains(QLatin1String("TIME"))) {
        const QString rest = text.mid(4);
        bool ok = false;
        const int interval = rest.trimmed().toInt(&ok);
        if (!ok)
            throw Error(QStringLiteral("'%1' is not a valid integer value").arg(rest));
        action.command = BoxCommand::Time;
        action.value = interval;
    }
    if (action.command == BoxCommand::None) {
        bool ok = false;
        const int tag = text.trimmed().toInt(&ok);
        if (ok) {
            action.command = BoxCommand::Function;
            action.value = tag;
        }
    }
    // The command stays filled in even when refused; function numbers are never refused here.
    action.refused = isAdministratorCommand(action.command) && !isAdmin;
    return action;
}

QString initModeText(bool isInit)
{
    return isInit ? QStringLiteral("true") : QStringLiteral("false");
}

void ClearAccount(Db& db)
{
    callProcedure(db, QStringLiteral("MP_ClearAccount1"), {0});
}

// The caller owns the counter: starting from 0, calls 1 to 300 answer false, and call 301 answers
// true and restarts it.
bool reservationTickDue(int& ticks)
{
    ++ticks;
    if (ticks <= 300)
        return false;
    ticks = 0;
    return true;
}

} // namespace core
