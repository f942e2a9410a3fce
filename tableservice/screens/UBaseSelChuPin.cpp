/*
 * Gathers dishes and set meals into a DishOrder held in memory and writes them to the database
 * when the operator saves. The caller picks the mode with setVisit or setReservation, then
 * FormShow loads the lists. The add handlers append lines to the order and redraw the grid from
 * it; the panel under the grid edits the line numbered m_panelRow. Typed values go into that line
 * before another is shown or the order is saved, and m_filling mutes the change signals while
 * code, not the operator, fills the widgets.
 */
#include "tableservice/screens/UBaseSelChuPin.h"

#include "core/logic/CategoryTree.h"
#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/GridServices.h"
#include "core/screens/ShowMessage.h"
#include "tableservice/logic/OpenBill.h"
#include "tableservice/logic/TableRoutines.h"
#include "tableservice/screens/BillLineColours.h"
#include "tableservice/screens/UBaseMMemo.h"
#include "tableservice/screens/UBaseSelServerMan.h"
#include "tableservice/screens/UBaseSelYX.h"
#include "tableservice/screens/USelUnit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using core::Money;
using core::Row;
using core::Rows;

namespace tableservice {

namespace {

// FormShow applies the stored grid settings under this key and done() saves them under it, so both
// must use the same one.
const QString kGridName = QStringLiteral("FrmBaseSelChuPin");

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// Copies the named fields of each row in the order given. A field the row lacks becomes an empty
// value, so that later values do not slide into the wrong column.
void fillGrid(core::DataGrid* grid, const QStringList& fields, const Rows& rows)
{
    QList<QVariantList> values;
    for (const Row& r : rows) {
        QVariantList v;
        for (const QString& f : fields)
            v << (r.has(f) ? r.value(f) : QVariant());
        values << v;
    }
    grid->setRows(fields, values);
}

// Needs a valid date: dayOfWeek() runs from 1 for Monday to 7 for Sunday, and an invalid date
// gives 0, which would index before the list. A Wednesday gives 3, so names.at(2) is used.
QString weekdayText(const QDate& d)
{
    static const QStringList names{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四"),
                                   QStringLiteral("五"), QStringLiteral("六"), QStringLiteral("日")};
    return QStringLiteral("星期") + names.at(d.dayOfWeek() - 1);
}

} // namespace

// Builds and connects the widgets without loading any data. There is no order yet at this point,
// so handlers that can run early test m_order first.
TFrmBaseSelChuPin::TFrmBaseSelChuPin(QWidget* parent) : core::TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmBaseSelChuPin"));
    setWindowTitle(QStringLiteral("点菜"));
    auto* root = new QVBoxLayout(this);
    auto* split = new QSplitter(this);
    root->addWidget(split, 1);

    // Left: the tabs of what can be ordered.
    m_tabs = new QTabWidget(split);
    m_tabs->setObjectName(QStringLiteral("pcMain"));
    auto* dishPage = new QWidget;
    dishPage->setObjectName(QStringLiteral("tsChuPin"));
    auto* dl = new QHBoxLayout(dishPage);
    auto* treeSide = new QVBoxLayout;
    m_tree = new QTreeWidget(dishPage);
    m_tree->setObjectName(QStringLiteral("tvType"));
    m_tree->setHeaderHidden(true);
    auto* expand = button(dishPage, "btnExpand", QStringLiteral("展开"));
    auto* collapse = button(dishPage, "btnCollapse", QStringLiteral("合拢"));
    auto* treeButtons = new QHBoxLayout;
    treeButtons->addWidget(expand);
    treeButtons->addWidget(collapse);
    treeSide->addLayout(treeButtons);
    treeSide->addWidget(m_tree);
    dl->addLayout(treeSide, 1);
    auto* listSide = new QVBoxLayout;
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("过滤(F1)"), dishPage));
    m_filter = new QLineEdit(dishPage);
    m_filter->setObjectName(QStringLiteral("edtFilter"));
    filterRow->addWidget(m_filter);
    listSide->addLayout(filterRow);
    m_dishes = new core::DataGrid(dishPage);
    m_dishes->setObjectName(QStringLiteral("grdChuPin"));
    listSide->addWidget(m_dishes);
    dl->addLayout(listSide, 2);
    m_tabs->addTab(dishPage, QStringLiteral("出品列表"));

    m_recommended = new core::DataGrid;
    m_recommended->setObjectName(QStringLiteral("grdTJ"));
    m_tabs->addTab(m_recommended, QStringLiteral(" 推介菜"));

    auto* specialPage = new QWidget;
    auto* sl = new QVBoxLayout(specialPage);
    m_timeBox = new QLabel(specialPage);
    m_timeBox->setObjectName(QStringLiteral("gbTime"));
    sl->addWidget(new QLabel(QStringLiteral("时间表"), specialPage));
    sl->addWidget(m_timeBox);
    m_specials = new core::DataGrid(specialPage);
    m_specials->setObjectName(QStringLiteral("grdMRTJ"));
    sl->addWidget(m_specials);
    m_tabs->addTab(specialPage, QStringLiteral("今日特价"));

    auto* mealPage = new QWidget;
    auto* ml = new QVBoxLayout(mealPage);
    m_setMeals = new core::DataGrid(mealPage);
    m_setMeals->setObjectName(QStringLiteral("grdTaoCan"));
    ml->addWidget(m_setMeals);
    m_bomGrid = new core::DataGrid(mealPage);
    m_bomGrid->setObjectName(QStringLiteral("grdBOM"));
    ml->addWidget(m_bomGrid);
    auto* selButtons = new QHBoxLayout;
    auto* addSel = button(mealPage, "btnAddSel", QStringLiteral("增加到已选"));
    auto* delSel = button(mealPage, "btnDelSel", QStringLiteral("删除已选"));
    selButtons->addWidget(addSel);
    selButtons->addWidget(delSel);
    ml->addLayout(selButtons);
    ml->addWidget(new QLabel(QStringLiteral("已选出品"), mealPage));
    m_selGrid = new core::DataGrid(mealPage);
    m_selGrid->setObjectName(QStringLiteral("grdSel"));
    ml->addWidget(m_selGrid);
    m_tabs->addTab(mealPage, QStringLiteral("套餐列表"));

    // Right: the order list and the panel editing its current line.
    auto* right = new QWidget(split);
    auto* rl = new QVBoxLayout(right);
    auto* takerRow = new QHBoxLayout;
    m_takerLabel = new QLabel(QStringLiteral("点菜人"), right);
    m_taker = new QComboBox(right);
    m_taker->setObjectName(QStringLiteral("cbTaker"));
    takerRow->addWidget(m_takerLabel);
    takerRow->addWidget(m_taker, 1);
    rl->addLayout(takerRow);
    m_lines = new core::DataGrid(right);
    m_lines->setObjectName(QStringLiteral("grdOrder"));
    rl->addWidget(m_lines, 1);
    auto* edit = new QHBoxLayout;
    edit->addWidget(new QLabel(QStringLiteral("单位"), right));
    m_unit = new QComboBox(right);
    m_unit->setObjectName(QStringLiteral("cbUnit"));
    edit->addWidget(m_unit);
    auto* memo = button(right, "btnMemo", QStringLiteral("品注"));
    edit->addWidget(memo);
    edit->addWidget(new QLabel(QStringLiteral("数量"), right));
    m_amount = new QLineEdit(right);
    m_amount->setObjectName(QStringLiteral("edtAmount"));
    edit->addWidget(m_amount);
    edit->addWidget(new QLabel(QStringLiteral("价格"), right));
    m_price = new QLineEdit(right);
    m_price->setObjectName(QStringLiteral("edtPrice"));
    edit->addWidget(m_price);
    auto* employee = button(right, "btnEmployee", QStringLiteral("负责人"));
    edit->addWidget(employee);
    m_lineTaker = new QComboBox(right);
    m_lineTaker->setObjectName(QStringLiteral("cbEmployee"));
    edit->addWidget(m_lineTaker);
    rl->addLayout(edit);
    auto* extra = new QHBoxLayout;
    m_byGuests = button(right, "btnByGuests", QStringLiteral("按人数"));
    auto* banquet = button(right, "btnBanquet", QStringLiteral("宴席席数"));
    m_serveAt = button(right, "btnServeAt", QStringLiteral("单品上席"));
    extra->addWidget(m_byGuests);
    extra->addWidget(banquet);
    extra->addWidget(m_serveAt);
    rl->addLayout(extra);

    auto* bar = new QHBoxLayout;
    auto* add = button(this, "btnAdd", QStringLiteral("增加到点菜(F2)"));
    auto* save = button(this, "btnSave", QStringLiteral("确定下单(F4)"));
    auto* del = button(this, "btnDelete", QStringLiteral("删除(F8)"));
    auto* close = button(this, "btnClose", QStringLiteral("关闭"));
    bar->addWidget(add);
    bar->addStretch();
    bar->addWidget(save);
    bar->addWidget(del);
    bar->addWidget(close);
    root->addLayout(bar);

    connect(add, &QPushButton::clicked, this, &TFrmBaseSelChuPin::btnAddClick);
    connect(save, &QPushButton::clicked, this, &TFrmBaseSelChuPin::btnSaveClick);
    connect(del, &QPushButton::clicked, this, &TFrmBaseSelChuPin::btnDeleteClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(memo, &QPushButton::clicked, this, &TFrmBaseSelChuPin::btnMemoClick);
    connect(employee, &QPushButton::clicked, this, &TFrmBaseSelChuPin::btnEmployeeClick);
    connect(m_byGuests, &QPushButton::clicked, this, &TFrmBaseSelChuPin::btnByGuestsClick);
    connect(banquet, &QPushButton::clicked, this, &TFrmBaseSelChuPin::btnBanquetClick);
    connect(m_serveAt, &QPushButton::clicked, this, &TFrmBaseSelChuPin::btnServeAtClick);
    connect(addSel, &QPushButton::clicked, this, &TFrmBaseSelChuPin::btnAddSelClick);
    connect(delSel, &QPushButton::clicked, this, &TFrmBaseSelChuPin::btnDelSelClick);
    connect(expand, &QPushButton::clicked, m_tree, &QTreeWidget::expandAll);
    connect(collapse, &QPushButton::clicked, m_tree, &QTreeWidget::collapseAll);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { showDishes(); });
    // Each change of the text runs the dish query again, with the tree's current category still
    // applied.
    connect(m_filter, &QLineEdit::textChanged, this, [this] { showDishes(); });
    // Enter in the filter box moves to the list it has just narrowed, so a dish can be picked
    // without the mouse.
    connect(m_filter, &QLineEdit::returnPressed, m_dishes->view(), qOverload<>(&QWidget::setFocus));
    connect(m_dishes, &core::DataGrid::rowActivated, this, [this] { btnAddClick(); });
    connect(m_recommended, &core::DataGrid::rowActivated, this, [this] { btnAddClick(); });
    connect(m_specials, &core::DataGrid::rowActivated, this, [this] { btnAddClick(); });
    // The keys move the current row as the mouse does, and everything shown follows it.
    connect(m_setMeals->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { loadSetMeal(); });
    connect(m_bomGrid, &core::DataGrid::rowActivated, this, [this] { btnAddSelClick(); });
    connect(m_selGrid, &core::DataGrid::rowActivated, this, [this] { btnDelSelClick(); });
    connect(m_lines->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { lineChanged(); });
    // Set meals as every bill list draws them: members on silver, the set meal's own line in dark grey.
    m_lines->setRowColours([this](int row) {
        // The grid can ask for a row the order does not have, before an order exists or while the
        // two differ in length; such a row gets default colours.
        if (!m_order || row < 0 || row >= m_order->lines().size())
            return core::RowColours{};
        const OrderLine& l = m_order->lines()[row];
        return setMealLineColours(l.isMember(), l.isTaoCan);
    });
    connect(m_taker, &QComboBox::activated, this, [this](int i) {
        // Entry 0 is the blank one that FormShow adds with key 0, so choosing it passes key 0 and
        // an empty name.
        if (m_order)
            m_order->setOrderTaker(m_taker->itemData(i).toLongLong(), i > 0 ? m_taker->itemText(i) : QString());
    });
    connect(m_lineTaker, &QComboBox::activated, this, [this](int i) {
        // The row comes from m_panelRow, not from the grid, because the box shows the line it was
        // filled from. A value of 0 or more also means that an order exists, since currentLine()
        // gives -1 without one.
        const int row = m_panelRow;
        if (row < 0 || m_filling)
            return;
        m_order->setTakerName(row, m_lineTaker->itemText(i));
        refreshLines();
    });
    connect(m_unit, &QComboBox::activated, this, [this](int i) {
        core::guarded([&] {
            const int row = m_panelRow;
            if (row < 0 || m_filling)
                return;
            // The box counts from 0 and the dish's units from 1, so picking the second entry
            // passes 2.
            m_order->setUnit(core::golPub().db(), row, i + 1, QDateTime::currentDateTime());
            refreshLines();
            // refreshLines() updates only the grid. With the old unit's price left in the box, the
            // next commitPanel() would see a difference and could write that price back into the
            // line.
            m_price->setText(m_order->lines()[row].SPrice.toString());
        });
    });
    // editingFinished comes both on Enter and when the box loses focus, so clicking elsewhere
    // commits the value as well.
    connect(m_amount, &QLineEdit::editingFinished, this, [this] { commitOrRestore(); });
    connect(m_price, &QLineEdit::editingFinished, this, [this] { commitOrRestore(); });
}

TFrmBaseSelChuPin::~TFrmBaseSelChuPin() = default;

// Collects the program settings and the operator's name at the moment of the call. The result goes
// into the DishOrder constructor, so m_reservation has to be set before this is called.
OrderOptions TFrmBaseSelChuPin::options() const
{
    const core::TZuzOvoPublic& pub = core::golPub();
    OrderOptions o;
    o.isBillMan = pub.option.isBillMan;
    o.MultChuPin = pub.option.MultChuPin;
    o.reservation = m_reservation;
    o.operatorName = pub.currentOperator.UName;
    o.kitchen = core::KitchenOptions::from(pub.option);
    o.recalc = core::RecalcOptions::from(pub.option);
    o.program = pub.programKind();
    return o;
}

// Loads the table's bill and starts an order on it. m_order is replaced only after the load has
// succeeded, so a failure leaves the earlier order, or none, in place.
void TFrmBaseSelChuPin::setVisit(const TableVisit& visit)
{
    m_visit = visit;
    core::guarded([&] {
        core::Db& db = core::golPub().db();
        // A caller that knows only the bill's number is served the open bill of that number.
        const qint64 key = visit.billKey != 0 ? visit.billKey : openBillKey(db, visit.BNo);
        m_order = std::make_unique<DishOrder>(loadOrderBill(db, key), options());
    });
}

// Starts an order on an empty bill without touching the database. Call it before the screen is
// shown: FormShow reads m_reservation to hide the serving button, and would otherwise create an
// ordinary order itself.
void TFrmBaseSelChuPin::setReservation(int tables, int guests)
{
    m_reservation = true;
    m_reservedTables = tables;
    m_reservedGuests = guests;
    m_byGuests->setText(QStringLiteral("订台数"));
    m_order = std::make_unique<DishOrder>(OrderBill{}, options());
}

// Loads every list in one guarded run, so a failure in one step skips the steps after it. The
// order must exist before showLines() reads it.
void TFrmBaseSelChuPin::FormShow()
{
    core::guarded([&] {
        core::Db& db = core::golPub().db();
        // Reached without an order when neither setter was called or the bill could not be loaded;
        // the handlers then work on an empty bill.
        if (!m_order)
            m_order = std::make_unique<DishOrder>(OrderBill{}, options());
        const core::SysOption& opt = core::golPub().option;
        for (core::DataGrid* g : {m_dishes, m_recommended, m_specials, m_setMeals, m_bomGrid, m_selGrid, m_lines})
            g->applyGridOptions(opt);
        m_serveAt->setVisible(!m_reservation);
        m_takerLabel->setVisible(!opt.isBillMan);
        m_taker->setVisible(!opt.isBillMan);
        m_taker->clear();
        // The blank entry stands for no order taker. The line's own box gets no such entry; it is
        // simply left without a selection when a line has no name.
        m_taker->addItem(QString(), 0);
        m_lineTaker->clear();
        for (const Row& e : loadServerMen(db)) {
            m_taker->addItem(e.text(QStringLiteral("E_Name")), e.integer(QStringLiteral("Aut_ID")));
            m_lineTaker->addItem(e.text(QStringLiteral("E_Name")));
        }
        // COALESCE turns a null into 0, so types where isMertic was never filled in pass the
        // condition too.
        core::FillTypeTree(m_tree, QStringLiteral("B_ChuPinType"), QStringLiteral("ID"), QStringLiteral("TName"), true,
                           QStringLiteral("COALESCE(isMertic, 0) = 0"));
        // Called directly so that the dishes are listed even if filling the tree did not change
        // its current item.
        showDishes();
        const QStringList dishFields{QStringLiteral("C_ID"), QStringLiteral("C_Name"), QStringLiteral("Unit1"),
                                     QStringLiteral("UPrice1")};
        fillGrid(m_recommended, dishFields, loadDishes(db, {}, {}, true));
        // One reading of the clock serves both the label and the query, so the time shown is the
        // time for which the specials were looked up.
        const QDateTime now = QDateTime::currentDateTime();
        m_timeBox->setText(now.toString(QStringLiteral("yyyy年MM月dd日 HH:mm ")) + weekdayText(now.date()));
        fillGrid(m_specials,
                 {QStringLiteral("C_ID"), QStringLiteral("C_Name"), QStringLiteral("Unit"), QStringLiteral("SPrice"),
                  QStringLiteral("TPrice")},
                 specialsInForce(db, now));
        fillGrid(m_setMeals, {QStringLiteral("Aut_ID"), QStringLiteral("T_ID"), QStringLiteral("TName"), QStringLiteral("TPrice"),
                              QStringLiteral("CPAmount")},
                 loadSetMeals(db));
        // The grid gets its fields here, which is why the stored settings are applied only
        // afterwards.
        showLines();
        core::ApplyGridDict(m_lines, kGridName);
    });
}

// accept() and reject() both end here, so the grid settings are saved however the screen closes.
// The guard keeps a failed save from stopping the close.
void TFrmBaseSelChuPin::done(int r)
{
    core::guarded([&] { core::SaveGridDict(m_lines, kGridName); });
    core::TFrmBase::done(r);
}

void TFrmBaseSelChuPin::showDishes()
{
    core::guarded([&] {
        QString category;
        // A top-level item has no parent and leaves the category empty, as does having no current
        // item; the query then gets only the filter text. For a deeper item the code is taken from
        // its caption.
        if (QTreeWidgetItem* item = m_tree->currentItem(); item && item->parent())
            category = core::nodeCode(item->text(0));
        fillGrid(m_dishes,
                 {QStringLiteral("C_ID"), QStringLiteral("C_Name"), QStringLiteral("JianPin"), QStringLiteral("Unit1"),
                  QStringLiteral("UPrice1")},
                 loadDishes(core::golPub().db(), category, m_filter->text()));
    });
}

// Reads the composition of the current set meal into m_meal and draws it. With no current row the
// key is 0 and both composition grids are emptied.
void TFrmBaseSelChuPin::loadSetMeal()
{
    core::guarded([&] {
        const qint64 key = m_setMeals->currentRow() >= 0 ? m_setMeals->currentValue(QStringLiteral("Aut_ID")).toLongLong() : 0;
        m_bomMeal = key;
        // Dropped before the read, so that a failed load cannot leave the previous meal's choice
        // behind; btnAddClick() adds nothing while m_meal is empty.
        m_meal.reset();
        if (key) {
            m_meal = SetMealChoice::ofKey(core::golPub().db(), key);
            m_meal->placeFixed();
        }
        redrawComposition();
    });
}

// Fills both grids from m_meal. Their row numbers are passed straight to choose() and remove(), so
// the grids must be redrawn after every change or the next click would name a different dish.
void TFrmBaseSelChuPin::redrawComposition()
{
    const QStringList fields{QStringLiteral("C_ID"), QStringLiteral("C_Name"), QStringLiteral("Unit"), QStringLiteral("Amount"),
                             QStringLiteral("TName")};
    // Rows already chosen are not offered again.
    fillGrid(m_bomGrid, fields, m_meal ? m_meal->available() : Rows{});
    fillGrid(m_selGrid, fields, m_meal ? m_meal->chosen() : Rows{});
}

void TFrmBaseSelChuPin::btnAddSelClick()
{
    if (!m_meal)
        return;
    m_meal->choose(m_bomGrid->currentRow());
    redrawComposition();
}

void TFrmBaseSelChuPin::btnDelSelClick()
{
    // When remove() reports that nothing was taken out, the grids still match and are left alone.
    if (m_meal && m_meal->remove(m_selGrid->currentRow()))
        redrawComposition();
}

// Adds one dish by its code. The order decides when a question is needed and asks it through the
// two callbacks, which keeps the dialogs in this class. An order must already exist.
void TFrmBaseSelChuPin::addDishCode(const QString& C_ID)
{
    core::guarded([&] {
        core::Db& db = core::golPub().db();
        DishOrder::Ask ask;
        ask.addAgain = [&] { return core::ShowMsg(QStringLiteral("1093"), true, m_order->options().program); };
        ask.chooseUnit = [&](const Row& dish) {
            TFrmSelUnit chooser(loadDishUnits(db, dish.integer(QStringLiteral("Aut_ID"))), this);
            chooser.exec();
            // Closing the chooser without confirming still adds the dish, in its first unit.
            if (!chooser.confirmed())
                return 1;
            // The chooser returns the unit's text, but the order needs its number: if the text
            // equals Unit2, the answer is 2. A text that matches none of the three falls back to
            // 1.
            for (int k = 1; k <= 3; ++k)
                if (dish.text(QStringLiteral("Unit%1").arg(k)) == chooser.unit())
                    return k;
            return 1;
        };
        // A new line goes to the end, so with 4 lines after the call, index 3 becomes current. If
        // addDish() returns false, the list is not redrawn.
        if (m_order->addDish(db, C_ID, ask, QDateTime::currentDateTime()))
            showLines(int(m_order->lines().size()) - 1);
    });
}

// Adds from the tab that is open. The recommended grid is itself a tab page and is compared
// directly; the specials and set meal grids sit inside a page, so they are found with
// isAncestorOf(). Anything else is the dish tab.
void TFrmBaseSelChuPin::btnAddClick()
{
    QWidget* page = m_tabs->currentWidget();
    if (page == m_recommended) {
        addDishCode(m_recommended->currentValue(QStringLiteral("C_ID")).toString());
    } else if (page->isAncestorOf(m_specials)) {
        addDishCode(m_specials->currentValue(QStringLiteral("C_ID")).toString());
    } else if (page->isAncestorOf(m_setMeals)) {
        core::guarded([&] {
            if (m_setMeals->currentRow() < 0)
                return;
            const qint64 key = m_setMeals->currentValue(QStringLiteral("Aut_ID")).toLongLong();
            // The members always come from the set meal whose header is added.
            if (key != m_bomMeal)
                loadSetMeal();
            const auto meal = findSetMeal(core::golPub().db(), key);
            // Nothing is added if the set meal is no longer found or its composition could not be
            // loaded.
            if (!meal || !m_meal)
                return;
            const Rows chosen = m_meal->chosen();
            m_order->addSetMeal(*meal, chosen, QDateTime::currentDateTime());
            // Makes the set meal's own line current, not its last member. With 3 lines before and
            // 4 members chosen, the order has 8 lines, and 8 - 4 - 1 = 3 is the index of the
            // header.
            showLines(int(m_order->lines().size()) - int(chosen.size()) - 1);
        });
    } else {
        addDishCode(m_dishes->currentValue(QStringLiteral("C_ID")).toString());
    }
}

// Gives the grid's current row only if the order has a line there, otherwise -1. A result of 0 or
// more therefore also proves that m_order is set, and the handlers rely on this single test.
int TFrmBaseSelChuPin::currentLine() const
{
    if (!m_order)
        return -1;
    const int row = m_lines->currentRow();
    return row >= 0 && row < m_order->lines().size() ? row : -1;
}

// Rebuilds the whole grid from the order and makes the given row current. The panel is refilled
// from the stored line, so text typed but not yet committed is lost; use refreshLines() when only
// values have changed.
void TFrmBaseSelChuPin::showLines(int current)
{
    const QStringList fields{QStringLiteral("C_ID"), QStringLiteral("C_Name"), QStringLiteral("Unit"), QStringLiteral("SPrice"),
                             QStringLiteral("Amount"), QStringLiteral("Total"), QStringLiteral("TypeName"),
                             QStringLiteral("JGWay"), QStringLiteral("JPrice"), QStringLiteral("TCEName")};
    QList<QVariantList> rows;
    if (m_order)
        for (const OrderLine& l : m_order->lines())
            rows << QVariantList{l.C_ID,           l.C_Name,         l.Unit,     l.SPrice.toDouble(), l.Amount.toDouble(),
                                 l.Total.toDouble(), l.TypeName,     l.JGWay,    l.JPrice.toDouble(), l.TCEName};
    // Replacing the rows and moving the current index can both signal a row change. Without the
    // flag, lineChanged() would write the old boxes into an order that may have changed since.
    m_filling = true;
    m_lines->setRows(fields, rows);
    if (current >= 0 && current < rows.size())
        m_lines->view()->setCurrentIndex(m_lines->model()->index(current, 0));
    m_filling = false;
    // Needed because lineChanged() did nothing during the rebuild, so the panel still shows the
    // earlier line.
    showCurrentLine();
}

// Writes only the columns that an edit can change, for all lines, as one edit may affect others.
// It adds and removes no rows, so after a line is added or deleted showLines() is needed.
void TFrmBaseSelChuPin::refreshLines()
{
    // Values change in place: the current row and the focus stay where the operator is.
    core::GridModel* model = m_lines->model();
    const QList<OrderLine>& lines = m_order->lines();
    for (int r = 0; r < lines.size() && r < model->totalRows(); ++r) {
        const OrderLine& l = lines[r];
        model->setValue(r, QStringLiteral("Unit"), l.Unit);
        model->setValue(r, QStringLiteral("SPrice"), l.SPrice.toDouble());
        model->setValue(r, QStringLiteral("Amount"), l.Amount.toDouble());
        model->setValue(r, QStringLiteral("Total"), l.Total.toDouble());
        model->setValue(r, QStringLiteral("TypeName"), l.TypeName);
        model->setValue(r, QStringLiteral("JGWay"), l.JGWay);
        model->setValue(r, QStringLiteral("JPrice"), l.JPrice.toDouble());
        model->setValue(r, QStringLiteral("TCEName"), l.TCEName);
    }
}

bool TFrmBaseSelChuPin::commitPanel()
{
    // The boxes belong to the line they were filled from, whatever row is current by now.
    const int row = m_panelRow;
    if (!m_order || row < 0 || row >= m_order->lines().size())
        return false;
    const OrderLine& l = m_order->lines()[row];
    bool changed = false;
    // A set meal member's quantity is not taken from the box, and an empty box means no change
    // rather than zero.
    if (!l.isMember() && !m_amount->text().trimmed().isEmpty()) {
        const Money q = Money::parse(m_amount->text().trimmed());
        // The parsed amounts are compared, not the texts, so leaving a box untouched does not
        // count as an edit.
        if (q != l.Amount) {
            m_order->setAmount(row, q);
            changed = true;
        }
    }
    // The line is read from the order again instead of through l, since setAmount() may have run
    // in between and changed the list.
    if (m_order->lines()[row].isPrice && !m_price->text().trimmed().isEmpty()) {
        const Money p = Money::parse(m_price->text().trimmed());
        if (p != m_order->lines()[row].SPrice) {
            m_order->setPrice(row, p);
            changed = true;
        }
    }
    if (changed)
        refreshLines();
    return changed;
}

// Returns true when the caller may go on, including when there was nothing to write, and false
// when a value was refused.
bool TFrmBaseSelChuPin::commitOrRestore()
{
    if (m_filling)
        return true;
    if (core::guarded([&] { commitPanel(); }))
        return true;
    // A refused value leaves the line as it was, and the operator on it.
    showLines(m_panelRow);
    return false;
}

// Runs when the grid's current row changes. After a refusal commitOrRestore() has already put the
// old row and its panel back, so showing the new row is skipped.
void TFrmBaseSelChuPin::lineChanged()
{
    if (m_filling)
        return;
    // What was typed for the line left goes into that line before the panel shows the next.
    if (commitOrRestore())
        showCurrentLine();
}

// Fills the panel from the current line and records that line in m_panelRow, the row every later
// commit writes to. Both have to change together, or typed values would land in another line.
void TFrmBaseSelChuPin::showCurrentLine()
{
    const int row = currentLine();
    m_panelRow = row;
    m_filling = true;
    m_unit->clear();
    if (row >= 0) {
        const OrderLine& l = m_order->lines()[row];
        // If the units cannot be read, the unit box stays short or empty, but the rest of the
        // panel is still filled.
        core::guarded([&] {
            for (const DishUnit& u : loadDishUnits(core::golPub().db(), l.B_ChuPinAut_ID))
                m_unit->addItem(u.unit);
        });
        m_unit->setCurrentText(l.Unit);
        // findText() gives -1 for a name not in the list, which leaves the box without a
        // selection.
        m_lineTaker->setCurrentIndex(m_lineTaker->findText(l.TCEName));
        m_amount->setText(l.Amount.toString());
        m_price->setText(l.SPrice.toString());
        // The enabled states follow the rules of commitPanel(): a price can be typed only where
        // isPrice is set, and a quantity only outside set meal members. The unit is also fixed on
        // a set meal's own line.
        m_price->setEnabled(l.isPrice);
        m_amount->setEnabled(!l.isMember());
        m_unit->setEnabled(!l.isMember() && !l.isTaoCan);
    } else {
        m_amount->clear();
        m_price->clear();
    }
    m_filling = false;
}

// Opens the notes picker for the current line and stores its type, notes and surcharge together.
// Cancelling changes nothing.
void TFrmBaseSelChuPin::btnMemoClick()
{
    const int row = currentLine();
    if (row < 0)
        return;
    core::guarded([&] {
        const OrderLine& l = m_order->lines()[row];
        TFrmBaseMMemo picker(core::golPub().db(), l.B_ChuPinAut_ID, l.TypeName, this);
        picker.exec();
        if (!picker.confirmed())
            return;
        m_order->setNotes(row, picker.lineType(), picker.notes(), picker.surcharge());
        // A full redraw also refills the price and quantity boxes, which refreshLines() would
        // leave as they were.
        showLines(row);
    });
}

void TFrmBaseSelChuPin::btnEmployeeClick()
{
    const int row = currentLine();
    if (row < 0)
        return;
    core::guarded([&] {
        TFrmBaseSelServerMan picker(core::golPub().db(), this);
        picker.exec();
        if (!picker.confirmed())
            return;
        // employee() is dereferenced without a test, so it must be read only after confirmed() has
        // returned true.
        m_order->setEmployee(row, picker.employee()->integer(QStringLiteral("Aut_ID")), {});
        showLines(row);
    });
}

void TFrmBaseSelChuPin::btnByGuestsClick()
{
    const int row = currentLine();
    if (row < 0)
        return;
    // A reservation order sits on an empty bill, so its guest count comes from setReservation()
    // instead.
    m_order->byGuests(row, m_reservation ? m_reservedGuests : m_order->bill().MNum);
    showLines(row);
}

void TFrmBaseSelChuPin::btnBanquetClick()
{
    // No row is passed, so this works on the order as a whole and needs no current line. The table
    // count is chosen by mode in the same way as the guest count.
    m_order->byBanquetTables(m_reservation ? m_reservedTables : m_order->bill().banquetTables);
    // currentLine() is evaluated before the grid is rebuilt, so the operator stays on the same
    // row.
    showLines(currentLine());
}

// Lets the operator pick tables for the current line. The picker works from the bill's number,
// which a reservation does not have, and FormShow hides the button in that mode.
void TFrmBaseSelChuPin::btnServeAtClick()
{
    const int row = currentLine();
    if (row < 0)
        return;
    core::guarded([&] {
        TFrmBaseSelYX picker(core::golPub().db(), m_order->bill().BNo, this);
        picker.exec();
        if (!picker.confirmed())
            return;
        m_order->serveAtTables(row, picker.result());
        showLines(row);
    });
}

void TFrmBaseSelChuPin::btnDeleteClick()
{
    const int row = currentLine();
    if (row < 0)
        return;
    core::guarded([&] { m_order->removeLine(row); });
    // Deleting index 4 of 5 lines moves to index 3, while deleting index 1 stays on 1. When the
    // last remaining line goes, the result is -1 and no row is selected. A refused deletion keeps
    // the same row.
    showLines(std::min(row, int(m_order->lines().size()) - 1));
}

// Commits the panel, saves the order, redraws and closes, in that order. An empty order is
// ignored, and a refused value stops before anything is written.
void TFrmBaseSelChuPin::btnSaveClick()
{
    if (!m_order || m_order->lines().isEmpty())
        return;
    // A quantity or price still in its box is part of the order.
    if (!commitOrRestore())
        return;
    SaveOrderResult r;
    const bool ok = core::guarded([&] { r = m_order->save(core::golPub().db()); });
    // Whatever failed, the list shows what is still unsaved: after a commit nothing is.
    showLines();
    // The screen stays open unless the guard passed and the order reports itself saved; only then
    // does saved() become true for the caller.
    if (!ok || !r.saved)
        return;
    m_saved = true;
    accept();
}

// Handles the keys that the focused widget has not used up itself. Each handled key returns, so
// the base class does not act on it a second time.
void TFrmBaseSelChuPin::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F1:
        m_filter->setFocus();
        return;
    case Qt::Key_F2:
        btnAddClick();
        return;
    case Qt::Key_F4:
        btnSaveClick();
        return;
    case Qt::Key_F5:
        m_unit->setFocus();
        return;
    case Qt::Key_F8:
        btnDeleteClick();
        return;
    case Qt::Key_F9:
        m_amount->setFocus();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // The line panel is filled in its order: unit, notes, quantity, price, employee.
        const QList<QWidget*> chain{m_unit, findChild<QPushButton*>(QStringLiteral("btnMemo")), m_amount, m_price,
                                    findChild<QPushButton*>(QStringLiteral("btnEmployee"))};
        // Gives -1 when the focus is outside the panel, and Enter then goes on to the base class.
        const qsizetype at = chain.indexOf(focusWidget());
        if (at >= 0 && at + 1 < chain.size()) {
            // Disabled boxes are passed over: on a line whose price is fixed, Enter in the
            // quantity box goes straight to the employee button.
            for (qsizetype next = at + 1; next < chain.size(); ++next)
                if (chain[next]->isEnabled()) {
                    chain[next]->setFocus();
                    // Leaving here keeps Enter from reaching QDialog, which would press its
                    // default button.
                    return;
                }
        }
        break;
    }
    case Qt::Key_Escape:
        // Esc works in two steps: the first clears a filter being typed, which lists the dishes
        // without it, and the next closes the screen without saving.
        if (m_filter->hasFocus() && !m_filter->text().isEmpty()) {
            m_filter->clear();
            return;
        }
        reject();
        return;
    default:
        break;
    }
    core::TFrmBase::keyPressEvent(e);
}

} // namespace tableservice
