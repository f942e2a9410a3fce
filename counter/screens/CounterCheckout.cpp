/*
 * Runs the payment page of the counter bill. Showing the page copies the bill's header and lines
 * into m_sale, prices them and locks the ordering side; the pay-way, card and scheme keys then
 * work on that copy. OK checks that the payments cover the amount due, saves the sale, empties the
 * bill and returns to ordering, which unlocks it. Page changes drive both entering and leaving,
 * while m_entering, m_active and the bill's m_busy keep steps from running twice or out of turn. A
 * sale that failed to save can be loaded back from its dump.
 */
#include "counter/screens/CounterCheckout.h"
#include "counter/screens/CounterCommands.h"
#include "counter/screens/UBasePosBill.h"
#include "ui_UBasePosBill.h"

#include "core/logic/CardServerLink.h"
#include "core/logic/DataModule.h"
#include "core/logic/Errors.h"
#include "core/logic/ManagerApproval.h"
#include "core/logic/MemberCardCheck.h"
#include "core/logic/Guard.h"
#include "core/logic/Login.h"
#include "core/logic/Prompter.h"
#include "core/logic/Rights.h"
#include "core/logic/Services.h"
#include "core/logic/Shifts.h"
#include "core/screens/GolPub.h"
#include "core/screens/Keypad.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UBaseMemo.h"
#include "core/screens/UBaseVIPSK.h"
#include "frontdesk/logic/PosSettings.h"
#include "frontdesk/screens/PosCheckout.h"
#include "frontdesk/screens/TouchKit.h"
#include "tableservice/logic/Settle.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

namespace counter {

using core::Money;
using frontdesk::TButtonPanel;

namespace {

QLabel* amountLabel(const char* name, QWidget* parent)
{
    auto* l = new QLabel(QStringLiteral("0"), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f = l->font();
    f.setPointSize(18);
    f.setBold(true);
    l->setFont(f);
    return l;
}

// The login station's data module, whose link reaches the chain's card server.
core::TDM* stationDataModule()
{
    // The result may be null, so PayByMemberCard and okKey test it before they connect to the card
    // server.
    const tableservice::GathVariant v = frontdesk::posCheckoutVariant();
    return v.dataModule ? v.dataModule() : nullptr;
}

// The typed amount; a text that is not a number is the application's conversion error.
Money typedAmount(const QString& text)
{
    // Spaces around the number do not matter: " 12.5 " reads as 12.5. Anything unreadable throws,
    // so callers run this inside core::guarded.
    Money m;
    if (!Money::tryParse(text.trimmed(), &m))
        throw core::UserError(QStringLiteral("“%1”不是有效的金额。").arg(text));
    return m;
}

} // namespace

TCounterCheckout::TCounterCheckout(TFrmBasePosBill& bill) : QObject(&bill), m_bill(bill)
{
    auto* ui = bill.ui.get();
    // This and the next three functions are members that can be replaced; the dialogs set here are
    // the defaults. An empty text from this one means no card, and PayByMemberCard then stops.
    swipeCard = [this] {
        core::TZuzOvoPublic& pub = core::golPub();
        core::TDM* dm = pub.option.isChain ? stationDataModule() : nullptr;
        QString text;
        core::SwipeVIPCard(pub, dm, true, false, true, text, &m_bill);
        return text;
    };
    // No value means the dialog was not confirmed. That differs from a confirmed but empty reason,
    // with which schemeChosen still applies the scheme.
    approveDiscount = [this]() -> std::optional<QString> {
        core::TFrmBaseMemo dlg(core::golPub(), core::MemoDiscount, &m_bill);
        dlg.exec();
        if (!dlg.confirmed())
            return std::nullopt;
        return dlg.resultText();
    };
    // The list of names is not used here. The chosen file is cut to its base name, "A12.xml" to
    // "A12", because reloadDump compares it with names from listCounterDumps.
    chooseDump = [](const QStringList&) {
        const QString folder = core::golPub().programDir + QLatin1Char('/') + QString::fromLatin1(kErrorBillFolder);
        const QString file = core::askFile(core::Prompter::FileMode::Open, folder, QStringLiteral("单据 (*.xml)"),
                                           QStringLiteral("输入内容"));
        return file.isEmpty() ? QString() : QFileInfo(file).completeBaseName();
    };
    // Does nothing by default, but must hold a function: okKey calls it without testing it.
    display = [](const QString&, const QString&) {};

    // The amounts, the two boxes and the pay grid above the pay-way keys.
    auto* page = ui->tsGath;
    auto* top = new QWidget(page);
    top->setObjectName(QStringLiteral("pnlGathAmounts"));
    auto* g = new QGridLayout(top);
    g->setContentsMargins(0, 0, 0, 0);
    m_lblTotal = amountLabel("lblTotal", top);
    m_lblGath = amountLabel("lblGath", top);
    m_lblML = amountLabel("lblML", top);
    m_lblReturn = amountLabel("lblReturn", top);
    const std::pair<const char*, QLabel*> amounts[] = {
        {"应收款", m_lblTotal}, {"实收", m_lblGath}, {"抹零", m_lblML}, {"找赎", m_lblReturn}};
    int col = 0;
    for (const auto& [caption, label] : amounts) {
        g->addWidget(new QLabel(QString::fromUtf8(caption), top), 0, col);
        g->addWidget(label, 1, col);
        ++col;
    }
    m_edit1 = new QLineEdit(top);
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    QFont big = m_edit1->font();
    big.setPointSize(22);
    m_edit1->setFont(big);
    m_edit2 = new QLineEdit(top);
    m_edit2->setObjectName(QStringLiteral("Edit2"));
    g->addWidget(new QLabel(QStringLiteral("实收"), top), 2, 0);
    g->addWidget(m_edit1, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("牌号"), top), 2, 2);
    g->addWidget(m_edit2, 2, 3);
    m_grid = new QTableWidget(0, 4, top);
    m_grid->setObjectName(QStringLiteral("grdPay"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("收款方式"), QStringLiteral("汇率"), QStringLiteral("原币额"), QStringLiteral("金额")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setFocusPolicy(Qt::NoFocus);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    g->addWidget(m_grid, 3, 0, 1, 4);

    core::KeypadLayout pad;
    // The page's keys have names of their own: the search page's digits are named key_0 ...
    QList<core::KeypadKey> keys = core::digitPadKeys();
    for (core::KeypadKey& k : keys)
        k.name.replace(QStringLiteral("key_"), QStringLiteral("gathKey_"));
    // These keys replace the amount instead of adding to it: after a typed 5, the 20 key leaves 20
    // in the box, not 520.
    keys << core::KeypadKey::command(QStringLiteral("gathKey_20"), QStringLiteral("20"), core::KeypadRole::Character,
                                     [this] { setAmountBox(QStringLiteral("20")); })
         << core::KeypadKey::command(QStringLiteral("gathKey_50"), QStringLiteral("50"), core::KeypadRole::Character,
                                     [this] { setAmountBox(QStringLiteral("50")); })
         << core::KeypadKey::command(QStringLiteral("gathKey_100"), QStringLiteral("100"), core::KeypadRole::Character,
                                     [this] { setAmountBox(QStringLiteral("100")); });
    pad.pages = {core::KeypadPage(QString(), keys)};
    pad.columns = 3;
    // clearKey can restart the payment, which reads the database, so it is guarded here; okKey and
    // drawerKey guard themselves.
    pad.side = {core::KeypadKey::command(QStringLiteral("btnClear"), QStringLiteral("清除"), core::KeypadRole::Backspace,
                                         [this] { core::guarded([&] { clearKey(); }); }),
                core::KeypadKey::command(QStringLiteral("btnOK"), QStringLiteral("确定"), core::KeypadRole::Enter,
                                         [this] { okKey(); }),
                core::KeypadKey::command(QStringLiteral("btnDrawer"), QStringLiteral("开钱箱"), core::KeypadRole::Clear,
                                         [this] { drawerKey(); }),
                core::KeypadKey::command(QStringLiteral("btnCancel"), QStringLiteral("取消"), core::KeypadRole::Close,
                                         [this] { backToOrdering(); })};
    m_pad = new core::TKeypad(pad, page);
    m_pad->setObjectName(QStringLiteral("padGath"));
    connect(m_pad, &core::TKeypad::typed, this, [this](const QString& t) { typeKey(t); });

    ui->vlGath->insertWidget(0, top);
    // The index count - 1 puts the pad in front of the layout's last item, which therefore stays
    // at the bottom.
    ui->vlGath->insertWidget(ui->vlGath->count() - 1, m_pad);

    connect(ui->pnlPayWays, &TButtonPanel::clicked, this, [this](const QVariant& v, const QString&) { payWayChosen(v.toInt()); });
    connect(ui->pnlSchemes, &TButtonPanel::clicked, this, [this](const QVariant& v, const QString& caption) {
        // The value is the list made in buildSchemeKeys: the scheme's key at 0 and its discount at
        // 1. Both places must keep the same order.
        const QVariantList scheme = v.toList();
        schemeChosen(scheme.value(0).toLongLong(), caption, Money::fromVariant(scheme.value(1)));
    });
    ui->btnGath->setEnabled(true);
    connect(ui->btnGath, &QPushButton::clicked, this, [ui] { ui->pcRight->setCurrentWidget(ui->tsGath); });
    // The pay button and backToOrdering merely switch pages; the work of entering and leaving is
    // done here. With m_active false, a change between other pages does nothing.
    connect(ui->pcRight, &QTabWidget::currentChanged, this, [this, ui](int) {
        if (ui->pcRight->currentWidget() == ui->tsGath)
            EnterCheckout();
        else if (m_active)
            leaveCheckout();
    });
    m_edit1->installEventFilter(this);
    m_edit2->installEventFilter(this);
    ui->lblClock->installEventFilter(this);
}

TCounterCheckout::~TCounterCheckout() = default;

tableservice::CheckoutOptions TCounterCheckout::options() const
{
    return tableservice::CheckoutOptions::from(core::golPub().option);
}

void TCounterCheckout::backToOrdering()
{
    m_bill.ui->pcRight->setCurrentWidget(m_bill.ui->tsGraphic);
}

void TCounterCheckout::EnterCheckout()
{
    // A message shown further down can let other events in before this call ends; a second page
    // change must not start the preparation again.
    if (m_entering)
        return;
    m_entering = true;
    auto* ui = m_bill.ui.get();
    // leaveCheckout shows the same five buttons again, so the two lists must be changed together.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->btnGath, ui->btnPageUp, ui->btnPageDown, ui->btnKWUp, ui->btnKWDown})
        w->hide();
    bool entered = false;
    core::guarded([&] {
        // Refusals are shown here and leave `entered` false, which sends the cashier back to
        // ordering below. Other failures go on to core::guarded with the same result.
        try {
            core::TZuzOvoPublic& pub = core::golPub();
            if (!core::IsOnShift(pub))
                throw core::UserError(QString::fromUtf8(kCounterNotOnShift));
            // PosRight is a set of bits; the payment bit alone decides here, whatever other rights
            // the operator has.
            if ((pub.currentOperator.PosRight & core::kPosRightPay) == 0)
                throw core::UserError(QString::fromUtf8(tableservice::kNoPaymentRight));
            // No lines: back without a word.
            if (!m_bill.m_order || m_bill.m_order->lines().isEmpty() || !m_bill.m_header)
                return;
            // A limited dish that can't be sold is refused here, before any money is taken.
            const QString refusal = limitedSaleRefusal(pub.db(), m_bill.m_order->lines());
            if (!refusal.isEmpty())
                throw core::UserError(refusal);
        } catch (const core::UserError& e) {
            core::ShowDlg(QString::fromUtf8(e.what()), false);
            return;
        }
        // Starting from an empty sale keeps the member, discount reason and payments of an earlier
        // visit to the page out of this one.
        m_sale = CounterSale{};
        m_sale.header = *m_bill.m_header;
        m_sale.lines = m_bill.m_order->lines();
        reprice();
        PreparePayPage(true);
        m_active = true;
        entered = true;
        // This must follow both calls above: reprice works out the amount due, and PreparePayPage
        // empties the box. With the text selected, typing on a keyboard replaces the suggested
        // amount.
        m_edit1->setText(m_sale.due().toString(2));
        m_edit1->selectAll();
        m_edit1->setFocus();
    });
    m_entering = false;
    // m_active is still false here, so the page change alone would not call leaveCheckout. It is
    // called directly, or the ordering side and the hidden buttons would stay as they are.
    if (!entered) {
        leaveCheckout();
        backToOrdering();
    }
}

void TCounterCheckout::leaveCheckout()
{
    // With the flag off, okKey and schemeChosen return at once. The call below also rebuilds the
    // pay rows, so amounts still needed must be copied out of m_sale before leaving.
    m_active = false;
    auto* ui = m_bill.ui.get();
    PreparePayPage(false);
    for (QWidget* w : std::initializer_list<QWidget*>{ui->btnGath, ui->btnPageUp, ui->btnPageDown, ui->btnKWUp, ui->btnKWDown})
        w->show();
}

void TCounterCheckout::PreparePayPage(bool lock)
{
    auto* ui = m_bill.ui.get();
    m_edit1->clear();
    m_edit2->clear();
    // The ordering side is locked because m_sale holds a copy of the lines: a dish added now would
    // be missing from the sale being paid.
    ui->PLeft->setEnabled(!lock);
    ui->ptoolse->setEnabled(!lock);
    // The database reads have a guard of their own, so the labels below are reset even when
    // reading fails.
    core::guarded([&] {
        BuildPayRows();
        buildSchemeKeys();
    });
    m_lblGath->setText(QStringLiteral("0"));
    m_lblReturn->setText(QStringLiteral("0"));
    m_lblML->setText(QStringLiteral("0"));
}

void TCounterCheckout::BuildPayRows()
{
    core::TZuzOvoPublic& pub = core::golPub();
    // Replacing the rows discards the payments entered so far. Each key's value is an index into
    // this list, so the keys are rebuilt along with it.
    m_sale.pays = buildCounterPayRows(pub.db(), pub.currentOperator.U_ID.toLongLong());
    QList<TButtonPanel::Item> items;
    for (int i = 0; i < m_sale.pays.size(); ++i)
        items.append({m_sale.pays[i].PName, i});
    TButtonPanel* panel = m_bill.ui->pnlPayWays;
    // About three keys fit each way, with a lower limit: a panel 300 wide gives 300 / 3 - 4 = 96,
    // while one 150 wide would give 46 and is raised to 60.
    panel->setButtonSize(QSize(qMax(60, panel->width() / 3 - 4), qMax(40, panel->height() / 3 - 4)));
    panel->setItems(items);
    // Without pay ways the index is -1, which PayByWay rejects by its range check.
    m_currentPay = m_sale.pays.isEmpty() ? -1 : 0;
    showPayGrid();
}

void TCounterCheckout::buildSchemeKeys()
{
    QList<TButtonPanel::Item> items;
    for (const core::Row& r : counterDiscountSchemes(core::golPub().db()))
        items.append({r.text(QStringLiteral("disName")),
                      QVariantList{r.integer(QStringLiteral("Aut_ID")), QVariant::fromValue(r.money(QStringLiteral("discount")))}});
    TButtonPanel* panel = m_bill.ui->pnlSchemes;
    panel->setButtonSize(QSize(qMax(60, panel->width() / 3 - 4), qMax(40, panel->height() / 2 - 4)));
    panel->setItems(items);
}

void TCounterCheckout::reprice()
{
    // The totals are worked out in m_sale itself, so due() has to be read afterwards. Every change
    // of member, scheme or discount needs this call before amounts are shown or charged.
    CalcCounterTotals(core::golPub().db(), m_sale, options());
    const QString due = m_sale.due().toString(2);
    m_lblTotal->setText(due);
    m_bill.ui->lblDue->setText(due);
    m_bill.ui->lblDueCaption->setText(QStringLiteral("应收款"));
}

void TCounterCheckout::showPayGrid()
{
    // One row more than there are pay ways: with three ways, rows 0 to 2 hold them and row 3 the
    // sums.
    m_grid->setRowCount(int(m_sale.pays.size()) + 1);
    Money y, p;
    for (int i = 0; i < m_sale.pays.size(); ++i) {
        const CounterPayRow& r = m_sale.pays[i];
        const QStringList cells{r.PName, r.Rate.toString(), r.YTotal.toString(2), r.pTotal.toString(2)};
        for (int c = 0; c < cells.size(); ++c)
            m_grid->setItem(i, c, new QTableWidgetItem(cells[c]));
        y += r.YTotal;
        p += r.pTotal;
    }
    const int footer = int(m_sale.pays.size());
    const QStringList sums{QStringLiteral("合计:"), QString(), y.toString(2), p.toString(2)};
    for (int c = 0; c < sums.size(); ++c)
        m_grid->setItem(footer, c, new QTableWidgetItem(sums[c]));
}

void TCounterCheckout::showAmounts()
{
    m_lblGath->setText(m_sale.paid().toString(2));
    m_lblReturn->setText(m_sale.change().toString(2));
    m_lblML->setText(QStringLiteral("0"));
    showPayGrid();
}

void TCounterCheckout::payWayChosen(int row)
{
    if (row < 0 || row >= m_sale.pays.size())
        return;
    m_currentPay = row;
    core::guarded([&] {
        // The stored-value way is recognised by its name, and takes its amount from a swiped card
        // instead of the amount box.
        if (m_sale.pays[row].PName == QString::fromUtf8(tableservice::kStoredValuePayWay))
            PayByMemberCard();
        else
            PayByWay();
    });
}

void TCounterCheckout::PayByWay()
{
    if (m_currentPay < 0 || m_currentPay >= m_sale.pays.size())
        return;
    const bool card = m_sale.pays[m_currentPay].PName == QString::fromUtf8(tableservice::kStoredValuePayWay);
    // A typed amount is not accepted for the stored-value way. If that way is the current one, the
    // text stays in the box and no payment is entered.
    if (!m_edit1->text().trimmed().isEmpty() && !card) {
        payOnRow(m_sale, m_currentPay, typedAmount(m_edit1->text()));
        // okKey calls this method again while the box holds text; emptying it keeps the same
        // amount from being applied twice.
        m_edit1->clear();
        m_edit2->setFocus();
    }
    showAmounts();
    // Once the sale is covered, the large label changes from the amount due to the change. A
    // partial payment leaves it alone, so another pay way can add the rest.
    if (m_sale.paid() >= m_sale.due()) {
        auto* ui = m_bill.ui.get();
        ui->lblDueCaption->setText(QStringLiteral("找赎"));
        ui->lblDue->setText(m_sale.change().toString(2));
        ui->vlLastDue->setText(m_sale.due().toString(2));
        ui->vlLastPaid->setText(m_sale.paid().toString(2));
    }
}

void TCounterCheckout::PayByMemberCard()
{
    const QString text = swipeCard ? swipeCard() : QString();
    if (text.isEmpty())
        return;
    core::TZuzOvoPublic& pub = core::golPub();
    // Members are looked up in the station's own database, or in a chain through the card server's
    // connection. The payment ends here if that connection can't be made.
    core::Db* where = &pub.db();
    if (pub.option.isChain) {
        core::TDM* dm = stationDataModule();
        if (!dm || !core::ConnectCardServer(*dm, core::cardServerSettingsOf(pub.option), pub.cardServerAddress)) {
            core::ShowMsg(1184, false, core::ProgramKind::Quillet);
            return;
        }
        where = dm->SocketCon.get();
    }
    const auto member = tableservice::findMemberByCardText(*where, text);
    if (!member)
        return;
    // The member goes into the sale before repricing, since the member's scheme can alter the
    // amount due. Charging the card first could take an outdated amount.
    m_sale.header.C_Name = member->C_Name;
    m_sale.header.V_ID = member->C_ID;
    m_sale.tcB_EmployeeAut_ID = member->B_EmployeeAut_ID;
    // A member without a scheme (0) leaves the one already on the bill in force.
    if (member->disFAAut_ID != 0)
        m_sale.header.disFAAut_ID = member->disFAAut_ID;
    reprice();
    bool isShort = false;
    const Money amount = cardPayment(m_sale.due(), member->YMoney, &isShort);
    // A short card brings a message but does not stop the payment: the amount cardPayment returned
    // is still entered, and the remainder has to come from another way before okKey accepts the
    // sale.
    if (isShort)
        core::ShowDlg(QString::fromUtf8(kCounterCardShort), false);
    payOnRow(m_sale, m_currentPay, amount, member->C_ID);
    m_edit1->clear();
    m_edit2->setFocus();
    showAmounts();
}

void TCounterCheckout::schemeChosen(qint64 scheme, const QString& name, Money rate)
{
    if (!m_active)
        return;
    const std::optional<QString> reason = approveDiscount ? approveDiscount() : std::nullopt;
    // Without a confirmed reason nothing has been changed yet, so scheme, price and payments stay
    // as they were.
    if (!reason)
        return;
    core::guarded([&] {
        m_sale.header.disFAAut_ID = scheme;
        // The key's rate reaches the header only with the JYDiscount option; otherwise disCount is
        // 1 and pricing gets the scheme's key alone.
        m_sale.header.disCount = options().JYDiscount ? rate : Money::fromInt(1);
        m_sale.disMemo = *reason;
        m_sale.GathRemark = name;
        // Payments already entered stay on their rows. The new price can change what is due and
        // what is given back, so the amounts are drawn again after it.
        reprice();
        showAmounts();
    });
}

void TCounterCheckout::typeKey(const QString& text)
{
    // The focus picks the target: the plate box if it has the focus, the amount box in every other
    // case.
    QLineEdit* box = m_edit2->hasFocus() ? m_edit2 : m_edit1;
    core::typeIntoField(box, text, true);
    box->setFocus();
}

void TCounterCheckout::setAmountBox(const QString& text)
{
    m_edit1->setText(text);
    m_edit1->setFocus();
}

void TCounterCheckout::clearKey()
{
    QLineEdit* box = m_edit2->hasFocus() ? m_edit2 : m_edit1;
    core::backspaceField(box);
    // When the amount box ends up empty, by erasing its last character or by pressing the key on
    // an empty box, the whole payment starts over, not just the typed amount.
    if (box == m_edit2 && m_edit2->text().isEmpty())
        m_edit1->setFocus();
    else if (box == m_edit1 && m_edit1->text().isEmpty())
        restartPayment();
    box->setFocus();
}

void TCounterCheckout::restartPayment()
{
    // The payment starts again: no amounts, no member, the default scheme.
    m_sale.header.C_Name.clear();
    m_sale.header.V_ID.clear();
    m_sale.header.CAut_ID = 0;
    m_sale.tcB_EmployeeAut_ID = 0;
    // The scheme returns to the station's default from the options, not to the one the bill's
    // header brought along.
    m_sale.header.disFAAut_ID = core::golPub().option.disFAAut_ID;
    m_sale.header.disCount = Money::fromInt(1);
    m_sale.disMemo.clear();
    m_sale.GathRemark.clear();
    reprice();
    // Still locked, because the cashier stays on the payment page. The new pay rows drop the
    // payments, so showAmounts has to come after this.
    PreparePayPage(true);
    showAmounts();
}

CounterSaleContext TCounterCheckout::saleContext() const
{
    // Built anew for each save, so operator, open shift and time are those of the moment OK is
    // pressed. The card server is not set here; okKey adds it when a chain sale was paid by card.
    core::TZuzOvoPublic& pub = core::golPub();
    CounterSaleContext c;
    tableservice::SettleContext& s = c.settle;
    s.operatorId = pub.currentOperator.U_ID;
    s.operatorName = pub.currentOperator.UName;
    s.classId = pub.openShift;
    s.shiftRequired = pub.option.GathClass;
    s.posRight = pub.currentOperator.PosRight;
    s.copy = tableservice::CheckoutCopy::Counter;
    s.options = options();
    s.now = m_bill.now();
    c.stationShift = core::readStationShift();
    c.programDir = pub.programDir;
    return c;
}

void TCounterCheckout::okKey()
{
    // m_busy makes a second OK during a running save do nothing.
    if (!m_active || m_bill.m_busy)
        return;
    core::TZuzOvoPublic& pub = core::golPub();
    CounterSaveResult result;
    const bool saved = core::guarded([&] {
        // An amount still in the box counts as a payment on the current way. The page opens with
        // the amount due filled in and the first way current, so OK alone pays in full, unless
        // that way is the stored-value one.
        if (!m_edit1->text().trimmed().isEmpty())
            PayByWay();
        m_sale.plate = m_edit2->text().trimmed();
        // Payments less change must equal the amount due. With 80 due, 100 paid and 20 change, 100
        // - 20 = 80 passes; with 50 paid and no change, 50 is not 80 and the sale is refused.
        if (m_sale.due() != m_sale.paid() - m_sale.change()) {
            m_edit1->setFocus();
            throw core::UserError(QString::fromUtf8(kCounterWrongAmount));
        }
        CounterSaleContext ctx = saleContext();
        if (pub.option.isChain && !m_sale.pays.isEmpty()) {
            // A row counts as paid by card when it has a remark and an amount other than zero.
            // Without such a row a chain station can save even if the card server is out of reach.
            bool cards = false;
            for (const CounterPayRow& p : m_sale.pays)
                cards = cards || (!p.Remark.isEmpty() && !p.pTotal.isZero());
            core::TDM* dm = stationDataModule();
            if (cards) {
                if (!dm || !core::ConnectCardServer(*dm, core::cardServerSettingsOf(pub.option), pub.cardServerAddress))
                    throw core::UserError::numbered(1193, core::ProgramKind::Quillet);
                // Set after a successful connection, so the settlement does not receive a link
                // that failed to open.
                ctx.settle.cardServer = dm->SocketCon.get();
                ctx.settle.branchName = pub.option.L_Name;
                ctx.settle.branchId = pub.option.L_ID;
            }
        }
        m_bill.m_busy = true;
        display(QStringLiteral("实收:"), m_sale.paid().toString(2));
        try {
            result = SettleCounterBill(pub.db(), m_sale, ctx);
        } catch (...) {
            // The bill is released before the error goes on to the guard, so the cashier can
            // correct the payment or press OK again.
            m_bill.m_busy = false;
            throw;
        }
    });
    if (!saved)
        return;
    // Saved (or found saved): the bill is done before anything else can fail, so it is never
    // saved twice.
    const Money due = m_sale.due(), paid = m_sale.paid(), change = m_sale.change();
    // The number is kept before the header is dropped, as it would be lost with it. due, paid and
    // change were copied above for the same reason: leaving the page rebuilds the pay rows.
    m_bill.m_lastBNo = m_sale.header.BNo;
    m_bill.m_order.reset();
    m_bill.m_header.reset();
    m_bill.m_busy = false;
    auto* ui = m_bill.ui.get();
    if (result.alreadySaved)
        core::ShowDlg(QString::fromUtf8(kCounterAlreadySaved), false);
    // Guarded on its own, so a drawer that fails to open does not stop printing or the return to
    // ordering. A bill found already saved opens no drawer and prints nothing.
    core::guarded([&] {
        if (!result.alreadySaved)
            frontdesk::openStationDrawer(frontdesk::readPosSettings(QString::fromLatin1(kCounterSection)));
    });
    // After the commit: a failed print is shown and logged, and the sale stands.
    if (!result.alreadySaved)
        printAfterCounterSale(result.Aut_ID);
    display(QStringLiteral("找赎:"), change.toString(2));
    display(QStringLiteral("欢迎光临"), QString());
    ui->pcRight->setCurrentWidget(ui->tsGraphic);   // leaves the page, which unlocks the ordering side
    m_bill.showHeader();
    m_bill.showLines();
    ui->lblDueCaption->setText(QStringLiteral("找赎"));
    ui->lblDue->setText(change.toString(2));
    ui->vlLastDue->setText(due.toString(2));
    ui->vlLastPaid->setText(paid.toString(2));
    ui->pcInfo->setCurrentWidget(ui->tsLastSale);
    // The dishes are loaded last and under their own guard: a failed read here can't undo the
    // finished sale or its display.
    core::guarded([&] { m_bill.ShowDishes(QString()); });
}

void TCounterCheckout::drawerKey()
{
    core::guarded([&] { frontdesk::openStationDrawer(frontdesk::readPosSettings(QString::fromLatin1(kCounterSection))); });
}

void TCounterCheckout::reloadDump()
{
    core::guarded([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        // The check comes before the dumps are listed or read, so a refused operator sees no file
        // names.
        core::requireAdministrator(pub.currentOperator, core::ProgramKind::Quillet);
        const QString folder = QDir(pub.programDir).filePath(QString::fromLatin1(kErrorBillFolder));
        const QStringList names = listCounterDumps(folder);
        if (names.isEmpty())
            throw core::UserError(QStringLiteral("没有保存失败的单据。"));
        const QString name = chooseDump ? chooseDump(names) : QString();
        if (name.isEmpty())
            return;
        // Only the name counts, not the folder it was picked in: it must be on the list, and the
        // dump is then loaded from `folder`.
        if (!names.contains(name))
            throw core::UserError(QStringLiteral("没有名为 %1 的保存失败的单据。").arg(name));
        // The dump is read before the question and before the current order is touched, so a
        // failed read or a "no" leaves that order in place.
        CounterSale dumped = loadCounterDump(folder, name);
        if (m_bill.m_order && !m_bill.m_order->lines().isEmpty()
            && !core::ShowDlg(QStringLiteral("载入这张单会替换正在点的单，是否继续？"), true))
            return;
        tableservice::OrderBill bill;
        // The order keeps its old bill number, by which a later save can tell that the bill was
        // stored after all.
        bill.BNo = dumped.header.BNo;
        bill.R_ID = dumped.header.R_ID;
        tableservice::OrderOptions o = tableservice::frontDeskOrderOptions(core::ProgramKind::Quillet);
        o.operatorName = pub.currentOperator.UName;
        auto order = std::make_unique<tableservice::DishOrder>(bill, o);
        order->restoreLines(dumped.lines);
        // Header and order are replaced together, once the new order is complete, because
        // EnterCheckout combines the two into one sale.
        m_bill.m_header = dumped.header;
        m_bill.m_order = std::move(order);
        // A delivery order comes back with its delivery record, to be placed again by "送餐".
        m_bill.m_delivery = dumped.delivery;
        if (dumped.delivery)
            m_bill.ui->bsSkinEdit1->setText(dumped.delivery->Tel);
        m_bill.showHeader();
        m_bill.showLines();
    });
}

bool TCounterCheckout::eventFilter(QObject* watched, QEvent* event)
{
    // A double click on the clock is the way to the failed bills; the event ends here.
    if (watched == m_bill.ui->lblClock && event->type() == QEvent::MouseButtonDblClick) {
        reloadDump();
        return true;
    }
    if (watched == m_edit1 && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Qt reports the main Enter key and the one on the number pad as different keys, so both
        // are tested. Returning true keeps the key from the line edit as well.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            okKey();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace counter
