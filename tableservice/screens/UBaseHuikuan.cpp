/*
 * Enters a repayment or an adjustment on a customer's account and shows or prints one already
 * stored. The base dialog holds the whole course, and the two derived dialogs supply their boxes,
 * checks and save call through virtual methods. m_rowId decides the state: -1 is a new entry that
 * can be saved, any other value a stored one that can be printed. Saving runs through gathered,
 * confirm and save, then reads the stored row back, which turns the same window from the first
 * state into the second. Callers learn from the returned flag whether they must reload.
 */
#include "tableservice/screens/UBaseHuikuan.h"

#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UPrintDesign.h"
#include "ui_UBaseHuikuan.h"
#include "ui_UBaseTiaoZheng.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace tableservice {

using core::Money;

namespace {

// An invalid time gives an empty text, so the box stays blank.
QString shownTime(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A typed amount; an empty box is refused rather than read as nothing.
Money typedAmount(const QLineEdit* box, const QString& caption)
{
    const QString t = box->text().trimmed();
    // The caption completes the message, as in "请输入回款金额。", and the exception ends the save before
    // anything is written.
    if (t.isEmpty())
        throw core::UserError(QStringLiteral("请输入%1。").arg(caption));
    return Money::parse(t);
}

// An empty box gives a default Money instead of an error, for amounts that may be left out.
Money optionalAmount(const QLineEdit* box)
{
    const QString t = box->text().trimmed();
    return t.isEmpty() ? Money() : Money::parse(t);
}

template <class Dialog>
bool runMovementDialog(qint64 rowId, qint64 clientId, const QString& clientName, const QString& clientNo, int mask,
                       QWidget* parent)
{
    // prepare is a separate step because it calls virtual methods of the derived dialog, which a
    // base constructor could not reach. The rights mask is set first, so it is in place before the
    // dialog can be used.
    Dialog dlg(parent);
    dlg.setRightsMask(mask);
    dlg.prepare(rowId, clientId, clientName, clientNo);
    dlg.exec();
    // The result of exec says nothing about saving, as the window is left through close in either
    // case; only the flag tells.
    return dlg.saved();
}

} // namespace

bool RepayDialog(qint64 rowId, qint64 clientId, const QString& clientName, const QString& clientNo, int mask, QWidget* parent)
{
    return runMovementDialog<TFrmBaseHuikuan>(rowId, clientId, clientName, clientNo, mask, parent);
}

bool AdjustDialog(qint64 rowId, qint64 clientId, const QString& clientName, const QString& clientNo, int mask, QWidget* parent)
{
    return runMovementDialog<TFrmBaseTiaoZheng>(rowId, clientId, clientName, clientNo, mask, parent);
}

// ---------------------------------------------------------------------------------------

void TFrmLedgerMovement::setUpButtons()
{
    // Must be called at the end of a derived constructor: it connects sbtSave, sbtPrint and
    // sbtClose, which are assigned there from the derived form.
    pmPrint = new QMenu(this);
    miPreview = pmPrint->addAction(QStringLiteral("预览"));
    miPreview->setObjectName(QStringLiteral("miPreview"));
    miPrint = pmPrint->addAction(QStringLiteral("打印"));
    miPrint->setObjectName(QStringLiteral("miPrint"));
    sbtPrint->setMenu(pmPrint);
    connect(sbtSave, &QPushButton::clicked, this, &TFrmLedgerMovement::sbtSaveClick);
    connect(sbtPrint, &QToolButton::clicked, this, &TFrmLedgerMovement::sbtPrintClick);
    connect(miPreview, &QAction::triggered, this, &TFrmLedgerMovement::sbtPrintClick);
    connect(miPrint, &QAction::triggered, this, &TFrmLedgerMovement::miPrintClick);
    connect(sbtClose, &QPushButton::clicked, this, &QDialog::close);
}

void TFrmLedgerMovement::prepare(qint64 rowId, qint64 clientId, const QString& clientName, const QString& clientNo)
{
    m_saved = false;
    m_clientId = clientId;
    m_clientName = clientName;
    m_clientNo = clientNo;
    core::guarded([&] {
        // A new entry shows the operator and the server's time; any other id loads a stored row,
        // whose own client replaces the one passed in.
        if (rowId == -1) {
            m_rowId = -1;
            core::TZuzOvoPublic& pub = core::golPub();
            showNew(pub.currentOperator.UName, pub.db().serverNow());
        } else {
            showRow(rowId);
        }
    });
    // Built after the loading, because showRow may only then have found the name. A repayment's
    // title reads 回款, followed by the name in brackets.
    setWindowTitle(kindCaption() + QStringLiteral(" [") + m_clientName + QStringLiteral("]"));
    sbtSave->setVisible(m_rowId == -1);
    sbtPrint->setVisible(m_rowId != -1);
}

void TFrmLedgerMovement::showRow(qint64 rowId)
{
    const auto row = loadLedgerRow(core::golPub().db(), rowId);
    // Another workstation may have removed the entry since the ledger was read. The check comes
    // before any member is changed, so a missing row leaves the dialog's state alone.
    if (!row)
        throw core::UserError(QStringLiteral("这笔账务已不存在。"));
    m_rowId = rowId;
    m_clientId = row->integer(QStringLiteral("B_ClientAut_ID"));
    m_clientNo = row->text(QStringLiteral("C_ID"));
    // A name passed in by the caller is kept; GMan only fills the gap, since for a repayment it
    // can be edited and may differ from the customer's name.
    if (m_clientName.isEmpty())
        m_clientName = row->text(QStringLiteral("GMan"));
    showStored(*row);
}

void TFrmLedgerMovement::sbtSaveClick()
{
    core::guarded([&] {
        // A stored entry is not saved a second time, which would book the amount twice.
        if (m_rowId != -1)
            return;
        LedgerMovement m = gathered();
        // confirm takes the movement by reference because it also fills in the amounts, so it has
        // to run before save. False means the user declined, and the boxes stay as typed.
        if (!confirm(m))
            return;
        core::TZuzOvoPublic& pub = core::golPub();
        LedgerContext ctx;
        ctx.operatorName = pub.currentOperator.UName;
        // Read again at saving, so the booked time is not the one shown when the window opened,
        // which may have stood for a while.
        ctx.now = pub.db().serverNow();
        ctx.numbering.U_ID = pub.currentOperator.U_ID.toInt();
        LedgerSaved result;
        if (core::guardedSave([&] { result = save(pub.db(), m, ctx); }) != core::SaveOutcome::Saved)
            return;
        // Set before the row is read back: should that fail, the entry is still booked and the
        // caller must still reload its lists.
        m_saved = true;
        showRow(result.Aut_ID);
        sbtSave->setVisible(false);
        sbtPrint->setVisible(true);
    });
}

// Prints what is stored, not what the boxes hold, by reading the row again. A new entry, or one
// that has since gone, gives a dataset without rows.
core::PrintData TFrmLedgerMovement::printData() const
{
    core::PrintData data;
    core::Rows rows;
    if (m_rowId != -1)
        if (auto row = loadLedgerRow(core::golPub().db(), m_rowId))
            rows << *row;
    data.addDataset(core::reportDatasetName(QStringLiteral("Query")), std::make_shared<core::RowsDataSource>(rows));
    return data;
}

void TFrmLedgerMovement::sbtPrintClick()
{
    // The slip's template screen keeps the caller's mask: designing needs its own right.
    core::guarded([&] { core::OpenPrintDesign(functionTag(), rightsMask(), this, core::MaskKind::Operator, printData()); });
}

void TFrmLedgerMovement::miPrintClick()
{
    core::guarded([&] { core::PrintByTemplate(functionTag(), this, printData()); });
}

// ---------------------------------------------------------------------------------------

TFrmBaseHuikuan::TFrmBaseHuikuan(QWidget* parent) : TFrmLedgerMovement(parent), ui(std::make_unique<Ui::TFrmBaseHuikuan>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseHuikuan"));
    // The tag selects the print template in the base class, so repayment and adjustment slips have
    // separate ones.
    setFunctionTag(kTagRepaymentSlip);
    edtBNo = ui->edtBNo;
    edtGDate = ui->edtGDate;
    edtOMoney = ui->edtOMoney;
    cbWay = ui->cbWay;
    edtTicket = ui->edtTicket;
    edtTicketMoney = ui->edtTicketMoney;
    edtGMan = ui->edtGMan;
    edtMemo = ui->edtMemo;
    edtOperator = ui->edtOperator;
    sbtSave = ui->sbtSave;
    sbtPrint = ui->sbtPrint;
    sbtClose = ui->sbtClose;
    setUpButtons();
}

TFrmBaseHuikuan::~TFrmBaseHuikuan() = default;

QString TFrmBaseHuikuan::kindCaption() const
{
    return QStringLiteral("回款");
}

void TFrmBaseHuikuan::showNew(const QString& operatorName, const QDateTime& now)
{
    cbWay->clear();
    // The blank first item keeps a pay way from being preselected, so that the first one is not
    // booked by oversight.
    cbWay->addItem(QString());
    cbWay->addItems(loadPayWayNames(core::golPub().db()));
    edtBNo->clear();
    edtGDate->setText(shownTime(now));
    edtOperator->setText(operatorName);
    // Only a proposal: the customer's name can be overwritten with that of the person who pays.
    edtGMan->setText(m_clientName);
}

void TFrmBaseHuikuan::showStored(const core::Row& row)
{
    edtBNo->setText(row.text(QStringLiteral("BNo")));
    edtGDate->setText(shownTime(row.dateTime(QStringLiteral("GDate"))));
    edtOMoney->setText(row.money(QStringLiteral("OMoney")).toString(2));
    // The stored pay way becomes the sole item, so it is shown even if the current list no longer
    // has it.
    cbWay->clear();
    cbWay->addItem(row.text(QStringLiteral("Way")));
    edtTicket->setText(row.text(QStringLiteral("Ticket")));
    edtTicketMoney->setText(row.money(QStringLiteral("TicketMoney")).toString(2));
    edtGMan->setText(row.text(QStringLiteral("GMan")));
    edtMemo->setText(row.text(QStringLiteral("Memo")));
    edtOperator->setText(row.text(QStringLiteral("Operator")));
    // Locks every box that gathered and confirm read. Number, time and operator are missing here
    // because a save never takes them from their boxes.
    for (QWidget* w : std::initializer_list<QWidget*>{edtOMoney, cbWay, edtTicket, edtTicketMoney, edtGMan, edtMemo})
        w->setEnabled(false);
}

// Collects the texts only; both amounts are left for confirm, where a missing or unreadable one
// can stop the save.
LedgerMovement TFrmBaseHuikuan::gathered() const
{
    LedgerMovement m;
    m.clientId = m_clientId;
    m.C_ID = m_clientNo;
    m.GMan = edtGMan->text().trimmed();
    m.Way = cbWay->currentText().trimmed();
    m.Ticket = edtTicket->text().trimmed();
    m.Memo = edtMemo->text().trimmed();
    return m;
}

// checkRepayment runs before the amounts are filled in, so it must not depend on them. The
// question comes last, when the input has been read without an error, and its answer decides
// whether the save goes on.
bool TFrmBaseHuikuan::confirm(LedgerMovement& m)
{
    checkRepayment(m);
    m.amount = typedAmount(edtOMoney, QStringLiteral("回款金额"));
    m.TicketMoney = optionalAmount(edtTicketMoney);
    return core::ShowMsg(1063, true);
}

LedgerSaved TFrmBaseHuikuan::save(core::Db& db, const LedgerMovement& m, const LedgerContext& ctx)
{
    return saveRepayment(db, m, ctx);
}

// ---------------------------------------------------------------------------------------

TFrmBaseTiaoZheng::TFrmBaseTiaoZheng(QWidget* parent)
    : TFrmLedgerMovement(parent), ui(std::make_unique<Ui::TFrmBaseTiaoZheng>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseTiaoZheng"));
    setFunctionTag(kTagAdjustmentSlip);
    edtBNo = ui->edtBNo;
    edtGDate = ui->edtGDate;
    edtIMoney = ui->edtIMoney;
    edtMemo = ui->edtMemo;
    edtOperator = ui->edtOperator;
    sbtSave = ui->sbtSave;
    sbtPrint = ui->sbtPrint;
    sbtClose = ui->sbtClose;
    setUpButtons();
}

TFrmBaseTiaoZheng::~TFrmBaseTiaoZheng() = default;

QString TFrmBaseTiaoZheng::kindCaption() const
{
    return QStringLiteral("调整");
}

void TFrmBaseTiaoZheng::showNew(const QString& operatorName, const QDateTime& now)
{
    edtBNo->clear();
    edtGDate->setText(shownTime(now));
    edtOperator->setText(operatorName);
}

// An adjustment is read from IMoney, the column of charges in the ledger, whereas a repayment is
// read from OMoney.
void TFrmBaseTiaoZheng::showStored(const core::Row& row)
{
    edtBNo->setText(row.text(QStringLiteral("BNo")));
    edtGDate->setText(shownTime(row.dateTime(QStringLiteral("GDate"))));
    edtIMoney->setText(row.money(QStringLiteral("IMoney")).toString(2));
    edtMemo->setText(row.text(QStringLiteral("Memo")));
    edtOperator->setText(row.text(QStringLiteral("Operator")));
    edtIMoney->setEnabled(false);
    edtMemo->setEnabled(false);
}

// This form has no box for the person, the pay way or the ticket: the customer's own name stands
// in for the first, and the other two keep their defaults.
LedgerMovement TFrmBaseTiaoZheng::gathered() const
{
    LedgerMovement m;
    m.clientId = m_clientId;
    m.C_ID = m_clientNo;
    m.GMan = m_clientName;
    m.Memo = edtMemo->text().trimmed();
    return m;
}

bool TFrmBaseTiaoZheng::confirm(LedgerMovement& m)
{
    checkAdjustment(m);
    // Both dialogs put their figure in the same amount field; which save function receives it
    // makes it an adjustment or a repayment.
    m.amount = typedAmount(edtIMoney, QStringLiteral("调整金额"));
    return true;   // an adjustment is saved without a question
}

LedgerSaved TFrmBaseTiaoZheng::save(core::Db& db, const LedgerMovement& m, const LedgerContext& ctx)
{
    return saveAdjustment(db, m, ctx);
}

} // namespace tableservice
