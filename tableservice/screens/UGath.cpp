#include "tableservice/screens/UGath.h"
#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/logic/RoomStatus.h"
#include "core/logic/Rights.h"
#include "core/logic/Shifts.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UBaseInput.h"
#include "core/screens/UBaseSelTSMemo.h"
#include "core/screens/UBaseVIPSK.h"
#include "core/screens/UFunctions.h"
#include "core/screens/UPrintDesign.h"
#include "core/screens/UVIPPWD.h"
#include "platform/logic/SettingsStore.h"
#include "tableservice/logic/CashBox.h"
#include "tableservice/logic/TableRoutines.h"
#include "ui_UGath.h"

#include <QGridLayout>
#include <QPushButton>
#include <QTableWidget>

namespace tableservice {

using core::Money;

namespace {
constexpr int kPayButtonWidth = 120;
constexpr int kPayButtonHeight = 50;
constexpr int kBoardTag = 3102;
constexpr int kChoiceButtonWidth = 150;
constexpr int kChoiceButtonHeight = 60;

// One button per row of `rows` (caption, key) on the panel, in rows as wide as the panel.
QList<QPushButton*> buildChoiceButtons(QWidget* panel, const core::Rows& rows, const QString& captionField,
                                       const QString& namePrefix)
{
    QList<QPushButton*> buttons;
    const int perRow = std::max(1, panel->width() / kChoiceButtonWidth);
    for (int i = 0; i < rows.size(); ++i) {
        auto* b = new QPushButton(rows[i].text(captionField), panel);
        const qint64 key = rows[i].integer(QStringLiteral("Aut_ID"));
        b->setObjectName(namePrefix + QString::number(key));
        b->setProperty("tag", key);
        b->setGeometry((i % perRow) * kChoiceButtonWidth, (i / perRow) * kChoiceButtonHeight, kChoiceButtonWidth,
                       kChoiceButtonHeight);
        b->show();
        buttons << b;
    }
    return buttons;
}
} // namespace

TFrmGath::TFrmGath(QWidget* parent) : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmGath>())
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("结账"));
    connect(ui->cbtGath, &QPushButton::clicked, this, [this] { cbtGathClick(); });
    connect(ui->sbtGuaZhang, &QPushButton::clicked, this, [this] { sbtGuaZhangClick(); });
    connect(ui->sbtZS0, &QPushButton::clicked, this, [this] { sbtZSClick(0); });
    connect(ui->sbtZS1, &QPushButton::clicked, this, [this] { sbtZSClick(1); });
    connect(ui->sbtZS2, &QPushButton::clicked, this, [this] { sbtZSClick(2); });
    connect(ui->bsSkinSpeedButton4, &QPushButton::clicked, this, [this] { bsSkinSpeedButton4Click(); });
    connect(ui->bsSkinSpeedButton10, &QPushButton::clicked, this, [this] { bsSkinSpeedButton10Click(); });
    connect(ui->bsSkinSpeedButton12, &QPushButton::clicked, this, [this] { bsSkinSpeedButton12Click(); });
    connect(ui->sbtVIP, &QPushButton::clicked, this, [this] { sbtVIPClick(); });
    connect(ui->sbtClient, &QPushButton::clicked, this, [this] { sbtClientClick(); });
    connect(ui->bsSkinSpeedButton1, &QPushButton::clicked, this, [this] { printWith(999); });
    connect(ui->bsSkinSpeedButton3, &QPushButton::clicked, this, [this] { printWith(997); });
    connect(ui->bsSkinSpeedButton2, &QPushButton::clicked, this, [this] { printWith(998); });
    connect(ui->bsSkinSpeedButton13, &QPushButton::clicked, this, [this] { printWith(998); });
    connect(ui->sbtQuit, &QPushButton::clicked, this, [this] { sbtQuitClick(); });
    for (QCheckBox* box : {ui->chkMTea, ui->chkMServer, ui->chkMJG, ui->chkMZDXF})
        connect(box, &QCheckBox::clicked, this, [this] {
            m_bill.header.isMTea = ui->chkMTea->isChecked();
            m_bill.header.isMServer = ui->chkMServer->isChecked();
            m_bill.header.isMJG = ui->chkMJG->isChecked();
            m_bill.header.isMZDXF = ui->chkMZDXF->isChecked();
            recalc();
        });
    connect(ui->pcGath, &QTabWidget::currentChanged, this, [this] { showClearCaption(); });
    ui->grdPay->setColumnCount(3);
    ui->grdPay->setHorizontalHeaderLabels({QStringLiteral("付款方式"), QStringLiteral("金额"), QStringLiteral("本币")});
    ui->grdDetail->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->grdDetail->setColumnCount(4);
    ui->grdDetail->setHorizontalHeaderLabels(
        {QStringLiteral("出品"), QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("金额")});
}

TFrmGath::~TFrmGath() = default;

void TFrmGath::setVisit(const TableVisit& visit)
{
    m_rid = visit.R_ID;
    m_bno = visit.BNo;
    core::guarded([&] { LoadBill(); });
}

void TFrmGath::FormShow()
{
    if (!m_loaded)
        core::guarded([&] { LoadBill(); });
}

void TFrmGath::LoadBill()
{
    core::TZuzOvoPublic& pub = core::golPub();
    core::Db& db = pub.db();
    m_askBill = false;
    if (!m_bno.isEmpty()) {
        const auto t = db.one(QStringLiteral("SELECT iType FROM B_CRoom WHERE BNo = :b ORDER BY Aut_ID"), {{":b", m_bno}});
        m_tableState = t ? int(t->integer(QStringLiteral("iType"))) : 0;
        m_askBill = pub.option.GathMD && (m_tableState == 4 || m_tableState == 5 || m_tableState == 6);
    } else {
        const auto t = db.one(QStringLiteral("SELECT iType, BNo FROM B_CRoom WHERE R_ID = :r ORDER BY Aut_ID"), {{":r", m_rid}});
        m_tableState = t ? int(t->integer(QStringLiteral("iType"))) : 0;
        m_bno = t ? t->text(QStringLiteral("BNo")) : QString();
    }
    ui->cbtGath->setText(m_askBill ? QStringLiteral("买单") : QStringLiteral("结账"));
    auto loaded = core::loadCheckoutBill(db, m_bno);
    m_loaded = bool(loaded);
    ui->pcGath->setEnabled(m_loaded);
    if (!loaded)
        return;
    EnsurePayRows(db, loaded->header.Aut_ID);
    m_bill = *core::loadCheckoutBill(db, m_bno);
    const auto h = db.one(QStringLiteral("SELECT R_ID, V_ID, C_Name, CAut_ID, tcB_EmployeeAut_ID, disMemo, GathRemark, Remark, iGathType, "
                                         "KType, GathTotal, NoGath, Return FROM XFMaster WHERE Aut_ID = :id"),
                          {{":id", m_bill.header.Aut_ID}});
    if (m_rid.isEmpty())
        m_rid = h->text(QStringLiteral("R_ID"));
    m_header = SettleHeader();
    m_header.R_ID = m_rid;
    m_header.V_ID = h->text(QStringLiteral("V_ID"));
    m_header.C_Name = h->text(QStringLiteral("C_Name"));
    m_header.CAut_ID = h->integer(QStringLiteral("CAut_ID"));
    m_header.tcB_EmployeeAut_ID = h->integer(QStringLiteral("tcB_EmployeeAut_ID"));
    m_header.disMemo = h->text(QStringLiteral("disMemo"));
    m_header.GathRemark = h->text(QStringLiteral("GathRemark"));
    m_header.Remark = h->text(QStringLiteral("Remark"));
    m_header.gathType = GathType(h->integer(QStringLiteral("iGathType")));
    const qint64 kType = h->integer(QStringLiteral("KType"));
    ui->lblKType->setText(kType == 1 ? QStringLiteral("作废") : kType == 2 ? QStringLiteral("跑单") : QString());
    m_pays.clear();
    for (const core::Row& p : db.query(QStringLiteral("SELECT Aut_ID, PName, Rate, YTotal, PTotal, Remark FROM XFPayList "
                                                      "WHERE XFMasterAut_ID = :id ORDER BY Aut_ID"),
                                       {{":id", m_bill.header.Aut_ID}}))
        m_pays.append(SettlePay{p.integer(QStringLiteral("Aut_ID")), p.text(QStringLiteral("PName")),
                                p.money(QStringLiteral("Rate")), p.money(QStringLiteral("YTotal")),
                                p.money(QStringLiteral("PTotal")), p.text(QStringLiteral("Remark"))});
    if (!m_bill.header.isFinish && m_bill.header.B_XFAut_ID == 0) {
        m_bill.header.B_XFAut_ID = pub.option.XFAut_ID;
        core::loadCheckoutWay(db, m_bill);
    }
    ui->chkMTea->setChecked(m_bill.header.isMTea);
    ui->chkMServer->setChecked(m_bill.header.isMServer);
    ui->chkMJG->setChecked(m_bill.header.isMJG);
    ui->chkMZDXF->setChecked(m_bill.header.isMZDXF);
    BuildPayButtons();
    BuildSchemeButtons();
    BuildWayButtons();
    showOnAccountButtons();
    ShowBillState();
    if (m_bill.header.isFinish) {
        ui->edtReceived->setText(h->money(QStringLiteral("GathTotal")).toString());
        ui->edtWriteOff->setText(h->money(QStringLiteral("NoGath")).toString());
        ui->edtChange->setText(h->money(QStringLiteral("Return")).toString());
    }
    setWindowTitle(QStringLiteral("结账---【") + m_rid + QStringLiteral("】") + QStringLiteral("--") + m_header.GathRemark);
    ui->pcGath->setCurrentIndex(1);
    showClearCaption();
}

void TFrmGath::showOnAccountButtons()
{
    const bool mayBuyOnAccount = ClientMayBuyOnAccount(core::golPub().db(), m_header.CAut_ID);
    ui->chkIsGZ->setChecked(mayBuyOnAccount);
    ui->sbtGuaZhang->setVisible(mayBuyOnAccount);
    ui->bsSkinSpeedButton13->setVisible(mayBuyOnAccount);
}

bool TFrmGath::linesPageShown() const
{
    return m_loaded && !m_bill.header.isFinish && ui->pcGath->currentWidget() == ui->tsContent;
}

void TFrmGath::showClearCaption()
{
    ui->bsSkinSpeedButton10->setText(linesPageShown() ? QStringLiteral("单品折扣") : QStringLiteral("清除"));
}

void TFrmGath::ShowBillState()
{
    const bool closed = m_bill.header.isFinish;
    ui->lblFinished->setVisible(closed);
    for (QWidget* w : std::initializer_list<QWidget*>{ui->cbtGath, ui->bsSkinSpeedButton10, ui->sbtZS0, ui->sbtZS1, ui->sbtZS2,
                                                      ui->chkMTea, ui->chkMServer, ui->chkMJG, ui->chkMZDXF, ui->pnlPayWay,
                                                      ui->Edit1, ui->sbtVIP, ui->pnlScheme, ui->pnlWay, ui->sbtGuaZhang,
                                                      ui->sbtClient})
        w->setEnabled(!closed);
    if (closed) {
        ui->edtDue->setText(m_bill.header.Total.toString());
        showLines();
        showPayRows();
        showScheme();
        return;
    }
    recalc();
}

void TFrmGath::recalc()
{
    core::TZuzOvoPublic& pub = core::golPub();
    m_bill = core::CalcBill(m_bill, core::CheckoutOptions::from(pub.option), QDateTime::currentDateTime());
    // Every recalculation empties the typed amounts: payments are entered on the final bill.
    for (SettlePay& p : m_pays) {
        p.YTotal = Money();
        p.PTotal = Money();
        p.Remark.clear();
    }
    m_received = Money();
    ui->edtDue->setText(m_bill.header.Total.toString());
    showLines();
    showPayRows();
    showScheme();
    CalcChange();
}

void TFrmGath::showLines()
{
    const auto lines = m_bill.shownLines(core::golPub().option.isTCYC);
    ui->grdDetail->setRowCount(int(lines.size()));
    for (int r = 0; r < lines.size(); ++r) {
        const core::CheckoutLine& l = lines[r];
        const QStringList cells{QString::number(l.B_ChuPinAut_ID), l.Amount.toString(), l.SPrice.toString(), l.Total.toString()};
        for (int c = 0; c < cells.size(); ++c)
            ui->grdDetail->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
}

void TFrmGath::showPayRows()
{
    ui->grdPay->setRowCount(int(m_pays.size()));
    for (int r = 0; r < m_pays.size(); ++r) {
        const QStringList cells{m_pays[r].PName, m_pays[r].YTotal.toString(), m_pays[r].PTotal.toString()};
        for (int c = 0; c < cells.size(); ++c)
            ui->grdPay->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
}

void TFrmGath::BuildPayButtons()
{
    qDeleteAll(m_payButtons);
    m_payButtons.clear();
    const int perRow = std::max(1, ui->pnlPayWay->width() / kPayButtonWidth);
    for (int i = 0; i < m_pays.size(); ++i) {
        auto* b = new QPushButton(m_pays[i].PName, ui->pnlPayWay);
        b->setObjectName(QStringLiteral("sbtPay%1").arg(m_pays[i].Aut_ID));
        b->setGeometry((i % perRow) * kPayButtonWidth, (i / perRow) * kPayButtonHeight, kPayButtonWidth, kPayButtonHeight);
        b->show();
        connect(b, &QPushButton::clicked, this, [this, i] { core::guarded([&] { EnterPayment(i); }); });
        m_payButtons << b;
    }
}

void TFrmGath::BuildSchemeButtons()
{
    qDeleteAll(m_schemeButtons);
    m_schemeButtons = buildChoiceButtons(ui->pnlScheme,
                                         core::golPub().db().query(QStringLiteral("SELECT Aut_ID, disName FROM disFA ORDER BY Aut_ID")),
                                         QStringLiteral("disName"), QStringLiteral("sbtScheme"));
    for (QPushButton* b : m_schemeButtons) {
        b->setCheckable(true);
        connect(b, &QPushButton::clicked, this, [this, b] {
            core::guarded([&] { ApplyDiscountScheme(b->property("tag").toLongLong(), b->text()); });
            showScheme();   // a click left unapproved must not leave its button marked
        });
    }
}

void TFrmGath::showScheme()
{
    const qint64 scheme = m_bill.header.disFAAut_ID;
    for (QPushButton* b : m_schemeButtons)
        b->setChecked(b->property("tag").toLongLong() == scheme);
    ui->grdScheme->setQuery(core::golPub().db(),
                            QStringLiteral("SELECT ID, TName, Discount FROM disFADetail WHERE disFAAut_ID = :f ORDER BY ID, Aut_ID"),
                            {{":f", scheme}});
}

void TFrmGath::ApplyDiscountScheme(qint64 scheme, const QString& caption)
{
    if (m_bill.header.isFinish)
        return;
    core::TZuzOvoPublic& pub = core::golPub();
    core::TFrmBaseSelTSMemo approval(pub, core::MemoDiscount, this);
    approval.exec();
    if (!approval.confirmed() || approval.resultText().isEmpty())
        return;
    takeScheme(scheme);
    m_header.disMemo = approval.resultText();
    recalc();
    WriteBillLog(pub.db(), pub.currentOperator.UName, m_rid, m_bno, QStringLiteral("折扣"),
                 QStringLiteral("修改折扣为: ") + caption + QStringLiteral(" 操作"));
}

void TFrmGath::BuildWayButtons()
{
    qDeleteAll(m_wayButtons);
    m_wayButtons = buildChoiceButtons(ui->pnlWay,
                                      core::golPub().db().query(QStringLiteral("SELECT Aut_ID, XWay FROM B_XF ORDER BY Aut_ID")),
                                      QStringLiteral("XWay"), QStringLiteral("sbtWay"));
    for (QPushButton* b : m_wayButtons)
        connect(b, &QPushButton::clicked, this, [this, b] {
            core::guarded([&] { ApplyConsumptionWay(b->property("tag").toLongLong(), b->text()); });
        });
}

void TFrmGath::ApplyConsumptionWay(qint64 way, const QString& caption)
{
    if (m_bill.header.isFinish)
        return;
    core::TZuzOvoPublic& pub = core::golPub();
    m_bill.header.B_XFAut_ID = way;
    core::loadCheckoutWay(pub.db(), m_bill);   // the calculation takes serverRate from the way's rate
    recalc();
    WriteBillLog(pub.db(), pub.currentOperator.UName, m_rid, m_bno, QStringLiteral("消费方式"),
                 QStringLiteral("修改消费方式为: ") + caption + QStringLiteral(" 操作"));
}

Money TFrmGath::payByStoredValueCard(QString& cardNo)
{
    core::TZuzOvoPublic& pub = core::golPub();
    QString text;
    core::SwipeVIPCard(pub, nullptr, true, false, true, text, this);
    if (text.isEmpty())
        return Money();
    const auto member = FindMemberByCardText(pub.db(), text);
    if (!member)
        throw core::UserError::numbered(1090);
    m_header.C_Name = member->C_Name;
    m_header.V_ID = member->C_ID;
    m_header.tcB_EmployeeAut_ID = member->B_EmployeeAut_ID;
    if (member->disFAAut_ID != 0 && member->disFAAut_ID != m_bill.header.disFAAut_ID) {
        m_bill.header.disFAAut_ID = member->disFAAut_ID;
        core::loadCheckoutScheme(pub.db(), m_bill);
    }
    recalc();
    cardNo = member->C_ID;
    if (member->YMoney < m_bill.header.Total) {
        core::ShowMsg(1180);
        return member->YMoney;
    }
    return m_bill.header.Total;
}

void TFrmGath::EnterPayment(int payRow)
{
    if (payRow < 0 || payRow >= m_pays.size() || m_bill.header.isFinish)
        return;
    Money amount;
    QString cardNo;
    if (m_pays[payRow].PName == QString::fromUtf8(kStoredValuePayWay)) {
        amount = payByStoredValueCard(cardNo);
        if (cardNo.isEmpty())
            return;
    } else {
        const QString typed = core::InputText(QStringLiteral("付款金额"), QStringLiteral("0"), QString(), this);
        if (typed.isEmpty())
            return;
        if (!Money::tryParse(typed, &amount))
            throw core::UserError(QStringLiteral("付款金额必须是一个数字。"));
    }
    SettlePay& p = m_pays[payRow];
    p.YTotal = amount;
    p.PTotal = core::mulHalfEven(amount, p.Rate);
    p.Remark = cardNo;
    m_received = Money();
    for (const SettlePay& x : m_pays)
        m_received += x.PTotal;
    showPayRows();
    CalcChange();
}

void TFrmGath::CalcChange()
{
    m_calc = tableservice::CalcChange(m_header.gathType, m_bill.header.Total, m_received);
    ui->lblChange->setText(m_header.gathType == GathType::Tip ? QStringLiteral("小费") : QStringLiteral("找赎"));
    ui->edtReceived->setText(m_received.toString());
    ui->edtWriteOff->setText(m_calc.writtenOff.toString());
    ui->edtChange->setText(m_calc.change.toString());
}

void TFrmGath::sbtZSClick(int type)
{
    core::guarded([&] {
        m_header.gathType = GathType(type);
        CalcChange();
        const QString caption = type == 0 ? ui->sbtZS0->text() : type == 1 ? ui->sbtZS1->text() : ui->sbtZS2->text();
        WriteBillLog(core::golPub().db(), core::golPub().currentOperator.UName, m_rid, m_bno, caption,
                     caption + QStringLiteral("操作"));
    });
}

SettleInput TFrmGath::settleInput() const
{
    SettleInput in;
    in.bill = m_bill;
    in.header = m_header;
    in.received = m_received;
    in.change = m_calc.change;
    in.writtenOff = m_calc.writtenOff;
    in.pays = m_pays;
    in.vouchers = m_vouchers;
    return in;
}

SettleContext TFrmGath::settleContext() const
{
    core::TZuzOvoPublic& pub = core::golPub();
    SettleContext ctx;
    ctx.operatorId = pub.currentOperator.U_ID;
    ctx.operatorName = pub.currentOperator.UName;
    ctx.classId = pub.openShift;
    ctx.boardMask = core::GetRight(pub.db(), core::rightsContextOf(pub), kBoardTag);
    ctx.clearRoom = pub.option.isClearRoom;
    ctx.now = pub.db().serverNow();
    return ctx;
}

void TFrmGath::cbtGathClick()
{
    core::guarded([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        if (m_bill.header.disFAAut_ID == 0)
            throw core::UserError(QStringLiteral("折扣为空，不可以结账"));
        if (m_bill.header.B_XFAut_ID == 0)
            throw core::UserError(QStringLiteral("消费为空，不可以结账"));
        if (m_askBill) {
            if (core::ShowMsg(1162, true))
                core::SetRoomStatus(pub.db(), m_rid, core::KindState, core::RoomBillAsked, m_bno,
                                    core::SeenTable{m_tableState, m_bno});
            ui->cbtGath->setEnabled(false);
            return;
        }
        if (!core::IsOnShift(pub))
            throw core::UserError::numbered(1156);
        ui->pcGath->setCurrentIndex(1);
        const SettleContext ctx = settleContext();
        core::CheckRight(kSettleRightBit, ctx.boardMask, true);
        CheckSettleBalance(m_bill.header.Total, m_received, m_calc.change, m_calc.writtenOff);
        try {
            OpenCashDrawer(pub.option, DrawerDevice(platform::readRegistryValue(QString::fromLatin1(kDrawerDeviceSetting))));
        } catch (const core::UserError& e) {
            core::showWarning(QString::fromUtf8(e.what()));   // the drawer never stops the payment
        }
        SettleBill(pub.db(), settleInput(), ctx);
        afterClose();
    });
}

void TFrmGath::sbtGuaZhangClick()
{
    core::guarded([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        if (!core::IsOnShift(pub))
            throw core::UserError::numbered(1156);
        if (m_header.CAut_ID == 0)
            throw core::UserError(QStringLiteral("请选择挂账客户！"));
        if (!core::ShowMsg(1062, true))
            return;
        CloseOnAccount(pub.db(), settleInput(), settleContext());
        afterClose();
    });
}

void TFrmGath::afterClose()
{
    core::BoardNotifier::instance().flush();
    m_vouchers.clear();
    LoadBill();
}

void TFrmGath::bsSkinSpeedButton4Click()
{
    core::guarded([&] {
        OpenCashDrawer(core::golPub().option, DrawerDevice(platform::readRegistryValue(QString::fromLatin1(kDrawerDeviceSetting))));
    });
}

void TFrmGath::takeScheme(qint64 scheme)
{
    m_bill.header.disFAAut_ID = scheme;
    core::loadCheckoutScheme(core::golPub().db(), m_bill);
}

void TFrmGath::bsSkinSpeedButton10Click()
{
    core::guarded([&] {
        if (linesPageShown()) {
            itemDiscount();
            return;
        }
        const qint64 defaultScheme = core::golPub().option.disFAAut_ID;
        if (ui->pcGath->currentWidget() == ui->tsVIP) {
            m_header.V_ID.clear();
            m_header.C_Name.clear();
            takeScheme(defaultScheme);
            ui->Edit1->clear();
            ui->lblMember->clear();
            recalc();
            return;
        }
        if (ui->pcGath->currentWidget() == ui->tsGZ) {
            m_header.CAut_ID = 0;
            m_header.C_Name.clear();
            takeScheme(defaultScheme);
            ui->lblClient->clear();
            showOnAccountButtons();
            recalc();
            return;
        }
        for (SettlePay& p : m_pays) {
            p.YTotal = Money();
            p.PTotal = Money();
            p.Remark.clear();
        }
        m_received = Money();
        showPayRows();
        CalcChange();
    });
}

void TFrmGath::itemDiscount()
{
    core::TZuzOvoPublic& pub = core::golPub();
    const auto lines = m_bill.shownLines(pub.option.isTCYC);
    const int row = ui->grdDetail->currentRow();
    if (row < 0 || row >= lines.size())
        return;
    const qint64 lineId = lines[row].Aut_ID;
    int at = -1;
    for (int i = 0; i < m_bill.lines.size() && at < 0; ++i)
        if (m_bill.lines[i].Aut_ID == lineId)
            at = i;
    // A line at a fixed price takes no discount.
    if (at < 0 || m_bill.lines[at].isZJ)
        return;
    core::TFrmBaseSelTSMemo approval(pub, core::MemoDiscount, this);
    approval.exec();
    if (!approval.confirmed() || approval.resultText().isEmpty())
        return;
    const QString typed = core::InputText(QStringLiteral("单品折扣"), QStringLiteral("1"), QString(), this);
    const Money factor = ItemDiscountFactor(typed);
    WriteItemDiscount(pub.db(), lineId, factor, approval.resultText());
    m_bill.lines[at].isTJ = true;
    m_bill.lines[at].disCount = factor;
    LineDiscountChanged(m_bill.lines[at]);
    recalc();
    ui->grdDetail->setCurrentCell(row, 0);
    const auto dish = pub.db().one(QStringLiteral("SELECT C_Name FROM XFDetail WHERE Aut_ID = :id"), {{":id", lineId}});
    WriteBillLog(pub.db(), pub.currentOperator.UName, m_rid, m_bno, QStringLiteral("折扣"),
                 (dish ? dish->text(QStringLiteral("C_Name")) : QString()) + QStringLiteral("修改折扣为: ") + factor.toString()
                     + QStringLiteral(" 操作"));
}

void TFrmGath::LineDiscountChanged(core::CheckoutLine& line)
{
    // A bill without a scheme keeps its lines as they are through the recalculation, so the
    // new rate is priced here, by the same line formula the recalculation uses.
    if (!line.isGift)
        core::priceLineAtRate(line);
}

void TFrmGath::bsSkinSpeedButton12Click()
{
    core::guarded([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        if (pub.option.TicketNum > 0 && m_vouchers.size() >= pub.option.TicketNum)
            throw core::UserError::numbered(1098);
        const QString no = core::InputText(QStringLiteral("现金券号"), QString(), QString(), this).trimmed();
        if (no.isEmpty())
            return;
        for (const BillVoucher& v : m_vouchers)
            if (v.T_ID == no)
                return;
        const auto v = FindUsableVoucher(pub.db(), no, pub.db().serverNow().date());
        if (!v)
            throw core::UserError::numbered(1097);
        m_vouchers << *v;
        m_bill.vouchers << v->Money;
        recalc();
    });
}

void TFrmGath::sbtVIPClick()
{
    core::guarded([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        const QString typed = ui->Edit1->text().trimmed();
        MemberRow member;
        try {
            member = FindMemberByCardNo(pub.db(), typed);
        } catch (const core::UserError&) {
            ui->Edit1->clear();
            throw;
        }
        // A typed number is no proof of the card: the card's PIN stands for it.
        if (!TypedMemberAllowed(pub.db(), member, [this](const core::PinCheck& check) { return core::TFrmVIPPWD::ask(check, this); })) {
            ui->Edit1->clear();
            return;
        }
        m_header.C_Name = member.C_Name;
        m_header.V_ID = member.C_ID;
        m_header.tcB_EmployeeAut_ID = member.B_EmployeeAut_ID;
        if (member.disFAAut_ID != 0) {
            m_bill.header.disFAAut_ID = member.disFAAut_ID;
            core::loadCheckoutScheme(pub.db(), m_bill);
        }
        ui->lblMember->setText(member.C_Name);
        recalc();
    });
}

namespace {

// A dataset of stored rows in which some fields are replaced by what the screen holds.
struct PrintRows
{
    QStringList fields;
    QList<QVariantList> rows;

    explicit PrintRows(const core::Rows& stored)
    {
        if (!stored.isEmpty())
            for (int i = 0; i < stored.first().count(); ++i)
                fields << stored.first().fieldName(i);
        for (const core::Row& r : stored) {
            QVariantList values;
            for (int i = 0; i < r.count(); ++i)
                values << r.value(i);
            rows << values;
        }
    }
    void set(int row, const QString& field, const QVariant& value)
    {
        int at = -1;
        for (int i = 0; i < fields.size() && at < 0; ++i)
            if (fields[i].compare(field, Qt::CaseInsensitive) == 0)
                at = i;
        if (at < 0) {
            fields << field;
            for (QVariantList& r : rows)
                r << QVariant();
            at = int(fields.size()) - 1;
        }
        rows[row][at] = value;
    }
    std::shared_ptr<core::PrintDataSource> source() const { return std::make_shared<core::ValuesDataSource>(fields, rows); }
};

} // namespace

core::PrintData TFrmGath::printData(int tag) const
{
    core::Db& db = core::golPub().db();
    core::PrintData data;
    data.variables.insert(QStringLiteral("BNo"), m_bno);
    data.variables.insert(QStringLiteral("Total"), m_bill.header.Total.toString());
    data.variables.insert(QStringLiteral("GathTotal"), m_received.toString());
    if (!m_loaded)
        return data;
    const core::CheckoutHeader& h = m_bill.header;
    PrintRows master(db.query(QStringLiteral("SELECT * FROM XFMaster WHERE Aut_ID = :id"), {{":id", h.Aut_ID}}));
    if (master.rows.isEmpty())
        return data;
    // An open bill prints the amounts of this screen's calculation, not yet stored.
    if (!h.isFinish) {
        const std::pair<const char*, Money> amounts[] = {
            {"XFTotal", h.XFTotal}, {"disTotal", h.disTotal}, {"ServerMoney", h.ServerMoney}, {"TeaMoney", h.TeaMoney},
            {"RoomTotal", h.RoomTotal}, {"YTotal", h.YTotal}, {"Total", h.Total}, {"GathTotal", m_received},
            {"Return", m_calc.change}, {"NoGath", m_calc.writtenOff}};
        for (const auto& [field, amount] : amounts)
            master.set(0, QString::fromLatin1(field), amount.toString());
    }
    data.addDataset(core::reportDatasetName(QStringLiteral("QueryMaster")), master.source());

    const core::Rows stored = db.query(QStringLiteral("SELECT * FROM XFDetail WHERE XFMasterAut_ID = :id ORDER BY Aut_ID"),
                                       {{":id", h.Aut_ID}});
    core::Rows shownRows;
    const auto lines = m_bill.shownLines(core::golPub().option.isTCYC);
    for (const core::CheckoutLine& l : lines)
        for (const core::Row& r : stored)
            if (r.integer(QStringLiteral("Aut_ID")) == l.Aut_ID)
                shownRows << r;
    PrintRows detail(shownRows);
    for (int i = 0; i < lines.size() && i < detail.rows.size(); ++i) {
        detail.set(i, QStringLiteral("SPrice"), lines[i].SPrice.toString());
        detail.set(i, QStringLiteral("disCount"), lines[i].disCount.toString());
        detail.set(i, QStringLiteral("Total"), lines[i].Total.toString());
    }
    data.addDataset(core::reportDatasetName(QStringLiteral("QueryDetail")), detail.source());

    // The consumption bill lists only the ways that were paid.
    QList<QVariantList> pays;
    for (const SettlePay& p : m_pays)
        if (tag != 997 || p.YTotal > Money())
            pays << QVariantList{p.PName, p.Rate.toString(), p.YTotal.toString(), p.PTotal.toString(), p.Remark};
    data.addDataset(core::reportDatasetName(QStringLiteral("QueryPayList")),
                    std::make_shared<core::ValuesDataSource>(
                        QStringList{QStringLiteral("PName"), QStringLiteral("Rate"), QStringLiteral("YTotal"),
                                    QStringLiteral("PTotal"), QStringLiteral("Remark")},
                        pays));
    return data;
}

void TFrmGath::sbtClientClick()
{
    core::guarded([&] {
        QString code, name;
        const qint64 key = SelectClient(0, code, name, this);
        if (key < 0)
            return;
        core::Db& db = core::golPub().db();
        const auto c = db.one(QStringLiteral("SELECT B_EmployeeAut_ID, disFAAut_ID FROM B_Client WHERE Aut_ID = :k"), {{":k", key}});
        m_header.C_Name = name;
        m_header.CAut_ID = key;
        m_header.tcB_EmployeeAut_ID = c ? c->integer(QStringLiteral("B_EmployeeAut_ID")) : 0;
        if (c && c->integer(QStringLiteral("disFAAut_ID")) != 0)
            takeScheme(c->integer(QStringLiteral("disFAAut_ID")));
        ui->lblClient->setText(name);
        showOnAccountButtons();
        recalc();
    });
}

void TFrmGath::printWith(int tag)
{
    core::guarded([&] { core::OpenPrintDesign(tag, rightsMask(), this, core::MaskKind::Operator, printData(tag)); });
}

void TFrmGath::sbtQuitClick()
{
    close();
}

} // namespace tableservice
