/*
 * Shows one open bill with its lines and runs the changes made to it after ordering. loadBill
 * reads the header into m_header and the lines into m_list, and the commands work from what these
 * two hold. Single values go through askAndChange, gifts, returns and voids through grantLine, and
 * moves through runMove; each reads the bill or its lines again afterwards. Changes carry the
 * values the operator was shown, so a conflict with another station surfaces as ConflictError,
 * which refreshingOnConflict answers with a reload. setVisit must come first, since commands on
 * the bill do nothing while m_header is empty.
 */
#include "tableservice/screens/UBaseMGenDan.h"

#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/KitchenNotice.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/UBaseInput.h"
#include "core/screens/UBaseSelTSMemo.h"
#include "tableservice/logic/FollowUpBill.h"
#include "tableservice/logic/TableBoard.h"
#include "tableservice/logic/LineChanges.h"
#include "tableservice/logic/TableBill.h"
#include "tableservice/screens/BillLineColours.h"
#include "tableservice/screens/FollowUpLines.h"
#include "ui_UBaseMGenDan.h"

#include <QAction>
#include <QMenu>

namespace tableservice {

namespace {

// Goes through Money so that the input box starts with the field in Money's own text form,
// whatever type the database value has.
QString startText(const core::Row& row, const QString& field)
{
    return core::Money::fromVariant(row.value(field)).toString();
}

} // namespace

TFrmBaseMGenDan::TFrmBaseMGenDan(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseMGenDan>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseMGenDan"));
    m_list = std::make_unique<FollowUpLineList>(ui->grdDetail, false);
    paintBillLines(ui->grdDetail);

    // The menus are children of their buttons and are deleted with them; the actions are kept as
    // members because they are connected further down.
    auto* moveMenu = new QMenu(ui->sbtMove);
    pmMoveBill = moveMenu->addAction(QStringLiteral("整台移"));
    pmMoveBill->setObjectName(QStringLiteral("pmMoveBill"));
    pmMoveLines = moveMenu->addAction(QStringLiteral("单品移"));
    pmMoveLines->setObjectName(QStringLiteral("pmMoveLines"));
    ui->sbtMove->setMenu(moveMenu);
    auto* priceMenu = new QMenu(ui->sbtPrice);
    pmUnitPrice = priceMenu->addAction(QStringLiteral("改单价"));
    pmUnitPrice->setObjectName(QStringLiteral("pmUnitPrice"));
    pmSurcharge = priceMenu->addAction(QStringLiteral("另加价"));
    pmSurcharge->setObjectName(QStringLiteral("pmSurcharge"));
    ui->sbtPrice->setMenu(priceMenu);

    connect(ui->sbtAdd, &QPushButton::clicked, this, &TFrmBaseMGenDan::sbtAddClick);
    connect(pmMoveBill, &QAction::triggered, this, &TFrmBaseMGenDan::pmMoveBillClick);
    connect(pmMoveLines, &QAction::triggered, this, &TFrmBaseMGenDan::pmMoveLinesClick);
    connect(ui->sbtGuests, &QPushButton::clicked, this, &TFrmBaseMGenDan::sbtGuestsClick);
    connect(ui->sbtCard, &QPushButton::clicked, this, &TFrmBaseMGenDan::sbtCardClick);
    connect(pmUnitPrice, &QAction::triggered, this, &TFrmBaseMGenDan::pmUnitPriceClick);
    connect(pmSurcharge, &QAction::triggered, this, &TFrmBaseMGenDan::pmSurchargeClick);
    connect(ui->sbtAmount, &QPushButton::clicked, this, &TFrmBaseMGenDan::sbtAmountClick);
    connect(ui->sbtGift, &QPushButton::clicked, this, &TFrmBaseMGenDan::sbtGiftClick);
    connect(ui->sbtReturn, &QPushButton::clicked, this, &TFrmBaseMGenDan::sbtReturnClick);
    connect(ui->sbtVoid, &QPushButton::clicked, this, &TFrmBaseMGenDan::sbtVoidClick);
    connect(ui->sbtNotify, &QPushButton::clicked, this, &TFrmBaseMGenDan::sbtNotifyClick);
    connect(ui->sbtKitchen, &QPushButton::clicked, this, &TFrmBaseMGenDan::sbtKitchenClick);
    connect(ui->sbtClose, &QPushButton::clicked, this, &QDialog::reject);
    // This connection belongs to the selection model the view has now. Giving the view another
    // model would replace the selection model, and the kitchen button would no longer follow the
    // current row.
    connect(ui->grdDetail->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { showCurrentLine(); });
    // Hidden until showCurrentLine finds a current line that is not yet printed.
    ui->sbtKitchen->hide();
}

TFrmBaseMGenDan::~TFrmBaseMGenDan() = default;

core::DataGrid* TFrmBaseMGenDan::grdDetail() const
{
    return ui->grdDetail;
}

// The grid options are applied before the bill is read, inside the same guard, so an error in
// either step is handled in one place.
void TFrmBaseMGenDan::setVisit(const TableVisit& visit)
{
    m_visit = visit;
    core::guarded([&] {
        ui->grdDetail->applyGridOptions(core::golPub().option);
        loadBill();
    });
}

void TFrmBaseMGenDan::loadBill()
{
    // The bill number is what identifies the bill across reloads; table and key are taken anew
    // from the header that it finds.
    m_header = loadFollowUpHeader(core::golPub().db(), m_visit.BNo);
    if (m_header) {
        // After a whole-bill move the bill stands at another table.
        m_visit.R_ID = m_header->text(QStringLiteral("R_ID"));
        m_visit.billKey = m_header->integer(QStringLiteral("Aut_ID"));
    }
    showFollowUpHeader(this, m_header);
    loadLines();
}

void TFrmBaseMGenDan::loadLines()
{
    // Without a header the key passed is 0, not the key still held from the visit, so lines are
    // not asked for under a bill that was not found. The button is then updated directly, not left
    // to a row-change signal.
    m_list->load(core::golPub().db(), m_header ? m_visit.billKey : 0);
    showCurrentLine();
}

const core::Rows& TFrmBaseMGenDan::lines() const
{
    return m_list->lines();
}

qint64 TFrmBaseMGenDan::currentLineId() const
{
    return m_list->currentId();
}

const core::Row* TFrmBaseMGenDan::currentLine() const
{
    return m_list->current();
}

void TFrmBaseMGenDan::selectLine(qint64 lineId)
{
    m_list->select(lineId);
}

void TFrmBaseMGenDan::showCurrentLine()
{
    const core::Row* line = currentLine();
    ui->sbtKitchen->setVisible(line && !line->flag(QStringLiteral("isPrint")));
}

// Copies the three fields that name the bill; anything else in the stored visit is left at its
// default for the screens opened from here.
TableVisit TFrmBaseMGenDan::visitOfBill() const
{
    TableVisit v;
    v.R_ID = m_visit.R_ID;
    v.BNo = m_visit.BNo;
    v.billKey = m_visit.billKey;
    return v;
}

void TFrmBaseMGenDan::sbtAddClick()
{
    if (!m_header)
        return;
    core::guarded([&] {
        runVisitScreen(kTagOrderDishes, rightsMask(), visitOfBill(), this);
        loadBill();
    });
}

void TFrmBaseMGenDan::runMove(int tag)
{
    if (!m_header)
        return;
    core::guarded([&] {
        // A local copy is handed over, so m_visit is not touched by the move screen; loadBill
        // takes the table from the bill's header afterwards.
        QString table = m_visit.R_ID;
        runMoveScreen(tag, rightsMask(), table, m_visit.BNo, this);
        loadBill();
        // Every line went to another bill: there is nothing left to follow up here.
        if (lines().isEmpty())
            accept();
    });
}

// Has to run inside core::guarded, as its callers do, because the conflict is thrown on after the
// reload. Other errors pass through without a reload.
void TFrmBaseMGenDan::refreshingOnConflict(const std::function<void()>& change)
{
    try {
        change();
    } catch (const core::ConflictError&) {
        // The screen shows what another station changed before the operator reads why.
        loadBill();
        throw;
    }
}

void TFrmBaseMGenDan::pmMoveBillClick()
{
    runMove(kTagMoveBill);
}

void TFrmBaseMGenDan::pmMoveLinesClick()
{
    runMove(kTagMoveLines);
}

// The typed text is not examined here. The change routine judges it and answers false when it
// wrote nothing, in which case the bill is not read again.
void TFrmBaseMGenDan::askAndChange(const QString& caption, const QString& start, const std::function<bool(const QString&)>& change)
{
    core::guarded([&] {
        const QString typed = core::InputText(caption, start, QStringLiteral("0"), this);
        // The change compares the bill or line with what the operator was shown: it is
        // refused if another station moved it.
        refreshingOnConflict([&] {
            if (change(typed))
                loadBill();
        });
    });
}

void TFrmBaseMGenDan::sbtGuestsClick()
{
    if (!m_header)
        return;
    // One text serves as the start value and as the value to compare with. If the box opens with 4
    // and the operator types 6, changeGuests receives both, 4 as shown and 6 as typed.
    const QString shown = m_header->text(QStringLiteral("MNum"));
    askAndChange(QStringLiteral("修改人数"), shown, [&](const QString& typed) {
        core::TZuzOvoPublic& pub = core::golPub();
        return changeGuests(pub.db(), pub.currentOperator.UName, m_visit.billKey, shown, typed);
    });
}

void TFrmBaseMGenDan::sbtCardClick()
{
    if (!m_header)
        return;
    const QString shown = m_header->text(QStringLiteral("X_ID"));
    askAndChange(QStringLiteral("改卡号"), shown, [&](const QString& typed) {
        core::TZuzOvoPublic& pub = core::golPub();
        return changeTableCard(pub.db(), pub.currentOperator.UName, m_visit.billKey, shown, typed);
    });
}

void TFrmBaseMGenDan::askAndChangeLine(const QString& caption, const QString& field, LineRoutine change)
{
    const core::Row* row = currentLine();
    if (!row)
        return;
    // Taken before the box opens, so the routine gets the line as the operator saw it. The row
    // pointer is used only up to the opening of the box and not after a reload.
    const ChangedLine shown = shownLine(*row);
    askAndChange(caption, startText(*row, field), [&](const QString& typed) {
        core::TZuzOvoPublic& pub = core::golPub();
        return change(pub.db(), pub.currentOperator.UName, shown, typed);
    });
}

void TFrmBaseMGenDan::pmUnitPriceClick()
{
    const core::Row* line = currentLine();
    // Only a dish priced at the table takes a price here.
    if (line && line->flag(QStringLiteral("isPrice")))
        askAndChangeLine(QStringLiteral("改单价"), QStringLiteral("SPrice"), &changeUnitPrice);
}

void TFrmBaseMGenDan::pmSurchargeClick()
{
    askAndChangeLine(QStringLiteral("另加价"), QStringLiteral("AddPrice"), &changeSurcharge);
}

void TFrmBaseMGenDan::sbtAmountClick()
{
    askAndChangeLine(QStringLiteral("改数量"), QStringLiteral("Amount"), &changeQuantity);
}

void TFrmBaseMGenDan::grantLine(LineGrant kind)
{
    const core::Row* row = currentLine();
    if (!row)
        return;
    // The limit, the start text and the change all come from the line as the list shows it;
    // a line another station changed since is refused and shown anew.
    const ChangedLine line = shownLine(*row);
    // A return inside this block ends only the block, but nothing follows it, so each early return
    // abandons the grant with nothing written.
    core::guarded([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        QString approvalText;
        {
            // The inner scope destroys the approval dialog before the quantity box opens; its text
            // is therefore copied out first. The kind's numeric value tells the dialog which
            // approval is asked.
            core::TFrmBaseSelTSMemo approval(pub, static_cast<int>(kind), this);
            approval.exec();
            if (!approval.confirmed())
                return;
            approvalText = approval.resultText();
        }
        // Unlike askAndChange, which passes "0" for no maximum, this passes the line's own limit
        // for the kind of grant.
        const QString typed = core::InputText(grantCaption(kind), grantCurrent(line, kind).toString(),
                                              grantLimit(line, kind).toString(), this);
        // An empty text stops here even though the approval was given.
        if (typed.isEmpty())
            return;
        GrantResult r;
        refreshingOnConflict([&] {
            r = grantLineQuantity(pub.db(), core::KitchenOptions::from(pub.option), pub.currentOperator.UName, line, kind,
                                  typed, approvalText);
        });
        // Only the lines are read again, not the header. After a conflict this is skipped, because
        // the exception leaves the block and loadBill has already run.
        loadLines();
        // A failed slip comes back as a flag instead of an exception, so the list already shows
        // the granted quantity when the failure is reported.
        if (r.slipFailed)
            core::reportError(slipFailureText(kind, r));
    });
}

void TFrmBaseMGenDan::sbtGiftClick()
{
    grantLine(LineGrant::Gift);
}

void TFrmBaseMGenDan::sbtReturnClick()
{
    grantLine(LineGrant::Return);
}

void TFrmBaseMGenDan::sbtVoidClick()
{
    grantLine(LineGrant::Void);
}

void TFrmBaseMGenDan::sbtNotifyClick()
{
    if (!m_header)
        return;
    core::guarded([&] {
        runVisitScreen(kTagNotifyKitchen, rightsMask(), visitOfBill(), this);
        loadBill();
    });
}

void TFrmBaseMGenDan::sbtKitchenClick()
{
    // Key 0 means there is no current line. After the release the lines are read again, which also
    // decides anew whether the button stays visible.
    const qint64 id = currentLineId();
    if (id == 0)
        return;
    core::guarded([&] {
        releaseBillLine(core::golPub().db(), id);
        loadLines();
    });
}

} // namespace tableservice
