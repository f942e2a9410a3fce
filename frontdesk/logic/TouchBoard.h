// What Mesaro's touch board reads on each rebuild: the table cells and the chosen table's panes through the table service's board view, the legend's shares, and the clock line.
#pragma once
#include "core/logic/Db.h"
#include "tableservice/logic/TableBoard.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <array>

namespace frontdesk {

// One rebuild of the board: the tables passing the filter, the legend's share of each
// state over the whole floor, and the chosen table's panes when one is named (the table
// service's board view: two statements at most, whatever the panes show).
using TouchBoardView = tableservice::BoardView;
TouchBoardView loadTouchBoard(core::Db& db, const tableservice::BoardFilter& filter, const QString& chosenR_ID = {});

// The legend's captions in the board's order, state 1 to 8 ("空台" .. "买单").
QString stateCaption(int state);

// The status bar's clock, "YYYY年MM月DD日 HH:MM:SS".
QString boardClockText(const QDateTime& now);

} // namespace frontdesk
