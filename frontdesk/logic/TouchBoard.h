// What Mesaro's touch board reads on each rebuild: the table cells through the table service's board query, the legend's shares, and the clock line.
#pragma once
#include "core/logic/Db.h"
#include "tableservice/logic/TableBoard.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <array>

namespace frontdesk {

// One rebuild of the board: the tables passing the filter and the legend's share of each
// state over the whole floor.
struct TouchBoardView
{
    QList<tableservice::TRoomStatus> cells;
    std::array<QString, tableservice::kBoardStates> shares;   // state s at s-1
};
// With no filter the cells are the whole floor and give the shares themselves; a filtered
// board counts the floor apart.
TouchBoardView loadTouchBoard(core::Db& db, const tableservice::BoardFilter& filter);

// The legend's captions in the board's order, state 1 to 8 ("空台" .. "买单").
QString stateCaption(int state);

// The status bar's clock, "YYYY年MM月DD日 HH:MM:SS".
QString boardClockText(const QDateTime& now);

} // namespace frontdesk
