/*
 * Shows one open bill on a touch screen, header above and lines in a grid, and lets the operator
 * change guests, card, prices and quantities, grant gifts, returns and voids, move the bill or its
 * lines, and release a held line. setVisit must name the bill first; its number then drives each
 * reload, while table and key are refreshed from the header found. Edits collect their input in
 * dialogs, then write through change(), which reloads the bill on success or conflict. The current
 * grid line is the shared state the line keys work on.
 */
#include "frontdesk/screens/UBasePosBillGenDan.h"

#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/KitchenNotice.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/UBaseMemo.h"
#include "frontdesk/logic/Station.h"
#include "frontdesk/logic/TouchBoard.h"
#include "frontdesk/screens/TouchKit.h"
#include "frontdesk/screens/UBaseSelEditPrice.h"
#include "frontdesk/screens/UBaseSelMoveRoom.h"
#include "tableservice/logic/FollowUpBill.h"
#include "tableservice/logic/LineChanges.h"
#include "tableservice/logic/TableBill.h"
#include "tableservice/logic/TableBoard.h"
#include "tableservice/screens/FollowUpLines.h"
#include "tableservice/screens/USoftKeypad.h"
#include "ui_UBasePosBillGenDan.h"

#include <QKeyEvent>

namespace frontdesk {

using tableservice::ChangedLine;
using tableservice::LineGrant;

TFrmBasePosBillGenDan::TFrmBasePosBillGenDan(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBasePosBillGenDan>())
{
    // The widgets must exist before the line list below can wrap the grid and before the signals
    // are connected.
    ui->setupUi(this);
    setFunctionTag(kPosFollowUpScreen);
    m_list = std::make_unique<tableservice::FollowUpLineList>(ui->grdDetail, true);
    applyTouchFont(this, 12);
    // The time source is a replaceable function, so the clock label can be driven by a fixed time
    // instead of the system's.
    now = [] { return QDateTime::currentDateTime(); };

    connect(ui->sbtGuests, &QPushButton::clicked, this, &TFrmBasePosBillGenDan::sbtGuestsClick);
    connect(ui->sbtCard, &QPushButton::clicked, this, &TFrmBasePosBillGenDan::sbtCardClick);
    connect(ui->sbtPrice, &QPushButton::clicked, this, &TFrmBasePosBillGenDan::sbtPriceClick);
    connect(ui->sbtAmount, &QPushButton::clicked, this, &TFrmBasePosBillGenDan::sbtAmountClick);
    connect(ui->sbtGift, &QPushButton::clicked, this, &TFrmBasePosBillGenDan::sbtGiftClick);
    connect(ui->sbtReturn, &QPushButton::clicked, this, &TFrmBasePosBillGenDan::sbtReturnClick);
    connect(ui->sbtVoid, &QPushButton::clicked, this, &TFrmBasePosBillGenDan::sbtVoidClick);
    connect(ui->sbtAdd, &QPushButton::clicked, this, &TFrmBasePosBillGenDan::sbtAddClick);
    connect(ui->sbtNotify, &QPushButton::clicked, this, &TFrmBasePosBillGenDan::sbtNotifyClick);
    connect(ui->sbtMove, &QPushButton::clicked, this, &TFrmBasePosBillGenDan::sbtMoveClick);
    connect(ui->sbtKitchen, &QPushButton::clicked, this, &TFrmBasePosBillGenDan::sbtKitchenClick);
    connect(ui->sbtUp, &QPushButton::clicked, this, &TFrmBasePosBillGenDan::sbtUpClick);
    connect(ui->sbtDown, &QPushButton::clicked, this, &TFrmBasePosBillGenDan::sbtDownClick);
    connect(ui->sbtExit, &QPushButton::clicked, this, &QDialog::reject);
    // The arrows go on while they are held.
    for (QPushButton* b : {static_cast<QPushButton*>(ui->sbtUp), static_cast<QPushButton*>(ui->sbtDown)}) {
        b->setAutoRepeat(true);
        b->setAutoRepeatDelay(300);
        b->setAutoRepeatInterval(100);
    }
    // Clicking in the grid moves the current row without going through stepLine, so the kitchen
    // key is refreshed from this signal as well. The connection belongs to the selection model the
    // view has now; setting another model on the view later would bring a new selection model and
    // lose it.
    connect(ui->grdDetail->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { showCurrentLine(); });
    // Hidden until showCurrentLine finds a current line whose isPrint is not set.
    ui->sbtKitchen->hide();
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &TFrmBasePosBillGenDan::ClockTimer);
    // The clock is started in FormShow and stops however the dialog ends, by accept or reject.
    connect(this, &QDialog::finished, &m_clock, &QTimer::stop);
}

TFrmBasePosBillGenDan::~TFrmBasePosBillGenDan() = default;

core::DataGrid* TFrmBasePosBillGenDan::grdDetail() const
{
    return ui->grdDetail;
}

// The visit is stored before the guarded part, so the bill number is already in place when
// loadBill looks up the header. The grid options are applied before the first rows are loaded.
void TFrmBasePosBillGenDan::setVisit(const tableservice::TableVisit& visit)
{
    m_visit = visit;
    core::guarded([&] {
        ui->grdDetail->applyGridOptions(core::golPub().option);
        loadBill();
    });
}

void TFrmBasePosBillGenDan::FormShow()
{
    core::TFrmBase::FormShow();
    const core::TZuzOvoPublic& pub = core::golPub();
    ui->lblOperator->setText(QStringLiteral("操作员: ") + pub.currentOperator.UName);
    ui->lblCompany->setText(pub.company);
    SetButtonColor(this);
    setWindowState(windowState() | Qt::WindowMaximized);
    // Called once by hand because the timer first fires after a full second and the label would
    // show no time until then.
    ClockTimer();
    m_clock.start();
    ui->grdDetail->view()->setFocus();
}

void TFrmBasePosBillGenDan::ClockTimer()
{
    ui->lblClock->setText(boardClockText(now()));
}

void TFrmBasePosBillGenDan::keyPressEvent(QKeyEvent* e)
{
    // The arrow keys move the current line as the arrow buttons do, wherever the focus is.
    if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
        stepLine(e->key() == Qt::Key_Up ? -1 : 1);
        return;
    }
    core::TFrmBase::keyPressEvent(e);
}

// Looks the bill up by its number, which stays the same for the screen's life, and copies table
// and key from the header found. When no header is found, m_visit keeps its old table and key, but
// m_header is empty and the bill-wide keys then do nothing.
void TFrmBasePosBillGenDan::loadBill()
{
    m_header = tableservice::loadFollowUpHeader(core::golPub().db(), m_visit.BNo);
    if (m_header) {
        // After a whole-bill move the bill stands at another table.
        m_visit.R_ID = m_header->text(QStringLiteral("R_ID"));
        m_visit.billKey = m_header->integer(QStringLiteral("Aut_ID"));
    }
    tableservice::showFollowUpHeader(this, m_header);
    loadLines();
}

void TFrmBasePosBillGenDan::loadLines()
{
    // Without a header the list is loaded for key 0 rather than the old key, so lines of a bill
    // that was not found are not asked for.
    m_list->load(core::golPub().db(), m_header ? m_visit.billKey : 0);
    showCurrentLine();
}

const core::Rows& TFrmBasePosBillGenDan::lines() const
{
    return m_list->lines();
}

qint64 TFrmBasePosBillGenDan::currentLineId() const
{
    return m_list->currentId();
}

const core::Row* TFrmBasePosBillGenDan::currentLine() const
{
    return m_list->current();
}

void TFrmBasePosBillGenDan::selectLine(qint64 lineId)
{
    m_list->select(lineId);
}

void TFrmBasePosBillGenDan::stepLine(int by)
{
    m_list->step(by);
    showCurrentLine();
}

// Shows the kitchen key for a line with isPrint unset and hides it otherwise, also when there is
// no current line. Call it after anything that changes the rows or the current one.
void TFrmBasePosBillGenDan::showCurrentLine()
{
    const core::Row* line = currentLine();
    ui->sbtKitchen->setVisible(line && !line->flag(QStringLiteral("isPrint")));
}

void TFrmBasePosBillGenDan::sbtUpClick()
{
    stepLine(-1);
}

void TFrmBasePosBillGenDan::sbtDownClick()
{
    stepLine(1);
}

// Passes on just the table, bill number and key; the other fields of the visit keep their defaults
// for the screen that is opened, whatever this screen received in setVisit.
tableservice::TableVisit TFrmBasePosBillGenDan::visitOfBill() const
{
    tableservice::TableVisit v;
    v.R_ID = m_visit.R_ID;
    v.BNo = m_visit.BNo;
    v.billKey = m_visit.billKey;
    return v;
}

// Returns the typed text without surrounding blanks. Callers take an empty result as nothing typed
// and stop before writing.
QString TFrmBasePosBillGenDan::typeNumber(const QString& maximum)
{
    return tableservice::SoftKeypad(tableservice::KeypadVariant::TableService, maximum, this).trimmed();
}

// Asks for an approval with a text. Closing without confirming and confirming a blank text both
// give nullopt, so the caller stops; otherwise the text is returned as typed, untrimmed.
std::optional<QString> TFrmBasePosBillGenDan::approve(int kind)
{
    core::TFrmBaseMemo dialog(core::golPub(), kind, this);
    dialog.exec();
    if (!dialog.confirmed() || dialog.resultText().trimmed().isEmpty())
        return std::nullopt;
    return dialog.resultText();
}

// The common path for writes. A write returning true reloads header and lines, one returning false
// leaves the screen as it is. On a conflict the bill is reloaded first and the same exception is
// then rethrown to the guard; other exceptions reach it without a reload.
void TFrmBasePosBillGenDan::change(const std::function<bool()>& write)
{
    core::guarded([&] {
        try {
            if (write())
                loadBill();
        } catch (const core::ConflictError&) {
            // The screen shows what another station changed before the operator reads why.
            loadBill();
            throw;
        }
    });
}

void TFrmBasePosBillGenDan::changeOfBill(const QString& field, BillRoutine routine)
{
    if (!m_header)
        return;
    // The value on screen is copied before the keypad opens and handed over with the typed one.
    // With 4 guests shown and 6 typed, the routine receives "4" and "6" and so knows which value
    // the operator was changing.
    const QString shown = m_header->text(field);
    const QString typed = typeNumber();
    if (typed.isEmpty())
        return;
    change([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        return routine(pub.db(), pub.currentOperator.UName, m_visit.billKey, shown, typed);
    });
}

void TFrmBasePosBillGenDan::sbtGuestsClick()
{
    changeOfBill(QStringLiteral("MNum"), &tableservice::changeGuests);
}

void TFrmBasePosBillGenDan::sbtCardClick()
{
    changeOfBill(QStringLiteral("X_ID"), &tableservice::changeTableCard);
}

// The line is passed by reference and read after the keypad closes, so it must live until this
// call returns. The call is synchronous, which is why a temporary argument is enough.
void TFrmBasePosBillGenDan::changeOfLine(const ChangedLine& line, LineRoutine routine)
{
    const QString typed = typeNumber();
    if (typed.isEmpty())
        return;
    change([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        return routine(pub.db(), pub.currentOperator.UName, line, typed);
    });
}

void TFrmBasePosBillGenDan::sbtPriceClick()
{
    const core::Row* row = currentLine();
    if (!row)
        return;
    // Taken from the row before any dialog opens. The row pointer leads into the list, which a
    // reload fills anew, so the later steps use this copy instead.
    const ChangedLine line = tableservice::shownLine(*row);
    core::guarded([&] {
        TFrmBaseSelEditPrice kind(this);
        kind.exec();
        // Unit price is tested before surcharge. If the dialog sets neither, no keypad opens and
        // nothing is written.
        if (kind.UnitPrice) {
            // Only a dish priced at the table takes a price here; the menu's prices stay.
            if (line.isPrice)
                changeOfLine(line, &tableservice::changeUnitPrice);
        } else if (kind.Surcharge) {
            // A surcharge raises what the guest pays without the menu's word for it: a manager
            // approves it. The approval text is not kept on the line.
            if (approve(0))
                changeOfLine(line, &tableservice::changeSurcharge);
        }
    });
}

void TFrmBasePosBillGenDan::sbtAmountClick()
{
    if (const core::Row* row = currentLine())
        changeOfLine(tableservice::shownLine(*row), &tableservice::changeQuantity);
}

// Gift, return and void share this sequence: approval, limit, keypad, write. Stopping at the
// approval or the keypad leaves the bill untouched, because the write comes last.
void TFrmBasePosBillGenDan::grantLine(LineGrant kind)
{
    const core::Row* row = currentLine();
    if (!row)
        return;
    // The limit and the change come from the line as the list shows it; one another
    // station changed since is refused and shown anew.
    const ChangedLine line = tableservice::shownLine(*row);
    core::guarded([&] {
        // The grant's enum value doubles as the kind number of the approval dialog, so renumbering
        // LineGrant would bring up a different kind of approval.
        const std::optional<QString> approval = approve(static_cast<int>(kind));
        if (!approval)
            return;
        // The limit depends on the line and on the kind of grant. A negative one is raised to zero
        // before it becomes the keypad's maximum: -1 turns into 0, while 3 stays 3.
        core::Money limit = tableservice::grantLimit(line, kind);
        if (limit.isNegative())
            limit = core::Money();
        // The keypad refuses more than the limit; a limit of 0 admits only 0.
        const QString typed = typeNumber(limit.toString());
        if (typed.isEmpty())
            return;
        // Declared outside the write so that it can still be read once change() has returned. A
        // failed slip is therefore reported after the reload, when the screen already shows the
        // granted quantity.
        tableservice::GrantResult result;
        change([&] {
            core::TZuzOvoPublic& pub = core::golPub();
            result = tableservice::grantLineQuantity(pub.db(), core::KitchenOptions::from(pub.option),
                                                     pub.currentOperator.UName, line, kind, typed, *approval);
            return result.changed;
        });
        if (result.slipFailed)
            core::reportError(tableservice::slipFailureText(kind, result));
    });
}

void TFrmBasePosBillGenDan::sbtGiftClick()
{
    grantLine(LineGrant::Gift);
}

void TFrmBasePosBillGenDan::sbtReturnClick()
{
    grantLine(LineGrant::Return);
}

void TFrmBasePosBillGenDan::sbtVoidClick()
{
    grantLine(LineGrant::Void);
}

// Opens another screen on the same bill and reloads when it returns, without asking for a result,
// since lines or header may have changed there. The keys using it do nothing while no header is
// loaded.
void TFrmBasePosBillGenDan::runSubScreen(int tag)
{
    if (!m_header)
        return;
    core::guarded([&] {
        tableservice::runVisitScreen(tag, rightsMask(), visitOfBill(), this);
        loadBill();
    });
}

void TFrmBasePosBillGenDan::sbtAddClick()
{
    runSubScreen(kPosOrderScreen);
}

void TFrmBasePosBillGenDan::sbtNotifyClick()
{
    runSubScreen(kPosNotifyScreen);
}

void TFrmBasePosBillGenDan::sbtMoveClick()
{
    if (!m_header)
        return;
    core::guarded([&] {
        TFrmBaseSelMoveRoom choice(this);
        choice.exec();
        if (choice.Cancelled)
            return;
        const int tag = choice.WholeTable ? kPosMoveBillScreen : kPosMoveLinesScreen;
        // The move screen works on a local copy of the table, taken over only when it reports
        // success. The reload after it runs in either case and sets the table again from the
        // header, if one is found.
        QString table = m_visit.R_ID;
        if (tableservice::runMoveScreen(tag, rightsMask(), table, m_visit.BNo, this))
            m_visit.R_ID = table;
        loadBill();
        // Every line went to another bill: there is nothing left to follow up here.
        if (lines().isEmpty())
            accept();
    });
}

void TFrmBasePosBillGenDan::sbtKitchenClick()
{
    // An id of 0 stands for no current line, so there is nothing to release.
    const qint64 id = currentLineId();
    if (id == 0)
        return;
    core::guarded([&] {
        tableservice::releaseBillLine(core::golPub().db(), id);
        // The lines alone are read again; the header stays as shown. This also re-evaluates the
        // kitchen key, which disappears once the current line has isPrint set.
        loadLines();
    });
}

} // namespace frontdesk
