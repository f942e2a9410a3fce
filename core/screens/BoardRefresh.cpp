/*
 * Folds a burst of boardChanged signals into one refresh on the next turn of the event loop. A
 * helper object owned by the board carries the flag and is the context of both the connection and
 * the timer, so both end with the board.
 */
#include "core/screens/BoardRefresh.h"

#include "core/logic/Guard.h"
#include "core/logic/RoomStatus.h"

#include <QObject>
#include <QTimer>
#include <QWidget>

namespace core {

void refreshOnBoardChanges(QWidget* board, std::function<void()> refresh)
{
    auto* pending = new QObject(board);
    pending->setProperty("pending", false);
    QObject::connect(&BoardNotifier::instance(), &BoardNotifier::boardChanged, pending,
                     [board, pending, refresh = std::move(refresh)](const QString&) {
                         if (pending->property("pending").toBool())
                             return;
                         pending->setProperty("pending", true);
                         QTimer::singleShot(0, pending, [board, pending, refresh] {
                             // Cleared before the refresh, so a change signalled while it runs
                             // queues another.
                             pending->setProperty("pending", false);
                             if (board->isVisible())
                                 guarded([&] { refresh(); });
                         });
                     });
}

} // namespace core
