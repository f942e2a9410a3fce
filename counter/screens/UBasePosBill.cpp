/*
 * Runs the counter's order-taking screen: dishes and set meals come from keys or the search list
 * and build up one bill, held in memory as a header and an order that are created together when
 * first needed. Edits to a bill line run through changeLine, which leads to linePosted, then to
 * showLines and selectLine, and last to the customer display. FormShow has to load the station's
 * values before any key panel is built, because the panels take sizes and switches from them.
 * Pickers, number pad and clock are held as callables, so the handlers see only their results. A
 * bill ends by being given up, dropped on leaving or placed as a delivery order, while m_busy
 * marks the time in which an order is being placed.
 */
#include "counter/screens/UBasePosBill.h"
#include "ui_UBasePosBill.h"

#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/Login.h"
#include "core/logic/Shifts.h"
#include "core/screens/DataGrid.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/GolPub.h"
#include "core/screens/Keypad.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UBaseKeyBoard.h"
#include "core/screens/UBaseMemo.h"
#include "counter/logic/CounterLines.h"
#include "counter/logic/DeliveryOrder.h"
#include "counter/screens/CallerIdBox.h"
#include "counter/screens/CounterCheckout.h"
#include "counter/screens/CounterCommands.h"
#include "counter/screens/RegisterScreens.h"
#include "counter/screens/UBaseAD.h"
#include "counter/screens/UBaseSelVIP.h"
#include "counter/screens/UBaseSongCan.h"
#include "counter/screens/UBaseSongCanJS.h"
#include "counter/screens/UBaseVIPInf.h"
#include "frontdesk/logic/LineKeys.h"
#include "frontdesk/logic/Station.h"
#include "frontdesk/screens/DishPanel.h"
#include "frontdesk/screens/SearchKeys.h"
#include "frontdesk/screens/TouchKit.h"
#include "frontdesk/screens/UBasePosBillKW.h"
#include "frontdesk/screens/UBasePosBillYWY.h"
#include "frontdesk/screens/UBaseTaoCanBOM.h"
#include "tableservice/screens/RowsGrid.h"
#include "tableservice/screens/USoftKeypad.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>
#include <tuple>

namespace counter {

using core::Row;
using core::Rows;
using frontdesk::colorFromWin;
using frontdesk::DishKey;
using frontdesk::TButtonPanel;
using frontdesk::TSkinButton;
using tableservice::DishOrder;
using tableservice::OrderLine;

namespace {

constexpr int kLineHeight = 65;              // a line of the line list
constexpr int kCategoryWidth = 92;           // category and sub-category keys
constexpr QSize kSetMealKey{184, 93};
// The extra pixels let a last key that narrowly misses still count in the row: an area 270 wide
// with keys of 92 gives 280 div 92 = 3, where 270 div 92 would be only 2.
constexpr int kDishAreaExtra = 10;           // keys per row: (width + 10) div key width

// The colour pairs of the station settings, by the index of their back colour.
constexpr int kDishColours = 2;              // Panel3 / Panel4
constexpr int kCategoryColours = 4;          // Panel5 / Panel6
constexpr int kSetMealColours = 6;           // Panel7 / Panel8
constexpr int kOrderKeyColours = 8;          // Panel9 / Panel10
constexpr int kOtherKeyColours = 10;         // Panel11 / Panel12

// The station's colours are read each time a set of keys is built.
std::pair<QColor, QColor> stationColours(int backIndex)
{
    // The font colour sits in the element right after its back colour, so an index passed here
    // must leave one more behind it. The array counts from 0 and the setting names from 1: index 8
    // reads Panel[8] and Panel[9], which are Panel9 and Panel10.
    const CounterSettings s = readCounterSettings();
    return {colorFromWin(s.Panel[backIndex]), colorFromWin(s.Panel[backIndex + 1])};
}

// Returns nullopt only when the dialog was left unconfirmed, which lets AddCounterSetMeal tell a
// cancelled choice from a confirmed one that holds no chosen dishes.
std::optional<TFrmBasePosBill::SetMealChoice> runTaoCanBOM(const QString& T_ID, QWidget* parent)
{
    frontdesk::TFrmBaseTaoCanBOM dialog(core::golPub().db(), T_ID, parent);
    dialog.exec();
    if (!dialog.confirmed())
        return std::nullopt;
    return TFrmBasePosBill::SetMealChoice{dialog.setMeal(), dialog.chosen()};
}

} // namespace

TFrmBasePosBill::TFrmBasePosBill(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBasePosBill>())
{
    ui->setupUi(this);
    setFunctionTag(frontdesk::kCounterBillScreen);
    frontdesk::applyTouchFont(this, 12);
    now = [] { return QDateTime::currentDateTime(); };
    // From here on each picker follows one rule: nullopt means the dialog was left without
    // confirming, and the handler that asked then returns without touching the line or the member.
    // A confirmed but empty text is still a value and counts as an answer.
    chooseSetMeal = [this](const QString& T_ID) { return runTaoCanBOM(T_ID, this); };
    chooseTaste = [this](const QString& note, qint64 dishKey) -> std::optional<TasteChoice> {
        frontdesk::TFrmBasePosBillKW dialog(db(), dishKey, note, core::ProgramKind::Quillet, this);
        dialog.exec();
        if (!dialog.confirmed())
            return std::nullopt;
        return TasteChoice{dialog.note(), dialog.charge()};
    };
    approveGift = [this]() -> std::optional<QString> {
        core::TFrmBaseMemo dialog(core::golPub(), core::MemoGift, this);
        dialog.exec();
        if (!dialog.confirmed())
            return std::nullopt;
        return dialog.resultText();
    };
    chooseSalesperson = [this]() -> std::optional<Salesperson> {
        frontdesk::TFrmBasePosBillYWY dialog(db(), core::ProgramKind::Quillet, this);
        dialog.exec();
        if (!dialog.confirmed())
            return std::nullopt;
        return Salesperson{dialog.employeeKey(), dialog.employeeName()};
    };
    typeNumber = [this] { return tableservice::SoftKeypad(tableservice::KeypadVariant::Counter, {}, this); };
    findMember = [this]() -> std::optional<Row> {
        TFrmBaseSelVIP dialog(db(), this);
        dialog.exec();
        if (!dialog.found())
            return std::nullopt;
        return dialog.client();
    };
    showMember = [this](qint64 clientKey) {
        TFrmBaseVIPInf screen(db(), clientKey, this);
        screen.exec();
    };
    // Two outputs hang on this one call. The display gets just the step, while the advert window
    // gets the complete list of lines each time, so it needs no knowledge of what changed; without
    // an order it gets an empty list.
    showOnDisplay = [this](const frontdesk::DisplayStep& step) {
        if (m_customerDisplay)
            m_customerDisplay->show(step);
        // The advert window's band follows the bill's lines.
        if (TFrmBaseAD* ad = TFrmBaseAD::instance()) {
            QList<AdvertLine> shown;
            if (m_order)
                for (const tableservice::OrderLine& l : m_order->lines())
                    shown.append({QString::number(l.No), l.C_Name, l.Amount.toString(), l.SPrice.toString(2),
                                  l.JPrice.toString(2), l.JGWay});
            ad->showLines(shown);
        }
    };

    // The bars and panels scroll by the keys of the screen, not by keys of their own.
    for (TButtonPanel* p : {ui->pnlType, ui->pnlSub, static_cast<TButtonPanel*>(ui->ChuPin), ui->SPJGWay, ui->pnlPayWays,
                            ui->pnlSchemes}) {
        p->upKey()->hide();
        p->downKey()->hide();
    }
    ui->pnlType->setButtonSize(QSize(kCategoryWidth, 60));
    ui->pnlSub->setButtonSize(QSize(kCategoryWidth, kSubCategoryBarHeight - 4));

    auto* letters = new core::TKeypad(frontdesk::searchLetterPad(), ui->tsLetters);
    letters->setObjectName(QStringLiteral("padLetters"));
    ui->vlLetters->addWidget(letters);
    auto* digits = new core::TKeypad(frontdesk::searchDigitPad(), ui->tsDigits);
    digits->setObjectName(QStringLiteral("padDigits"));
    ui->vlDigits->addWidget(digits);
    for (core::TKeypad* pad : {letters, digits})
        connect(pad, &core::TKeypad::typed, this, [this](const QString& t) {
            core::typeIntoField(ui->edtKw, t, false);
            // Focus goes back to the search box so that Enter, Escape and the arrows keep arriving
            // at its event filter after a press on the pad.
            ui->edtKw->setFocus();
        });

    connect(ui->pnlType, &TButtonPanel::clicked, this, [this](const QVariant& v, const QString&) { chooseCategory(v.toString()); });
    connect(ui->pnlSub, &TButtonPanel::clicked, this, [this](const QVariant& v, const QString&) {
        core::guarded([&] { ShowDishes(v.toString()); });
    });
    connect(ui->ChuPin, &frontdesk::TDishPanel::keyChosen, this, &TFrmBasePosBill::dishKeyChosen);
    connect(ui->SPJGWay, &TButtonPanel::clicked, this, &TFrmBasePosBill::cookingWayChosen);

    // The held scroll keys of the five panels.
    const QList<std::tuple<QPushButton*, TButtonPanel*, int>> scrollKeys{
        {ui->btnTypeUp, ui->pnlType, -1},       {ui->btnTypeDown, ui->pnlType, 1},
        {ui->btnSubUp, ui->pnlSub, -1},         {ui->btnSubDown, ui->pnlSub, 1},
        {ui->btnPayUp, ui->pnlPayWays, -1},     {ui->btnPayDown, ui->pnlPayWays, 1},
        {ui->btnSchemeUp, ui->pnlSchemes, -1},  {ui->btnSchemeDown, ui->pnlSchemes, 1},
        {ui->btnKWUp, ui->SPJGWay, -1},         {ui->btnKWDown, ui->SPJGWay, 1},
    };
    // The lambda takes panel and step by value because scrollKeys is a local list that is gone
    // once the constructor returns, long before a key is pressed.
    for (const auto& [key, panel, step] : scrollKeys) {
        frontdesk::repeatWhileHeld(key);
        connect(key, &QPushButton::clicked, panel, [panel, step] { panel->scrollBy(step); });
    }
    connect(ui->btnPageUp, &QPushButton::clicked, this, [this] { ui->ChuPin->scrollPages(-1); });
    connect(ui->btnPageDown, &QPushButton::clicked, this, [this] { ui->ChuPin->scrollPages(1); });
    const auto scrollLines = [this](int px) {
        QScrollBar* bar = ui->DBCtrlGrid1->verticalScrollBar();
        bar->setValue(bar->value() + px);
    };
    connect(ui->sbtLineUp, &QPushButton::clicked, this, [scrollLines] { scrollLines(-kLineHeight); });
    connect(ui->sbtLineDown, &QPushButton::clicked, this, [scrollLines] { scrollLines(kLineHeight); });
    // m_lineRows is read at the press, not now, because fitLines changes it with the height of the
    // list. With 8 rows in view a press moves by 8 × 65 = 520 pixels.
    connect(ui->btnDueUp, &QPushButton::clicked, this, [this, scrollLines] { scrollLines(-kLineHeight * m_lineRows); });
    connect(ui->btnDueDown, &QPushButton::clicked, this, [this, scrollLines] { scrollLines(kLineHeight * m_lineRows); });

    connect(ui->btnTaoCan, &QPushButton::clicked, this, &TFrmBasePosBill::btnTaoCanClick);
    connect(ui->btnMRTJ, &QPushButton::clicked, this, &TFrmBasePosBill::btnMRTJClick);
    connect(ui->btnExit, &QPushButton::clicked, this, &TFrmBasePosBill::btnExitClick);
    connect(ui->btnZuoFei, &QPushButton::clicked, this, &TFrmBasePosBill::btnZuoFeiClick);

    connect(ui->edtKw, &QLineEdit::textChanged, this, &TFrmBasePosBill::searchChanged);
    ui->edtKw->installEventFilter(this);
    connect(ui->btnBack, &QPushButton::clicked, this, [this] {
        core::backspaceField(ui->edtKw);
        ui->edtKw->setFocus();
    });
    connect(ui->btnSearchUp, &QPushButton::clicked, this, [this] { moveSearchRow(-1); });
    connect(ui->btnSearchDown, &QPushButton::clicked, this, [this] { moveSearchRow(1); });
    connect(ui->btnSearchOK, &QPushButton::clicked, this, &TFrmBasePosBill::btnSearchOKClick);
    connect(ui->grdSearch->view(), &QAbstractItemView::clicked, this, [this](const QModelIndex&) { btnSearchOKClick(); });
    ui->grdSearch->view()->installEventFilter(this);
    // The viewport is watched for its resize, on which eventFilter shares the new height out among
    // the lines again.
    ui->DBCtrlGrid1->viewport()->installEventFilter(this);

    connect(ui->sbtAdd, &QPushButton::clicked, this, &TFrmBasePosBill::sbtAddClick);
    connect(ui->sbtRedure, &QPushButton::clicked, this, &TFrmBasePosBill::sbtRedureClick);
    connect(ui->sbtAmount, &QPushButton::clicked, this, &TFrmBasePosBill::sbtAmountClick);
    connect(ui->sbtdelete, &QPushButton::clicked, this, &TFrmBasePosBill::sbtdeleteClick);
    connect(ui->sbtGive, &QPushButton::clicked, this, &TFrmBasePosBill::sbtGiveClick);
    connect(ui->sbtPrice, &QPushButton::clicked, this, &TFrmBasePosBill::sbtPriceClick);
    connect(ui->sbtUnit1, &QPushButton::clicked, this, [this] { unitKeyClick(1); });
    connect(ui->sbtUnit2, &QPushButton::clicked, this, [this] { unitKeyClick(2); });
    connect(ui->sbtUnit3, &QPushButton::clicked, this, [this] { unitKeyClick(3); });
    connect(ui->btnKW, &QPushButton::clicked, this, &TFrmBasePosBill::sbtKWClick);
    connect(ui->btnYWY, &QPushButton::clicked, this, &TFrmBasePosBill::sbtYWYClick);
    connect(ui->btnTS, &QPushButton::clicked, this, [this] { eatWayClick(kEatIn); });
    connect(ui->btnWM, &QPushButton::clicked, this, [this] { eatWayClick(kTakeAway); });
    connect(ui->sbtChupinType, &QPushButton::clicked, this, &TFrmBasePosBill::sbtChupinTypeClick);

    // The checkout enables its key when it joins the screen below.
    ui->btnGath->setEnabled(false);
    ui->btnSongCan->setEnabled(true);
    ui->bsSkinEdit1->setEnabled(true);
    connect(ui->btnSongCan, &QPushButton::clicked, this, &TFrmBasePosBill::btnSongCanClick);
    callerIdSource = [] { return platform::callerIdSourceFromSettings(); };
    // The database is passed as a function, so golPub is asked when the box needs it and not while
    // the screen is being built.
    m_callerId = std::make_unique<CallerIdBox>(ui->lblCallerId, ui->lblLastDelivery, ui->bsSkinEdit1,
                                               [this]() -> core::Db& { return db(); });
    // There is no order yet, so this call leaves the unit keys blank and disabled and the price
    // key off until a line is selected.
    showLineKeys();

    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &TFrmBasePosBill::ClockTimer);
    m_checkout = new TCounterCheckout(*this);
    // The sale's two steps on the station's display ("找赎:" leaves the welcome on it), and
    // the command codes typed into the amount box.
    m_checkout->display = [this](const QString& label, const QString& amount) {
        // The display model is made in FormShow, not in this constructor, so the checkout can hold
        // this callback before there is anything to show on.
        if (!m_customerDisplay)
            return;
        if (label == QStringLiteral("实收:"))
            m_customerDisplay->saving(amount);
        else if (label == QStringLiteral("找赎:"))
            m_customerDisplay->saved(amount);
    };
    // The bill number is passed as a function because m_lastBNo changes with each sale; a copy
    // taken here would stay at the value it had during construction.
    if (auto* amountBox = findChild<QLineEdit*>(QStringLiteral("Edit1")))
        attachCounterCommands(amountBox, {this, [this] { return m_lastBNo; }});
}

TFrmBasePosBill::~TFrmBasePosBill()
{
    delete m_checkout;   // before the widgets it works go
    m_callerId.reset();
}

core::Db& TFrmBasePosBill::db() const
{
    return core::golPub().db();
}

QWidget* TFrmBasePosBill::linePanel(int index) const
{
    // Index -1 stands for "no line", and selectLine passes it on unchecked, so an index outside
    // the list has to give null and not reach into it.
    return index >= 0 && index < m_linePanels.size() ? m_linePanels[index] : nullptr;
}

void TFrmBasePosBill::FormShow()
{
    // An error in any step skips the steps after it, so the order matters: values first, then
    // colours and window, then displays, key panels and last the empty bill. m_shown is set
    // outside the guard, so later activations still maximise the window after a failed opening.
    core::guarded([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        // 1: the station's values, taken for as long as the screen is open; the picture
        // page, and the digits on the search page.
        m_values = readCounterBillValues();
        ui->pcRight->setCurrentWidget(ui->tsGraphic);
        ui->pcKeys->setCurrentWidget(ui->tsDigits);
        // 2: the order keys' colours, the operator, the window, the search grid's header.
        colourKeys();
        ui->lblOperator->setText(QStringLiteral("操作员: ") + pub.currentOperator.UName);
        FormActivate();
        QPalette header = ui->grdSearch->view()->palette();
        header.setColor(QPalette::Button, palette().color(QPalette::Window));
        ui->grdSearch->setPalette(header);
        m_displayStarted = false;
        // Once per opening, however often the window is shown again.
        if (!m_customerDisplay) {
            m_customerDisplay = std::make_unique<CounterScreenDisplay>();
            // The callback is set before opened() so that whatever opened() sends out can already
            // reach the advert window. The window is looked up on each call because it may be
            // opened or closed while this screen stays up.
            m_customerDisplay->display().advert = [](const QString& label, const QString& amount) {
                if (TFrmBaseAD* ad = TFrmBaseAD::instance())
                    ad->showAmount(label, amount);
            };
            m_customerDisplay->opened(m_values.displayPort);
        }
        // 7: no delivery record yet; the caller-id box, once per opening.
        m_delivery.reset();
        if (!m_callerIdOpened) {
            // The flag is set before open(), so a source that fails to open is not tried again
            // when the window is shown once more.
            m_callerIdOpened = true;
            m_callerId->open(callerIdSource ? callerIdSource() : nullptr);
        }
        // The timer's first tick comes only after its interval of one second; this direct call
        // fills the clock label until then.
        ClockTimer();
        m_clock.start();
        // 3 and 4: the category bar; the cooking ways unless they wait for a dish.
        m_dishPictures = frontdesk::PictureFolder(pub.programDir, pub.option.imgFile, QString::fromLatin1(frontdesk::kDishPictures));
        m_setMealPictures =
            frontdesk::PictureFolder(pub.programDir, pub.option.imgFile, QString::fromLatin1(frontdesk::kSetMealPictures));
        ui->ChuPin->setButtonSize(QSize(m_values.buttons.width, m_values.buttons.height));
        buildCategoryBar();
        // With ownWaysOnly the cooking ways belong to single dishes, so the panel stays hidden
        // until AddCounterDish asks for those of the dish just added. Otherwise key 0, meaning no
        // particular dish, fills it at once.
        if (m_values.ownWaysOnly)
            ui->SPJGWay->hide();
        else
            ShowCookingWays(0);
        // 5: the search list; no bill yet.
        m_searchDishes = frontdesk::loadCodePageDishes(db());
        // m_searchShown holds indexes into m_searchDishes, so it has to be worked out again
        // whenever that list is reloaded; old indexes could point at other dishes or past the end.
        searchChanged(ui->edtKw->text());
        m_header.reset();
        m_order.reset();
        showHeader();
        showLines();
        m_busy = false;
    });
    m_shown = true;
}

void TFrmBasePosBill::showEvent(QShowEvent* e)
{
    core::TFrmBase::showEvent(e);
    fitLines();
}

void TFrmBasePosBill::fitLines()
{
    // 7: as many lines as the list's height holds at 65 pixels each, sharing its height.
    const int height = ui->DBCtrlGrid1->viewport()->height();
    // At least one row is counted, which also keeps the division below from dividing by zero. A
    // height of 400 gives 400 / 65 = 6 rows of 400 / 6 = 66 pixels. A height of 30 gives one row,
    // and the lower limit of 65 × 2 / 3 = 43 pixels then wins over 30.
    m_lineRows = qMax(1, height / kLineHeight);
    const int line = qMax(kLineHeight * 2 / 3, height / m_lineRows);
    for (QWidget* p : std::as_const(m_linePanels))
        p->setFixedHeight(line);
}

void TFrmBasePosBill::changeEvent(QEvent* e)
{
    core::TFrmBase::changeEvent(e);
    // Qt sends ActivationChange both on gaining and on losing activation, hence the isActiveWindow
    // test. m_shown holds this back until FormShow has run.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && m_shown)
        FormActivate();
}

void TFrmBasePosBill::FormActivate()
{
    // FormShow and each later activation come through here, so a window that is already maximised
    // is left alone.
    if (!isMaximized())
        frontdesk::showMaximisedFrameless(this);
}

void TFrmBasePosBill::done(int r)
{
    // The caller-id box and the counter's own display model close with the screen once
    // they are started here; the clock stops now.
    m_clock.stop();
    // The pointer is still null when FormShow stopped on an error before making the display model.
    if (m_customerDisplay)
        m_customerDisplay->closed();
    m_callerId->close();
    core::TFrmBase::done(r);
}

// Runs once per FormShow, so a change to these colours appears at the next showing. The dish,
// category and cooking-way panels differ: they read their colours each time they are filled.
void TFrmBasePosBill::colourKeys()
{
    const auto [back, font] = stationColours(kOrderKeyColours);
    for (TSkinButton* b : {ui->btnKW, ui->btnKWUp, ui->btnKWDown})
        b->setColours(back, font);
    ui->pnlPayWays->setColours(back, font);
    const auto [otherBack, otherFont] = stationColours(kOtherKeyColours);
    ui->pnlSchemes->setColours(otherBack, otherFont);
}

// ---------------------------------------------------------------- the dish area

void TFrmBasePosBill::buildCategoryBar()
{
    const Rows top = frontdesk::loadTopCategories(db());
    QList<TButtonPanel::Item> items;
    for (const Row& r : top)
        items.append({frontdesk::breakCaption(r.text(QStringLiteral("TName"))), r.text(QStringLiteral("ID"))});
    const auto [back, font] = stationColours(kCategoryColours);
    ui->pnlType->setColours(back, font);
    ui->pnlType->setItems(items);
    // Without a top category there is no branch to show: the areas stay empty.
    if (top.isEmpty()) {
        // The panels keep their keys between fillings, so the keys of an earlier showing are
        // cleared here explicitly.
        ui->pnlSub->setItems({});
        ui->pXL->setFixedHeight(0);
        ui->ChuPin->setKeys({});
        return;
    }
    // This call also fills the dish area with the dishes of the first category. ShowDishes with an
    // empty code must therefore come after it; the other way round the screen would open on one
    // category only.
    chooseCategory(top.first().text(QStringLiteral("ID")));
    // The opening shows every dish, whatever category's branch the bar shows.
    ShowDishes(QString());
}

void TFrmBasePosBill::chooseCategory(const QString& code)
{
    // chooseCategory has a guard of its own although FormShow already runs under one: an error in
    // the first category ends here, and buildCategoryBar still goes on to show the complete dish
    // list.
    core::guarded([&] {
        const Rows branch = frontdesk::loadCategoryBranch(db(), code);
        QList<TButtonPanel::Item> items;
        for (const Row& r : frontdesk::subCategoriesOf(branch))
            items.append({frontdesk::breakCaption(r.text(QStringLiteral("TName"))), r.text(QStringLiteral("ID"))});
        const auto [back, font] = stationColours(kCategoryColours);
        ui->pnlSub->setColours(back, font);
        ui->pnlSub->setItems(items);
        // The branch that supplies the keys also decides the height of their bar, so both always
        // come from the same load.
        ui->pXL->setFixedHeight(subCategoryBarHeight(branch));
        ShowDishes(code);
    });
}

// Dishes, specials and set meals share the one panel ChuPin, which keeps the size, extra width and
// colours of its last use. Each filling therefore calls this before setKeys; leaving it out would
// show, say, dishes in the size and colours of set meals.
void TFrmBasePosBill::dishAreaAs(const QSize& size, int extraWidth, int backKey)
{
    const auto [back, font] = stationColours(backKey);
    ui->ChuPin->setButtonSize(size);
    ui->ChuPin->setExtraWidth(extraWidth);
    ui->ChuPin->setColours(back, font);
}

void TFrmBasePosBill::ShowDishes(const QString& code)
{
    // Only the counter's own dishes is a switch read at each build.
    const bool tamselOnly = readCounterSettings().bsSkinCheckRadioBox8;
    dishAreaAs(QSize(m_values.buttons.width, m_values.buttons.height), kDishAreaExtra, kDishColours);
    ui->ChuPin->setKeys(counterDishKeys(db(), code, tamselOnly, m_values.showPrices), m_dishPictures);
    // The scroll bar belongs to the panel and not to the list of keys, so without this a short
    // list could open at the position left by a long one.
    ui->ChuPin->area()->verticalScrollBar()->setValue(0);
}

void TFrmBasePosBill::showSetMeals()
{
    dishAreaAs(kSetMealKey, 0, kSetMealColours);
    ui->ChuPin->setKeys(frontdesk::setMealKeys(frontdesk::loadPosSetMeals(db())), m_setMealPictures);
    ui->ChuPin->area()->verticalScrollBar()->setValue(0);
}

void TFrmBasePosBill::btnTaoCanClick()
{
    core::guarded([&] {
        // The key's own caption decides the direction: it names what the next press will show. It
        // is changed only after the new keys are in place, so a failed load leaves the key
        // offering the same switch again.
        if (ui->btnTaoCan->text() == QStringLiteral("套餐")) {
            showSetMeals();
            ui->btnTaoCan->setText(QStringLiteral("出品"));
        } else {
            ShowDishes(QString());
            ui->btnTaoCan->setText(QStringLiteral("套餐"));
        }
    });
}

void TFrmBasePosBill::btnMRTJClick()
{
    core::guarded([&] {
        ui->pcRight->setCurrentWidget(ui->tsGraphic);
        // Clearing the box fires textChanged, so searchChanged rebuilds the list without a filter.
        ui->edtKw->clear();
        dishAreaAs(QSize(m_values.buttons.width, m_values.buttons.height), kDishAreaExtra, kDishColours);
        ui->ChuPin->setKeys(frontdesk::specialKeys(tableservice::specialsInForce(db(), now())), m_dishPictures);
        ui->ChuPin->area()->verticalScrollBar()->setValue(0);
    });
}

void TFrmBasePosBill::ShowCookingWays(qint64 dishKey)
{
    core::guarded([&] {
        const std::optional<Rows> ways = frontdesk::loadCookingWays(db(), dishKey, m_values.ownWaysOnly);
        // No value and an empty list are different answers: no value hides the panel, while an
        // empty list shows it without keys.
        if (!ways) {
            ui->SPJGWay->setItems({});
            ui->SPJGWay->hide();
            return;
        }
        QList<TButtonPanel::Item> items;
        for (const Row& w : *ways) {
            // The price travels as the key's value and comes back to cookingWayChosen as the
            // charge to parse, so a missing price is written as "0" and not left as empty text.
            const QString price = w.text(QStringLiteral("JPrice"));
            items.append({w.text(QStringLiteral("JGWay")), price.isEmpty() ? QStringLiteral("0") : price});
        }
        const auto [back, font] = stationColours(kOtherKeyColours);
        ui->SPJGWay->show();
        ui->SPJGWay->setColours(back, font);
        // Half the panel's height makes two rows of keys, with 20 pixels as the least: a height of
        // 120 gives keys of 60, and a height of 30 gives 20 instead of 15.
        ui->SPJGWay->setButtonSize(QSize(m_values.buttons.width, qMax(20, ui->SPJGWay->height() / 2)));
        ui->SPJGWay->setExtraWidth(kDishAreaExtra);
        ui->SPJGWay->setItems(items);
    });
}

// ---------------------------------------------------------------- adding to the bill

void TFrmBasePosBill::dishKeyChosen(const DishKey& key)
{
    switch (key.kind) {
    case DishKey::Kind::SoldOut: {
        // The name comes from the search list; when the code is not found there, it is recovered
        // from the key's caption. The part before the first blank line is taken and its line
        // breaks are removed: "宫保\n鸡丁\n\n38.00" becomes "宫保鸡丁".
        QString name = dishNameOf(m_searchDishes, key.code);
        if (name.isEmpty())
            name = key.caption.section(QStringLiteral("\n\n"), 0, 0).remove(QLatin1Char('\n'));
        core::ShowDlg(soldOutText(name), false);
        return;
    }
    case DishKey::Kind::SetMeal:
        AddCounterSetMeal(key.code);
        return;
    case DishKey::Kind::Dish:
    case DishKey::Kind::Special:
        AddCounterDish(key.code);
        return;
    }
}

// Safe to call before any change, since it does nothing once there is an order. It reaches the
// database and can throw, so the callers run it inside core::guarded. The result is true whether
// the bill is new or was already there; failure shows only as an exception.
bool TFrmBasePosBill::startBillIfNone()
{
    if (m_order)
        return true;
    const core::TZuzOvoPublic& pub = core::golPub();
    CounterBillDefaults d;
    d.tableCode = m_values.tableCode;
    d.disFAAut_ID = pub.option.disFAAut_ID;
    d.XFAut_ID = pub.option.XFAut_ID;
    d.TCWay = pub.option.TCWay;
    // An operator id that is not a number turns into 0 here, without an error.
    d.numbering.U_ID = pub.currentOperator.U_ID.toInt();
    // The header comes first because the order takes BNo and R_ID from it. If this call throws,
    // neither part has been set and the next press starts afresh.
    m_header = startCounterBill(db(), d, now());
    tableservice::OrderBill bill;
    bill.BNo = m_header->BNo;
    bill.R_ID = m_header->R_ID;
    tableservice::OrderOptions o = tableservice::frontDeskOrderOptions(core::ProgramKind::Quillet);
    o.isBillMan = pub.option.isBillMan;
    o.operatorName = pub.currentOperator.UName;
    o.kitchen = core::KitchenOptions::from(pub.option);
    o.recalc = core::RecalcOptions::from(pub.option);
    m_order = std::make_unique<DishOrder>(bill, o);
    ui->pcInfo->setCurrentWidget(ui->tsBillInfo);
    showHeader();
    return true;
}

void TFrmBasePosBill::AddCounterDish(const QString& C_ID)
{
    if (C_ID.trimmed().isEmpty())
        return;
    // The flag carries success out of the guard. The taste dialog must open outside it, after the
    // line has been posted, because sbtKWClick works on the current line and has its own guard for
    // the change.
    bool added = false;
    core::guarded([&] {
        startBillIfNone();
        if (!m_order->addDish(db(), C_ID, {}, now()))
            return;
        added = true;
        // The new dish is the last line of the order, so its key is read from there. linePosted
        // then makes the same line current, and a cooking way pressed next goes to this dish.
        ShowCookingWays(m_order->lines().last().B_ChuPinAut_ID);
        linePosted(int(m_order->lines().size()) - 1);
        ui->edtKw->clear();
    });
    // The station may ask for the dish's notes as soon as it is on the bill.
    if (added && m_values.tasteAfterDish)
        sbtKWClick();
}

void TFrmBasePosBill::AddCounterSetMeal(const QString& T_ID)
{
    if (T_ID.isEmpty())
        return;
    // The bill is started before the picker opens, so cancelling the picker leaves a bill without
    // lines; sbtdeleteClick can give it up. The picker itself runs between two guards, not inside
    // one.
    if (!core::guarded([&] { startBillIfNone(); }))
        return;
    const std::optional<SetMealChoice> choice = chooseSetMeal(T_ID);
    if (!choice)
        return;
    core::guarded([&] {
        frontdesk::addChosenSetMeal(db(), *m_order, choice->setMeal.integer(QStringLiteral("Aut_ID")), choice->chosen, now());
        linePosted(int(m_order->lines().size()) - 1);
    });
}

void TFrmBasePosBill::cookingWayChosen(const QVariant& charge, const QString& caption)
{
    const int row = currentRow();
    if (row < 0)
        return;
    changeLine(row, [&] {
        frontdesk::addCookingWay(*m_order, row, caption, core::Money::parse(charge.toString()));
    });
}

// ---------------------------------------------------------------- the line keys

int TFrmBasePosBill::currentRow() const
{
    // m_currentLine can point past the end or at nothing after lines have gone, so the handlers
    // index lines() with this checked value. -1 covers both "no bill" and "no line", and each
    // handler returns on it.
    return m_order && m_currentLine >= 0 && m_currentLine < m_order->lines().size() ? m_currentLine : -1;
}

// The edit is passed in as a function so that one place decides what follows: a redraw and a
// display step after success, just the selection after a refusal. Callers check the row first; the
// edit must not redraw anything itself.
void TFrmBasePosBill::changeLine(int row, const std::function<void()>& change)
{
    // A refused change leaves the line as it was, and it stays current.
    if (core::guarded(change))
        linePosted(row);
    else
        selectLine(row);
}

void TFrmBasePosBill::linePosted(int row)
{
    // The order of the calls counts. showLines replaces the panels, so the selection can only be
    // applied afterwards, and it writes lblDue, whose text is sent to the display below.
    showLines();
    selectLine(row);
    if (m_busy || row < 0 || row >= m_order->lines().size())
        return;
    const OrderLine& l = m_order->lines()[row];
    showOnDisplay({QStringLiteral("合计:"), ui->lblDue->text(), l.SPrice.toString(2), l.C_Name});
}

void TFrmBasePosBill::lineDeleted()
{
    showLines();
    // The last remaining line becomes current. With none left this is selectLine(-1), which
    // highlights nothing and switches off the unit and price keys.
    selectLine(linePanelCount() - 1);
    if (!m_busy)
        showOnDisplay({QStringLiteral("合计:"), ui->lblDue->text(), QString(), QStringLiteral("欢迎光临")});
}

void TFrmBasePosBill::showLineKeys()
{
    // The unit keys act on a dish line, with the units of its dish; "价格" on a line whose
    // dish takes a price at ordering.
    const int row = currentRow();
    const OrderLine* l = row >= 0 ? &m_order->lines()[row] : nullptr;
    // The keys start out blank, and blank keys are disabled below. They stay so when no line is
    // current, when the line takes no unit keys, or when its dish is not in the list loaded by
    // FormShow.
    std::array<UnitKey, 3> keys{};
    if (l && takesUnitKeys(*l))
        for (const Row& d : std::as_const(m_searchDishes))
            if (d.integer(QStringLiteral("Aut_ID")) == l->B_ChuPinAut_ID) {
                keys = unitKeysOf(d);
                break;
            }
    TSkinButton* const unitKeys[] = {ui->sbtUnit1, ui->sbtUnit2, ui->sbtUnit3};
    for (int k = 0; k < 3; ++k) {
        unitKeys[k]->setText(keys[k].caption);
        unitKeys[k]->setValue(keys[k].price.toVariant());
        unitKeys[k]->setEnabled(!keys[k].caption.isEmpty());
    }
    ui->sbtPrice->setEnabled(l && l->isPrice);
}

void TFrmBasePosBill::unitKeyClick(int unit)
{
    const int row = currentRow();
    if (row < 0 || !takesUnitKeys(m_order->lines()[row]))
        return;
    // setUnit works with the database as well as the line, so an error there also ends in
    // changeLine's guard and keeps the line current.
    changeLine(row, [&] { m_order->setUnit(db(), row, unit, now()); });
}

void TFrmBasePosBill::sbtAddClick()
{
    const int row = currentRow();
    if (row >= 0)
        changeLine(row, [&] { frontdesk::addOne(*m_order, row); });
}

void TFrmBasePosBill::sbtRedureClick()
{
    const int row = currentRow();
    if (row >= 0)
        changeLine(row, [&] { frontdesk::takeOne(*m_order, row); });
}

void TFrmBasePosBill::sbtAmountClick()
{
    const int row = currentRow();
    if (row < 0 || m_order->lines()[row].isMember())
        return;
    // The entry is not examined here; it goes to typeAmount as typed. If that throws, changeLine
    // leaves the line as it was.
    const QString typed = typeNumber();
    changeLine(row, [&] { typeAmount(*m_order, row, typed); });
}

void TFrmBasePosBill::sbtPriceClick()
{
    const int row = currentRow();
    if (row < 0 || !m_order->lines()[row].isPrice)
        return;
    const QString typed = typeNumber();
    changeLine(row, [&] { typePrice(*m_order, row, typed); });
}

void TFrmBasePosBill::sbtdeleteClick()
{
    // Deleting takes two stages: presses remove lines until the order is empty, and one more press
    // gives up the bill itself. With no order at all this branch is skipped, currentRow returns -1
    // and nothing happens.
    if (m_order && m_order->lines().isEmpty()) {
        // Nothing left to delete: the bill is given up, its number stays used.
        m_order.reset();
        m_header.reset();
        m_delivery.reset();
        ui->bsSkinEdit1->clear();
        showHeader();
        showLines();
        return;
    }
    const int row = currentRow();
    if (row < 0)
        return;
    if (core::guarded([&] { frontdesk::deleteLine(*m_order, row); }))
        lineDeleted();
}

void TFrmBasePosBill::sbtGiveClick()
{
    const int row = currentRow();
    if (row < 0)
        return;
    // The approval is asked before anything changes, so a dialog left without confirming leaves
    // the line at its price.
    const std::optional<QString> reason = approveGift();
    if (!reason)
        return;
    changeLine(row, [&] { giveCounterLine(*m_order, row, *reason); });
}

void TFrmBasePosBill::sbtKWClick()
{
    const int row = currentRow();
    if (row < 0)
        return;
    // A copy, not a reference: the dialog runs its own event loop, and TypeName is still needed
    // once it has closed.
    const OrderLine l = m_order->lines()[row];
    const std::optional<TasteChoice> taste = chooseTaste(l.JGWay, l.B_ChuPinAut_ID);
    if (!taste)
        return;
    // The picker's charge replaces the line's.
    changeLine(row, [&] { m_order->setNotes(row, l.TypeName, taste->note, taste->charge); });
}

void TFrmBasePosBill::sbtYWYClick()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const std::optional<Salesperson> who = chooseSalesperson();
    if (!who)
        return;
    changeLine(row, [&] { m_order->setEmployee(row, who->key, who->name); });
}

// The way of eating belongs to the header and not to a line, so this key works before the first
// dish and starts the bill if need be.
void TFrmBasePosBill::eatWayClick(const QString& word)
{
    core::guarded([&] {
        startBillIfNone();
        setEatWay(*m_header, word);
        showHeader();
    });
}

void TFrmBasePosBill::sbtChupinTypeClick()
{
    // One key has two uses. Once a member is attached (CAut_ID is not 0) it shows that member;
    // before that it looks for one. The search runs ahead of startBillIfNone, so cancelling it
    // starts no bill and uses up no number.
    if (m_header && m_header->CAut_ID != 0) {
        showMember(m_header->CAut_ID);
        return;
    }
    const std::optional<Row> client = findMember();
    if (!client)
        return;
    core::guarded([&] {
        startBillIfNone();
        attachMember(db(), *m_header, *client);
        showHeader();
    });
}

// ---------------------------------------------------------------- the bill shown

void TFrmBasePosBill::showHeader()
{
    // Without a bill an empty header blanks the fields, an invalid date giving empty text. The
    // discount needs the separate test below because even an empty header holds a number there,
    // which would be printed.
    const CounterHeader h = m_header.value_or(CounterHeader{});
    ui->vlBNo->setText(h.BNo);
    ui->vlXDate->setText(h.X_Date.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    ui->vlCName->setText(h.C_Name);
    ui->vlRemark->setText(h.Remark);
    ui->vlDisCount->setText(m_header ? h.disCount.toString() : QString());
}

void TFrmBasePosBill::showLines()
{
    // The panels are deleted at once, not by deleteLater, so this must not run from inside an
    // event of one of them. A press on a line keeps to that: eventFilter only calls selectLine,
    // which restyles the panels and does not rebuild them.
    qDeleteAll(m_linePanels);
    m_linePanels.clear();
    QWidget* inner = ui->DBCtrlGrid1->widget();
    auto* list = qobject_cast<QVBoxLayout*>(inner->layout());
    // Only a vertical box layout can stack the panels. Any other layout is removed first, because
    // Qt will not install a second one on a widget that already has one; later calls find the box
    // layout and reuse it.
    if (!list) {
        delete inner->layout();
        list = new QVBoxLayout(inner);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(0);
        list->setAlignment(Qt::AlignTop);
    }
    core::Money due;
    const QList<OrderLine> lines = m_order ? m_order->lines() : QList<OrderLine>();
    for (int i = 0; i < lines.size(); ++i) {
        const OrderLine& l = lines[i];
        due += l.Total + l.JPrice;
        const frontdesk::LineKind kind = frontdesk::lineKindOf(l.isTaoCan, l.B_TaoCanAut_ID, l.C_Name);
        auto* panel = new QFrame(inner);
        panel->setObjectName(QStringLiteral("linePanel%1").arg(i));
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setProperty("lineKind", int(kind));
        auto* g = new QGridLayout(panel);
        g->setContentsMargins(3, 1, 3, 1);
        g->setSpacing(1);
        // Unsaved lines carry a red number.
        auto* badge = new QLabel(l.No > 0 ? QString::number(l.No) : QString(), panel);
        badge->setObjectName(QStringLiteral("badge"));
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedWidth(28);
        badge->setStyleSheet(QStringLiteral("QLabel { background-color: red; color: white; }"));
        auto* name = new QLabel(l.C_Name, panel);
        name->setObjectName(QStringLiteral("name"));
        name->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: %2; }")
                                .arg(kind == frontdesk::LineKind::Dish ? QStringLiteral("white") : QStringLiteral("yellow"),
                                     kind == frontdesk::LineKind::SetMealPart ? QStringLiteral("normal") : QStringLiteral("bold")));
        auto* figures = new QLabel(QStringLiteral("%1 %2 × %3").arg(l.Unit, l.Amount.toString(), l.SPrice.toString(2)), panel);
        figures->setObjectName(QStringLiteral("figures"));
        figures->setStyleSheet(QStringLiteral("QLabel { color: white; }"));
        // Only what differs from the ordinary is listed. With JGWay "少辣", a charge of 2, a
        // discount of 1, no TCEName and a price of 30 instead of 38, the text is "少辣 +2.00 原价
        // 38.00". simplified() closes the double gaps that empty parts leave.
        QStringList extras{l.JGWay};
        if (!l.JPrice.isZero())
            extras << QStringLiteral("+") + l.JPrice.toString(2);
        if (l.disCount != core::Money::fromInt(1))
            extras << l.disCount.toString();
        extras << l.TCEName;
        if (l.DYPrice != l.SPrice && !l.isMember())
            extras << QStringLiteral("原价 ") + l.DYPrice.toString(2);
        auto* extra = new QLabel(extras.join(QLatin1Char(' ')).simplified(), panel);
        extra->setObjectName(QStringLiteral("extra"));
        extra->setStyleSheet(QStringLiteral("QLabel { color: white; }"));
        g->addWidget(badge, 0, 0, 2, 1);
        g->addWidget(name, 0, 1);
        g->addWidget(figures, 1, 1);
        g->addWidget(extra, 0, 2, 2, 1, Qt::AlignRight);
        // The rule names this one panel because QLabel is itself a QFrame: a plain QFrame rule
        // would also colour the labels, and with them the red badge.
        panel->setStyleSheet(QStringLiteral("QFrame#%1 { background-color: #404040; }").arg(panel->objectName()));
        // The labels let mouse presses through to the panel, so watching the panel catches a press
        // anywhere on the line.
        panel->installEventFilter(this);
        list->addWidget(panel);
        m_linePanels.append(panel);
    }
    fitLines();
    // For a bill with lines the amount comes from counterDue, which also takes the header and the
    // checkout options into account and replaces the plain sum collected in the loop.
    if (m_header && m_order && !m_order->lines().isEmpty())
        due = counterDue(db(), *m_header, m_order->lines(), tableservice::CheckoutOptions::from(core::golPub().option));
    ui->lblDue->setText(due.toString(2));
    // After lines have gone the selection moves to the last one: index 4 with 3 panels becomes 2,
    // and with no panels it becomes -1.
    if (m_currentLine >= m_linePanels.size())
        m_currentLine = int(m_linePanels.size()) - 1;
    selectLine(m_currentLine);
}

void TFrmBasePosBill::selectLine(int index)
{
    // The index is stored without a check; one outside the list highlights no line, and currentRow
    // answers -1 for it. It must be stored before showLineKeys, which reads it back through
    // currentRow.
    m_currentLine = index;
    for (int i = 0; i < m_linePanels.size(); ++i) {
        QWidget* p = m_linePanels[i];
        p->setStyleSheet(QStringLiteral("QFrame#%1 { background-color: %2; }")
                             .arg(p->objectName(), i == index ? QStringLiteral("#1f5fa0") : QStringLiteral("#404040")));
    }
    if (QWidget* p = linePanel(index))
        ui->DBCtrlGrid1->ensureWidgetVisible(p);
    showLineKeys();
}

// ---------------------------------------------------------------- the search page

void TFrmBasePosBill::searchChanged(const QString& text)
{
    // Grid rows and dishes are linked only through these indexes: if the search gives 4 and 9,
    // grid row 1 is m_searchDishes[9]. The grid must therefore show them in exactly this order.
    m_searchShown = frontdesk::searchCodePage(m_searchDishes, text);
    Rows shown;
    shown.reserve(m_searchShown.size());
    for (int i : m_searchShown)
        shown.append(m_searchDishes[i]);
    tableservice::showRows(ui->grdSearch, shown,
                           {{"C_ID", "编号"}, {"C_Name", "出品名称"}, {"CodeBar", "条码"}, {"JianPin", "助记码"}});
    // Putting the cursor on the first hit lets Enter take it straight after typing.
    if (!shown.isEmpty())
        ui->grdSearch->setCurrentRow(0);
}

void TFrmBasePosBill::moveSearchRow(int step)
{
    // The cursor stops at both ends instead of wrapping round. From no row at all (-1) a step down
    // lands on row 0.
    const int row = ui->grdSearch->currentRow() + step;
    if (row >= 0 && row < m_searchShown.size())
        ui->grdSearch->setCurrentRow(row);
}

void TFrmBasePosBill::btnSearchOKClick()
{
    const int row = ui->grdSearch->currentRow();
    if (row < 0 || row >= m_searchShown.size())
        return;
    const Row& dish = m_searchDishes[m_searchShown[row]];
    // A sold-out dish is refused here because this way in skips dishKeyChosen, where the picture
    // keys have the same check.
    if (dish.flag(QStringLiteral("isGQ"))) {
        core::ShowDlg(soldOutText(dish.text(QStringLiteral("C_Name"))), false);
        return;
    }
    AddCounterDish(dish.text(QStringLiteral("C_ID")));
}

bool TFrmBasePosBill::eventFilter(QObject* watched, QEvent* event)
{
    // The resize is not swallowed: it runs on to the base class at the end, so the list still
    // handles it.
    if (watched == ui->DBCtrlGrid1->viewport() && event->type() == QEvent::Resize)
        fitLines();
    const bool searchBox = watched == ui->edtKw;
    // The box and the grid share these keys, so typing and choosing need no change of focus.
    // Returning true keeps the key from the widget itself; other keys fall through and reach it as
    // usual.
    if ((searchBox || watched == ui->grdSearch->view()) && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The row the cursor shows, as "确定" takes it.
            btnSearchOKClick();
            return true;
        case Qt::Key_Escape:
            ui->edtKw->clear();
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            moveSearchRow(k->key() == Qt::Key_Up ? -1 : 1);
            return true;
        default:
            break;
        }
    }
    if (searchBox && event->type() == QEvent::MouseButtonPress) {
        // An empty result leaves the text as it was. A new text goes through setText, whose
        // textChanged brings the list up to date.
        const QString typed = core::TouchKeyboard(0, nullptr, this);
        if (!typed.isEmpty())
            ui->edtKw->setText(typed);
        ui->edtKw->setFocus();
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        // The position in m_linePanels is the row in the order, since showLines adds both in step.
        // Anything else that is pressed gives -1 and goes on to the base class.
        const int i = m_linePanels.indexOf(qobject_cast<QWidget*>(watched));
        if (i >= 0) {
            selectLine(i);
            return true;
        }
    }
    return core::TFrmBase::eventFilter(watched, event);
}

void TFrmBasePosBill::keyPressEvent(QKeyEvent* e)
{
    // The arrows move the line the line keys act on, as a press on a line does.
    if ((e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) && linePanelCount() > 0) {
        const int step = e->key() == Qt::Key_Up ? -1 : 1;
        // The result is held within the list: with 3 lines, Down from row 2 stays at 2, and Up
        // from -1 goes to 0. While the search box or its grid has the focus, eventFilter uses up
        // the arrows for the search cursor instead.
        selectLine(qBound(0, m_currentLine + step, linePanelCount() - 1));
        return;
    }
    core::TFrmBase::keyPressEvent(e);
}

// ---------------------------------------------------------------- leaving, voiding, the clock

void TFrmBasePosBill::btnExitClick()
{
    if (!core::ShowDlg(QStringLiteral("是否要退出开单收银操作？"), true))
        return;
    // What was not saved is dropped with the screen.
    m_order.reset();
    m_header.reset();
    reject();
}

void TFrmBasePosBill::btnZuoFeiClick()
{
    core::guarded([&] {
        // The registry hands back a screen that is owned here, so it is freed when the dialog has
        // closed. Null means that no such screen could be made.
        std::unique_ptr<core::TFrmBase> screen(core::createFunctionScreen(kCounterVoidScreen));
        if (!screen) {
            core::ShowDlg(QStringLiteral("作废单据暂不可用，请联系软件供应商。"), false);
            return;
        }
        screen->setFunctionTag(kCounterVoidScreen);
        screen->exec();
    });
}

void TFrmBasePosBill::ClockTimer()
{
    frontdesk::showStationClock(ui->lblClock, now(), core::golPub().isPractice, m_blink);
}

// ---------------------------------------------------------------- delivery orders

void TFrmBasePosBill::btnSongCanClick()
{
    if (m_busy)
        return;
    // Carries the prepared sale out of the guard. It stays empty after a refusal, after an error
    // and after the dispatch screen was opened, so the single test below covers each of these.
    std::optional<CounterSale> sale;
    core::guarded([&] {
        try {
            core::TZuzOvoPublic& pub = core::golPub();
            if (!core::IsOnShift(pub))
                throw core::UserError(QString::fromUtf8(kCounterNotOnShift));
            if ((pub.currentOperator.PosRight & core::kPosRightPay) == 0)
                throw core::UserError(QString::fromUtf8(tableservice::kNoPaymentRight));
            // Without anything to deliver the same key opens the dispatch of delivery orders. The
            // shift and the payment right have already been checked by then, so they apply to both
            // uses.
            if (!m_order || m_order->lines().isEmpty() || !m_header) {
                openDeliveryDispatch(this);
                return;
            }
            // As at the checkout: a limited dish never oversold, the bill priced by its scheme.
            const QString refusal = limitedSaleRefusal(db(), m_order->lines());
            if (!refusal.isEmpty())
                throw core::UserError(refusal);
        } catch (const core::UserError& e) {
            // User errors are caught here and not left to guarded, because the screen should also
            // turn back to the picture page; other errors go on to the guard.
            core::ShowDlg(QString::fromUtf8(e.what()), false);
            ui->pcRight->setCurrentWidget(ui->tsGraphic);
            return;
        }
        if (!m_order || m_order->lines().isEmpty() || !m_header)
            return;
        CounterSale s;
        // The sale is built from copies, and the totals are worked out on them. If the entry is
        // cancelled or the saving fails, the bill on the screen is still as it was.
        s.header = *m_header;
        s.lines = m_order->lines();
        CalcCounterTotals(db(), s, m_checkout->options());
        sale = s;
    });
    if (!sale)
        return;
    TFrmBaseSongCan entry(db(), ui->bsSkinEdit1->text(), this);
    if (m_delivery)
        entry.setFields({m_delivery->Tel, m_delivery->Address, m_delivery->CName});
    entry.exec();
    if (!entry.confirmed())
        return;
    const DeliveryFields f = entry.fields();
    sale->delivery = DeliveryRecord{.CName = f.name, .Tel = f.tel, .Address = f.address};
    // The box is looked up by its object name; if there is none, the sale keeps the plate it had.
    if (auto* plate = findChild<QLineEdit*>(QStringLiteral("Edit2")))
        sale->plate = plate->text().trimmed();
    placeDelivery(*sale);
}

void TFrmBasePosBill::placeDelivery(CounterSale sale)
{
    // Set before anything else: while it is true a second press on the delivery key returns at
    // once, and linePosted and lineDeleted send nothing to the customer display. Each way out of
    // this method has to clear it again.
    m_busy = true;
    if (m_customerDisplay) {
        const auto* paid = findChild<QLabel*>(QStringLiteral("lblGath"));
        m_customerDisplay->saving(paid ? paid->text() : QString());
    }
    DeliveryOrderResult result;
    const bool placed = core::guarded([&] { result = PlaceDeliveryOrder(db(), sale, m_checkout->saleContext()); });
    if (!placed) {
        m_busy = false;   // the bill stays on the screen
        return;
    }
    m_lastBNo = sale.header.BNo;
    // An order that had already been saved opens no drawer and prints nothing a second time, but
    // the bill is still cleared from the screen below.
    if (result.alreadySaved) {
        core::ShowDlg(QString::fromUtf8(kCounterAlreadySaved), false);
    } else {
        openCounterDrawer();
        // After the commit: a failed print is shown and logged, and the order stands.
        printAfterCounterSale(result.Aut_ID);
    }
    m_order.reset();
    m_header.reset();
    m_delivery.reset();
    // The box supplies the text that opens the delivery entry, so it is emptied to keep this
    // customer's entry out of the next order.
    ui->bsSkinEdit1->clear();
    ui->pcRight->setCurrentWidget(ui->tsGraphic);
    showHeader();
    showLines();
    // The dishes are loaded again after the sale, under a guard of their own, so that a failed
    // load cannot skip the line below and leave the screen marked as busy.
    core::guarded([&] { ShowDishes(QString()); });
    m_busy = false;
}

} // namespace counter
