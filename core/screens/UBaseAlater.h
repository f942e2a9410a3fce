// The sliding warning window of duplicate dish codes and reservations that found their table in use.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Reservations.h"

#include <QWidget>

class QTabWidget;
class QTableWidget;
class QTimer;

namespace core {

// "异常警告": a small window that slides up at the bottom right of the screen and lists
// dishes whose code is used twice and reservations that found their table in use.
class TFrmBaseAlater : public QWidget
{
    Q_OBJECT
public:
    TFrmBaseAlater(Db& db, int mode, QWidget* parent = nullptr);

    int mode() const { return m_mode; }
    void setMode(int mode);
    // Re-reads both lists into the grids; true when the mode's list has rows.
    bool HasAlerts();
    // Places the window just below the screen's bottom edge and lets it slide into view.
    void slideIn();

    QTableWidget* dishGrid() const { return m_dishes; }
    QTableWidget* conflictGrid() const { return m_conflicts; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void slideStep();
    void fill(const AlertLists& lists);

    Db& m_db;
    int m_mode;
    QTabWidget* m_pages = nullptr;
    QTableWidget* m_dishes = nullptr;
    QTableWidget* m_conflicts = nullptr;
    QTimer* m_slide = nullptr;
};

// Shows the alerts of `mode` when there are any. The program keeps one alerts window: a
// later call refreshes and raises the open one instead of stacking a new one per tick.
// With nothing to show and no window open, the conflict list is emptied as a closing
// window would; an open window is left as the operator sees it.
void ShowAlerts(Db& db, int mode);
// The open alerts window, or null.
TFrmBaseAlater* alertsWindow();
// Lets the state machine's requests (queued while its caller's transaction ran) open the
// window on this connection.
// Returns the route so that a caller whose connection ends first can undo it.
QMetaObject::Connection connectAlertRequests(Db& db);

} // namespace core
