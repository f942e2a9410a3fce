/*
 * Gathers the takings of a chosen period, optionally for one cashier, and shows them as a bill
 * list, totals per way of payment and summary figures. FormShow prepares the controls once;
 * sbtFindClick then loads all three results for one range and keeps them in members. filterClick
 * picks m_shown out of the loaded bills without asking the database again. Detail and print work
 * from these kept results and not from the date fields, so editing a date changes nothing there
 * until the next search. The bill grid's row number is used as an index into m_shown, so both must
 * be replaced together.
 */
#include "tableservice/screens/UBaseGathCollect.h"

#include "core/logic/Guard.h"
#include "core/logic/OperatorLookup.h"
#include "core/logic/Rights.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/GridServices.h"
#include "core/screens/UFunctions.h"
#include "core/screens/UPrintDesign.h"
#include "tableservice/logic/Settle.h"
#include "tableservice/screens/ReportWindow.h"
#include "tableservice/screens/RowsGrid.h"
#include "tableservice/screens/TableScreens.h"
#include "ui_UBaseGathCollect.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

namespace tableservice {

using core::ColumnFormat;
using core::FooterKind;

namespace {

// Describes the bill grid by field name, caption, format and footer, built at the first call and
// shared afterwards. The names are the ones looked up in the loaded rows, as sbtDetailClick also
// does with R_ID and BNo.
const QList<GridField>& billFields()
{
    static const QList<GridField> f = {
        {"Aut_ID", ""},
        {"isFinish", "结账", ColumnFormat::Check},
        {"BNo", "单号", ColumnFormat::Text, FooterKind::Count},
        {"R_ID", "房台号"},
        {"R_Name", "房台名"},
        {"X_ID", "单卡号"},
        {"X_Date", "开单时间", ColumnFormat::DateTime},
        {"GathDate", "结账时间", ColumnFormat::DateTime},
        {"MNum", "人数", ColumnFormat::Quantity},
        {"XFTotal", "消费金额", ColumnFormat::Money, FooterKind::Sum},
        {"Total", "应收金额", ColumnFormat::Money, FooterKind::Sum},
        {"GathTotal", "实收金额", ColumnFormat::Money, FooterKind::Sum},
        {"Return", "找赎/小费", ColumnFormat::Money, FooterKind::Sum},
        {"NoGath", "抹零", ColumnFormat::Money, FooterKind::Sum},
        {"isGD", "挂账", ColumnFormat::Check},
        {"KType", "状态", ColumnFormat::Quantity},
        {"iGathType", "找零方式", ColumnFormat::Quantity},
        {"C_Name", "客户"},
        {"GathName", "收银员"},
    };
    return f;
}

// The order here is fixed by payValues, which supplies bare values without names.
const QList<GridField>& payFields()
{
    static const QList<GridField> f = {
        {"P_ID", "编号"},
        {"PName", "收款方式", ColumnFormat::Text, FooterKind::Label},
        {"Rate", "汇率", ColumnFormat::Quantity},
        {"YTotal", "原币额", ColumnFormat::Quantity, FooterKind::Sum},
        {"PTotal", "金额", ColumnFormat::Money, FooterKind::Sum},
    };
    return f;
}

// One list of five values for each way of payment, in the order of payFields. Grid and printout
// both use it, so they show the same figures in the same form.
QList<QVariantList> payValues(const QList<PayWayTakings>& ways)
{
    QList<QVariantList> out;
    for (const PayWayTakings& p : ways)
        out.append({p.P_ID, p.PName, p.Rate.toString(), p.YTotal.toString(), p.PTotal.toString()});
    return out;
}

} // namespace

TFrmBaseGathCollect::TFrmBaseGathCollect(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseGathCollect>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseGathCollect"));
    // These members are further pointers to the widgets made by setupUi and so can be set only
    // after it. The widgets belong to the form and are not deleted through them.
    dtpFrom = ui->dtpFrom;
    Time1 = ui->Time1;
    dtpTo = ui->dtpTo;
    Time2 = ui->Time2;
    cbUser = ui->cbUser;
    sbtFind = ui->sbtFind;
    sbtShift = ui->sbtShift;
    lblCaption = ui->lblCaption;
    pcCollect = ui->pcCollect;
    gridPay = ui->gridPay;
    gridBill = ui->gridBill;
    rbAll = ui->rbAll;
    rbFinished = ui->rbFinished;
    rbOpen = ui->rbOpen;
    rbOnAccount = ui->rbOnAccount;
    rbWalkOut = ui->rbWalkOut;
    rbTip = ui->rbTip;
    rbChange = ui->rbChange;
    sbtDetail = ui->sbtDetail;
    sbtPrint = ui->sbtPrint;
    sbtExport = ui->sbtExport;
    sbtHelp = ui->sbtHelp;
    sbtClose = ui->sbtClose;

    // The menu is attached empty; its entries need the database and are added in FormShow.
    pmShift = new QMenu(this);
    pmShift->setObjectName(QStringLiteral("pmShift"));
    sbtShift->setMenu(pmShift);
    pmPrint = new QMenu(this);
    miPreview = pmPrint->addAction(QStringLiteral("预览"));
    miPreview->setObjectName(QStringLiteral("miPreview"));
    sbtPrint->setMenu(pmPrint);
    pmExport = core::addExportMenu(sbtExport, [this](int kind) { exportClick(kind); });

    connect(sbtFind, &QPushButton::clicked, this, &TFrmBaseGathCollect::sbtFindClick);
    connect(sbtDetail, &QPushButton::clicked, this, &TFrmBaseGathCollect::sbtDetailClick);
    connect(gridBill, &core::DataGrid::rowActivated, this, [this](int) { sbtDetailClick(); });
    connect(sbtPrint, &QToolButton::clicked, this, &TFrmBaseGathCollect::sbtPrintClick);
    // The preview entry and the print button share one handler, so both open the same print
    // screen.
    connect(miPreview, &QAction::triggered, this, &TFrmBaseGathCollect::sbtPrintClick);
    connect(sbtHelp, &QPushButton::clicked, this, &core::TFrmBase::F1Execute);
    connect(sbtClose, &QPushButton::clicked, this, &QDialog::close);
    // Switching from one radio button to another sends two signals, one for the button going off
    // and one for the button going on. Reacting to the second alone filters once per switch.
    for (QRadioButton* r : {rbAll, rbFinished, rbOpen, rbOnAccount, rbWalkOut, rbTip, rbChange})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                filterClick();
        });
}

TFrmBaseGathCollect::~TFrmBaseGathCollect() = default;

void TFrmBaseGathCollect::showEvent(QShowEvent* e)
{
    core::TFrmBase::showEvent(e);
    showAsReportWindow(this);
}

void TFrmBaseGathCollect::FormShow()
{
    core::TFrmBase::FormShow();
    // Showing the window again keeps the dates, cashier and tab the operator had set. The flag is
    // raised before the work starts, so preparation that fails is not repeated at the next show.
    if (m_prepared)
        return;
    m_prepared = true;
    core::guarded([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        buildShiftMenu();
        gridPay->applyGridOptions(pub.option);
        gridBill->applyGridOptions(pub.option);
        // The server's date is used, so a wrong clock on the workstation does not shift the
        // default period.
        const QDate today = pub.db().serverNow().date();
        dtpFrom->setDate(today);
        dtpTo->setDate(today);
        cbUser->clear();
        // The blank first entry means all cashiers; cashier() relies on it being at index 0.
        cbUser->addItem(QString(), QVariant());
        for (const core::Row& u : core::TUserTable([&pub]() -> core::Db& { return pub.db(); }).all())
            cbUser->addItem(u.text(QStringLiteral("UName")), u.integer(QStringLiteral("U_ID")));
        pcCollect->setCurrentIndex(0);
    });
}

// Clears the menu first, so it can be called again without doubling entries. Entries from
// FillShiftMenu bring their own action and get just the brackets added here; if there are none,
// the fixed names are used.
void TFrmBaseGathCollect::buildShiftMenu()
{
    pmShift->clear();
    FillShiftMenu(pmShift, [this](qint64 key) { shiftChosen(key); });
    if (!pmShift->actions().isEmpty()) {
        for (QAction* a : pmShift->actions())
            a->setText(QStringLiteral("【 ") + a->text() + QStringLiteral(" 】"));
        return;
    }
    // Without meal periods the fixed four stay; they stand for the periods 1 to 4.
    int key = 0;
    for (const char* name : {"早班", "中班", "晚班", "整天"}) {
        // The lambda needs its own copy, because key goes on counting: "早班" gets 1, "中班" 2, "晚班" 3
        // and "整天" 4.
        const qint64 k = ++key;
        QAction* a = pmShift->addAction(QString::fromUtf8(name));
        a->setData(k);
        connect(a, &QAction::triggered, this, [this, k] { shiftChosen(k); });
    }
}

// Turns a period's key into times, counted from the start date already entered. The end date comes
// with the period and so replaces the one in the field, while the start date stays. A key without
// a period changes nothing, and no search is started.
void TFrmBaseGathCollect::shiftChosen(qint64 key)
{
    core::guarded([&] {
        if (const auto p = takingsMealPeriod(core::golPub().db(), key, dtpFrom->date())) {
            Time1->setText(p->fromTime);
            dtpTo->setDate(p->toDate);
            Time2->setText(p->toTime);
        }
    });
}

std::optional<TakingsCashier> TFrmBaseGathCollect::cashier() const
{
    // Index 0 is the blank entry and -1 an empty box; both mean no restriction. Otherwise the id
    // comes from the item's data and the name from its text.
    if (cbUser->currentIndex() <= 0 || !cbUser->currentData().isValid())
        return std::nullopt;
    return TakingsCashier{cbUser->currentData().toLongLong(), cbUser->currentText()};
}

void TFrmBaseGathCollect::sbtFindClick()
{
    core::guarded([&] {
        core::Db& db = core::golPub().db();
        const std::optional<TakingsCashier> who = cashier();
        // The range is worked out before anything is stored, so if the entered times make it
        // throw, the previous results and caption remain. All three loads below get this same
        // range, which keeps bills, payments and summary comparable.
        const TakingsRange range = takingsRange(dtpFrom->date(), Time1->text(), dtpTo->date(), Time2->text(), who);
        // Kept for the printout, which must name the cashier of this search even if the box is
        // changed later.
        m_cashier = who;
        m_caption = takingsCaption(dtpFrom->date(), dtpTo->date(), Time1->text().trimmed(), Time2->text().trimmed(), who);
        lblCaption->setText(m_caption);
        m_bills = loadTakingsBills(db, range);
        m_payWays = loadTakingsPayWays(db, range);
        m_summary = loadTakingsSummary(db, range);

        showValues(gridPay, payValues(m_payWays), payFields());

        // Pairs each label with its text, so a new figure needs one more entry here and no further
        // code. The counts are plain numbers, the rest are amounts of money.
        const std::pair<QLabel*, QString> figures[] = {
            {ui->lblOrderCount, QString::number(m_summary.orderCount())},
            {ui->lblClosedCount, QString::number(m_summary.closedCount)},
            {ui->lblOpenCount, QString::number(m_summary.openCount)},
            {ui->lblDeposits, core::formatYuan(m_summary.deposits)},
            {ui->lblClosedTotal, core::formatYuan(m_summary.closedTotal)},
            {ui->lblOpenTotal, core::formatYuan(m_summary.openTotal)},
            {ui->lblOnAccount, core::formatYuan(m_summary.onAccount)},
            {ui->lblTips, core::formatYuan(m_summary.tips)},
            {ui->lblWrittenOff, core::formatYuan(m_summary.writtenOff)},
            {ui->lblWalkOut, core::formatYuan(m_summary.walkOutOrVoid)},
            {ui->lblReceived, core::formatYuan(m_summary.received)}};
        for (const auto& [label, text] : figures)
            label->setText(text);
        // Fills the bill grid through the filter now selected, so a new search keeps the
        // operator's choice of list.
        filterClick();
    });
}

// The first checked button in the chain decides, and rbAll needs no test because it is what
// remains. The filter affects the bill list alone: payment totals and summary go on covering the
// whole period.
void TFrmBaseGathCollect::filterClick()
{
    const TakingsListFilter f = rbFinished->isChecked()    ? TakingsListFilter::Finished
                                : rbOpen->isChecked()      ? TakingsListFilter::Open
                                : rbOnAccount->isChecked() ? TakingsListFilter::OnAccount
                                : rbWalkOut->isChecked()   ? TakingsListFilter::WalkOutOrVoid
                                : rbTip->isChecked()       ? TakingsListFilter::Tip
                                : rbChange->isChecked()    ? TakingsListFilter::Change
                                                           : TakingsListFilter::All;
    m_shown = filterTakingsBills(m_bills, f);
    showRows(gridBill, m_shown, billFields());
}

void TFrmBaseGathCollect::sbtDetailClick()
{
    core::guarded([&] {
        const int row = gridBill->currentRow();
        // Before the first search m_shown is empty, and without a selection the row is -1; neither
        // may reach the index below.
        if (m_shown.isEmpty() || row < 0 || row >= m_shown.size())
            return;
        // The checkout takes payment: only an operator with the table board's payment right
        // reaches it from here.
        core::TZuzOvoPublic& pub = core::golPub();
        // The mask is read for the table board and not taken from this screen's rightsMask(),
        // since rights on the takings report say nothing about taking payment. The same mask is
        // then handed to the checkout.
        const int mask = core::GetRight(pub.db(), core::rightsContextOf(pub), kTagTableBoard);
        // A missing right has to leave by an exception here, because the next lines open the
        // checkout without a further test.
        core::CheckRight(kSettleRightBit, mask, true, pub.programKind());
        TableVisit visit;
        visit.R_ID = m_shown[row].text(QStringLiteral("R_ID"));
        visit.BNo = m_shown[row].text(QStringLiteral("BNo"));
        runVisitScreen(kTagCheckout, mask, visit, this);
    });
}

// Puts together what a print template can use. "Query" holds the bills as filtered on screen,
// whereas "QueryPay" and the variables cover the whole search, so under a filter the printed bills
// need not add up to the printed totals.
core::PrintData TFrmBaseGathCollect::printData() const
{
    core::PrintData data;
    // The data source starts at the selected bill; with no selection, -1 becomes row 0.
    data.addDataset(core::reportDatasetName(QStringLiteral("Query")),
                    std::make_shared<core::RowsDataSource>(m_shown, qMax(0, gridBill->currentRow())));
    data.addDataset(core::reportDatasetName(QStringLiteral("QueryPay")),
                    std::make_shared<core::ValuesDataSource>(fieldNames(payFields()), payValues(m_payWays)));
    data.variables = takingsPrintVariables(m_summary, m_caption, m_cashier);
    return data;
}

void TFrmBaseGathCollect::sbtPrintClick()
{
    core::guarded([&] {
        // The right is checked before the print data is built, and a refusal ends the handler
        // through the guard.
        core::CheckRight(core::kRightPrint, rightsMask(), true, core::golPub().programKind());
        // The template screen gets this screen's own mask, so designing a template still
        // needs the edit-template right here.
        core::OpenPrintDesign(kTagTakings, rightsMask(), this, core::MaskKind::Operator, printData());
    });
}

void TFrmBaseGathCollect::exportClick(int kind)
{
    core::guarded([&] {
        core::CheckRight(core::kRightExport, rightsMask(), true, core::golPub().programKind());
        // Exports the bill grid as it stands, so the active filter limits the rows; kind is the
        // choice made in the export menu and is passed on unchanged.
        core::ExportGrid(gridBill, kind);
    });
}

} // namespace tableservice
