/*
 * Shows the dishes waiting to be put out and lets the kitchen mark one as done under a chef's
 * name. reload fills the grid for the view chosen in m_shown, driven by the buttons, the first
 * showing and a repeating timer. putOut stops that timer while the chef is picked, records the
 * line and adds its key to m_putOut, from which the put-out view is read.
 */
#include "tableservice/screens/UBaseCBChuPin.h"

#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "tableservice/logic/KitchenFlow.h"
#include "tableservice/screens/UBaseSelCS.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tableservice {

namespace {

// The order matters: kTitles runs parallel to this list, and reload hides column 0, the key.
const QStringList kFields{QStringLiteral("Aut_ID"), QStringLiteral("R_ID"), QStringLiteral("C_Name"),
                          QStringLiteral("Amount"), QStringLiteral("Unit"), QStringLiteral("JGWay"),
                          QStringLiteral("CPCS")};
const QStringList kTitles{QStringLiteral("Aut_ID"), QStringLiteral("房号"), QStringLiteral("出品名称"),
                          QStringLiteral("数量"), QStringLiteral("单位"), QStringLiteral("做法"),
                          QStringLiteral("厨师")};

} // namespace

TFrmBaseCBChuPin::TFrmBaseCBChuPin(QWidget* parent) : core::TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmBaseCBChuPin"));
    setWindowTitle(QStringLiteral("吧厨出品"));
    m_grid = new core::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("grdLines"));
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, [this] { core::guarded([this] { reload(); }); });
    auto* bar = new QHBoxLayout;
    auto button = [&](const char* name, const char* caption, std::function<void()> act) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // In a dialog an auto-default button can be pressed by Enter; here a line should be put
        // out only by a deliberate press.
        b->setAutoDefault(false);
        b->setMinimumHeight(48);
        connect(b, &QPushButton::clicked, this, std::move(act));
        bar->addWidget(b);
    };
    button("btnPrior", "上一条", [this] { move(-1); });
    button("btnNext", "下一条", [this] { move(1); });
    button("btnWaiting", "未完成", [this] {
        m_shown = Shown::Waiting;
        core::guarded([this] { reload(); });
    });
    button("btnPutOutList", "已出品", [this] {
        m_shown = Shown::PutOut;
        core::guarded([this] { reload(); });
    });
    button("btnCancelled", "已取消", [] {});
    button("btnPutOut", "完成出品", [this] { putOut(); });
    bar->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_grid);
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TFrmBaseCBChuPin::showEvent(QShowEvent* e)
{
    core::TFrmBase::showEvent(e);
    // Inside the main window's frame the form's parent is the sub-window, and that is what has to
    // be maximised; elsewhere the cast gives null and nothing more is done.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->showMaximized();
}

void TFrmBaseCBChuPin::FormShow()
{
    core::guarded([this] { reload(); });
    startTimer();
}

void TFrmBaseCBChuPin::startTimer()
{
    // The option is read at each start, so a changed interval takes effect after the next putOut.
    // It counts in seconds: 30 gives 30000 milliseconds, and 0 or less turns the refresh off.
    const int seconds = core::golPub().option.CBRefreshTime;
    if (seconds > 0)
        m_timer->start(seconds * 1000);
    else
        m_timer->stop();
}

void TFrmBaseCBChuPin::reload()
{
    // Remembered before the rows are replaced. It is a position, not a line's key, so after a
    // change in the list it may point at another dish.
    const int row = m_grid->currentRow();
    core::Db& db = core::golPub().db();
    core::Rows rows;
    if (m_shown == Shown::Waiting) {
        rows = readWaitingLines(db);
        // A fresh waiting list forgets the lines finished earlier, so the put-out view holds those
        // done since the last waiting reload.
        m_putOut.clear();
    } else {
        rows = readLinesById(db, m_putOut);
    }
    QList<QVariantList> values;
    for (const core::Row& r : rows) {
        QVariantList v;
        // The amount is read as money and shown as its text; the other fields are passed on as
        // they came.
        for (const QString& f : kFields)
            v << (f == QLatin1String("Amount") ? QVariant(r.money(f).toString()) : r.value(f));
        values << v;
    }
    m_grid->setRows(kFields, values);
    core::GridModel* model = m_grid->model();
    for (int c = 0; c < kFields.size(); ++c) {
        core::GridModel::Column col = model->column(c);
        col.title = kTitles.at(c);
        col.readOnly = true;
        model->setColumn(c, col);
    }
    // Hidden only from view: putOut still reads the key from this column.
    m_grid->view()->setColumnHidden(0, true);
    // The old position is kept within the new list: row 9 with 4 rows left becomes row 3, and no
    // current row (-1) becomes row 0. The index uses column 1 because column 0 is hidden.
    if (model->rowCount() > 0)
        m_grid->view()->setCurrentIndex(model->index(qBound(0, row, model->rowCount() - 1), 1));
}

void TFrmBaseCBChuPin::move(int step)
{
    const int rows = m_grid->model()->rowCount();
    if (rows == 0)
        return;
    // Steps past either end stay on the first or last line.
    const int row = qBound(0, m_grid->currentRow() + step, rows - 1);
    m_grid->view()->setCurrentIndex(m_grid->model()->index(row, 1));
}

void TFrmBaseCBChuPin::putOut()
{
    if (m_shown != Shown::Waiting || m_grid->currentRow() < 0)
        return;
    const qint64 line = m_grid->currentValue(QStringLiteral("Aut_ID")).toLongLong();
    // A finished line stays visible until the next reload, so a second press on it has to be
    // stopped here.
    if (m_putOut.contains(line))
        return;
    // The picker runs its own event loop, in which a timer tick could reload the grid. The current
    // row might then be another line than the key read above, and the chef's name would be written
    // beside the wrong dish.
    m_timer->stop();
    core::guarded([&] {
        core::Db& db = core::golPub().db();
        TFrmBaseSelCS picker(db, this);
        picker.exec();
        // This return leaves only the lambda, so the timer is started again after a cancelled
        // choice as well.
        if (!picker.chosen())
            return;
        if (putLineOut(db, line, picker.chefName())) {
            // Left in the list until the next reload, as put out.
            m_putOut << line;
            m_grid->model()->setValue(m_grid->currentRow(), QStringLiteral("CPCS"), picker.chefName());
        } else {
            core::showWarning(QStringLiteral("此出品已由其他厨师出品"));
            // The line was already taken by another chef, so the list on screen is out of date and
            // is read again.
            reload();
        }
    });
    startTimer();
}

} // namespace tableservice
