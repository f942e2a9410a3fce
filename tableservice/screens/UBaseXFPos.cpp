/*
 * Shows one table's bill and runs the commands on it. setVisit or the table picker calls load,
 * which replaces m_bill and, through showBill, refreshes the fields, both grids and the totals. A
 * command such as ordering checks its right, opens another screen or changes the database, then
 * calls load again so that the form shows stored data. Header edits collect in m_header until
 * btnSaveClick hands them over together with m_shownHeader, the header as loaded. The handlers run
 * inside core::guarded, and a thrown error abandons the rest of the handler.
 */
#include "tableservice/screens/UBaseXFPos.h"

#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/Rights.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/GridServices.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UBaseSelTSMemo.h"
#include "core/screens/UFunctions.h"
#include "tableservice/screens/BillLineColours.h"
#include "tableservice/screens/RowsGrid.h"
#include "tableservice/screens/UBaseSelRoom.h"
#include "tableservice/screens/UBaseXFPosChuPin.h"
#include "tableservice/screens/UBaseXFPosDiscount.h"
#include "tableservice/screens/USelBillRemark.h"
#include "tableservice/screens/USoftKeypad.h"
#include "ui_UBaseXFPos.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QShortcut>

namespace tableservice {

namespace {

// Applying, setting up and saving the columns must use this same name, or a stored layout is not
// found again.
const QString kGridName = QStringLiteral("FrmBaseXFPos");
const QString kNothingLeft = QStringLiteral("此出品已全部赠送、退菜或作废，没有可取消的数量。");

// Rights bits of the commands.
constexpr int kRightOpen = 4;
constexpr int kRightSave = 8;
constexpr int kRightClear = 16;
constexpr int kRightCheckout = 256;
// Also admits the four line commands (print, edit, remove, discount), so taking this bit away
// blocks those along with ordering.
constexpr int kRightOrder = 2048;

// Column order, titles and formats of the line list. Aut_ID must stay although it has no title,
// because currentLine reads the line's key from that column.
const QList<GridField>& lineFields()
{
    using F = core::ColumnFormat;
    static const QList<GridField> fields{
        {"Aut_ID", ""},          {"No", "序号"},                 {"C_ID", "编号"},
        {"C_Name", "出品名称"},  {"Unit", "单位"},               {"SPrice", "单价", F::Money},
        {"disCount", "折扣", F::Quantity},  {"JPrice", "加工费", F::Money},   {"AddPrice", "另加", F::Money},
        {"Amount", "下单", F::Quantity},    {"SongAmount", "送", F::Quantity}, {"TuiAmount", "退", F::Quantity},
        {"FeiAmount", "废", F::Quantity},   {"Total", "金额", F::Money},      {"TypeName", "类别"},
        {"XDate", "下单时间", F::DateTime}, {"JGWay", "原品注"},               {"Remark", "新品注"},
        {"TCEName", "营销员"},   {"Operator", "下单人"},         {"isPrint", "厨打", F::Check},
        {"isTaoCan", "套餐", F::Check},     {"Remark1", "备注"},             {"B_TaoCanAut_ID", ""},
    };
    return fields;
}

const QList<GridField> kRoomFields{{"R_ID", "房台号"}};

QString shown(core::Money m)
{
    return m.toString();
}

} // namespace

void showBillLines(core::DataGrid* grid, const core::Rows& lines)
{
    showRows(grid, lines, lineFields());
}

// Builds the two menus and wires buttons and keys. No bill is loaded here; that waits for
// setVisit.
TFrmBaseXFPos::TFrmBaseXFPos(QWidget* parent) : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseXFPos>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseXFPos"));

    m_openMenu = new QMenu(this);
    actOldOpen = m_openMenu->addAction(QStringLiteral("原开台信息"));
    actOldOpen->setObjectName(QStringLiteral("actOldOpen"));
    actOldOpen->setShortcut(QKeySequence(Qt::Key_F2));
    actShareOpen = m_openMenu->addAction(QStringLiteral("搭台开卡"));
    actShareOpen->setObjectName(QStringLiteral("actShareOpen"));
    ui->btnOpen->setMenu(m_openMenu);
    // Adding the action to the form as well lets F2 work while the menu is closed. The key does
    // not depend on btnOpen being enabled, so actOldOpenClick has to test for a closed bill
    // itself.
    addAction(actOldOpen);

    m_lineMenu = new QMenu(this);
    m_lineMenu->setObjectName(QStringLiteral("pmLine"));
    actPrint = m_lineMenu->addAction(QStringLiteral("厨房打印"));
    actPrint->setObjectName(QStringLiteral("actPrint"));
    actEdit = m_lineMenu->addAction(QStringLiteral("修改"));
    actEdit->setObjectName(QStringLiteral("actEdit"));
    actDelete = m_lineMenu->addAction(QStringLiteral("取消删除"));
    actDelete->setObjectName(QStringLiteral("actDelete"));
    actDiscount = m_lineMenu->addAction(QStringLiteral("指定折扣"));
    actDiscount->setObjectName(QStringLiteral("actDiscount"));
    for (core::DataGrid* g : {ui->grdRoom, ui->grdDetail}) {
        g->view()->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(g->view(), &QWidget::customContextMenuRequested, this,
                [this, g](const QPoint& at) { m_lineMenu->popup(g->view()->viewport()->mapToGlobal(at)); });
    }
    paintBillLines(ui->grdDetail);

    connect(ui->btnSelRoom, &QPushButton::clicked, this, &TFrmBaseXFPos::btnSelRoomClick);
    connect(actOldOpen, &QAction::triggered, this, &TFrmBaseXFPos::actOldOpenClick);
    connect(actShareOpen, &QAction::triggered, this, &TFrmBaseXFPos::actShareOpenClick);
    connect(ui->btnOrder, &QPushButton::clicked, this, &TFrmBaseXFPos::btnOrderClick);
    connect(ui->btnSave, &QPushButton::clicked, this, &TFrmBaseXFPos::btnSaveClick);
    connect(ui->btnGath, &QPushButton::clicked, this, &TFrmBaseXFPos::btnGathClick);
    connect(ui->btnClear, &QPushButton::clicked, this, &TFrmBaseXFPos::btnClearClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnSName, &QPushButton::clicked, this, &TFrmBaseXFPos::btnSNameClick);
    connect(ui->btnClient, &QPushButton::clicked, this, &TFrmBaseXFPos::btnClientClick);
    connect(ui->btnMember, &QPushButton::clicked, this, &TFrmBaseXFPos::btnMemberClick);
    connect(ui->btnRemark, &QPushButton::clicked, this, &TFrmBaseXFPos::btnRemarkClick);
    connect(actPrint, &QAction::triggered, this, &TFrmBaseXFPos::actPrintClick);
    connect(actEdit, &QAction::triggered, this, &TFrmBaseXFPos::actEditClick);
    connect(actDelete, &QAction::triggered, this, &TFrmBaseXFPos::actDeleteClick);
    connect(actDiscount, &QAction::triggered, this, &TFrmBaseXFPos::actDiscountClick);
    // textEdited fires for typing and not for setText, so code that fills a header field itself
    // has to set m_headerEdited.
    for (QLineEdit* e : {ui->edtX_ID, ui->edtMNum, ui->edtC_Name, ui->edtRemark})
        connect(e, &QLineEdit::textEdited, this, &TFrmBaseXFPos::headerEdited);

    // F1 stays the help key of every screen; "选台(&F1)" is reached by its button.
    new QShortcut(QKeySequence(Qt::Key_F3), this, [this] {
        // A shortcut does not look at the button's state, so it is tested here.
        if (ui->btnOrder->isEnabled())
            btnOrderClick();
    });
    for (const QKeySequence& k : {QKeySequence(Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_S)})
        new QShortcut(k, this, [this] {
            if (ui->btnSave->isEnabled())
                btnSaveClick();
        });
    // F6 and F7 go straight to their handlers: showBill does not switch btnGath or btnClear off.
    new QShortcut(QKeySequence(Qt::Key_F6), this, [this] { btnGathClick(); });
    new QShortcut(QKeySequence(Qt::Key_F7), this, [this] { btnClearClick(); });
    ui->pnlTop->installEventFilter(this);
}

// Defined here because unique_ptr needs the complete Ui::TFrmBaseXFPos to delete it, and the
// header only declares that class.
TFrmBaseXFPos::~TFrmBaseXFPos() = default;

void TFrmBaseXFPos::setVisit(const TableVisit& visit)
{
    m_visit = visit;
    actShareOpen->setVisible(!visit.subBill);
    core::guarded([&] {
        const core::TZuzOvoPublic& pub = core::golPub();
        ui->grdDetail->applyGridOptions(pub.option);
        load(visit.R_ID, visit.BNo);
        // Comes after load, because the first showing of the lines sets the default titles and the
        // stored layout has to go over them.
        core::ApplyGridDict(ui->grdDetail, kGridName);
    });
}

// accept, reject and closing the window end here, so the column layout is stored whichever way the
// form is left. The guard covers the saving alone; the call that closes the dialog stays outside
// it.
void TFrmBaseXFPos::done(int r)
{
    core::guarded([&] { core::SaveGridDict(ui->grdDetail, kGridName); });
    core::TFrmBase::done(r);
}

bool TFrmBaseXFPos::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->pnlTop && event->type() == QEvent::MouseButtonDblClick) {
        // The line list's columns are set up by administrators from the top panel.
        if (core::GridColumnSetup(kGridName))
            core::guarded([&] { core::ApplyGridDict(ui->grdDetail, kGridName); });
        return true;
    }
    return core::TFrmBase::eventFilter(watched, event);
}

// Reads the bill anew and redraws the form. With an empty BNo the table alone names the bill. If
// loadTableBill throws, m_bill and the header keep their previous state.
void TFrmBaseXFPos::load(const QString& R_ID, const QString& BNo)
{
    // Must be taken before m_bill is replaced, to tell a reload of the same bill from a move to
    // another one.
    const qint64 before = m_bill.billKey();
    m_bill = loadTableBill(core::golPub().db(), R_ID, BNo);
    // Header edits not yet saved survive a reload of the same bill (after ordering, say).
    if (!m_bill.hasBill() || m_bill.billKey() != before || !m_headerEdited) {
        // m_header and m_shownHeader are renewed together. When this block is skipped the old
        // baseline stays too, so the save still compares with the header the edits started from.
        m_header = m_bill.hasBill() ? headerOf(*m_bill.master) : BillHeader{};
        m_shownHeader = m_header;
        m_headerEdited = false;
    }
    showBill();
}

// Derives what is enabled from has and closed. Without a bill, opening and ordering are on while
// the header, the save and the line menu are off; an open bill with no lines has the save on and
// the line menu off.
void TFrmBaseXFPos::showBill()
{
    const bool has = m_bill.hasBill();
    const bool closed = m_bill.closed();
    ui->lblFinished->setVisible(closed);
    ui->gbMaster->setEnabled(has && !closed);
    ui->btnOpen->setEnabled(!closed);
    // Stays on without a bill; btnOrderClick then answers with message 1087.
    ui->btnOrder->setEnabled(!closed);
    ui->btnSave->setEnabled(has && !closed);
    for (QAction* a : m_lineMenu->actions())
        a->setEnabled(has && !closed && !m_bill.lines.isEmpty());
    showHeader();
    showRows(ui->grdRoom, m_bill.rooms, kRoomFields);
    showBillLines(ui->grdDetail, m_bill.lines);
    showTotals();
}

void TFrmBaseXFPos::showHeader()
{
    // While this is set headerEdited returns at once, so filling the fields cannot count as an
    // edit.
    m_showing = true;
    const core::Row* master = m_bill.master ? &*m_bill.master : nullptr;
    ui->edtR_ID->setText(m_bill.R_ID);
    ui->edtR_Name->setText(master ? master->text(QStringLiteral("R_Name")) : QString());
    ui->edtX_Date->setText(master ? core::dbDateTimeText(master->dateTime(QStringLiteral("X_Date"))) : QString());
    ui->edtBNo->setText(m_bill.BNo);
    ui->edtX_ID->setText(m_header.X_ID);
    // Blank without a bill, so that it does not read as a bill with 0 guests.
    ui->edtMNum->setText(master ? QString::number(m_header.MNum) : QString());
    ui->edtC_Name->setText(m_header.C_Name);
    ui->edtV_ID->setText(m_header.V_ID);
    ui->edtRemark->setText(m_header.Remark);
    m_showing = false;
}

// An open bill is recalculated from its lines and the guest count in m_header, so an unsaved count
// already shows in the totals. A closed bill shows the amounts stored in its master row. Without a
// bill the totals are reset and the fields blank.
void TFrmBaseXFPos::showTotals()
{
    const core::Row* master = m_bill.master ? &*m_bill.master : nullptr;
    if (master && !m_bill.closed())
        m_totals = calcTableBillTotals(*master, m_header.MNum, m_bill.lines);
    else if (master)
        m_totals = {master->money(QStringLiteral("JGMoney")), master->money(QStringLiteral("ServerMoney")),
                    master->money(QStringLiteral("TeaMoney")), master->money(QStringLiteral("Total"))};
    else
        m_totals = {};
    const auto text = [&](core::Money m) { return master ? shown(m) : QString(); };
    ui->edtPay->setText(master ? shown(master->money(QStringLiteral("Pay"))) : QString());
    ui->edtZDXFMoney->setText(master ? shown(master->money(QStringLiteral("ZDXFMoney"))) : QString());
    ui->edtServerMoney->setText(text(m_totals.ServerMoney));
    ui->edtTeaMoney->setText(text(m_totals.TeaMoney));
    ui->edtJGMoney->setText(text(m_totals.JGMoney));
    ui->edtTotal->setText(text(m_totals.Total));
}

// Copies the typed header into m_header. An empty guest field counts as 0 and 12 is taken, while
// -1 or 12a throws and leaves m_header.MNum as it was. V_ID is not read from its field.
void TFrmBaseXFPos::readHeaderFields()
{
    m_header.X_ID = ui->edtX_ID->text().trimmed();
    m_header.C_Name = ui->edtC_Name->text().trimmed();
    m_header.Remark = ui->edtRemark->text().trimmed();
    const QString guests = ui->edtMNum->text().trimmed();
    bool ok = false;
    const int n = guests.toInt(&ok);
    if (!guests.isEmpty() && (!ok || n < 0))
        throw core::UserError(QStringLiteral("人数要填写零或正整数。"));
    m_header.MNum = guests.isEmpty() ? 0 : n;
}

// Marks the header as edited. The guest count goes into m_header at once because the totals need
// it; the other fields wait for readHeaderFields.
void TFrmBaseXFPos::headerEdited()
{
    if (m_showing || !m_bill.hasBill())
        return;
    m_headerEdited = true;
    bool ok = false;
    const int n = ui->edtMNum->text().trimmed().toInt(&ok);
    // Cleared or unreadable text leaves the last good count: going from 4 through an empty field
    // to 6 recalculates once, with 6.
    if (ok && n >= 0 && n != m_header.MNum) {
        m_header.MNum = n;
        showTotals();   // the tea money follows the guests
    }
}

// The callers ignore the result, so a refusal can stop a command only as an exception from
// CheckRight. Call it first, inside core::guarded.
bool TFrmBaseXFPos::admitted(int right) const
{
    return core::CheckRight(right, rightsMask(), true);
}

// Callers must test for 0 before they use the key. With three lines, rows 0 to 2 are accepted and
// a negative row gives 0.
qint64 TFrmBaseXFPos::currentLine() const
{
    if (!m_bill.hasBill() || m_bill.closed() || m_bill.lines.isEmpty())
        return 0;
    const int row = ui->grdDetail->currentRow();
    if (row < 0 || row >= m_bill.lines.size())
        return 0;
    return ui->grdDetail->currentValue(QStringLiteral("Aut_ID")).toLongLong();
}

void TFrmBaseXFPos::btnSelRoomClick()
{
    core::guarded([&] {
        TFrmBaseSelRoom picker(core::golPub().db(), QString(), {}, {}, this);
        picker.setStateChoice(QStringLiteral("使用"));
        picker.exec();
        // A confirmed pick takes the first chosen code, otherwise result() counts. If the code is
        // empty, the bill on screen stays.
        const QString code = picker.confirmed() ? picker.chosenCodes().value(0) : picker.result();
        if (code.isEmpty())
            return;
        // Drops unsaved header edits. Without this, picking the same table again could keep them,
        // since load would see the same bill.
        m_headerEdited = false;
        load(code, QString());
    });
}

void TFrmBaseXFPos::actOldOpenClick()
{
    core::guarded([&] {
        admitted(kRightOpen);
        if (m_bill.closed())
            return;
        OpenTableInfo(m_bill.R_ID, m_bill.BNo, false, 0, this);
        // Loads by table and not by the old number, which need not name the bill the table has
        // after the opening.
        load(m_bill.R_ID, QString());
    });
}

void TFrmBaseXFPos::actShareOpenClick()
{
    core::guarded([&] {
        admitted(kRightOpen);
        if (m_visit.subBill || m_bill.closed())
            return;
        const QString BNo = OpenTableInfo(m_bill.R_ID, m_bill.BNo, true, 0, this);
        // Moves the form to the bill whose number OpenTableInfo returned.
        load(m_bill.R_ID, BNo);
    });
}

// Hands table, number and key of the bill to the ordering screen, then reloads whatever the
// outcome, since lines may have been added.
void TFrmBaseXFPos::btnOrderClick()
{
    core::guarded([&] {
        admitted(kRightOrder);
        if (!m_bill.hasBill())
            throw core::UserError::numbered(QStringLiteral("1087"));
        if (m_bill.closed())
            return;
        TableVisit v;
        v.R_ID = m_bill.R_ID;
        v.BNo = m_bill.BNo;
        v.billKey = m_bill.billKey();
        runVisitScreen(kTagOrderDishes, rightsMask(), v, this);
        load(m_bill.R_ID, m_bill.BNo);
    });
}

void TFrmBaseXFPos::btnSaveClick()
{
    core::guarded([&] {
        admitted(kRightSave);
        if (!m_bill.hasBill() || m_bill.closed())
            return;
        readHeaderFields();
        // The order of the handlers counts: a UserError is passed on before the one for
        // core::Error can turn it into message 1037.
        try {
            saveTableBillHeader(core::golPub().db(), m_shownHeader, m_header);
        } catch (const core::UserError&) {
            throw;   // a refusal says why (closed or changed meanwhile); the edits stay in the form
        } catch (const core::Error&) {
            // Returns before the flag is cleared and the bill reloaded, so the edits still count
            // as unsaved.
            core::ShowMsg(QStringLiteral("1037"));
            return;
        }
        // Cleared before load, so that load takes the stored header as the new baseline. Otherwise
        // the next save would compare with the one from before this save.
        m_headerEdited = false;
        load(m_bill.R_ID, m_bill.BNo);
        core::ShowMsg(QStringLiteral("1036"));
    });
}

// Takes the same course as ordering, except that a closed bill also goes through to the checkout
// screen.
void TFrmBaseXFPos::btnGathClick()
{
    core::guarded([&] {
        admitted(kRightCheckout);
        if (!m_bill.hasBill())
            throw core::UserError::numbered(QStringLiteral("1087"));
        TableVisit v;
        v.R_ID = m_bill.R_ID;
        v.BNo = m_bill.BNo;
        v.billKey = m_bill.billKey();
        runVisitScreen(kTagCheckout, rightsMask(), v, this);
        load(m_bill.R_ID, m_bill.BNo);
    });
}

// The bill's state is not tested here: clearPaidTable receives the bill as loaded, and an
// exception from it skips the reload.
void TFrmBaseXFPos::btnClearClick()
{
    core::guarded([&] {
        admitted(kRightClear);
        clearPaidTable(core::golPub().db(), m_bill);
        load(m_bill.R_ID, m_bill.BNo);
    });
}

// Asks for no right, because the name goes into m_header alone; storing it takes btnSaveClick,
// which does ask.
void TFrmBaseXFPos::btnSNameClick()
{
    core::guarded([&] {
        const QString name = SelectSurname(core::golPub().db(), SurnameVariant::BackOffice, this);
        if (name.isEmpty())
            return;
        // Must come first: showHeader rewrites the fields from m_header and would wipe text typed
        // but not yet read.
        readHeaderFields();
        m_header.C_Name = name;
        m_headerEdited = true;
        showHeader();
    });
}

void TFrmBaseXFPos::btnClientClick()
{
    core::guarded([&] {
        QString code, name;
        const qint64 key = SelectClient(0, code, name, this);
        // A negative key ends here with the header untouched; 0 goes on to applyClient.
        if (key < 0)
            return;
        readHeaderFields();
        applyClient(core::golPub().db(), m_header, key, false);
        m_headerEdited = true;
        showHeader();
    });
}

void TFrmBaseXFPos::btnMemberClick()
{
    core::guarded([&] {
        QString code, name;
        const qint64 key = SelectClient(1, code, name, this);
        if (key < 0)
            return;
        readHeaderFields();
        applyClient(core::golPub().db(), m_header, key, true);
        m_headerEdited = true;
        showHeader();
    });
}

void TFrmBaseXFPos::btnRemarkClick()
{
    core::guarded([&] {
        TFrmSelBillRemark picker(core::golPub().db(), this);
        picker.exec();
        if (!picker.confirmed())
            return;
        readHeaderFields();
        m_header.Remark = picker.remark();
        m_headerEdited = true;
        showHeader();
    });
}

void TFrmBaseXFPos::actPrintClick()
{
    core::guarded([&] {
        admitted(kRightOrder);
        const qint64 line = currentLine();
        if (!line)
            return;
        releaseBillLine(core::golPub().db(), line);
        load(m_bill.R_ID, m_bill.BNo);
    });
}

// The editor gets the key and reads the line itself, so it does not depend on how old the grid is.
// Closing it unsaved skips the reload.
void TFrmBaseXFPos::actEditClick()
{
    core::guarded([&] {
        admitted(kRightOrder);
        const qint64 line = currentLine();
        if (!line)
            return;
        TFrmBaseXFPosChuPin editor(line, this);
        editor.exec();
        if (editor.saved())
            load(m_bill.R_ID, m_bill.BNo);
    });
}

// There are two routes: a removal that counts as a void needs an approval text, and another one
// passes an empty approval to removeBillLine.
void TFrmBaseXFPos::actDeleteClick()
{
    core::guarded([&] {
        admitted(kRightOrder);
        const qint64 line = currentLine();
        if (!line)
            return;
        core::TZuzOvoPublic& pub = core::golPub();
        QString approval;
        // Read again from the database, because the grid may be older than what another station
        // did to the line.
        const ChangedLine seen = readOpenLine(pub.db(), line);
        if (removalIsVoid(seen)) {
            // When the current quantity already equals the limit there is nothing more to void, so
            // no approval is asked for.
            if (grantLimit(seen, LineGrant::Void) == grantCurrent(seen, LineGrant::Void))
                throw core::UserError(kNothingLeft);
            // The kitchen has the line: taking it back is a void, which a manager approves.
            core::TFrmBaseSelTSMemo dialog(pub, int(LineGrant::Void), this);
            dialog.exec();
            if (!dialog.confirmed())
                return;
            approval = dialog.resultText();
        }
        GrantResult slips;
        // The line may change while the approval dialog is open, so NothingLeft can still come
        // back after the test above has passed.
        const LineRemoval done =
            removeBillLine(pub.db(), core::KitchenOptions::from(pub.option), pub.currentOperator.UName, line, approval, &slips);
        // The reload comes before both messages, so the grid is current even when the command ends
        // in an error. A failed slip is reported and not thrown, which lets the test after it run.
        load(m_bill.R_ID, m_bill.BNo);
        if (slips.slipFailed)
            core::reportError(slipFailureText(LineGrant::Void, slips));
        if (done == LineRemoval::NothingLeft)
            throw core::UserError(kNothingLeft);
    });
}

// Follows actEditClick with the discount dialog, under the same right.
void TFrmBaseXFPos::actDiscountClick()
{
    core::guarded([&] {
        admitted(kRightOrder);
        const qint64 line = currentLine();
        if (!line)
            return;
        TFrmBaseXFPosDiscount editor(line, this);
        editor.exec();
        if (editor.saved())
            load(m_bill.R_ID, m_bill.BNo);
    });
}

} // namespace tableservice
