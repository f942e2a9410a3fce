#include "frontdesk/logic/TouchBoard.h"

namespace frontdesk {

using tableservice::BoardFilter;

TouchBoardView loadTouchBoard(core::Db& db, const BoardFilter& filter)
{
    TouchBoardView v;
    v.cells = tableservice::loadRoomCells(db, filter);
    v.shares = filter.kind == BoardFilter::Kind::All ? tableservice::LegendShares(v.cells)
                                                     : tableservice::LegendShares(db);
    return v;
}

QString stateCaption(int state)
{
    for (const tableservice::LegendPanel& p : tableservice::legendPanels())
        if (p.state == state)
            return QString::fromUtf8(p.caption);
    return QString();
}

QString boardClockText(const QDateTime& now)
{
    return now.toString(QStringLiteral("yyyy年MM月dd日 HH:mm:ss"));
}

} // namespace frontdesk
