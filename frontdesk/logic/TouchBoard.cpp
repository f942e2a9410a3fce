/*
 * Passes the board's load on to the table service and formats the captions and clock text around
 * it.
 */
#include "frontdesk/logic/TouchBoard.h"

namespace frontdesk {

using tableservice::BoardFilter;

TouchBoardView loadTouchBoard(core::Db& db, const BoardFilter& filter, const QString& chosenR_ID)
{
    return tableservice::loadBoardView(db, filter, chosenR_ID);
}

QString stateCaption(int state)
{
    for (const tableservice::LegendPanel& p : tableservice::legendPanels())
        if (p.state == state)
            return QString::fromUtf8(p.caption);
    // A state without a legend panel gets an empty caption, not an error.
    return QString();
}

QString boardClockText(const QDateTime& now)
{
    return now.toString(QStringLiteral("yyyy年MM月dd日 HH:mm:ss"));
}

} // namespace frontdesk
