/*
 * Lists counter bills that can still be voided and voids the chosen one once a manager has
 * approved it. Both the first show and the search fill the grid through showBills, whose rows
 * carry the bill's key in the column Aut_ID; the voiding reads the key back from the current row.
 * A successful voiding closes the form with accept(), while a refusal or an error leaves it open.
 * The search field and the current row are the state the handlers share.
 */
#include "counter/screens/UBaseZuoFeiBill.h"

#include "core/logic/Guard.h"
#include "core/logic/ManagerApproval.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/Keypad.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UBaseMemo.h"
#include "frontdesk/screens/TouchKit.h"
#include "tableservice/screens/RowsGrid.h"
#include "ui_UBaseZuoFeiBill.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace counter {

namespace {

// The order must match the values showBills appends, key first and number second, and
// btnZuoFeiClick finds the key by the name Aut_ID.
const QList<tableservice::GridField>& billFields()
{
    static const QList<tableservice::GridField> fields{{"Aut_ID", ""}, {"BNo", "单号"}};
    return fields;
}

} // namespace

TFrmBaseZuoFeiBill::TFrmBaseZuoFeiBill(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseZuoFeiBill>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseZuoFeiBill"));
    frontdesk::applyTouchFont(this, 14);

    core::KeypadLayout pad;
    pad.columns = 3;
    pad.pages << core::KeypadPage(QString(), core::digitPadKeys());
    // The panel is the keypad's parent and deletes it, so m_pad is a plain pointer.
    m_pad = new core::TKeypad(pad, ui->pnlKeypad);
    m_pad->setObjectName(QStringLiteral("Keypad"));
    auto* padLayout = new QVBoxLayout(ui->pnlKeypad);
    padLayout->setContentsMargins(0, 0, 0, 0);
    padLayout->addWidget(m_pad);
    connect(m_pad, &core::TKeypad::typed, this, &TFrmBaseZuoFeiBill::keyClick);

    connect(ui->btnBack, &QPushButton::clicked, this, &TFrmBaseZuoFeiBill::btnBackClick);
    connect(ui->btnFind, &QPushButton::clicked, this, &TFrmBaseZuoFeiBill::btnFindClick);
    connect(ui->btnZuoFei, &QPushButton::clicked, this, &TFrmBaseZuoFeiBill::btnZuoFeiClick);
    connect(ui->btnExit, &QPushButton::clicked, this, &TFrmBaseZuoFeiBill::btnExitClick);
}

TFrmBaseZuoFeiBill::~TFrmBaseZuoFeiBill() = default;

core::DataGrid* TFrmBaseZuoFeiBill::billList() const
{
    return ui->grdBill;
}

void TFrmBaseZuoFeiBill::FormShow()
{
    core::TFrmBase::FormShow();
    frontdesk::SetButtonColor(this);
    if (!m_loaded) {
        // Set before the query, so a form shown again keeps the list of the last search, and a
        // first query that failed is not repeated by itself.
        m_loaded = true;
        core::guarded([&] { showBills(voidableCounterBills(core::golPub().db())); });
    }
    ui->edtBNo->setFocus();
}

void TFrmBaseZuoFeiBill::keyPressEvent(QKeyEvent* e)
{
    // Both keys end here, even on an empty list, and never reach the base class. With 5 bills and
    // row 4 current, Down gives qBound(0, 5, 4) = 4; with no current row either key goes to row 0.
    if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
        const int rows = ui->grdBill->model()->rowCount();
        if (rows > 0) {
            const int current = ui->grdBill->currentRow();
            const int step = e->key() == Qt::Key_Up ? -1 : 1;
            ui->grdBill->setCurrentRow(qBound(0, current < 0 ? 0 : current + step, rows - 1));
        }
        return;
    }
    core::TFrmBase::keyPressEvent(e);
}

void TFrmBaseZuoFeiBill::showBills(const QList<VoidableBill>& bills)
{
    QList<QVariantList> values;
    for (const VoidableBill& b : bills)
        values.append({b.key, b.billNo});
    tableservice::showValues(ui->grdBill, values, billFields());
    if (!values.isEmpty())
        ui->grdBill->setCurrentRow(0);
}

void TFrmBaseZuoFeiBill::keyClick(const QString& text)
{
    core::typeIntoField(ui->edtBNo, text, false);
}

void TFrmBaseZuoFeiBill::btnBackClick()
{
    core::backspaceField(ui->edtBNo);
}

void TFrmBaseZuoFeiBill::btnFindClick()
{
    const QString text = ui->edtBNo->text();
    if (text.isEmpty())
        return;
    core::guarded([&] { showBills(voidableCounterBills(core::golPub().db(), text)); });
}

void TFrmBaseZuoFeiBill::btnZuoFeiClick()
{
    if (ui->grdBill->model()->rowCount() == 0 || ui->grdBill->currentRow() < 0)
        return;
    // Read before the dialog opens, so what the manager approves is the bill that was current at
    // the click.
    const qint64 key = ui->grdBill->currentValue(QStringLiteral("Aut_ID")).toLongLong();
    core::TFrmBaseMemo approval(core::golPub(), core::MemoVoid, this);
    approval.exec();
    // A confirmed dialog without a text does not count, because the text is handed to the voiding
    // below.
    if (!approval.confirmed() || approval.resultText().isEmpty())
        return;
    // Declared outside the lambda because the message and accept() come after the guard; voided
    // turns true only when voidCounterBill returned without throwing.
    bool voided = false;
    QString billNo;
    core::guarded([&] {
        try {
            billNo = voidCounterBill(core::golPub().db(), key, approval.resultText());
            voided = true;
        } catch (const core::ConflictError&) {
            // Another station voided it meanwhile: the list shows what still stands.
            showBills(voidableCounterBills(core::golPub().db(), ui->edtBNo->text()));
            // Thrown on after the list is renewed, so that the guard gets the conflict too; voided
            // is still false at this point.
            throw;
        }
    });
    if (!voided)
        return;
    core::ShowDlg(billNo + QStringLiteral(" 单已经作废！"), false);
    accept();
}

void TFrmBaseZuoFeiBill::btnExitClick()
{
    reject();
}

} // namespace counter
