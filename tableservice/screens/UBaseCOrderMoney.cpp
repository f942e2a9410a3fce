/*
 * Pays back reservation deposits in three steps: find a reservation, start a refund from it, save
 * the refund. m_orders and m_refunds hold the rows last read for the two grids, and a grid's
 * current row serves as the index into them, so grid and rows are always refreshed together.
 * m_refund holds the refund being entered; while it is empty the entry form is cleared and
 * disabled. Saving and deleting reload both lists.
 */
#include "tableservice/screens/UBaseCOrderMoney.h"

#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/Rights.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UPrintDesign.h"
#include "tableservice/screens/RowsGrid.h"
#include "tableservice/screens/TableScreens.h"
#include "ui_UBaseCOrderMoney.h"

#include <QKeyEvent>

namespace tableservice {

namespace {

// Start and end of a search span. With the same day in both date fields the span runs from
// 00:00:00 to 23:59:59 of that day; two plain midnights would leave it without length.
QDateTime dayStart(const QDate& d)
{
    return QDateTime(d, QTime(0, 0));
}

QDateTime dayEnd(const QDate& d)
{
    return QDateTime(d, QTime(23, 59, 59));
}

} // namespace

TFrmBaseCOrderMoney::TFrmBaseCOrderMoney(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseCOrderMoney>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseCOrderMoney"));
    setFunctionTag(kTagReservation);
    connect(ui->btnFind, &QPushButton::clicked, this, &TFrmBaseCOrderMoney::btnFindClick);
    connect(ui->btnSelect, &QPushButton::clicked, this, &TFrmBaseCOrderMoney::btnSelectClick);
    connect(ui->btnSave, &QPushButton::clicked, this, &TFrmBaseCOrderMoney::btnSaveClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TFrmBaseCOrderMoney::btnCancelClick);
    connect(ui->btnDelete, &QPushButton::clicked, this, &TFrmBaseCOrderMoney::btnDeleteClick);
    connect(ui->btnLFind, &QPushButton::clicked, this, &TFrmBaseCOrderMoney::btnLFindClick);
    connect(ui->btnPrint, &QPushButton::clicked, this, &TFrmBaseCOrderMoney::btnPrintClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Activating a row does the same as the select button.
    connect(ui->grdOrder, &core::DataGrid::rowActivated, this, [this] { btnSelectClick(); });
    connect(ui->pcMain, &QTabWidget::currentChanged, this, [this] { pageChanged(); });
    // Both calls set the starting state: no refund, so the form is empty and disabled, and the
    // delete button fitted to the page already open, for which currentChanged does not fire.
    showRefund();
    pageChanged();
}

// Defined here, where the Ui class is complete, because unique_ptr has to delete it.
TFrmBaseCOrderMoney::~TFrmBaseCOrderMoney() = default;

ReservationContext TFrmBaseCOrderMoney::context() const
{
    const core::TZuzOvoPublic& pub = core::golPub();
    return reservationContextOf(pub.currentOperator, pub.programKind(), rightsMask());
}

// Gives both pages the same starting span. Each end falls back to today on its own: a valid
// BeginDate with an invalid EndDate searches from BeginDate up to today.
void TFrmBaseCOrderMoney::FormShow()
{
    core::TFrmBase::FormShow();
    const core::SysOption& o = core::golPub().option;
    const QDate begin = o.BeginDate.isValid() ? o.BeginDate.date() : QDate::currentDate();
    const QDate end = o.EndDate.isValid() ? o.EndDate.date() : QDate::currentDate();
    for (QDateEdit* from : {ui->dtFrom, ui->dtLFrom})
        from->setDate(begin);
    for (QDateEdit* to : {ui->dtTo, ui->dtLTo})
        to->setDate(end);
    ui->grdOrder->applyGridOptions(o);
    ui->grdRefund->applyGridOptions(o);
}

void TFrmBaseCOrderMoney::pageChanged()
{
    // keyPressEvent reads this visibility too, so it also decides whether F8 deletes.
    ui->btnDelete->setVisible(ui->pcMain->currentWidget() == ui->tsList);
}

void TFrmBaseCOrderMoney::btnFindClick()
{
    core::guarded([&] {
        RefundSearch s;
        s.CNo = ui->edtSCNo->text();
        s.C_ID = ui->edtSC_ID->text();
        s.CName = ui->edtSCName->text();
        s.Tel = ui->edtSTel->text();
        s.from = dayStart(ui->dtFrom->date());
        s.to = dayEnd(ui->dtTo->date());
        // The rows are kept because btnSelectClick needs the full row behind the chosen grid line.
        // If the search throws, the earlier rows and the grid that shows them both remain.
        m_orders = searchRefundable(core::golPub().db(), s);
        showRows(ui->grdOrder, m_orders,
                 {{"DPay", "订金"}, {"CNo", "流水号"}, {"C_ID", "手工单号"}, {"CName", "客人"}, {"ODate", "开单时间", core::ColumnFormat::DateTime},
                  {"Tel", "电话"}, {"isFinish", "完成"}, {"GathName", "收款人"}, {"Aut_ID", ""}});
    });
}

// Starts a refund from the current row, replacing any refund still being entered. The range test
// covers an empty list and one with no current row. The focus goes to the amount, which the
// operator may change before saving.
void TFrmBaseCOrderMoney::btnSelectClick()
{
    core::guarded([&] {
        const int row = ui->grdOrder->currentRow();
        if (row < 0 || row >= m_orders.size())
            return;
        core::Db& db = core::golPub().db();
        m_refund = newRefund(db, m_orders[row], context(), db.serverNow());
        showRefund();
        ui->edtDPay->setFocus();
    });
}

// Shows m_refund, or an empty disabled form without one. Date, amount and type are blanked
// explicitly, because a default header could still print something for them, such as a zero
// amount.
void TFrmBaseCOrderMoney::showRefund()
{
    const bool on = m_refund.has_value();
    const ReservationHeader h = on ? *m_refund : ReservationHeader{};
    ui->edtCNo->setText(h.CNo);
    ui->edtODate->setText(on ? h.ODate.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString());
    ui->edtOperator->setText(h.operatorName);
    ui->edtC_ID->setText(h.C_ID);
    ui->edtDPay->setText(on ? h.DPay.toString(2) : QString());
    ui->edtCBNo->setText(h.CBNo);
    ui->edtCType->setText(on ? h.CType : QString());
    ui->edtRemark->setText(h.Remark);
    ui->gbRefund->setEnabled(on);
}

void TFrmBaseCOrderMoney::btnSaveClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightSave, rightsMask(), true);
        // F4 arrives here whether or not a refund has been started.
        if (!m_refund)
            return;
        // The typed values go into a copy. If the amount does not parse or the save fails,
        // m_refund and the fields stay as they are and the operator can correct and try again.
        ReservationHeader r = *m_refund;
        r.C_ID = ui->edtC_ID->text().trimmed();
        r.Remark = ui->edtRemark->text();
        const QString typed = ui->edtDPay->text().trimmed();
        // An empty field passes as the default amount; only text that does not parse is refused
        // here.
        core::Money amount;
        if (!typed.isEmpty() && !core::Money::tryParse(typed, &amount))
            throw core::UserError(QStringLiteral("退订金额“%1”不是一个金额。").arg(typed));
        r.DPay = amount;
        if (core::guardedSave([&] { SaveRefund(core::golPub().db(), r, context()); }) != core::SaveOutcome::Saved)
            return;
        // Reached only after a successful save. Dropping the refund keeps a second F4 from saving
        // it again, and both lists are read anew because a refund can affect either. Switching the
        // page also brings up the delete button through pageChanged.
        m_refund.reset();
        showRefund();
        btnFindClick();
        btnLFindClick();
        ui->pcMain->setCurrentWidget(ui->tsList);
    });
}

// Drops only what is held in memory; no database call is made.
void TFrmBaseCOrderMoney::btnCancelClick()
{
    m_refund.reset();
    showRefund();
}

// Fills m_refunds and its grid together, since btnDeleteClick takes the key from m_refunds by the
// grid's row number.
void TFrmBaseCOrderMoney::btnLFindClick()
{
    core::guarded([&] {
        m_refunds = listRefunds(core::golPub().db(), dayStart(ui->dtLFrom->date()), dayEnd(ui->dtLTo->date()));
        showRows(ui->grdRefund, m_refunds,
                 {{"CNo", "流水号"}, {"ODate", "开单时间", core::ColumnFormat::DateTime}, {"operator", "操作员"}, {"C_ID", "手工单号"},
                  {"DPay", "退订金额"}, {"CBNo", "原单流水号"}, {"CName", "客人"}, {"Remark", "备注"}, {"Aut_ID", ""}});
    });
}

void TFrmBaseCOrderMoney::btnDeleteClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightSave, rightsMask(), true);
        const int row = ui->grdRefund->currentRow();
        // The page is tested as well as the row, because the refund grid keeps its current row
        // while the other page is open.
        if (ui->pcMain->currentWidget() != ui->tsList || row < 0 || row >= m_refunds.size())
            return;
        if (!core::ShowMsg(QStringLiteral("1043"), true))
            return;
        // A UserError goes on to core::guarded; a database failure gives message 1032 and skips
        // the reload, so the list stays as shown.
        try {
            deleteRefund(core::golPub().db(), m_refunds[row].integer(QStringLiteral("Aut_ID")), context());
        } catch (const core::UserError&) {
            throw;
        } catch (const core::DbError&) {
            core::ShowMsg(QStringLiteral("1032"));
            return;
        }
        // Both lists are read again, as the reservation behind a deleted refund may be refundable
        // once more.
        btnLFindClick();
        btnFindClick();
    });
}

// Prints from the rows in memory, so the report gets what the last searches found. The second
// argument is the current row; with none chosen, -1 becomes 0 and the report starts at the first
// row.
core::PrintData TFrmBaseCOrderMoney::printData() const
{
    core::PrintData data;
    data.addDataset(core::reportDatasetName(QStringLiteral("QueryOrder")),
                    std::make_shared<core::RowsDataSource>(m_orders, qMax(0, ui->grdOrder->currentRow())));
    data.addDataset(core::reportDatasetName(QStringLiteral("QueryList")),
                    std::make_shared<core::RowsDataSource>(m_refunds, qMax(0, ui->grdRefund->currentRow())));
    return data;
}

void TFrmBaseCOrderMoney::btnPrintClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightPrint, rightsMask(), true);
        core::OpenPrintDesign(kTagReservation, rightsMask(), this, core::MaskKind::Operator, printData());
    });
}

// F4 and F5 work on either page and do no harm without a refund, since save then returns early and
// cancel only clears the form again. F8 is consumed even while the delete button is hidden, so it
// does not reach the base class.
void TFrmBaseCOrderMoney::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F4: btnSaveClick(); return;
    case Qt::Key_F5: btnCancelClick(); return;
    case Qt::Key_F8:
        if (ui->btnDelete->isVisible())
            btnDeleteClick();
        return;
    default: core::TFrmBase::keyPressEvent(e);
    }
}

} // namespace tableservice
