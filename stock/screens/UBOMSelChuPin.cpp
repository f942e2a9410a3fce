/*
 * Shows master rows in a grid, narrows them while text is typed, and keeps the code and key of the
 * chosen row for the caller. The rows are read once, at the first show; typing and the two check
 * boxes only change the grid's row predicate. Activating a row stores the choice and accepts the
 * dialog, so the caller reads the code and key once picked() is true.
 */
#include "stock/screens/UBOMSelChuPin.h"

#include "core/logic/Guard.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/GridServices.h"
#include "core/screens/UFunctions.h"
#include "stock/logic/Dishes.h"
#include "stock/screens/GridRows.h"
#include "ui_UBOMSelChuPin.h"

#include <QKeyEvent>
#include <QShortcut>

namespace stock {

namespace {
const QString kGridName = QStringLiteral("FrmBOMSelChuPin");
}

TFrmBOMSelChuPin::TFrmBOMSelChuPin(bool rawMaterials, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmBOMSelChuPin>()), m_raw(rawMaterials)
{
    ui->setupUi(this);
    ui->edtFind->installEventFilter(this);
    ui->DBGrid1->view()->installEventFilter(this);
    connect(ui->edtFind, &QLineEdit::textChanged, this, &TFrmBOMSelChuPin::applyFind);
    connect(ui->chkCode, &QCheckBox::toggled, this, &TFrmBOMSelChuPin::applyFind);
    connect(ui->chkName, &QCheckBox::toggled, this, &TFrmBOMSelChuPin::applyFind);
    connect(ui->btnColSet, &QPushButton::clicked, this, &TFrmBOMSelChuPin::btnColSetClick);
    connect(ui->DBGrid1, &core::DataGrid::rowActivated, this, [this](int) { pickCurrent(); });
    // The shortcut only flips the check box; the box's toggled signal then runs applyFind().
    connect(new QShortcut(QKeySequence(Qt::Key_F2), this), &QShortcut::activated, ui->chkCode, &QCheckBox::toggle);
    connect(new QShortcut(QKeySequence(Qt::Key_F3), this), &QShortcut::activated, ui->chkName, &QCheckBox::toggle);
}

TFrmBOMSelChuPin::~TFrmBOMSelChuPin() = default;

core::DataGrid* TFrmBOMSelChuPin::grid() const
{
    return ui->DBGrid1;
}

void TFrmBOMSelChuPin::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_loaded)
        return;
    m_loaded = true;
    core::guarded([&] {
        showMasterRows(ui->DBGrid1, QStringLiteral("B_ChuPin"), pickerRows(core::golPub().db(), m_raw));
        ui->DBGrid1->applyGridOptions(core::golPub().option);
        core::ApplyGridDict(ui->DBGrid1, kGridName);
    });
    ui->edtFind->setFocus();
}

void TFrmBOMSelChuPin::done(int r)
{
    // accept() and reject() both end in done(), so the column layout is stored whether or not a
    // row was picked.
    core::guarded([&] { core::SaveGridDict(ui->DBGrid1, kGridName); });
    QDialog::done(r);
}

void TFrmBOMSelChuPin::applyFind()
{
    const QString text = ui->edtFind->text();
    const bool byCode = ui->chkCode->isChecked();
    const bool byName = ui->chkName->isChecked();
    // Without text, or with both boxes off, there is nothing to compare, so the predicate is
    // removed instead of hiding the whole list.
    if (text.isEmpty() || (!byCode && !byName)) {
        ui->DBGrid1->model()->setRowPredicate({});
        return;
    }
    // A code must match from its start, a name anywhere: with both boxes ticked, "12" finds code
    // 1203, but code 3120 only if its name contains 12. Text and flags are captured by value
    // because the predicate outlives this call.
    ui->DBGrid1->model()->setRowPredicate([=](const core::GridModel& m, int row) {
        return (byCode && m.value(row, QStringLiteral("C_ID")).toString().startsWith(text, Qt::CaseInsensitive))
               || (byName && m.value(row, QStringLiteral("C_Name")).toString().contains(text, Qt::CaseInsensitive));
    });
}

void TFrmBOMSelChuPin::pickCurrent()
{
    // A find text may leave no row on show, so the shown count is tested as well as the current
    // row.
    if (ui->DBGrid1->model()->shownRows() == 0 || ui->DBGrid1->currentRow() < 0)
        return;
    m_code = ui->DBGrid1->currentValue(QStringLiteral("C_ID")).toString();
    m_key = ui->DBGrid1->currentValue(QStringLiteral("Aut_ID")).toLongLong();
    m_picked = true;
    accept();
}

void TFrmBOMSelChuPin::btnColSetClick()
{
    core::guarded([&] {
        core::SaveGridDict(ui->DBGrid1, kGridName);
        if (core::GridColumnSetup(kGridName))
            core::ApplyGridDict(ui->DBGrid1, kGridName);
    });
}

bool TFrmBOMSelChuPin::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, e);
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (watched == ui->edtFind) {
        // Enter moves to the grid instead of picking; returning true also keeps the key from the
        // dialog, where it could press a default button.
        if (key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter) {
            ui->DBGrid1->view()->setFocus();
            if (ui->DBGrid1->currentRow() < 0 && ui->DBGrid1->model()->shownRows() > 0)
                ui->DBGrid1->setCurrentRow(0);
            return true;
        }
        // Escape goes back by steps: from the grid to this box, then it clears the text, and only
        // with the box empty does it close the dialog.
        if (key == Qt::Key_Escape) {
            if (!ui->edtFind->text().isEmpty())
                ui->edtFind->clear();
            else
                reject();
            return true;
        }
    } else if (watched == ui->DBGrid1->view() && key == Qt::Key_Escape) {
        ui->edtFind->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

} // namespace stock
