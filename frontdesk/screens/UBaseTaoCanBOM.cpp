/*
 * Composes a set meal from two lists, the available components and the chosen ones, both drawn
 * from the SetMealChoice in m_choice. The handlers pass the current row to m_choice and call
 * redraw(), so the grids hold no state of their own but the cursor. The first show either closes a
 * dialog whose meal could not be opened or starts confirmItself() after a short wait. The
 * operator's key and the automatic path both end in sbtOrderClick(), which checks the sum before
 * it accepts.
 */
#include "frontdesk/screens/UBaseTaoCanBOM.h"

#include "core/logic/Guard.h"
#include "core/screens/DataGrid.h"
#include "core/screens/ShowMessage.h"
#include "frontdesk/screens/PickerKit.h"
#include "tableservice/screens/RowsGrid.h"
#include "tableservice/screens/USoftKeypad.h"
#include "ui_UBaseTaoCanBOM.h"

#include <QLineEdit>
#include <QTabBar>
#include <QTimer>

namespace frontdesk {

namespace {

const QList<tableservice::GridField>& componentFields()
{
    static const QList<tableservice::GridField> fields{
        {"C_ID", "编号"},
        {"C_Name", "出品名称"},
        {"Unit", "单位"},
        {"Amount", "数量", core::ColumnFormat::Quantity},
        {"TName", "分组"},
    };
    return fields;
}

} // namespace

TFrmBaseTaoCanBOM::TFrmBaseTaoCanBOM(core::Db& db, const QString& T_ID, QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseTaoCanBOM>())
{
    ui->setupUi(this);
    m_tabs = ui->tabGroup;
    m_available = ui->grdAvailable;
    m_chosen = ui->grdChosen;
    connect(ui->sbtChoose, &QPushButton::clicked, this, &TFrmBaseTaoCanBOM::sbtChooseClick);
    connect(ui->sbtDelete, &QPushButton::clicked, this, &TFrmBaseTaoCanBOM::sbtDeleteClick);
    connect(ui->sbtAmount, &QPushButton::clicked, this, &TFrmBaseTaoCanBOM::sbtAmountClick);
    connect(ui->sbtOrder, &QPushButton::clicked, this, &TFrmBaseTaoCanBOM::sbtOrderClick);
    connect(ui->sbtExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->sbtUp, &QPushButton::clicked, this, [this] { moveRow(-1); });
    connect(ui->sbtDown, &QPushButton::clicked, this, [this] { moveRow(1); });
    connect(m_available, &core::DataGrid::rowActivated, this, &TFrmBaseTaoCanBOM::sbtChooseClick);
    connect(m_chosen, &core::DataGrid::rowActivated, this, &TFrmBaseTaoCanBOM::sbtDeleteClick);

    colourPickerKeys(this);
    // If the open throws, m_choice stays empty; setMeal() and chosen() then return empty results
    // and showEvent() closes the dialog.
    core::guarded([&] {
        m_choice = tableservice::SetMealChoice::open(db, T_ID);
        const core::Row& meal = m_choice->setMeal();
        ui->edtTID->setText(meal.text(QStringLiteral("T_ID")));
        ui->edtTName->setText(meal.text(QStringLiteral("TName")));
        ui->edtTPrice->setText(meal.money(QStringLiteral("TPrice")).toString(2));
        ui->edtCPAmount->setText(meal.money(QStringLiteral("CPAmount")).toString());
        for (const QString& t : m_choice->tabs())
            m_tabs->addTab(t);
    });
    // Connected after the tabs are added: the first tab put into an empty QTabBar becomes current
    // and emits currentChanged, which would redraw in the middle of the fill.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int i) {
        if (!m_choice)
            return;
        m_choice->setTab(m_tabs->tabText(i));
        redraw();
    });
    redraw();
}

TFrmBaseTaoCanBOM::~TFrmBaseTaoCanBOM() = default;

core::Row TFrmBaseTaoCanBOM::setMeal() const
{
    return m_choice ? m_choice->setMeal() : core::Row();
}

core::Rows TFrmBaseTaoCanBOM::chosen() const
{
    return m_choice ? m_choice->chosen() : core::Rows();
}

void TFrmBaseTaoCanBOM::redraw()
{
    if (!m_choice)
        return;
    // Read before the lists are filled again, then clamped to the new length: row 4 of a list now
    // 4 rows long becomes qBound(0, 4, 3) = 3, and -1 becomes 0.
    const int a = m_available->currentRow();
    const int c = m_chosen->currentRow();
    tableservice::showRows(m_available, m_choice->available(), componentFields());
    tableservice::showRows(m_chosen, m_choice->chosen(), componentFields());
    const int na = int(m_choice->available().size());
    const int nc = int(m_choice->chosen().size());
    if (na > 0)
        m_available->setCurrentRow(qBound(0, a, na - 1));
    if (nc > 0)
        m_chosen->setCurrentRow(qBound(0, c, nc - 1));
}

void TFrmBaseTaoCanBOM::showEvent(QShowEvent* e)
{
    core::TFrmBase::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    if (!m_choice) {
        // Left to the event loop, as a reject inside the show event would come before the show is
        // finished.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    QTimer::singleShot(200, this, &TFrmBaseTaoCanBOM::confirmItself);
}

void TFrmBaseTaoCanBOM::confirmItself()
{
    if (m_choice->servesEverything()) {
        m_choice->chooseEverything();
        redraw();
        // Goes through the same check as the key, so a sum that does not fit shows the message and
        // leaves the dialog open.
        sbtOrderClick();
        return;
    }
    m_choice->placeFixed();
    redraw();
}

void TFrmBaseTaoCanBOM::sbtChooseClick()
{
    if (!m_choice)
        return;
    m_choice->choose(m_available->currentRow());
    redraw();
}

void TFrmBaseTaoCanBOM::sbtDeleteClick()
{
    if (m_choice && m_choice->remove(m_chosen->currentRow()))
        redraw();
}

void TFrmBaseTaoCanBOM::sbtAmountClick()
{
    if (!m_choice)
        return;
    const int row = m_chosen->currentRow();
    // The range test has to come first, since chosen()[row] is indexed right after it. Rows
    // flagged isSel keep their portions: the key does nothing on them.
    if (row < 0 || row >= m_choice->chosen().size() || m_choice->chosen()[row].flag(QStringLiteral("isSel")))
        return;
    const QString typed = tableservice::SoftKeypad(tableservice::KeypadVariant::TableService, {}, this);
    core::guarded([&] { m_choice->setPortions(row, typed); });
    redraw();
}

void TFrmBaseTaoCanBOM::sbtOrderClick()
{
    if (!m_choice)
        return;
    if (!m_choice->addsUp()) {
        core::ShowDlg(QStringLiteral("套餐配套出品选择不对，出品数量必须一样!"), false);
        return;
    }
    m_confirmed = true;
    accept();
}

void TFrmBaseTaoCanBOM::moveRow(int step)
{
    // Follows the focus: the available list when it or a widget inside it has the focus, otherwise
    // the chosen list. The move stops at the ends: from row 3 of 4, step 1 gives qBound(0, 4, 3) =
    // 3.
    core::DataGrid* grid = m_available->isAncestorOf(focusWidget()) || focusWidget() == m_available ? m_available : m_chosen;
    const int rows = grid == m_available ? int(m_choice ? m_choice->available().size() : 0)
                                         : int(m_choice ? m_choice->chosen().size() : 0);
    if (rows == 0)
        return;
    grid->setCurrentRow(qBound(0, grid->currentRow() + step, rows - 1));
}

} // namespace frontdesk
