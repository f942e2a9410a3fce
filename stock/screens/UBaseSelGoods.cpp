/*
 * Lets the user find one goods row and reports its key through goodsPicked() before the dialog
 * closes. The first show fills the unit grid, the goods grid and the category tree, then applies
 * the column layout kept under kGridName. The search box and the tree both install a row predicate
 * on the same goods model, so whichever acted last replaces the other. The OK button and
 * activating a row in either grid all end in pickCurrent(), which takes the key from the goods
 * grid.
 */
#include "stock/screens/UBaseSelGoods.h"

#include "core/logic/Guard.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/GridServices.h"
#include "stock/logic/MasterData.h"
#include "stock/logic/StockDocuments.h"
#include "ui_UBaseSelGoods.h"

#include <QKeyEvent>
#include <QShortcut>
#include <QTreeWidget>

namespace stock {

namespace {

// The layout is applied and saved under this name, so both calls must keep using the same one.
const QString kGridName = QStringLiteral("FrmBaseSelGoods");

// Shows `rows` with only the titled columns, in that order.
void showTitled(core::DataGrid* grid, const core::Rows& rows, const QList<std::pair<QString, QString>>& titles,
                const QStringList& fieldsWhenEmpty)
{
    QStringList fields;
    // Field names come from the first record. With no records the caller's list is used, so an
    // empty grid still gets its columns.
    if (!rows.isEmpty())
        for (int i = 0; i < rows.first().count(); ++i)
            fields << rows.first().fieldName(i);
    else
        fields = fieldsWhenEmpty;
    QList<QVariantList> values;
    for (const core::Row& r : rows) {
        QVariantList v;
        for (int i = 0; i < r.count(); ++i)
            v << r.value(i);
        values << v;
    }
    // Must come before the column states are read, because columnStates() is to describe the
    // fields set here.
    grid->setRows(fields, values);
    QList<core::GridColumnState> states;
    // The outer loop runs over the titles, so their order becomes the column order whatever the
    // order of the fields. With fields Aut_ID, C_ID, C_Name and titles C_Name, C_ID the result is
    // C_Name, C_ID and then Aut_ID, hidden. A title with no matching field adds nothing.
    for (const auto& [field, title] : titles)
        for (core::GridColumnState s : grid->columnStates())
            if (s.field.compare(field, Qt::CaseInsensitive) == 0) {
                s.title = title;
                s.visible = true;
                states << s;
            }
    // Untitled columns are hidden but stay in the grid, because their values are still needed:
    // pickCurrent() reads Aut_ID and the category filter reads B_ChuPinTypeAut_ID.
    for (core::GridColumnState s : grid->columnStates()) {
        bool titled = false;
        for (const auto& t : titles)
            titled = titled || s.field.compare(t.first, Qt::CaseInsensitive) == 0;
        if (!titled) {
            s.visible = false;
            states << s;
        }
    }
    grid->setColumnStates(states);
}

} // namespace

TFrmBaseSelGoods::TFrmBaseSelGoods(bool dishMode, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmBaseSelGoods>()), m_dishMode(dishMode)
{
    ui->setupUi(this);
    // Lets eventFilter() see the Down key before the line edit does.
    ui->edtFind->installEventFilter(this);
    connect(ui->edtFind, &QLineEdit::textChanged, this, &TFrmBaseSelGoods::applySearch);
    for (QCheckBox* option : {ui->chkCode, ui->chkName, ui->chkJianPin})
        connect(option, &QCheckBox::toggled, this, &TFrmBaseSelGoods::applySearch);
    connect(ui->btnOK, &QPushButton::clicked, this, &TFrmBaseSelGoods::pickCurrent);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->DBGrid1, &core::DataGrid::rowActivated, this, [this](int) { pickCurrent(); });
    // Activating a unit row picks the current goods row; the unit itself is not passed on.
    connect(ui->DBGridUnit, &core::DataGrid::rowActivated, this, [this](int) { pickCurrent(); });
    connect(ui->tvType, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) { typeNodeClicked(item); });
    connect(ui->rbType, &QRadioButton::clicked, this, [this] { core::guarded([&] { fillTree(); }); });
    connect(ui->grpType, &QGroupBox::toggled, ui->tvType, &QWidget::setVisible);
    connect(ui->grpType, &QGroupBox::toggled, ui->rbType, &QWidget::setVisible);
    const std::pair<QKeySequence, QCheckBox*> options[] = {
        {QKeySequence(Qt::Key_F2), ui->chkCode}, {QKeySequence(Qt::Key_F3), ui->chkName}, {QKeySequence(Qt::Key_F4), ui->chkJianPin}};
    // The key flips the box, and the box's toggled signal then runs applySearch(), so keyboard and
    // mouse take the same path.
    for (const auto& [keys, box] : options)
        connect(new QShortcut(keys, this), &QShortcut::activated, box, &QCheckBox::toggle);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_X), this), &QShortcut::activated, this,
            [this] { ui->pnlUnit->setVisible(!ui->pnlUnit->isVisible()); });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this), &QShortcut::activated, this, [this] {
        // This list is a copy, so the change takes effect only through setColumnStates() below.
        QList<core::GridColumnState> states = ui->DBGridUnit->columnStates();
        for (core::GridColumnState& s : states)
            if (s.field.compare(QLatin1String("G_Price"), Qt::CaseInsensitive) == 0)
                s.visible = !s.visible;
        ui->DBGridUnit->setColumnStates(states);
    });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this), &QShortcut::activated, this,
            &TFrmBaseSelGoods::reload);
}

TFrmBaseSelGoods::~TFrmBaseSelGoods()
{
    // A dialog that was never shown has not applied the stored layout, so saving here would
    // overwrite it with the initial one. The grid still exists at this point because ui is
    // destroyed after the destructor body.
    if (m_loaded)
        core::guarded([&] { core::SaveGridDict(ui->DBGrid1, kGridName); });
}

core::DataGrid* TFrmBaseSelGoods::grid() const
{
    return ui->DBGrid1;
}

core::DataGrid* TFrmBaseSelGoods::unitGrid() const
{
    return ui->DBGridUnit;
}

void TFrmBaseSelGoods::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!m_loaded) {
        m_loaded = true;
        core::guarded([&] {
            // The order matters: reload() sets the goods grid's columns and their states, so the
            // stored layout has to be applied after it or it would be overwritten.
            reload();
            fillTree();
            ui->DBGrid1->applyGridOptions(core::golPub().option);
            core::ApplyGridDict(ui->DBGrid1, kGridName);
        });
    }
    // Done on every show, so typing at once replaces the previous search text.
    ui->edtFind->setFocus();
    ui->edtFind->selectAll();
}

void TFrmBaseSelGoods::reload()
{
    // Guarded here as well as in showEvent(), because Ctrl+F calls this slot directly.
    core::guarded([&] {
        core::Db& db = core::golPub().db();
        showTitled(ui->DBGridUnit, goodsUnitRows(db),
                   {{"G_Price", QStringLiteral("成本价")}, {"G_Unit", QStringLiteral("单位")}, {"Rate", QStringLiteral("比率")},
                    {"G_SalePrice", QStringLiteral("销售价")}, {"VPrice", QStringLiteral("会员价")},
                    {"P_Price", QStringLiteral("配送价")}},
                   {"Aut_ID", "G_Unit", "Rate", "G_Price", "G_SalePrice", "VPrice", "P_Price"});
        // showTitled() puts titled columns first in the order of the titles, so first() is
        // G_Price. Moving that pair in the list above would hide another column instead.
        QList<core::GridColumnState> units = ui->DBGridUnit->columnStates();
        units.first().visible = false;      // the cost price shows on Ctrl+Z
        ui->DBGridUnit->setColumnStates(units);
        showTitled(ui->DBGrid1, pickerGoods(db, m_dishMode),
                   {{"C_ID", QStringLiteral("编号")}, {"C_Name", QStringLiteral("出品名称")}, {"JianPin", QStringLiteral("简拼")}},
                   {"Aut_ID", "C_ID", "C_Name", "JianPin", "B_ChuPinTypeAut_ID"});
    });
}

void TFrmBaseSelGoods::fillTree()
{
    core::FillTypeTree(ui->tvType, QStringLiteral("B_ChuPinType"), QStringLiteral("ID"), QStringLiteral("TName"), true);
    ui->tvType->expandAll();
}

void TFrmBaseSelGoods::applySearch()
{
    const QString text = ui->edtFind->text();
    const bool byCode = ui->chkCode->isChecked(), byName = ui->chkName->isChecked(),
               byInitials = ui->chkJianPin->isChecked();
    // With no text, or with no box ticked, the whole list is shown rather than an empty one. This
    // also removes a category filter set from the tree.
    if (text.isEmpty() || (!byCode && !byName && !byInitials)) {
        ui->DBGrid1->model()->setRowPredicate({});
        return;
    }
    // Text and ticks are captured by value, so the predicate does not follow the widgets; that is
    // why each text change and toggle installs a new one.
    ui->DBGrid1->model()->setRowPredicate([=](const core::GridModel& m, int row) {
        return goodsMatch(text, byCode, byName, byInitials, m.value(row, QStringLiteral("C_ID")).toString(),
                          m.value(row, QStringLiteral("C_Name")).toString(), m.value(row, QStringLiteral("JianPin")).toString());
    });
}

void TFrmBaseSelGoods::typeNodeClicked(QTreeWidgetItem* item)
{
    core::guarded([&] {
        // A null item is passed on as an empty node name.
        const TreeSelection sel = treeSelection(core::golPub().db(), item ? item->text(0) : QString(),
                                                QStringLiteral("B_ChuPinType"), QStringLiteral("B_ChuPinTypeAut_ID"),
                                                QStringLiteral("ID"));
        if (sel.all) {
            ui->DBGrid1->model()->setRowPredicate({});
            return;
        }
        // The selection is captured by copy because the predicate outlives this function.
        ui->DBGrid1->model()->setRowPredicate([sel](const core::GridModel& m, int row) {
            return sel.accepts(m.value(row, QStringLiteral("B_ChuPinTypeAut_ID")));
        });
    });
}

void TFrmBaseSelGoods::pickCurrent()
{
    const core::GridModel* m = ui->DBGrid1->model();
    // The key is 0 when the filter hides every row or no row is current. The dialog is still
    // accepted then, so a receiver has to be ready for 0.
    const qint64 key = m->shownRows() > 0 && ui->DBGrid1->currentRow() >= 0
        ? ui->DBGrid1->currentValue(QStringLiteral("Aut_ID")).toLongLong()
        : 0;
    // Emitted before accept(), so directly connected receivers run while the dialog is still open.
    emit goodsPicked(key, {}, {}, {});
    accept();
}

bool TFrmBaseSelGoods::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == ui->edtFind && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Down) {
        ui->DBGrid1->view()->setFocus();
        // An existing current row is kept. Otherwise the first row that passes the filter is taken
        // through shownRow(0), since row 0 of the model may be hidden.
        if (ui->DBGrid1->currentRow() < 0 && ui->DBGrid1->model()->shownRows() > 0)
            ui->DBGrid1->setCurrentRow(ui->DBGrid1->model()->shownRow(0));
        // Swallows the key so that the line edit does not handle it too.
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

} // namespace stock
