/*
 * Lets a runner gather lines of one bill into a serving list, adjust their quantities and book
 * them together, or book a single line at once. m_list is the state everything hangs on: the upper
 * grid is read from the database without the lines in it, and the lower grid is drawn straight
 * from it, so a lower row number is also an index into m_list. Adding, deleting and changing a
 * quantity alter m_list in memory and redraw. The database is written by confirm and
 * serveDirectly, which keep the dialog open if the write fails.
 */
#include "tableservice/screens/UBaseDLChuanCaiMX.h"

#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/screens/DataGrid.h"
#include "tableservice/screens/USoftKeypad.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tableservice {

namespace {

// Captions go to columns by position, and the loop ends at the shorter of the two. Column 0 holds
// the line key, which is hidden but still read by addCurrent and serveDirectly.
void titles(core::DataGrid* grid, const QStringList& captions)
{
    core::GridModel* model = grid->model();
    for (int c = 0; c < captions.size() && c < model->columnCount(); ++c) {
        core::GridModel::Column col = model->column(c);
        col.title = captions.at(c);
        col.readOnly = true;
        model->setColumn(c, col);
    }
    grid->view()->setColumnHidden(0, true);
}

// The row is clamped, so callers may pass -1 or one past the end: row 3 of 3 rows selects row 2.
// Column 1 is used because column 0 is hidden, and an empty grid is left alone.
void select(core::DataGrid* grid, int row)
{
    const int rows = grid->model()->rowCount();
    if (rows > 0)
        grid->view()->setCurrentIndex(grid->model()->index(qBound(0, row, rows - 1), 1));
}

} // namespace

TFrmBaseDLChuanCaiMX::TFrmBaseDLChuanCaiMX(core::Db& db, qint64 billId, const QString& rid, QWidget* parent)
    : QDialog(parent), m_db(db), m_bill(billId)
{
    setObjectName(QStringLiteral("FrmBaseDLChuanCaiMX"));
    setWindowTitle(QStringLiteral("地哩传菜"));
    auto* table = new QLabel(QStringLiteral("台号:") + rid, this);
    table->setObjectName(QStringLiteral("lblTable"));
    auto* top = new QGroupBox(QStringLiteral("未上菜列表"), this);
    m_unserved = new core::DataGrid(top);
    m_unserved->setObjectName(QStringLiteral("grdUnserved"));
    (new QVBoxLayout(top))->addWidget(m_unserved);
    auto* bottom = new QGroupBox(QStringLiteral("本次上菜列表"), this);
    m_serving = new core::DataGrid(bottom);
    m_serving->setObjectName(QStringLiteral("grdServing"));
    (new QVBoxLayout(bottom))->addWidget(m_serving);
    // The arrow buttons need a grid to act on before either one has been pressed.
    m_focused = m_unserved;
    connect(m_unserved, &core::DataGrid::rowActivated, this, [this] { addCurrent(); });
    connect(m_serving, &core::DataGrid::rowActivated, this, [this] { removeCurrent(); });
    // The last grid pressed is remembered in m_focused, and the arrow buttons move the selection
    // in that one.
    connect(m_unserved->view(), &QAbstractItemView::pressed, this, [this] { m_focused = m_unserved; });
    connect(m_serving->view(), &QAbstractItemView::pressed, this, [this] { m_focused = m_serving; });

    auto* bar = new QHBoxLayout;
    auto button = [&](const char* name, const QString& caption, std::function<void()> act) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        // Tapping a button leaves the keyboard focus in the grid the runner is working in.
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumHeight(44);
        connect(b, &QPushButton::clicked, this, std::move(act));
        bar->addWidget(b);
    };
    button("btnAdd", QStringLiteral("增加"), [this] { addCurrent(); });
    button("btnDelete", QStringLiteral("删除"), [this] { removeCurrent(); });
    button("btnUp", QStringLiteral("▲"), [this] { move(-1); });
    button("btnDown", QStringLiteral("▼"), [this] { move(1); });
    button("btnQty", QStringLiteral("数量"), [this] {
        // Row -1 would be out of range for the m_list.at call that follows.
        if (m_serving->currentRow() < 0)
            return;
        // The keypad starts from the quantity now set for this line; an empty answer leaves that
        // quantity unchanged.
        const QString typed = SoftKeypad(KeypadVariant::BackOffice,
                                         m_list.at(m_serving->currentRow()).SongAmount.toString(), this);
        if (!typed.isEmpty())
            setCurrentQuantity(typed);
    });
    button("btnConfirm", QStringLiteral("确定上菜"), [this] { confirm(); });
    button("btnDirect", QStringLiteral("直接上菜"), [this] { serveDirectly(); });
    button("btnExit", QStringLiteral("退出"), [this] { reject(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addWidget(top, 1);
    layout->addWidget(bottom, 1);
    layout->addLayout(bar);
    resize(800, 600);
    // m_list is still empty here, so the upper grid starts with all unserved lines the query
    // finds, and the lower one gets its headings and no rows.
    core::guarded([this] { reloadUnserved(); });
    showServing(0);
}

void TFrmBaseDLChuanCaiMX::reloadUnserved()
{
    // The keys of the chosen lines go along with the query to keep those lines out of the upper
    // grid. This is what prevents a line from being chosen twice, since addCurrent makes no such
    // test itself.
    QList<qint64> listed;
    for (const ServingLine& s : m_list)
        listed << s.Aut_ID;
    // Keeping the row number lets a runner add several lines in a row: when the line at row 2
    // leaves, the next one moves up to row 2 and is selected. If it was the last, the selection
    // falls back to the new last row.
    const int row = m_unserved->currentRow();
    QList<QVariantList> values;
    for (const core::Row& r : readUnservedLines(m_db, m_bill, listed))
        values << QVariantList{r.integer(QStringLiteral("Aut_ID")), r.value(QStringLiteral("No")),
                               r.text(QStringLiteral("C_ID")), r.text(QStringLiteral("C_Name")),
                               r.text(QStringLiteral("Unit")), r.money(QStringLiteral("Amount")).toString(),
                               r.money(QStringLiteral("ChuPinAmount")).toString(),
                               r.money(QStringLiteral("NoCPAmount")).toString()};
    // The eight names, the eight values above and the eight captions below match by position and
    // must be changed together.
    m_unserved->setRows({QStringLiteral("Aut_ID"), QStringLiteral("No"), QStringLiteral("C_ID"), QStringLiteral("C_Name"),
                         QStringLiteral("Unit"), QStringLiteral("Amount"), QStringLiteral("ChuPinAmount"),
                         QStringLiteral("NoCPAmount")},
                        values);
    titles(m_unserved, {QStringLiteral("Aut_ID"), QStringLiteral("序号"), QStringLiteral("编号"), QStringLiteral("出品名称"),
                        QStringLiteral("单位"), QStringLiteral("下单"), QStringLiteral("出品"), QStringLiteral("未出品")});
    select(m_unserved, row < 0 ? 0 : row);
}

// Rebuilds the lower grid completely from m_list and selects the given row. It has one column more
// than the upper grid, SongAmount, the quantity being served now; it stands before NoCPAmount in
// values, names and captions alike.
void TFrmBaseDLChuanCaiMX::showServing(int row)
{
    QList<QVariantList> values;
    for (const ServingLine& s : m_list)
        values << QVariantList{s.Aut_ID, s.No, s.C_ID, s.C_Name, s.Unit, s.Amount.toString(),
                               s.ChuPinAmount.toString(), s.SongAmount.toString(), s.NoCPAmount.toString()};
    m_serving->setRows({QStringLiteral("Aut_ID"), QStringLiteral("No"), QStringLiteral("C_ID"), QStringLiteral("C_Name"),
                        QStringLiteral("Unit"), QStringLiteral("Amount"), QStringLiteral("ChuPinAmount"),
                        QStringLiteral("SongAmount"), QStringLiteral("NoCPAmount")},
                       values);
    titles(m_serving, {QStringLiteral("Aut_ID"), QStringLiteral("序号"), QStringLiteral("编号"), QStringLiteral("出品名称"),
                       QStringLiteral("单位"), QStringLiteral("下单"), QStringLiteral("已出品"), QStringLiteral("本次出品"),
                       QStringLiteral("未出品")});
    select(m_serving, row);
}

void TFrmBaseDLChuanCaiMX::addCurrent()
{
    const int row = m_unserved->currentRow();
    if (row < 0)
        return;
    core::guarded([&] {
        const qint64 id = m_unserved->currentValue(QStringLiteral("Aut_ID")).toLongLong();
        // The line is read again instead of being copied from the grid's text, so it enters the
        // list with its present amounts. If it is no longer among the unserved lines, nothing is
        // added and the reload takes it off the upper grid.
        for (const core::Row& r : readUnservedLines(m_db, m_bill))
            if (r.integer(QStringLiteral("Aut_ID")) == id)
                m_list << ServingLine::fromRow(r);
        reloadUnserved();
    });
    // The new line was appended, so the last row is the one to select, ready for a quantity.
    showServing(int(m_list.size()) - 1);
}

void TFrmBaseDLChuanCaiMX::removeCurrent()
{
    const int row = m_serving->currentRow();
    if (row < 0 || row >= m_list.size())
        return;
    // The line has to leave m_list before the upper grid is read, or the query would still hold it
    // back. The same row number then selects the following line: after deleting row 2 of 3, row 1
    // is selected.
    m_list.removeAt(row);
    core::guarded([this] { reloadUnserved(); });
    showServing(row);
}

void TFrmBaseDLChuanCaiMX::setCurrentQuantity(const QString& typed)
{
    const int row = m_serving->currentRow();
    if (row < 0 || row >= m_list.size())
        return;
    core::Money quantity;
    // Text that is not a number is refused before the list is touched, so the old quantity stands.
    if (!core::Money::tryParse(typed.trimmed(), &quantity)) {
        core::showWarning(QStringLiteral("请输入数量"));
        return;
    }
    m_list[row].setSongAmount(quantity);
    // Drawn from the stored line and not from the typed text, so the grid shows what the line
    // actually kept.
    showServing(row);
}

void TFrmBaseDLChuanCaiMX::move(int step)
{
    select(m_focused, m_focused->currentRow() + step);
}

void TFrmBaseDLChuanCaiMX::confirm()
{
    if (m_list.isEmpty())
        return;
    // A non-empty answer from ServeLines is not a failure: some lines had been served by another
    // runner, the operator is told so, and the dialog closes as after a full success. It stays
    // open with its list intact when ServeLines throws.
    if (core::guarded([this] {
            if (!ServeLines(m_db, m_list).isEmpty())
                core::showWarning(QStringLiteral("有出品已被其他传菜员上菜，这些出品未重复计数"));
        }))
        accept();
}

// Works on the current row of the upper grid alone; the serving list and its quantities play no
// part.
void TFrmBaseDLChuanCaiMX::serveDirectly()
{
    if (m_unserved->currentRow() < 0) {
        accept();
        return;
    }
    const qint64 id = m_unserved->currentValue(QStringLiteral("Aut_ID")).toLongLong();
    if (core::guarded([&] { serveLineFully(m_db, id); }))
        accept();
}

} // namespace tableservice
