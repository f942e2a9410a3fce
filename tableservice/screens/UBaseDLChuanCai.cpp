/*
 * Keeps a grid of runner bills current and opens the serving dialog for the selected one. m_shown
 * decides which list reload reads, and the timer, the list buttons and the end of a serving all
 * come together in reload, which replaces the rows and puts the selection back. FormShow does the
 * first load and starts the timer; serveCurrent stops it for as long as the dialog is open and
 * starts it again afterwards.
 */
#include "tableservice/screens/UBaseDLChuanCai.h"

#include "core/logic/Guard.h"
#include "core/logic/RoomStatus.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/UFunctions.h"
#include "tableservice/screens/UBaseDLChuanCaiMX.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tableservice {

namespace {

// Names and titles are matched by position, and reload builds its values in the same order. A new
// column must go into all three places, and the hidden columns 0 and 1 and the selected column 2
// are addressed by number.
const QStringList kFields{QStringLiteral("Aut_ID"), QStringLiteral("BNo"), QStringLiteral("R_ID"),
                          QStringLiteral("R_Name"), QStringLiteral("X_ID"), QStringLiteral("SX")};
const QStringList kTitles{QStringLiteral("Aut_ID"), QStringLiteral("BNo"), QStringLiteral("房台号"),
                          QStringLiteral("房台名"), QStringLiteral("台卡号"), QStringLiteral("上/点")};

} // namespace

TFrmBaseDLChuanCai::TFrmBaseDLChuanCai(QWidget* parent) : core::TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmBaseDLChuanCai"));
    setWindowTitle(QStringLiteral("地哩传菜"));
    m_grid = new core::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("grdBills"));
    connect(m_grid, &core::DataGrid::rowActivated, this, [this] { serveCurrent(); });
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // A tick also returns to the unfinished list, so a look at the finished or full list lasts
        // until the next refresh at most.
        m_shown = RunnerList::Unfinished;
        core::guarded([this] { reload(); });
    });
    auto* bar = new QHBoxLayout;
    auto button = [&](const char* name, const char* caption, std::function<void()> act) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // Without this, Enter could press a button of the form instead of activating the grid row.
        b->setAutoDefault(false);
        b->setMinimumHeight(48);
        connect(b, &QPushButton::clicked, this, std::move(act));
        bar->addWidget(b);
    };
    button("btnUnfinished", "未完成", [this] { showList(RunnerList::Unfinished); });
    button("btnFinished", "已完成", [this] { showList(RunnerList::Finished); });
    button("btnAll", "全部", [this] { showList(RunnerList::All); });
    button("btnPrior", "上一条", [this] { move(-1); });
    button("btnNext", "下一条", [this] { move(1); });
    button("btnServe", "上菜", [this] { serveCurrent(); });
    bar->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_grid);
    setWindowState(windowState() | Qt::WindowMaximized);
    // Leaving the board brings the report navigator back when the main window's
    // "报表中心" box asks for it.
    connect(this, &core::TFrmBase::closed, this, [this] { core::restoreNavPanelFor(this); });
}

void TFrmBaseDLChuanCai::showEvent(QShowEvent* e)
{
    core::TFrmBase::showEvent(e);
    // Inside an MDI area the frame around the form has to be maximized as well; elsewhere the cast
    // gives null and nothing happens.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->showMaximized();
}

void TFrmBaseDLChuanCai::FormShow()
{
    core::guarded([this] { reload(); });
    startTimer();
}

void TFrmBaseDLChuanCai::startTimer()
{
    // The interval is read again at each start, so a changed option takes effect after the next
    // serving or show. A value of 30 gives 30000 ms.
    const int seconds = core::golPub().option.DLRefreshTime;
    if (seconds > 0)
        m_timer->start(seconds * 1000);
    else
        m_timer->stop();
}

void TFrmBaseDLChuanCai::showList(RunnerList which)
{
    m_shown = which;
    core::guarded([this] { reload(); });
}

void TFrmBaseDLChuanCai::reload()
{
    // Taken before setRows replaces the content, to restore the position below.
    const int row = m_grid->currentRow();
    QList<QVariantList> values;
    for (const core::Row& r : readRunnerBills(core::golPub().db(), m_shown))
        values << QVariantList{r.integer(QStringLiteral("Aut_ID")), r.text(QStringLiteral("BNo")),
                               r.text(QStringLiteral("R_ID")), r.text(QStringLiteral("R_Name")),
                               r.text(QStringLiteral("X_ID")),
                               r.money(QStringLiteral("SAmount")).toString() + QLatin1Char('/')
                                   + r.money(QStringLiteral("XAmount")).toString()};
    m_grid->setRows(kFields, values);
    core::GridModel* model = m_grid->model();
    for (int c = 0; c < kFields.size(); ++c) {
        core::GridModel::Column col = model->column(c);
        col.title = kTitles.at(c);
        col.readOnly = true;
        model->setColumn(c, col);
    }
    // The hidden columns stay in the model because serveCurrent reads its keys from them.
    m_grid->view()->setColumnHidden(0, true);
    m_grid->view()->setColumnHidden(1, true);
    // The position is restored, not the bill: with row 5 current and 3 rows left, the selection
    // goes to row 2, and with no current row (-1) it goes to row 0.
    if (model->rowCount() > 0)
        m_grid->view()->setCurrentIndex(model->index(qBound(0, row < 0 ? 0 : row, model->rowCount() - 1), 2));
}

// Steps past either end stay on the end row; from no selection (-1) both directions land on row 0.
void TFrmBaseDLChuanCai::move(int step)
{
    const int rows = m_grid->model()->rowCount();
    if (rows > 0)
        m_grid->view()->setCurrentIndex(
            m_grid->model()->index(qBound(0, m_grid->currentRow() + step, rows - 1), 2));
}

void TFrmBaseDLChuanCai::serveCurrent()
{
    if (m_grid->currentRow() < 0)
        return;
    // The keys are copied out of the grid now, since the reload further down may put another bill
    // on this row.
    const qint64 bill = m_grid->currentValue(QStringLiteral("Aut_ID")).toLongLong();
    const QString bno = m_grid->currentValue(QStringLiteral("BNo")).toString();
    const QString rid = m_grid->currentValue(QStringLiteral("R_ID")).toString();
    // The dialog runs its own event loop, in which a tick would still fire and rebuild the grid
    // behind it.
    m_timer->stop();
    core::Db& db = core::golPub().db();
    {
        TFrmBaseDLChuanCaiMX dialog(db, bill, rid, this);
        dialog.exec();
    }
    // The dialog's result is not looked at: the mark and the reload run after a cancel too. The
    // mark comes first so that the list is read after it.
    core::guarded([&] {
        core::MarkTableServed(db, rid, bno, bill);
        reload();
    });
    // Outside the guard, so refreshing resumes even when marking or reading has failed.
    startTimer();
}

} // namespace tableservice
