/*
 * Runs the checkout of one table's bill. LoadBill() takes a snapshot, the buttons change m_bill
 * and m_header in memory, recalc() reprices the bill and empties the typed payments, and
 * cbtGathClick() or sbtGuaZhangClick() hands the whole state to the settling logic and loads the
 * bill again. Gifts, single-line discounts and log entries are written at once instead. m_variant
 * selects back-office or front-desk behaviour and is read by both the load and FormShow(), so it
 * has to be set before them. Handlers go through run(), which words their refusals.
 */
#include "tableservice/screens/UGath.h"
#include "core/logic/CardServerLink.h"
#include "core/logic/DataModule.h"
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
#include "core/screens/UBaseKeyBoard.h"
#include "core/screens/UBaseMemo.h"
#include "core/screens/UBaseSelTSMemo.h"
#include "core/screens/UBaseVIPSK.h"
#include "core/screens/UFunctions.h"
#include "core/screens/UPrintDesign.h"
#include "core/screens/UVIPPWD.h"
#include "tableservice/logic/TableRoutines.h"
#include "tableservice/screens/BillLineColours.h"
#include "tableservice/screens/RowsGrid.h"
#include "tableservice/screens/USoftKeypad.h"
#include "ui_UGath.h"

#include <QDebug>
#include <QHash>
#include <algorithm>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace tableservice {

using core::Money;

namespace {
constexpr int kPayButtonWidth = 120;
constexpr int kPayButtonHeight = 50;
constexpr int kChoiceButtonWidth = 150;
constexpr int kChoiceButtonHeight = 60;
constexpr int kGiftButtonWidth = 160;
constexpr int kGiftButtonHeight = 60;
constexpr int kScrollStep = 20;

// One button per caption on the panel, left to right in rows as wide as the panel; the panel
// grows to hold them all, so a scroll area around it can show the rest.
QList<QPushButton*> buildButtons(QWidget* panel, const QStringList& captions, const QList<qint64>& keys, int width, int height,
                                 const QString& namePrefix)
{
    QList<QPushButton*> buttons;
    // A panel 500 wide holds 4 buttons of 120. The lower bound of 1 keeps a panel narrower than
    // one button from causing a division by zero below.
    const int perRow = std::max(1, panel->width() / width);
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QPushButton(captions[i], panel);
        b->setObjectName(namePrefix + QString::number(keys[i]));
        // The row key travels in the "tag" property; the scheme and way buttons are matched to the
        // bill by it.
        b->setProperty("tag", keys[i]);
        b->setGeometry((i % perRow) * width, (i / perRow) * height, width, height);
        // Children added to a panel that is already visible stay hidden until shown, and the
        // buttons are rebuilt on each load.
        b->show();
        buttons << b;
    }
    // Rounds the row count up: 9 captions at 4 per row give (9 + 3) / 4 = 3 rows, so 150 at a
    // height of 50. No captions give a height of 0.
    panel->setMinimumHeight(int((captions.size() + perRow - 1) / perRow) * height);
    return buttons;
}

// Captions and keys come from one pass over the rows, so the same index always means the same row
// in both lists.
QList<QPushButton*> buildChoiceButtons(QWidget* panel, const core::Rows& rows, const QString& captionField,
                                       const QString& namePrefix)
{
    QStringList captions;
    QList<qint64> keys;
    for (const core::Row& r : rows) {
        captions << r.text(captionField);
        keys << r.integer(QStringLiteral("Aut_ID"));
    }
    return buildButtons(panel, captions, keys, kChoiceButtonWidth, kChoiceButtonHeight, namePrefix);
}

// Filled by position: showLines() must build its nine values in exactly this order. The last two
// columns have no heading.
const QList<GridField> kLineGrid{
    {"C_Name", "出品"},
    {"Unit", "单位"},
    {"Amount", "数量", core::ColumnFormat::Quantity},
    {"SPrice", "单价", core::ColumnFormat::Money},
    {"disCount", "折扣", core::ColumnFormat::Quantity},
    {"Total", "金额", core::ColumnFormat::Money, core::FooterKind::Sum},
    {"TypeName", "类型"},
    {"B_TaoCanAut_ID", ""},
    {"isTaoCan", ""},
};
// Filled by position from showRoomTimes(), five values a row.
const QList<GridField> kTimeGrid{
    {"BBTime", "开始", core::ColumnFormat::DateTime},
    {"TTime", "结束", core::ColumnFormat::DateTime},
    {"HPrice", "每小时", core::ColumnFormat::Money},
    {"HAmount", "小时", core::ColumnFormat::Quantity},
    {"HTotal", "房费", core::ColumnFormat::Money, core::FooterKind::Sum},
};
const QList<GridField> kLogGrid{
    {"LDate", "时间", core::ColumnFormat::DateTime},
    {"Operator", "操作员"},
    {"sType", "类别"},
    {"Log", "内容"},
};
// Only PTotal is summed. YTotal is the amount before the pay way's rate, so rows with different
// rates can't be added up.
const QList<GridField> kPayGrid{
    {"PName", "付款方式"},
    {"YTotal", "金额", core::ColumnFormat::Money},
    {"PTotal", "本币", core::ColumnFormat::Money, core::FooterKind::Sum},
};
const QList<GridField> kTicketGrid{
    {"T_ID", "券号"},
    {"T_Name", "名称"},
    {"Money", "金额", core::ColumnFormat::Money, core::FooterKind::Sum},
};
const QList<GridField> kGiftGrid{
    {"L_ID", "编号"},
    {"L_Name", "礼品"},
    {"Amount", "数量", core::ColumnFormat::Quantity},
    {"LDate", "时间", core::ColumnFormat::DateTime},
    {"state", "状态"},
};
const QList<GridField> kLedgerGrid{
    {"GDate", "日期", core::ColumnFormat::DateTime},
    {"GType", "类别"},
    {"BNo", "单号"},
    {"IMoney", "挂账", core::ColumnFormat::Money},
    {"OMoney", "还款", core::ColumnFormat::Money},
    {"SMoney", "余额", core::ColumnFormat::Money},
    {"Operator", "操作员"},
    {"Memo", "备注"},
};
const QList<GridField> kSchemeGrid{
    {"ID", "编号"},
    {"TName", "类别"},
    {"Discount", "折扣", core::ColumnFormat::Quantity},
};

// Keeps the amount as a Money value inside the variant, so the grid receives a number to format
// and sum rather than text.
QVariant mv(Money m)
{
    return QVariant::fromValue(m);
}

// The front desk says in its own words what the back office numbers.
QString frontDeskText(const QString& number)
{
    static const QHash<QString, QString> texts{
        {QStringLiteral("1156"), QStringLiteral("此机不是你当班或者还没有当班，不可以收银！")},
        {QStringLiteral("1077"), QStringLiteral("收款金额不对，请检查！")},
        {QStringLiteral("1090"), QStringLiteral("会员卡号不正确")},
        {QStringLiteral("1099"), QStringLiteral("客户欠款金额已经超过了信用金额，不可以挂帐！")},
        {QStringLiteral("1098"), QStringLiteral("现金券的使用数量限制，不可以再使用！")},
        {QStringLiteral("1097"), QStringLiteral("现金券号码有错误，请检查！")},
        {QStringLiteral("1096"), QStringLiteral("还没有结款，不可以发放礼物！")},
        {QStringLiteral("1079"), QStringLiteral("消费金额不足，不可以发放此礼品！")},
        {QStringLiteral("1080"), QStringLiteral("发放礼品保存成功！")},
        {QStringLiteral("1037"), QStringLiteral("保存出错,请检查！")},
        {QStringLiteral("1062"), QStringLiteral("确认要对次单进行挂帐操作吗？")},
        {QStringLiteral("1162"), QStringLiteral("是否要对此单进行买单处理，不可以逆转的，请确认？")},
    };
    // A number missing from the table gives an empty string, which run() takes to mean that the
    // original message stands.
    return texts.value(number);
}

// For failures that carry no message number, such as a database error during the close.
const QString kSaveFailed = QStringLiteral("保存出错,请检查！");
const QString kPracticeNoPrint = QStringLiteral("练习模式不可以打印票据!");

} // namespace

TFrmGath::TFrmGath(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmGath>()), m_devices(backOfficeCheckoutDevices())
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
    connect(ui->bsSkinSpeedButton11, &QPushButton::clicked, this, [this] { bsSkinSpeedButton11Click(); });
    connect(ui->bsSkinSpeedButton6, &QPushButton::clicked, this, [this] { bsSkinSpeedButton6Click(); });
    connect(ui->bsSkinSpeedButton7, &QPushButton::clicked, this, [this] { bsSkinSpeedButton7Click(); });
    connect(ui->bsSkinSpeedButton9, &QPushButton::clicked, this, [this] { bsSkinSpeedButton9Click(); });
    connect(ui->sbtVIP, &QPushButton::clicked, this, [this] { sbtVIPClick(); });
    // Enter in the card box does the same as the member button, so a number followed by Enter
    // needs no click.
    connect(ui->Edit1, &QLineEdit::returnPressed, this, [this] { sbtVIPClick(); });
    connect(ui->sbtClient, &QPushButton::clicked, this, [this] { sbtClientClick(); });
    connect(ui->bsSkinSpeedButton1, &QPushButton::clicked, this, [this] { printWith(999); });
    connect(ui->bsSkinSpeedButton3, &QPushButton::clicked, this, [this] { printWith(997); });
    connect(ui->bsSkinSpeedButton2, &QPushButton::clicked, this, [this] { printWith(998); });
    connect(ui->bsSkinSpeedButton13, &QPushButton::clicked, this, [this] { printWith(998); });
    connect(ui->sbtQuit, &QPushButton::clicked, this, [this] { sbtQuitClick(); });
    m_reCalc = new QPushButton(QStringLiteral("重新计算"), this);
    m_reCalc->setObjectName(QStringLiteral("sbtReCal"));
    m_reCalc->hide();
    connect(m_reCalc, &QPushButton::clicked, this, [this] { sbtReCalClick(); });
    // Held down, an arrow keeps scrolling its panel until it is let go.
    connect(ui->btnPayUp, &QPushButton::clicked, this, [this] {
        // One click both scrolls the buttons and moves the selected pay row; movePayRow() ignores
        // the call unless the variant has payRowArrows.
        scroll(ui->saPayWay, -kScrollStep);
        movePayRow(-1);
    });
    connect(ui->btnPayDown, &QPushButton::clicked, this, [this] {
        scroll(ui->saPayWay, kScrollStep);
        movePayRow(1);
    });
    // Key presses go to the grid's inner view, so eventFilter() has to watch that and not the grid
    // itself.
    ui->grdPay->view()->installEventFilter(this);
    connect(ui->btnWayUp, &QPushButton::clicked, this, [this] { scroll(ui->saWay, -kScrollStep); });
    connect(ui->btnWayDown, &QPushButton::clicked, this, [this] { scroll(ui->saWay, kScrollStep); });
    // Connected to clicked, which setChecked() does not emit: LoadBill() can set the four boxes
    // without starting a recalculation for each. A click copies all four flags and reprices the
    // bill, which also empties the typed payments.
    for (QCheckBox* box : {ui->chkMTea, ui->chkMServer, ui->chkMJG, ui->chkMZDXF})
        connect(box, &QCheckBox::clicked, this, [this] {
            m_bill.header.isMTea = ui->chkMTea->isChecked();
            m_bill.header.isMServer = ui->chkMServer->isChecked();
            m_bill.header.isMJG = ui->chkMJG->isChecked();
            m_bill.header.isMZDXF = ui->chkMZDXF->isChecked();
            run([&] { recalc(); });
        });
    // toggled also fires when LoadBill() sets the box, but then it only writes back the value just
    // read. The two text fields use textEdited, which setText() does not emit.
    connect(ui->chkIsTicket, &QCheckBox::toggled, this, [this](bool on) { m_header.isTicket = on; });
    connect(ui->edtTicketNo, &QLineEdit::textEdited, this, [this](const QString& t) { m_header.TicketNo = t; });
    connect(ui->edtRemark, &QLineEdit::textEdited, this, [this](const QString& t) { m_header.Remark = t; });
    // The button's caption and action depend on the page in front, so a change of either tab has
    // to refresh it.
    connect(ui->pcGath, &QTabWidget::currentChanged, this, [this] { showClearCaption(); });
    connect(ui->pcContent, &QTabWidget::currentChanged, this, [this] { showClearCaption(); });
    // The lists only show: amounts are typed through the buttons, and the room time is the
    // calculation's own.
    for (core::DataGrid* g :
         {ui->grdDetail, ui->grdTime, ui->grdLog, ui->grdPay, ui->grdTicket, ui->grdGift, ui->grdLedger, ui->grdScheme}) {
        g->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    paintBillLines(ui->grdDetail);
    // The devices are told of the close at most once, and only if FormShow() had opened them; a
    // screen that was created but never shown leaves them alone.
    connect(this, &core::TFrmBase::closed, this, [this] {
        if (m_devicesOpened && !m_devicesClosed) {
            m_devicesClosed = true;
            m_devices->closed();
        }
    });
}

TFrmGath::~TFrmGath() = default;

// The front desk differs in rules as well as in looks. posRight takes the payment right from the
// operator instead of the table board, defaultWay off makes the load pass 0 as the default way,
// and a nonzero printMask replaces the looked-up print right.
GathVariant GathVariant::frontDesk(core::ProgramKind program)
{
    GathVariant v;
    v.program = program;
    v.copy = CheckoutCopy::TableFrontDesk;
    v.keypad = KeypadVariant::TableService;
    v.literalMessages = true;
    v.posRight = true;
    v.paymentOption = true;
    v.writesOperator = false;
    v.defaultWay = false;
    v.touchApproval = true;
    v.touchVoucher = true;
    v.stationColours = true;
    v.walkOutMarkerOnly = true;
    v.payRowArrows = true;
    v.chainCardServer = true;
    v.printMask = core::kFrontDeskUncontrolledMask;
    v.practiceRefusesPrints = true;
    return v;
}

void TFrmGath::setVariant(GathVariant variant)
{
    m_variant = std::move(variant);
    // The front desk's summary has no second on-account print.
    if (m_variant.literalMessages)
        ui->bsSkinSpeedButton13->hide();
}

void TFrmGath::run(const std::function<void()>& handler)
{
    core::guarded([&] {
        try {
            handler();
        } catch (const core::ConflictError&) {
            // Conflicts leave ahead of the rewording, so their own text reaches guarded()
            // unchanged.
            throw;
        } catch (const core::UserError& e) {
            if (!m_variant.literalMessages)
                throw;
            // The new error is built from the text alone. afterRefusedClose(), which tests for
            // number 1156, therefore has to run inside the handler, where it still sees the
            // original error.
            if (const QString text = frontDeskText(e.messageNumber()); !text.isEmpty())
                throw core::UserError(text);
            // This refusal has no number and is recognised by its full text, which
            // sbtGuaZhangClick() throws. A change to the wording there has to be made here too.
            if (e.text() == QStringLiteral("请选择挂账客户！"))
                throw core::UserError(QStringLiteral("请选择挂账客！"));
            throw;
        }
    });
}

void TFrmGath::refuse(int number, const char* frontDeskText) const
{
    if (m_variant.literalMessages)
        throw core::UserError(QString::fromUtf8(frontDeskText));
    throw core::UserError::numbered(number, m_variant.program);
}

// Returns the approval text, or an empty string when the dialog was not confirmed. Callers take
// any empty result as a refusal, so a confirmed but blank text approves nothing either.
QString TFrmGath::approval()
{
    core::TZuzOvoPublic& pub = core::golPub();
    if (m_variant.touchApproval) {
        core::TFrmBaseMemo dlg(pub, core::MemoDiscount, this);
        dlg.exec();
        return dlg.confirmed() ? dlg.resultText() : QString();
    }
    core::TFrmBaseSelTSMemo dlg(pub, core::MemoDiscount, this);
    dlg.exec();
    return dlg.confirmed() ? dlg.resultText() : QString();
}

QString TFrmGath::keypad(const QString& argument)
{
    // The table-service keypad takes a maximum, and the checkout sets none.
    return SoftKeypad(m_variant.keypad, m_variant.keypad == KeypadVariant::BackOffice ? argument : QString(), this);
}

void TFrmGath::colourButtons(const QList<QPushButton*>& buttons) const
{
    if (!m_variant.stationColours)
        return;
    const core::ChoiceColors colours = core::choiceButtonColors(core::golPub());
    for (QPushButton* b : buttons) {
        QPalette p = b->palette();
        // A colour that isn't valid is skipped, which leaves the button's own palette entry in
        // place.
        if (colours.button.isValid())
            p.setColor(QPalette::Button, colours.button);
        if (colours.font.isValid())
            p.setColor(QPalette::ButtonText, colours.font);
        b->setPalette(p);
        b->setAutoFillBackground(true);
    }
}

// The PosMoney option counts only for a variant with paymentOption; otherwise payment is always
// shown.
bool TFrmGath::paymentShown() const
{
    return !m_variant.paymentOption || core::golPub().option.PosMoney;
}

void TFrmGath::movePayRow(int step)
{
    if (!m_variant.payRowArrows)
        return;
    const int rows = int(m_pays.size());
    if (rows == 0)
        return;
    // The step stops at the ends: with 3 rows, going down from row 2 asks for 3 and gets 2, and
    // going up from row 0 stays at 0.
    const int at = std::clamp(ui->grdPay->currentRow() + step, 0, rows - 1);
    ui->grdPay->view()->selectRow(at);
}

bool TFrmGath::eventFilter(QObject* watched, QEvent* e)
{
    // Enter on the pay rows pays the current one, as its button does.
    if (m_variant.payRowArrows && watched == ui->grdPay->view() && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            const int row = ui->grdPay->currentRow();
            run([&] { EnterPayment(row); });
            // Returning true consumes the key, so neither the grid nor a default button acts on
            // the same Enter. EnterPayment() itself ignores a row of −1.
            return true;
        }
    }
    return core::TFrmBase::eventFilter(watched, e);
}

void TFrmGath::setDevices(std::unique_ptr<CheckoutDevices> devices)
{
    // A null argument falls back to the back-office devices, so m_devices can be used without a
    // check. The set should be in place before the screen shows, because opened() is sent once,
    // from FormShow().
    m_devices = devices ? std::move(devices) : backOfficeCheckoutDevices();
}

void TFrmGath::setVisit(const TableVisit& visit)
{
    // Set before the load, so FormShow() does not load a second time even if this load was
    // refused.
    m_visited = true;
    m_rid = visit.R_ID;
    m_bno = visit.BNo;
    run([&] { LoadBill(); });
}

void TFrmGath::FormShow()
{
    if (m_variant.paymentOption) {
        // Without front-desk payment the screen only shows the bill and prints it.
        const bool pay = paymentShown();
        // A hidden page keeps its index, so the fixed page numbers used by LoadBill(),
        // cbtGathClick() and the function keys hold whether or not payment is shown.
        for (QWidget* page : {ui->tsPay, ui->tsVIP, ui->tsGZ, ui->tsScheme, ui->tsWay, ui->tsGift})
            ui->pcGath->setTabVisible(ui->pcGath->indexOf(page), pay);
        for (QWidget* w : std::initializer_list<QWidget*>{ui->cbtGath, ui->bsSkinSpeedButton4, ui->bsSkinSpeedButton10})
            w->setVisible(pay);
    }
    if (m_variant.printMask != 0)
        run([&] { m_showMask = boardMask(); });   // looked up (and logged) once, tested nowhere
    // The display greets before the bill's first amount reaches it; a bill the caller had
    // loaded before the screen showed gets its amount due now.
    if (!m_devicesOpened) {
        m_devicesOpened = true;
        m_devices->opened();
        if (m_loaded && !m_bill.header.isFinish)
            m_devices->show(QStringLiteral("合计:"), m_bill.header.Total.toString());
    }
    // The devices are open by now, so the recalculation within this load can send the amount due
    // to the display by itself.
    if (!m_visited)
        run([&] { LoadBill(); });
    // LoadBill() ends by bringing up page 1, so the bill's own page has to be chosen after it.
    if (!paymentShown())
        ui->pcGath->setCurrentWidget(ui->tsContent);
}

void TFrmGath::keyPressEvent(QKeyEvent* e)
{
    // F4 to F9 bring up pages 0 to 5.
    if (e->modifiers() == Qt::NoModifier && e->key() >= Qt::Key_F4 && e->key() <= Qt::Key_F9) {
        // A page that payment hides stays out of reach.
        const int page = e->key() - Qt::Key_F4;
        if (ui->pcGath->isTabVisible(page))
            ui->pcGath->setCurrentIndex(page);
        // The key is accepted even when its page is hidden, so it goes no further.
        e->accept();
        return;
    }
    core::TFrmBase::keyPressEvent(e);
}

void TFrmGath::scroll(QScrollArea* area, int step)
{
    // QScrollBar limits the value to its range, so a step beyond either end just stops there.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() + step);
}

// Reads the bill and rebuilds the screen from it, dropping payments, discount schemes and gifts
// that were not yet saved. It serves the first display as well as the refresh after a close or a
// conflict, and throws when there is no bill to show.
void TFrmGath::LoadBill()
{
    core::TZuzOvoPublic& pub = core::golPub();
    SettleRequest request;
    request.R_ID = m_rid;
    request.BNo = m_bno;
    request.billFirst = pub.option.GathMD;
    request.defaultWay = m_variant.defaultWay ? pub.option.XFAut_ID : 0;
    request.operatorName = pub.currentOperator.UName;
    request.writeOperator = m_variant.writesOperator;
    request.copy = m_variant.copy;
    m_view = loadSettleBill(pub.db(), request);
    // The request may name only a table. The resolved table and bill number are kept, because log
    // entries, gift saves and later reloads use them.
    m_rid = m_view.R_ID;
    m_bno = m_view.BNo;
    // In this mode the main button only marks the table as having asked for its bill;
    // cbtGathClick() branches on the same flag.
    m_askBill = m_view.askBill;
    ui->cbtGath->setText(m_askBill ? QStringLiteral("买单") : QStringLiteral("结账"));
    m_loaded = m_view.found;
    ui->pcGath->setEnabled(m_loaded);
    for (QWidget* w : std::initializer_list<QWidget*>{ui->cbtGath, ui->bsSkinSpeedButton10, ui->bsSkinSpeedButton1,
                                                      ui->bsSkinSpeedButton2, ui->bsSkinSpeedButton3})
        w->setEnabled(m_loaded);
    if (!m_loaded) {
        // The old bill is emptied out and the lists redrawn before the refusal is thrown, so
        // nothing of it stays on screen or in memory.
        m_bill = CheckoutBill();
        m_pays.clear();
        m_vouchers.clear();
        m_gifts.clear();
        showLines();
        showPayRows();
        showVouchers();
        showGifts();
        // The bill was merged into another or closed away since the caller saw it.
        if (m_bno.isEmpty())
            throw core::UserError(QStringLiteral("台号【%1】没有可结账的账单。").arg(m_rid));
        throw core::UserError(QStringLiteral("账单 %1 已不存在（可能已并入其他账单），请刷新后再试。").arg(m_bno));
    }
    m_bill = m_view.bill;
    m_header = m_view.header;
    m_pays = m_view.pays;
    m_vouchers = m_view.vouchers;
    m_gifts = m_view.gifts;
    // Removals noted before this load refer to the previous gift list and must not be applied to
    // the new one.
    m_removedGifts.clear();
    // m_bill.vouchers holds just the amounts for the calculation, m_vouchers the full records for
    // the grid and the settling. They must list the same vouchers, so each change to one is
    // repeated in the other.
    m_bill.vouchers.clear();
    for (const BillVoucher& v : m_vouchers)
        m_bill.vouchers << v.Money;
    m_ways = loadConsumptionTypes(pub.db());
    m_giftChoices = loadGiftChoices(pub.db());
    // With walkOutMarkerOnly set, a KType of 1 shows nothing and only 2 is marked.
    ui->lblKType->setText(m_view.KType == 1 && !m_variant.walkOutMarkerOnly ? QStringLiteral("作废") : m_view.KType == 2 ? QStringLiteral("跑单") : QString());
    ui->chkMTea->setChecked(m_bill.header.isMTea);
    ui->chkMServer->setChecked(m_bill.header.isMServer);
    ui->chkMJG->setChecked(m_bill.header.isMJG);
    ui->chkMZDXF->setChecked(m_bill.header.isMZDXF);
    ui->chkIsTicket->setChecked(m_header.isTicket);
    ui->edtTicketNo->setText(m_header.TicketNo);
    ui->edtTicketTotal->setText(m_header.TicketTotal.toString());
    ui->edtRemark->setText(m_header.Remark);
    ui->sbtZS0->setChecked(m_header.gathType == GathType::Change);
    ui->sbtZS1->setChecked(m_header.gathType == GathType::WriteOff);
    ui->sbtZS2->setChecked(m_header.gathType == GathType::Tip);
    BuildPayButtons();
    BuildSchemeButtons();
    BuildWayButtons();
    BuildGiftButtons();
    showMember();
    showCustomer();
    showOnAccountButtons();
    showLog();
    showVouchers();
    showGifts();
    // For an open bill this recalculates, and so needs the header, the vouchers and the buttons
    // built above.
    ShowBillState();
    // A settled bill is not recalculated, so m_received and m_calc do not describe it; the three
    // amounts come from what was stored at the close.
    if (m_bill.header.isFinish) {
        ui->edtReceived->setText(m_view.storedReceived.toString());
        ui->edtWriteOff->setText(m_view.storedWrittenOff.toString());
        ui->edtChange->setText(m_view.storedChange.toString());
    }
    showCaption();
    ui->pcContent->setCurrentWidget(ui->tsLines);
    ui->pcGath->setCurrentIndex(1);
    showClearCaption();
}

void TFrmGath::showCaption()
{
    setWindowTitle(QStringLiteral("结账---【") + m_rid + QStringLiteral("】") + QStringLiteral("--") + m_header.GathRemark);
}

void TFrmGath::showOnAccountButtons()
{
    const bool mayBuyOnAccount = clientMayBuyOnAccount(core::golPub().db(), m_header.CAut_ID);
    ui->chkIsGZ->setChecked(mayBuyOnAccount);
    ui->sbtGuaZhang->setVisible(mayBuyOnAccount);
    ui->bsSkinSpeedButton13->setVisible(mayBuyOnAccount);
}

// Decides both the caption and the action of bsSkinSpeedButton10. Sharing one test keeps the
// button from saying one thing and doing another.
bool TFrmGath::linesPageShown() const
{
    return m_loaded && !m_bill.header.isFinish && ui->pcGath->currentWidget() == ui->tsContent
           && ui->pcContent->currentWidget() == ui->tsLines;
}

void TFrmGath::showClearCaption()
{
    // Edit1 is disabled on a settled bill and then does not take the focus.
    if (ui->pcGath->currentWidget() == ui->tsVIP && ui->Edit1->isEnabled())
        ui->Edit1->setFocus();
    ui->bsSkinSpeedButton10->setText(linesPageShown() ? QStringLiteral("单品折扣") : QStringLiteral("清除"));
}

void TFrmGath::ShowBillState()
{
    const bool closed = m_bill.header.isFinish;
    ui->lblFinished->setVisible(closed);
    // Disabling a panel also disables the buttons inside it, so the built pay, scheme and way
    // buttons need no handling of their own.
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui->cbtGath, ui->bsSkinSpeedButton10, ui->sbtZS0, ui->sbtZS1, ui->sbtZS2, ui->grpExempt, ui->pnlPayWay,
             ui->Edit1, ui->sbtVIP, ui->pnlScheme, ui->pnlWay, ui->sbtGuaZhang, ui->sbtClient, ui->edtTicketNo,
             ui->chkIsTicket, ui->edtRemark, ui->bsSkinSpeedButton12, ui->bsSkinSpeedButton11})
        w->setEnabled(!closed);
    // A settled bill is shown as stored. Calculating it again could change amounts that have
    // already been paid.
    if (closed) {
        ui->edtDue->setText(m_bill.header.Total.toString());
        showLines();
        showRoomTimes();
        showPayRows();
        showScheme();
        showWay();
        return;
    }
    recalc();
}

void TFrmGath::recalc()
{
    core::TZuzOvoPublic& pub = core::golPub();
    // The server's clock is used, not the station's. The moment is kept because settleInput()
    // passes it on along with the amounts calculated for it.
    m_calculatedAt = pub.db().serverNow();
    // The new bill is derived from the old one, so callers put their scheme, way, voucher or
    // exemption into m_bill before calling. Until the devices are open an empty display is passed,
    // and no amount goes out ahead of the greeting.
    m_bill = CalcBill(m_bill, CheckoutOptions::from(pub.option), m_calculatedAt, m_variant.copy,
                      m_devicesOpened ? m_devices->amountDue() : CustomerDisplay());
    // Every recalculation empties the typed amounts: payments are entered on the final bill.
    for (SettlePay& p : m_pays) {
        p.YTotal = Money();
        p.PTotal = Money();
        p.Remark.clear();
    }
    m_received = Money();
    ui->edtDue->setText(m_bill.header.Total.toString());
    showLines();
    showRoomTimes();
    showPayRows();
    showScheme();
    showWay();
    // Comes last because it reads the new total and the received amount just set to zero.
    CalcChange();
}

void TFrmGath::showLines()
{
    QList<QVariantList> rows;
    // The shown lines depend on the isTCYC option and need not match m_bill.lines one to one. A
    // grid row is therefore no index into m_bill.lines; itemDiscount() goes through the line's
    // Aut_ID.
    for (const CheckoutLine& l : m_bill.shownLines(core::golPub().option.isTCYC))
        rows << QVariantList{l.C_Name,       l.Unit,           mv(l.Amount), mv(l.SPrice), mv(l.disCount), mv(l.Total),
                             l.isGift ? QStringLiteral("赠单") : QString(), l.B_TaoCanAut_ID == 0 ? QVariant() : QVariant(l.B_TaoCanAut_ID),
                             int(l.isTaoCan)};
    // Refilling the grid loses the selection, so it is put back by row number if that row still
    // exists.
    const int at = ui->grdDetail->currentRow();
    showValues(ui->grdDetail, rows, kLineGrid);
    if (at >= 0 && at < rows.size())
        ui->grdDetail->view()->selectRow(at);
}

void TFrmGath::showRoomTimes()
{
    QList<QVariantList> rows;
    for (const RoomTimeRow& r : m_bill.roomTimes)
        rows << QVariantList{r.BBTime, r.TTime, mv(r.HPrice), mv(r.HAmount), mv(r.HTotal)};
    showValues(ui->grdTime, rows, kTimeGrid);
}

void TFrmGath::showLog()
{
    showRows(ui->grdLog, m_view.log, kLogGrid);
}

void TFrmGath::reloadLog()
{
    // Called after WriteBillLog so that the new entry appears without loading the whole bill,
    // which would drop the typed state.
    m_view.log = loadBillLog(core::golPub().db(), m_bno);
    showLog();
}

void TFrmGath::showPayRows()
{
    QList<QVariantList> rows;
    for (const SettlePay& p : m_pays)
        rows << QVariantList{p.PName, mv(p.YTotal), mv(p.PTotal)};
    showValues(ui->grdPay, rows, kPayGrid);
}

void TFrmGath::showVouchers()
{
    QList<QVariantList> rows;
    for (const BillVoucher& v : m_vouchers)
        rows << QVariantList{v.T_ID, v.T_Name, mv(v.Money)};
    showValues(ui->grdTicket, rows, kTicketGrid);
}

void TFrmGath::showGifts()
{
    QList<QVariantList> rows;
    // An Aut_ID of 0 means the gift exists only in this screen so far; a stored gift has its row
    // key.
    for (const BillGift& g : m_gifts)
        rows << QVariantList{g.L_ID, g.L_Name, mv(g.Amount), g.LDate,
                             g.Aut_ID == 0 ? QStringLiteral("未发放") : QStringLiteral("已发放")};
    showValues(ui->grdGift, rows, kGiftGrid);
}

void TFrmGath::showMember()
{
    const auto member = loadMemberView(core::golPub().db(), m_header.V_ID);
    // Without a member the three labels are blanked, which is how clearing the card shows.
    ui->lblMember->setText(member ? member->C_Name : QString());
    ui->lblMemberMoney->setText(member ? member->YMoney.toString() : QString());
    ui->lblMemberRecord->setText(member ? member->RecordTotal.toString() : QString());
}

void TFrmGath::showCustomer()
{
    core::Db& db = core::golPub().db();
    const auto customer = loadCustomerView(db, m_header.CAut_ID);
    ui->lblClient->setText(customer ? m_header.C_Name : QString());
    ui->lblGZMoney->setText(customer && customer->GZMoney != Money()
                                ? QStringLiteral("信用金额 %1").arg(customer->GZMoney.toString())
                                : QString());
    showRows(ui->grdLedger, loadClientLedger(db, m_header.CAut_ID), kLedgerGrid);
    // Selecting the last ledger row brings the end of the list into view.
    const int rows = ui->grdLedger->model()->rowCount();
    if (rows > 0)
        ui->grdLedger->view()->selectRow(rows - 1);
}

void TFrmGath::BuildPayButtons()
{
    // qDeleteAll frees the buttons but leaves their pointers in the list, so the assignment below
    // has to follow before anything else uses it.
    qDeleteAll(m_payButtons);
    QStringList captions;
    QList<qint64> keys;
    for (const SettlePay& p : m_pays) {
        captions << p.PName;
        keys << p.Aut_ID;
    }
    m_payButtons = buildButtons(ui->pnlPayWay, captions, keys, kPayButtonWidth, kPayButtonHeight, QStringLiteral("sbtPay"));
    colourButtons(m_payButtons);
    // Each button remembers its index in m_pays, so the buttons are rebuilt whenever a found bill
    // brings new pay rows. EnterPayment() checks the range again, which covers the case where the
    // rows were emptied without a rebuild.
    for (int i = 0; i < m_payButtons.size(); ++i)
        connect(m_payButtons[i], &QPushButton::clicked, this, [this, i] { run([&] { EnterPayment(i); }); });
}

void TFrmGath::BuildSchemeButtons()
{
    qDeleteAll(m_schemeButtons);
    m_schemeButtons = buildChoiceButtons(ui->pnlScheme, loadDiscountSchemes(core::golPub().db()), QStringLiteral("disName"),
                                         QStringLiteral("sbtScheme"));
    colourButtons(m_schemeButtons);
    for (QPushButton* b : m_schemeButtons) {
        b->setCheckable(true);
        connect(b, &QPushButton::clicked, this, [this, b] {
            run([&] { ApplyDiscountScheme(b->property("tag").toLongLong(), b->text()); });
            // A click toggles a checkable button at once, whatever the outcome. Marking again from
            // the bill, outside run(), puts the mark back when the approval was refused or an
            // error was shown.
            showScheme();
        });
    }
}

void TFrmGath::showScheme()
{
    const qint64 scheme = m_bill.header.disFAAut_ID;
    for (QPushButton* b : m_schemeButtons)
        b->setChecked(b->property("tag").toLongLong() == scheme);
    // The detail list follows the bill's current scheme, not the button that was clicked.
    showRows(ui->grdScheme, loadSchemeDetail(core::golPub().db(), scheme), kSchemeGrid);
}

void TFrmGath::ApplyDiscountScheme(qint64 scheme, const QString& caption)
{
    if (m_bill.header.isFinish)
        return;
    core::TZuzOvoPublic& pub = core::golPub();
    const QString approved = approval();
    if (approved.isEmpty())
        return;
    // Nothing changes until the approval is in. The recalculation runs ahead of the log entry, so
    // if it throws, no change is logged.
    takeScheme(scheme);
    m_header.disMemo = approved;
    recalc();
    WriteBillLog(pub.db(), pub.currentOperator.UName, m_rid, m_bno, QStringLiteral("折扣"),
                 QStringLiteral("修改折扣为: ") + caption + QStringLiteral(" 操作"));
    reloadLog();
}

void TFrmGath::BuildWayButtons()
{
    qDeleteAll(m_wayButtons);
    m_wayButtons = buildChoiceButtons(ui->pnlWay, m_ways, QStringLiteral("XWay"), QStringLiteral("sbtWay"));
    colourButtons(m_wayButtons);
    for (QPushButton* b : m_wayButtons) {
        b->setCheckable(true);
        connect(b, &QPushButton::clicked, this, [this, b] {
            run([&] { ApplyConsumptionWay(b->property("tag").toLongLong(), b->text()); });
            // Sets the marks from the bill once more, since the click has already toggled this
            // button even if the change failed.
            showWay();
        });
    }
}

void TFrmGath::showWay()
{
    const qint64 way = m_bill.header.B_XFAut_ID;
    for (QPushButton* b : m_wayButtons)
        b->setChecked(b->property("tag").toLongLong() == way);
    // Points into m_ways and is used only within this method. It stays null when the bill's way is
    // not in the list, and all five labels are then blank.
    const core::Row* current = nullptr;
    for (const core::Row& r : m_ways)
        if (r.integer(QStringLiteral("Aut_ID")) == way)
            current = &r;
    const auto money = [current](const char* f) { return current ? current->money(QString::fromLatin1(f)).toString() : QString(); };
    ui->lblWayTea->setText(money("PerMoney"));
    ui->lblWayServer->setText(money("FWL"));
    ui->lblWayMin->setText(money("ZDXF"));
    ui->lblWayType->setText(current ? current->text(QStringLiteral("XType")) : QString());
    ui->lblWayRoom->setText(money("RoomMoney"));
}

void TFrmGath::ApplyConsumptionWay(qint64 way, const QString& caption)
{
    if (m_bill.header.isFinish)
        return;
    core::TZuzOvoPublic& pub = core::golPub();
    // The key goes in first because loadCheckoutWay is given the bill and no separate way.
    m_bill.header.B_XFAut_ID = way;
    loadCheckoutWay(pub.db(), m_bill, m_variant.copy);   // the calculation takes serverRate from the way's rate
    recalc();
    WriteBillLog(pub.db(), pub.currentOperator.UName, m_rid, m_bno, QStringLiteral("消费方式"),
                 QStringLiteral("修改消费方式为: ") + caption + QStringLiteral(" 操作"));
    reloadLog();
}

void TFrmGath::BuildGiftButtons()
{
    qDeleteAll(m_giftButtons);
    QStringList captions;
    QList<qint64> keys;
    for (const GiftChoice& g : m_giftChoices) {
        // The caption carries the amount in brackets, as in "name(100)".
        captions << g.L_Name + QStringLiteral("(") + g.Total.toString() + QStringLiteral(")");
        keys << g.Aut_ID;
    }
    m_giftButtons = buildButtons(ui->pnlGift, captions, keys, kGiftButtonWidth, kGiftButtonHeight, QStringLiteral("sbtGift"));
    colourButtons(m_giftButtons);
    for (int i = 0; i < m_giftButtons.size(); ++i)
        m_giftButtons[i]->setToolTip(m_giftChoices.at(i).Total.toString());
    for (int i = 0; i < m_giftButtons.size(); ++i)
        connect(m_giftButtons[i], &QPushButton::clicked, this, [this, i] { run([&] { AddGift(m_giftChoices.at(i)); }); });
}

void TFrmGath::AddGift(const GiftChoice& gift)
{
    core::TZuzOvoPublic& pub = core::golPub();
    // A refusal is thrown here, before the list is touched.
    checkGiftAllowed(pub.option.GathLW, m_bill.header.isFinish, m_bill.header.Total, gift);
    // The leading 0 marks the gift as not yet stored. It starts with a quantity of 1 and stays in
    // memory until bsSkinSpeedButton7Click() writes the list.
    m_gifts.append(BillGift{0, gift.Aut_ID, gift.L_ID, gift.L_Name, Money::fromInt(1), pub.db().serverNow()});
    showGifts();
    ui->grdGift->view()->selectRow(int(m_gifts.size()) - 1);
}

void TFrmGath::bsSkinSpeedButton6Click()
{
    run([&] {
        const int row = ui->grdGift->currentRow();
        // A gift already handed out keeps its quantity.
        if (row < 0 || row >= m_gifts.size() || m_gifts[row].Aut_ID != 0)
            return;
        const QString typed = keypad(m_gifts[row].Amount.toString());
        if (typed.isEmpty())
            return;
        // giftQuantity() comes before the assignment takes effect, so a text it refuses leaves the
        // old quantity in place.
        m_gifts[row].Amount = giftQuantity(typed);
        showGifts();
        ui->grdGift->view()->selectRow(row);
    });
}

void TFrmGath::bsSkinSpeedButton7Click()
{
    run([&] {
        // A failed write is reported here and goes no further. Both lists stay as they were, so
        // pressing the button again retries the same additions and removals.
        try {
            saveGifts(core::golPub().db(), m_bno, m_gifts, m_removedGifts);
        } catch (const std::exception& e) {
            qWarning().noquote() << "gifts of bill" << m_bno << "not written:" << e.what();
            if (m_variant.literalMessages)
                core::ShowDlg(kSaveFailed, false);
            else
                core::ShowMsg(1037);
            return;
        }
        // The removals are forgotten only once they have been written.
        m_removedGifts.clear();
        showGifts();
        if (m_variant.literalMessages)
            core::ShowDlg(frontDeskText(QStringLiteral("1080")), false);
        else
            core::ShowMsg(1080);
    });
}

void TFrmGath::bsSkinSpeedButton9Click()
{
    const int row = ui->grdGift->currentRow();
    if (row < 0 || row >= m_gifts.size())
        return;
    // A stored gift has to be deleted from the database at the next save, so its key is noted
    // before the row goes. One that was never stored simply disappears.
    if (m_gifts[row].Aut_ID != 0)
        m_removedGifts << m_gifts[row].Aut_ID;
    m_gifts.removeAt(row);
    showGifts();
}

// Returns the amount the card pays and puts the card number into cardNo. A cardNo left empty means
// that no card was read, which the caller must test instead of the amount, since a card may hold
// 0.
Money TFrmGath::payByStoredValueCard(QString& cardNo)
{
    core::TZuzOvoPublic& pub = core::golPub();
    QString text;
    core::SwipeVIPCard(pub, m_variant.chainCardServer && m_variant.dataModule ? m_variant.dataModule() : nullptr, true, false,
                       true, text, this);
    if (text.isEmpty())
        return Money();
    const auto member = findMemberByCardText(pub.db(), text);
    if (!member)
        throw core::UserError::numbered(1090);
    m_header.C_Name = member->C_Name;
    m_header.V_ID = member->C_ID;
    m_header.tcB_EmployeeAut_ID = member->B_EmployeeAut_ID;
    // A member without a scheme keeps the bill's current one, and an identical scheme is not
    // loaded again.
    if (member->disFAAut_ID != 0 && member->disFAAut_ID != m_bill.header.disFAAut_ID)
        takeScheme(member->disFAAut_ID);
    // The member's scheme can change the total, so the bill is repriced before the card is
    // compared with it. This also empties payments typed earlier.
    recalc();
    showMember();
    cardNo = member->C_ID;
    // The card pays what it can: a balance of 80 against a total of 100 warns and returns 80,
    // while a balance of 150 returns 100 and the rest stays on the card.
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
    // The stored-value row is recognised by its name; it takes its amount from the card and never
    // from the keypad.
    if (m_pays[payRow].PName == QString::fromUtf8(kStoredValuePayWay)) {
        amount = payByStoredValueCard(cardNo);
        if (cardNo.isEmpty())
            return;
    } else {
        const QString typed = m_variant.keypad == KeypadVariant::BackOffice
                                  ? core::InputText(QStringLiteral("付款金额"), QStringLiteral("0"), QString(), this)
                                  : keypad(QString());
        if (typed.isEmpty()) {
            // The touch keypad's empty answer keeps the row; the guest still sees what came in.
            if (m_variant.keypad != KeypadVariant::BackOffice)
                m_devices->show(QStringLiteral("实收:"), m_received.toString());
            return;
        }
        if (!Money::tryParse(typed, &amount))
            throw core::UserError(QStringLiteral("付款金额必须是一个数字。"));
    }
    // The row is filled only now, because reading a card recalculates the bill and empties all pay
    // rows.
    SettlePay& p = m_pays[payRow];
    p.YTotal = amount;
    // Converts the typed amount by the pay way's rate with half-even rounding: 100 at a rate of
    // 0.85 counts as 85.
    p.PTotal = core::mulHalfEven(amount, p.Rate);
    p.Remark = cardNo;
    // The sum is built anew from the rows, so typing a row again replaces its amount: 50 corrected
    // to 80 counts as 80, not 130.
    m_received = Money();
    for (const SettlePay& x : m_pays)
        m_received += x.PTotal;
    showPayRows();
    CalcChange();
    m_devices->show(QStringLiteral("实收:"), m_received.toString());
}

void TFrmGath::CalcChange()
{
    // The namespace is needed: inside the class the plain name would find this method, not the
    // free function that does the calculation.
    m_calc = tableservice::CalcChange(m_header.gathType, m_bill.header.Total, m_received);
    ui->lblChange->setText(m_header.gathType == GathType::Tip ? QStringLiteral("小费") : QStringLiteral("找赎"));
    ui->edtReceived->setText(m_received.toString());
    ui->edtWriteOff->setText(m_calc.writtenOff.toString());
    ui->edtChange->setText(m_calc.change.toString());
}

void TFrmGath::sbtZSClick(int type)
{
    // The index serves as GathType value and as button position at once, so the order here has to
    // match Change, WriteOff, Tip.
    QPushButton* const buttons[] = {ui->sbtZS0, ui->sbtZS1, ui->sbtZS2};
    run([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        // Writing off the difference is a manager's decision, kept with the bill.
        if (GathType(type) == GathType::WriteOff) {
            const QString approved = approval();
            if (approved.isEmpty())
                return;
            m_header.GathRemark = approved;
            showCaption();
        }
        m_header.gathType = GathType(type);
        // The type affects only how the difference is treated. The bill is not repriced, so the
        // typed payments survive the switch.
        CalcChange();
        const QString caption = buttons[type]->text();
        WriteBillLog(pub.db(), pub.currentOperator.UName, m_rid, m_bno, caption, caption + QStringLiteral("操作"));
        reloadLog();
    });
    // Runs even after a refusal, so a write-off that was not approved gives the mark back to the
    // type still in force.
    for (int i = 0; i < 3; ++i)
        buttons[i]->setChecked(int(m_header.gathType) == i);
}

SettleInput TFrmGath::settleInput() const
{
    // Passes on the state as the cashier sees it, including the change and write-off from the last
    // CalcChange(), so that must have run after the latest payment.
    SettleInput in;
    in.bill = m_bill;
    in.calculatedAt = m_calculatedAt;
    in.header = m_header;
    in.received = m_received;
    in.change = m_calc.change;
    in.writtenOff = m_calc.writtenOff;
    in.pays = m_pays;
    in.vouchers = m_vouchers;
    return in;
}

int TFrmGath::boardMask() const
{
    core::TZuzOvoPublic& pub = core::golPub();
    return core::GetRight(pub.db(), core::rightsContextOf(pub), kTableBoardTag);
}

SettleContext TFrmGath::settleContext() const
{
    core::TZuzOvoPublic& pub = core::golPub();
    SettleContext ctx;
    ctx.operatorId = pub.currentOperator.U_ID;
    ctx.operatorName = pub.currentOperator.UName;
    ctx.classId = pub.openShift;
    ctx.shiftRequired = pub.option.GathClass;
    ctx.options = CheckoutOptions::from(pub.option);
    ctx.copy = m_variant.copy;
    // Only one of the two rights is filled, depending on the variant; ctx.copy goes along with it
    // to the settling logic.
    if (m_variant.posRight)
        ctx.posRight = pub.currentOperator.PosRight;
    else
        ctx.boardMask = boardMask();
    ctx.clearRoom = pub.option.isClearRoom;
    // The time of the close itself, separate from m_calculatedAt, the time for which the amounts
    // were worked out.
    ctx.now = pub.db().serverNow();
    return ctx;
}

void TFrmGath::afterRefusedClose(const std::exception& e)
{
    core::TZuzOvoPublic& pub = core::golPub();
    // A conflict means the screen's copy is out of date, so the current bill is loaded. If that
    // bill is gone, LoadBill() throws, and its message takes the place of the first one.
    if (dynamic_cast<const core::ConflictError*>(&e)) {
        LoadBill();
        return;
    }
    // The shift known to this station was refused, so it is read again and the next attempt works
    // with the current one.
    if (const auto* refusal = dynamic_cast<const core::UserError*>(&e); refusal && refusal->messageNumber() == QStringLiteral("1156"))
        core::LoadOpenShift(pub);
}

void TFrmGath::cbtGathClick()
{
    run([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        // Without a discount scheme and a consumption way the bill can't be settled; both are
        // tested before either branch, so asking for the bill needs them too.
        if (m_bill.header.disFAAut_ID == 0)
            throw core::UserError(m_variant.literalMessages ? QStringLiteral("没有默认折扣，不可以收银！")
                                                            : QStringLiteral("折扣为空，不可以结账"));
        if (m_bill.header.B_XFAut_ID == 0)
            throw core::UserError(m_variant.literalMessages ? QStringLiteral("没有消费方式，不可以收银！")
                                                            : QStringLiteral("消费为空，不可以结账"));
        if (m_askBill) {
            const bool yes = m_variant.literalMessages ? core::ShowDlg(frontDeskText(QStringLiteral("1162")), true)
                                                       : core::ShowMsg(1162, true);
            if (yes) {
                // The table state and bill number seen at the load go along with the change of
                // status.
                core::SetRoomStatus(pub.db(), m_rid, core::KindState, core::RoomBillAsked, m_bno,
                                    core::SeenTable{m_view.tableState, m_bno});
                core::BoardNotifier::instance().flush();
            }
            ui->cbtGath->setEnabled(false);
            return;
        }
        if (!core::IsOnShift(pub))
            throw core::UserError::numbered(1156);
        // One context serves the rights check and the close, so both use the same operator, shift
        // and right.
        const SettleContext base = settleContext();
        checkPaymentRight(base);
        ui->pcGath->setCurrentIndex(1);
        // Checked before the card server is contacted and the drawer opens, so an unbalanced
        // payment has no effect outside this screen.
        checkSettleBalance(m_bill.header.Total, m_received, m_calc.change, m_calc.writtenOff);
        SettleContext ctx = base;
        if (m_variant.chainCardServer && pub.option.isChain) {
            // The stored value is booked on the chain's card server; without it nothing is kept.
            core::TDM* dm = m_variant.dataModule ? m_variant.dataModule() : nullptr;
            if (!dm || !core::ConnectCardServer(*dm, core::cardServerSettingsOf(pub.option), pub.cardServerAddress)) {
                core::ShowMsg(1193, false, m_variant.program);
                return;
            }
            // The context only borrows the connection. It stays owned by the data module, and
            // sbtQuitClick() drops it.
            ctx.cardServer = dm->SocketCon.get();
            ctx.branchName = pub.option.L_Name;
            ctx.branchId = pub.option.L_ID;
        }
        m_devices->openDrawer();   // the drawer never stops the payment
        // Taken as text beforehand, because a reload after a refusal recalculates the bill and
        // overwrites m_calc, while the display should still show this payment's change.
        const QString change = m_calc.change.toString();
        try {
            settleBill(pub.db(), settleInput(), ctx);
        } catch (const core::UserError& e) {
            // Runs before the rethrow, while the error still carries its number.
            afterRefusedClose(e);
            if (m_variant.literalMessages)
                m_devices->show(QStringLiteral("找赎:"), change);
            throw;
        } catch (const std::exception& e) {
            if (!m_variant.literalMessages)
                throw;
            // The front desk does not pass a technical error on; it first finds out whether the
            // bill was settled after all.
            afterFailedClose(e);
            m_devices->show(QStringLiteral("找赎:"), change);
            return;
        }
        try {
            afterClose();
        } catch (const std::exception& e) {
            // The bill is settled and stays so; the screen shows it as stored.
            qWarning().noquote() << "bill" << m_bno << "settled, shown again after:" << e.what();
            core::guarded([&] { LoadBill(); });
        }
        m_devices->show(QStringLiteral("找赎:"), change);
    });
}

void TFrmGath::afterFailedClose(const std::exception& e)
{
    qWarning().noquote() << "close of bill" << m_bno << "failed:" << e.what();
    // An exception does not tell whether the close took effect, so the bill is read again and its
    // own state decides. If the reading fails too, the flag stays false and the save is reported
    // as failed.
    bool settled = false;
    core::guarded([&] {
        LoadBill();
        settled = m_bill.header.isFinish;
    });
    if (!settled)
        core::ShowDlg(kSaveFailed, false);
}

void TFrmGath::sbtGuaZhangClick()
{
    run([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        if (!core::IsOnShift(pub))
            throw core::UserError::numbered(1156);
        // Read from the header, so a customer chosen in sbtClientClick() counts at once without
        // having been saved.
        if (m_header.CAut_ID == 0)
            throw core::UserError(QStringLiteral("请选择挂账客户！"));
        const bool yes = m_variant.literalMessages ? core::ShowDlg(frontDeskText(QStringLiteral("1062")), true)
                                                   : core::ShowMsg(1062, true);
        if (!yes)
            return;
        try {
            // The context is built after the confirmation, so its time is that of the close and
            // not of the question. No drawer opens here, as no payment is taken.
            closeOnAccount(pub.db(), settleInput(), settleContext());
        } catch (const core::UserError& e) {
            afterRefusedClose(e);
            throw;
        } catch (const std::exception& e) {
            if (!m_variant.literalMessages)
                throw;
            afterFailedClose(e);
            return;
        }
        afterClose();
    });
}

void TFrmGath::afterClose()
{
    // The notices go out first, so the other boards hear of the close even if the reload throws.
    core::BoardNotifier::instance().flush();
    LoadBill();
}

void TFrmGath::bsSkinSpeedButton4Click()
{
    m_devices->openDrawer();
}

void TFrmGath::takeScheme(qint64 scheme)
{
    // Loads the scheme into the bill without repricing it; callers have to follow with recalc().
    // The key is set first because loadCheckoutScheme is given only the bill.
    m_bill.header.disFAAut_ID = scheme;
    loadCheckoutScheme(core::golPub().db(), m_bill);
}

void TFrmGath::clearTypedPayments()
{
    // Empties the same fields as recalc() but leaves the bill alone, so the amount due and the
    // time it was calculated for stay as they are.
    for (SettlePay& p : m_pays) {
        p.YTotal = Money();
        p.PTotal = Money();
        p.Remark.clear();
    }
    m_received = Money();
    showPayRows();
    CalcChange();
}

void TFrmGath::bsSkinSpeedButton10Click()
{
    run([&] {
        if (linesPageShown()) {
            itemDiscount();
            return;
        }
        // Clearing a member or a customer puts the bill on the default scheme from the options,
        // even if another scheme had been picked by hand. On the remaining pages only the typed
        // payments are emptied.
        const qint64 defaultScheme = core::golPub().option.disFAAut_ID;
        if (ui->pcGath->currentWidget() == ui->tsVIP) {
            m_header.V_ID.clear();
            m_header.C_Name.clear();
            takeScheme(defaultScheme);
            ui->Edit1->clear();
            showMember();
            recalc();
            return;
        }
        if (ui->pcGath->currentWidget() == ui->tsGZ) {
            m_header.CAut_ID = 0;
            m_header.C_Name.clear();
            takeScheme(defaultScheme);
            showCustomer();
            showOnAccountButtons();
            recalc();
            return;
        }
        clearTypedPayments();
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
    // Finds the shown line in the full list by key; −1 means it is not there, and the discount is
    // then not offered.
    int at = -1;
    for (int i = 0; i < m_bill.lines.size() && at < 0; ++i)
        if (m_bill.lines[i].Aut_ID == lineId)
            at = i;
    // A line at a fixed price takes no discount.
    if (at < 0 || m_bill.lines[at].isZJ)
        return;
    const QString approved = approval();
    if (approved.isEmpty())
        return;
    const QString typed = m_variant.keypad == KeypadVariant::BackOffice
                              ? core::InputText(QStringLiteral("单品折扣"), QStringLiteral("1"), QString(), this)
                              : keypad(QString());
    // A text that is no rate throws here, before the database or the bill is touched.
    const Money factor = itemDiscountFactor(typed);
    // Unlike a scheme, a line discount is stored right away together with its approval. The copy
    // in memory is updated after it, so a failed write leaves the screen unchanged.
    writeCheckoutItemDiscount(pub.db(), lineId, factor, approved);
    m_bill.lines[at].isTJ = true;
    m_bill.lines[at].disCount = factor;
    LineDiscountChanged(m_bill.lines[at]);
    recalc();
    ui->grdDetail->view()->selectRow(row);
    WriteBillLog(pub.db(), pub.currentOperator.UName, m_rid, m_bno, QStringLiteral("折扣"),
                 m_bill.lines[at].C_Name + QStringLiteral("修改折扣为: ") + factor.toString() + QStringLiteral(" 操作"));
    reloadLog();
}

void TFrmGath::LineDiscountChanged(CheckoutLine& line)
{
    // A bill without a scheme keeps its lines as they are through the recalculation, so the
    // new rate is priced here, by the same line formula the recalculation uses.
    if (!line.isGift)
        priceLineAtRate(line);
}

void TFrmGath::bsSkinSpeedButton12Click()
{
    run([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        // The option is how many vouchers one bill may take; none when it is 0.
        if (m_vouchers.size() >= pub.option.TicketNum)
            throw core::UserError::numbered(1098);
        const QString no =
            (m_variant.touchVoucher ? core::TouchKeyboard(0, nullptr, this) : SoftKeypad(KeypadVariant::BackOffice, QString(), this))
                .trimmed();
        if (no.isEmpty())
            return;
        // A number already on this bill is passed over without a message; adding it again would
        // deduct it twice.
        for (const BillVoucher& v : m_vouchers)
            if (v.T_ID == no)
                return;
        // Usability is judged by the server's date, so a wrong clock on the station has no
        // influence.
        const auto v = findUsableVoucher(pub.db(), no, pub.db().serverNow().date());
        if (!v)
            throw core::UserError::numbered(1097);
        m_vouchers << *v;
        m_bill.vouchers << v->Money;
        showVouchers();
        recalc();
    });
}

void TFrmGath::bsSkinSpeedButton11Click()
{
    run([&] {
        const int row = ui->grdTicket->currentRow();
        if (m_bill.header.isFinish || row < 0 || row >= m_vouchers.size())
            return;
        m_vouchers.removeAt(row);
        // The amounts are rebuilt from the remaining vouchers. Searching for the amount to remove
        // would be unclear when two vouchers are worth the same.
        m_bill.vouchers.clear();
        for (const BillVoucher& v : m_vouchers)
            m_bill.vouchers << v.Money;
        showVouchers();
        recalc();
    });
}

void TFrmGath::sbtVIPClick()
{
    run([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        const QString typed = ui->Edit1->text().trimmed();
        MemberRow member;
        try {
            member = findMemberByCardNo(pub.db(), typed);
        } catch (const core::UserError&) {
            // An unknown number is cleared from the box before the message, so the next one does
            // not get appended to it.
            ui->Edit1->clear();
            throw;
        }
        // A typed number is no proof of the card: the card's PIN stands for it.
        if (!typedMemberAllowed(pub.db(), member, [this](const core::PinCheck& check) { return core::TFrmVIPPWD::ask(check, this); })) {
            // A refused or wrong PIN ends here, before the header is touched, so the bill keeps
            // its earlier member.
            ui->Edit1->clear();
            return;
        }
        m_header.C_Name = member.C_Name;
        m_header.V_ID = member.C_ID;
        m_header.tcB_EmployeeAut_ID = member.B_EmployeeAut_ID;
        // A member without a scheme leaves the bill on the one it has.
        if (member.disFAAut_ID != 0)
            takeScheme(member.disFAAut_ID);
        showMember();
        recalc();
    });
}

void TFrmGath::sbtClientClick()
{
    run([&] {
        QString code, name;
        const qint64 key = SelectClient(0, code, name, this);
        // A negative key means that no customer was chosen, and the bill keeps the one it had.
        if (key < 0)
            return;
        const auto member = findClientByKey(core::golPub().db(), key);
        m_header.C_Name = name;
        m_header.CAut_ID = key;
        // A customer without a matching record gets no employee, and the bill's scheme is left as
        // it is.
        m_header.tcB_EmployeeAut_ID = member ? member->B_EmployeeAut_ID : 0;
        if (member && member->disFAAut_ID != 0)
            takeScheme(member->disFAAut_ID);
        showCustomer();
        showOnAccountButtons();
        recalc();
    });
}

void TFrmGath::printWith(int tag)
{
    if (m_variant.practiceRefusesPrints && core::golPub().isPractice) {
        // A training station prints no slips; a plain box, as the station's other notices.
        core::prompter().message(core::Prompter::Kind::Info, kPracticeNoPrint);
        return;
    }
    run([&] {
        SettlePrintState state;
        state.bill = m_bill;
        // A settled bill is never recalculated or paid on this screen, so its slip takes the
        // stored received, change and write-off amounts. An open bill prints what has been typed
        // so far.
        state.received = m_bill.header.isFinish ? m_view.storedReceived : m_received;
        state.change = m_bill.header.isFinish ? m_view.storedChange : m_calc.change;
        state.writtenOff = m_bill.header.isFinish ? m_view.storedWrittenOff : m_calc.writtenOff;
        state.pays = m_pays;
        state.isTCYC = core::golPub().option.isTCYC;
        // The prints are governed by the table board's rights, as its payment is.
        // A fixed mask prints for anyone and leaves the designing to administrators.
        const bool fixed = m_variant.printMask != 0;
        core::OpenPrintDesign(tag, fixed ? m_variant.printMask : boardMask(), this,
                              fixed ? core::MaskKind::Fixed : core::MaskKind::Operator,
                              settlePrintData(core::golPub().db(), state, tag));
    });
    ui->pcGath->setFocus();
}

void TFrmGath::sbtQuitClick()
{
    // The card server's link is the checkout's only while it is open.
    if (m_variant.chainCardServer && m_variant.dataModule)
        if (core::TDM* dm = m_variant.dataModule())
            dm->SocketCon.reset();
    close();
}

void TFrmGath::sbtReCalClick()
{
    run([&] {
        // Works on a settled bill only; an open one is ignored without a message.
        if (!m_loaded || !m_bill.header.isFinish)
            return;
        core::TZuzOvoPublic& pub = core::golPub();
        refinishTables(pub.db(), m_bno, pub.option.isClearRoom);
        core::BoardNotifier::instance().flush();
    });
}

} // namespace tableservice
