/*
 * Moves dishes between kitchen departments by changing one key column in a grid that holds the
 * dishes of all departments at once. A click in the tree sets m_selected, whose first entry is the
 * current department, and showDepartment filters the grid by that department's key. A dish from
 * the picker gets the current key and the filter is set again, so it appears at once. Nothing
 * reaches the database until btnSaveClick passes the pending rows on and reloads them.
 */
#include "stock/screens/UBaseChuPinDepartmentSet.h"

#include "core/logic/CategoryTree.h"
#include "core/logic/Guard.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/GridServices.h"
#include "core/screens/ShowMessage.h"
#include "stock/logic/KitchenDepartments.h"
#include "stock/screens/UBOMSelChuPin.h"
#include "ui_UBaseChuPinDepartmentSet.h"

#include <QKeyEvent>
#include <QTreeWidget>

namespace stock {

using core::guarded;

namespace {
// Must stay equal to the uncaptioned column of m_dishes, since the filter reads it and
// AssignDishToKitchen writes it.
const QString kDepartment = QStringLiteral("B_DepartMentChuPinAut_ID");
}

TFrmBaseChuPinDepartmentSet::TFrmBaseChuPinDepartmentSet(QWidget* parent)
    : TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseChuPinDepartmentSet>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseChuPinDepartmentSet"));
    m_dishes = std::make_unique<MasterGrid>(
        ui->gridChuPin, QList<SetColumn>{{"Aut_ID", ""},
                                         {"C_ID", "编号", core::ColumnFormat::Text, true},
                                         {"C_Name", "出品名称", core::ColumnFormat::Text, true},
                                         {"Unit1", "单位", core::ColumnFormat::Text, true},
                                         {"B_DepartMentChuPinAut_ID", ""}});
    connect(ui->tvType, &QTreeWidget::itemClicked, this, &TFrmBaseChuPinDepartmentSet::tvTypeClick);
    connect(ui->btnSelect, &QPushButton::clicked, this, &TFrmBaseChuPinDepartmentSet::btnSelectClick);
    connect(ui->btnSave, &QPushButton::clicked, this, &TFrmBaseChuPinDepartmentSet::btnSaveClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &TFrmBaseChuPinDepartmentSet::reject);
}

// Enter saves wherever it is pressed on the screen, but not in the picker's window beside it
// (a shortcut would take the picker's Enter too).
void TFrmBaseChuPinDepartmentSet::keyPressEvent(QKeyEvent* e)
{
    // The keypad's Enter arrives with KeypadModifier, so that one is masked out. Enter with Shift,
    // Ctrl or Alt goes on to the base class.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (e->modifiers() & ~Qt::KeypadModifier) == 0) {
        e->accept();
        btnSaveClick();
        return;
    }
    TFrmBase::keyPressEvent(e);
}

TFrmBaseChuPinDepartmentSet::~TFrmBaseChuPinDepartmentSet() = default;

void TFrmBaseChuPinDepartmentSet::FormShow()
{
    if (m_loaded)
        return;
    // Set before the load, so showing the window again does not read over assignments that are
    // still pending.
    m_loaded = true;
    guarded([&] {
        core::Db& db = core::golPub().db();
        ui->gridChuPin->applyGridOptions(core::golPub().option);
        core::FillTypeTree(ui->tvType, QStringLiteral("B_DepartMentChuPin"), QStringLiteral("DepC_ID"),
                           QStringLiteral("DepCName"), false);
        // Setting the current item raises no itemClicked, so tvTypeClick does not run and the
        // selection is worked out by hand below.
        if (ui->tvType->topLevelItemCount() > 0)
            ui->tvType->setCurrentItem(ui->tvType->topLevelItem(0));
        m_departments = readKitchenDepartments(db);
        // m_departments is read only here, which keeps the indexes in m_selected valid for the
        // life of the window.
        m_selected = kitchenDepartmentsOfNode(m_departments, QString());
        m_dishes->load(readDishKitchens(db));
        showDepartment();
    });
}

qint64 TFrmBaseChuPinDepartmentSet::currentDepartment() const
{
    return m_selected.isEmpty() ? 0 : m_departments.at(m_selected.first()).integer(QStringLiteral("Aut_ID"));
}

void TFrmBaseChuPinDepartmentSet::tvTypeClick()
{
    QTreeWidgetItem* item = ui->tvType->currentItem();
    m_selected = kitchenDepartmentsOfNode(m_departments, item ? item->text(0) : QString());
    showDepartment();
}

void TFrmBaseChuPinDepartmentSet::showDepartment()
{
    const qint64 department = currentDepartment();
    ui->lblDepName->setText(m_selected.isEmpty() ? QString()
                                                 : m_departments.at(m_selected.first()).text(QStringLiteral("DepCName")));
    MasterGrid* dishes = m_dishes.get();
    m_dishes->setFilter([dishes, department](int row) {
        // A dish without a department reads as 0. The test for a department above 0 keeps such
        // dishes from showing when the node selects none.
        return department > 0 && dishes->value(row, kDepartment).toLongLong() == department;
    });
}

// Changes the row in memory only. Without a current department there is nowhere to put the dish,
// and it is left as it was.
void TFrmBaseChuPinDepartmentSet::AssignDishToKitchen(qint64 dishKey)
{
    const qint64 department = currentDepartment();
    if (department <= 0)
        return;
    // The dish may sit under another department, out of the grid's sight.
    m_dishes->setFilter({});
    for (int row = 0; row < m_dishes->rowCount(); ++row)
        if (m_dishes->value(row, QStringLiteral("Aut_ID")).toLongLong() == dishKey) {
            m_dishes->setValue(row, kDepartment, department);
            break;
        }
    // Puts back the filter lifted above; the dish now passes it under its new department.
    showDepartment();
}

// The dish-mode picker answers through AssignDishToKitchen, as the goods picker will; it
// stays open beside the screen until it picks or is closed.
void TFrmBaseChuPinDepartmentSet::btnSelectClick()
{
    guarded([&] {
        auto* picker = new TFrmBOMSelChuPin(false, this);
        // The picker frees itself when closed. That deletion waits for the event loop, so the
        // finished handler below can still read what was picked.
        picker->setAttribute(Qt::WA_DeleteOnClose);
        connect(picker, &QDialog::finished, this, [this, picker] {
            if (picker->picked())
                AssignDishToKitchen(picker->pickedKey());
        });
        picker->show();
    });
}

void TFrmBaseChuPinDepartmentSet::btnSaveClick()
{
    core::Db& db = core::golPub().db();
    QList<PendingRow> rows = m_dishes->pending();
    // The rights go into the save itself instead of being checked beforehand. After anything but
    // Saved the grid keeps its pending rows.
    if (core::guardedSave([&] { saveDishKitchens(db, rightsMask(), rows); }) != core::SaveOutcome::Saved)
        return;
    guarded([&] {
        m_dishes->load(readDishKitchens(db));
        showDepartment();
    });
}

} // namespace stock
