/*
 * Shows a small always-on-top window with two tables of alerts, of which ShowAlerts keeps one open
 * at a time. A request arrives over the route made by connectAlertRequests and runs ShowAlerts,
 * which reads the lists first and then refreshes the open window or builds, fills and slides in a
 * new one. The window reads the lists again through its own m_db each time it is filled. Closing
 * it also clears the conflicts through that connection.
 */
#include "core/screens/UBaseAlater.h"
#include "core/logic/Guard.h"
#include "core/logic/RoomStatus.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace core {

namespace {

// A QPointer turns null by itself when its object is deleted, so nothing has to reset it after
// WA_DeleteOnClose removes the window.
QPointer<TFrmBaseAlater> g_window;

QTableWidget* makeGrid(const QString& name, const QStringList& titles, QWidget* parent)
{
    auto* grid = new QTableWidget(0, int(titles.size()), parent);
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels(titles);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

// Drops the year, so 18:30 on 9 March reads 03-09 18:30. An invalid or missing time gives an empty
// cell.
QString shortTime(const Row& r, const QString& field)
{
    const QDateTime t = r.dateTime(field);
    return t.isValid() ? t.toString(QStringLiteral("MM-dd HH:mm")) : QString();
}

void fillRows(QTableWidget* grid, const Rows& rows, const std::function<QStringList(const Row&)>& cells)
{
    // The rows must exist before setItem, which ignores cells outside the table. Setting the count
    // also removes surplus rows of an earlier fill, and setItem deletes the item it replaces.
    grid->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList texts = cells(rows.at(i));
        for (int c = 0; c < texts.size(); ++c)
            grid->setItem(i, c, new QTableWidgetItem(texts.at(c)));
    }
}

QRect screenArea(const QWidget* w)
{
    // The fixed rectangle keeps the slide's arithmetic defined when neither the widget nor the
    // application has a screen.
    QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 1024, 768);
}

} // namespace

TFrmBaseAlater::TFrmBaseAlater(Db& db, int mode, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_db(db), m_mode(mode)
{
    setObjectName(QStringLiteral("FrmBaseAlater"));
    setWindowTitle(QStringLiteral("异常警告"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(460, 240);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_dishes = makeGrid(QStringLiteral("DBGrid1"),
                        {QStringLiteral("编号"), QStringLiteral("出品名称"), QStringLiteral("英文名称")}, m_pages);
    m_conflicts = makeGrid(QStringLiteral("DBGrid2"),
                           {QStringLiteral("矛盾时间"), QStringLiteral("房台号"), QStringLiteral("到达时间"),
                            QStringLiteral("现在状态"), QStringLiteral("备注")},
                           m_pages);
    // The order of the tabs matters, because setMode uses the mode's value as the tab index.
    m_pages->addTab(m_dishes, QStringLiteral("出品编号重复"));
    m_pages->addTab(m_conflicts, QStringLiteral("矛盾房台"));
    // The grids' fixed parts take the window's colour.
    const QString headerStyle = QStringLiteral("QHeaderView::section { background-color: %1; }")
                                    .arg(palette().color(QPalette::Window).name());
    m_dishes->horizontalHeader()->setStyleSheet(headerStyle);
    m_conflicts->horizontalHeader()->setStyleSheet(headerStyle);

    auto* refresh = new QPushButton(QStringLiteral("刷新"), this);
    refresh->setObjectName(QStringLiteral("btnRefresh"));
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    // The result is ignored: a refresh that finds nothing empties the grids but leaves the window
    // open.
    connect(refresh, &QPushButton::clicked, this, [this] { guarded([this] { HasAlerts(); }); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(refresh);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);

    m_slide = new QTimer(this);
    m_slide->setInterval(100);
    connect(m_slide, &QTimer::timeout, this, &TFrmBaseAlater::slideStep);

    setMode(mode);
}

void TFrmBaseAlater::setMode(int mode)
{
    m_mode = mode;
    // Another mode is still stored for HasAlerts but leaves the current tab as it is.
    if (mode == AlertDuplicateDishes || mode == AlertReservationConflicts)
        m_pages->setCurrentIndex(mode);
}

void TFrmBaseAlater::fill(const AlertLists& lists)
{
    fillRows(m_dishes, lists.duplicateDishes, [](const Row& r) {
        return QStringList{r.text(QStringLiteral("C_ID")), r.text(QStringLiteral("C_Name")),
                           r.text(QStringLiteral("JianPin"))};
    });
    fillRows(m_conflicts, lists.conflicts, [](const Row& r) {
        return QStringList{shortTime(r, QStringLiteral("MDTime")), r.text(QStringLiteral("R_ID")),
                           shortTime(r, QStringLiteral("orderDate")), r.text(QStringLiteral("NowStatus")),
                           r.text(QStringLiteral("Remark"))};
    });
}

bool TFrmBaseAlater::HasAlerts()
{
    const AlertLists lists = readAlerts(m_db);
    fill(lists);
    // Both grids were filled whatever the mode; only the result depends on it. The namespace is
    // spelled out because this method hides the free function of the same name.
    return core::HasAlerts(lists, m_mode);
}

void TFrmBaseAlater::slideIn()
{
    const QRect area = screenArea(this);
    // QRect::bottom() is the last row inside the area, hence the + 1. On a 1080 high screen
    // starting at 0 the window starts at y 1080, fully out of sight.
    move(area.right() + 1 - width(), area.bottom() + 1);
    show();
    m_slide->start();
}

void TFrmBaseAlater::slideStep()
{
    const QRect area = screenArea(this);
    // The window rests 20 pixels above the bottom edge. At 240 high on a 1080 high screen that is
    // 1080 - 240 - 20 = 820, reached from 1080 in 13 steps of 20; the next tick stops the timer.
    // qMax keeps a shorter last step from overshooting.
    const int restTop = area.bottom() + 1 - height() - 20;
    if (y() > restTop)
        move(x(), qMax(restTop, y() - 20));
    else
        m_slide->stop();
}

void TFrmBaseAlater::closeEvent(QCloseEvent* event)
{
    m_slide->stop();
    guarded([this] { clearConflicts(m_db); });
    event->accept();
}

void ShowAlerts(Db& db, int mode)
{
    const AlertLists lists = readAlerts(db);
    if (!HasAlerts(lists, mode)) {
        if (!g_window)
            clearConflicts(db);
        return;
    }
    if (g_window) {
        g_window->setMode(mode);
        g_window->HasAlerts();
        g_window->show();
        g_window->raise();
        return;
    }
    auto* w = new TFrmBaseAlater(db, mode);
    g_window = w;
    // Filled before it slides in, so the window never appears with empty grids first.
    w->HasAlerts();
    w->slideIn();
}

TFrmBaseAlater* alertsWindow()
{
    return g_window.data();
}

QMetaObject::Connection connectAlertRequests(Db& db)
{
    // One route only, to the connection named last.
    static QMetaObject::Connection route;
    // On the first call the connection is still empty and disconnecting it does nothing.
    QObject::disconnect(route);
    // The lambda keeps a reference to db, so db must outlive the route or the caller must
    // disconnect it first. The application object as context ends the route when it is destroyed.
    route = QObject::connect(&BoardNotifier::instance(), &BoardNotifier::alertsRequested,
                             QCoreApplication::instance(),
                             [&db](int mode) { guarded([&] { ShowAlerts(db, mode); }); });
    return route;
}

} // namespace core
