/*
 * Runs the ordering screen of a front desk over one DishOrder, m_order, which holds the bill's
 * saved lines and the lines added since. setVisit names the table or takeout before the form is
 * shown; FormShow then reads settings, dishes and code list, and loadBill builds the order last.
 * Keys of the graphic page and rows of the code page both end in AddDishRow, while the line keys
 * act on the panel marked by m_currentLine. Panels stand in one sequence, saved lines first and
 * new lines after them, so showLines must follow a change to the order before an index is used
 * again. Lines, prices, guests and remark stay in memory until btnSaveClick.
 */
#include "frontdesk/screens/UBasePosBill.h"
#include "ui_UBasePosBill.h"

#include "core/logic/Guard.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/Keypad.h"
#include "core/screens/ShowMessage.h"
#include "frontdesk/logic/LineKeys.h"
#include "frontdesk/logic/Station.h"
#include "frontdesk/logic/TouchBoard.h"
#include "frontdesk/screens/DishPanel.h"
#include "frontdesk/screens/SearchKeys.h"
#include "frontdesk/screens/TouchKit.h"
#include "core/logic/Errors.h"
#include "core/screens/UBaseMemo.h"
#include "frontdesk/screens/UBasePosBillKW.h"
#include "frontdesk/screens/UBasePosBillRemark.h"
#include "frontdesk/screens/UBasePosBillYWY.h"
#include "frontdesk/screens/UBaseSelYXSet.h"
#include "frontdesk/screens/UBaseTaoCanBOM.h"
#include "tableservice/screens/RowsGrid.h"
#include "tableservice/screens/USoftKeypad.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QSplitter>

namespace frontdesk {

using core::Row;
using core::Rows;
using tableservice::DishOrder;
using tableservice::OrderLine;

namespace {

// Serves twice: as the pixels one press of the line scroll keys moves, and as the divisor that
// tells showEvent how many rows fit. The panels' real height is worked out in showLines and may
// differ a little.
constexpr int kLineRowHeight = 65;       // a row of line panels
// Height of the sub-category row when the category has sub-categories; chooseCategory sets 0 when
// it has none.
constexpr int kSubRowHeight = 65;
constexpr QSize kSetMealKey{184, 93};

// The front desks' shared pickers, shown modally over the screen.
std::optional<TFrmBasePosBill::SetMealChoice> runTaoCanBOM(const QString& T_ID, QWidget* parent)
{
    TFrmBaseTaoCanBOM dialog(core::golPub().db(), T_ID, parent);
    dialog.exec();
    // An empty result means the picker was left without confirming, and the callers then leave the
    // order untouched.
    if (!dialog.confirmed())
        return std::nullopt;
    return TFrmBasePosBill::SetMealChoice{dialog.setMeal(), dialog.chosen()};
}

// The note comes first here and the dish key second, while the dialog's constructor takes them the
// other way round.
std::optional<TFrmBasePosBill::TasteChoice> runPosBillKW(const QString& note, qint64 dishKey, QWidget* parent)
{
    TFrmBasePosBillKW dialog(core::golPub().db(), dishKey, note, core::ProgramKind::Mesaro, parent);
    dialog.exec();
    if (!dialog.confirmed())
        return std::nullopt;
    return TFrmBasePosBill::TasteChoice{dialog.note(), dialog.charge()};
}

// One line of the bill as its panel shows it.
struct LineView
{
    // 0 stands for no number yet and leaves the badge blank.
    int No = 0;
    bool saved = false;
    LineKind kind = LineKind::Dish;
    QString C_ID, C_Name, Unit, JGWay, TCEName;
    core::Money Amount, SPrice, disCount;
};

// Lets a held key go on scrolling: the first repeat comes after 300 ms, then one every 100 ms,
// about ten steps a second.
void holdToRepeat(QPushButton* b)
{
    b->setAutoRepeat(true);
    b->setAutoRepeatDelay(300);
    b->setAutoRepeatInterval(100);
}

} // namespace

TFrmBasePosBill::TFrmBasePosBill(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBasePosBill>())
{
    ui->setupUi(this);
    setFunctionTag(kPosOrderScreen);
    applyTouchFont(this, 12);
    // The clock and the pickers are callable members, so the handlers below depend on a result
    // type and not on a dialog class. The pickers that return an optional use the empty one for
    // "cancelled".
    now = [] { return QDateTime::currentDateTime(); };
    chooseSetMeal = [this](const QString& T_ID) { return runTaoCanBOM(T_ID, this); };
    chooseTaste = [this](const QString& note, qint64 dishKey) { return runPosBillKW(note, dishKey, this); };
    approveGift = [this]() -> std::optional<QString> {
        core::TFrmBaseMemo dialog(core::golPub(), 0, this);
        dialog.exec();
        if (!dialog.confirmed())
            return std::nullopt;
        // An empty text is still an approval, because btnGiveClick tests whether there is a result
        // and not what it says.
        return dialog.resultText();
    };
    chooseSalesperson = [this]() -> std::optional<Salesperson> {
        TFrmBasePosBillYWY dialog(db(), core::golPub().programKind(), this);
        dialog.exec();
        if (!dialog.confirmed())
            return std::nullopt;
        return Salesperson{dialog.employeeKey(), dialog.employeeName()};
    };
    chooseBanquet = [this](const QString& lineNote) -> std::optional<BanquetChoice> {
        // The picker is opened for the bill number of the order in hand, or an empty one when no
        // order was built.
        TFrmBaseSelYXSet dialog(db(), m_order ? m_order->bill().BNo : QString(), lineNote, this);
        dialog.exec();
        // This dialog reports cancelled() where the others report confirmed(), so the test is the
        // other way round.
        if (dialog.cancelled())
            return std::nullopt;
        return BanquetChoice{dialog.wholeBanquet(), dialog.pickedTables()};
    };
    chooseBillRemark = [this](const QString& remark) -> std::optional<QString> {
        TFrmBasePosBillRemark dialog(db(), remark, this);
        dialog.exec();
        if (!dialog.confirmed())
            return std::nullopt;
        return dialog.remark();
    };
    typeNumber = [this] { return tableservice::SoftKeypad(tableservice::KeypadVariant::TableService, {}, this); };
    // Leads a saved takeout to checkout: the visit is built afresh with the number the save
    // returned, since the visit this screen was opened with may have carried none.
    runTakeoutCheckout = [this](const QString& BNo) {
        tableservice::TableVisit visit;
        visit.R_ID = tableservice::kTakeoutTable;
        visit.BNo = BNo;
        tableservice::runVisitScreen(kPosCheckoutScreen, rightsMask(), visit, this);
    };

    // The rows scroll by the keys of the screen, not by keys of their own.
    for (TButtonPanel* p : {ui->pnlType, ui->pnlSub, static_cast<TButtonPanel*>(ui->pnlDish), ui->pnlWays}) {
        p->upKey()->hide();
        p->downKey()->hide();
    }
    ui->pnlDish->setExtraWidth(10);
    // With factors 0 and 1 the extra width of a growing window goes to the right pane, and the
    // bill on the left keeps its width.
    ui->splitMain->setStretchFactor(0, 0);
    ui->splitMain->setStretchFactor(1, 1);

    auto* letters = new core::TKeypad(searchLetterPad(), ui->tsLetters);
    letters->setObjectName(QStringLiteral("padLetters"));
    ui->vlLetters->addWidget(letters);
    auto* digits = new core::TKeypad(searchDigitPad(), ui->tsDigits);
    digits->setObjectName(QStringLiteral("padDigits"));
    ui->vlDigits->addWidget(digits);
    // Both pads type into the one search field. The focus goes back there after a key, so that the
    // keyboard and the Enter, Escape and arrow handling of eventFilter go on working.
    for (core::TKeypad* pad : {letters, digits})
        connect(pad, &core::TKeypad::typed, this, [this](const QString& t) {
            core::typeIntoField(ui->edtSearch, t, false);
            ui->edtSearch->setFocus();
        });

    // A category button carries its code as the value; the caption that comes with the signal is
    // not needed.
    connect(ui->pnlType, &TButtonPanel::clicked, this, [this](const QVariant& v, const QString&) { chooseCategory(v.toString()); });
    connect(ui->pnlSub, &TButtonPanel::clicked, this, [this](const QVariant& v, const QString&) { chooseSubCategory(v.toString()); });
    connect(ui->pnlDish, &TDishPanel::keyChosen, this, &TFrmBasePosBill::dishKeyChosen);
    // Here both arguments count: the value is the way's charge and the caption is the way itself,
    // as ShowCookingWays filled them.
    connect(ui->pnlWays, &TButtonPanel::clicked, this, &TFrmBasePosBill::cookingWayChosen);
    connect(ui->btnTypeUp, &QPushButton::clicked, this, [this] { ui->pnlType->scrollBy(-1); });
    connect(ui->btnTypeDown, &QPushButton::clicked, this, [this] { ui->pnlType->scrollBy(1); });
    connect(ui->btnSubUp, &QPushButton::clicked, this, [this] { ui->pnlSub->scrollBy(-1); });
    connect(ui->btnSubDown, &QPushButton::clicked, this, [this] { ui->pnlSub->scrollBy(1); });
    connect(ui->btnWayUp, &QPushButton::clicked, this, [this] { ui->pnlWays->scrollBy(-1); });
    connect(ui->btnWayDown, &QPushButton::clicked, this, [this] { ui->pnlWays->scrollBy(1); });
    connect(ui->btnPageUp, &QPushButton::clicked, this, [this] { ui->pnlDish->scrollPages(-1); });
    connect(ui->btnPageDown, &QPushButton::clicked, this, [this] { ui->pnlDish->scrollPages(1); });
    for (QPushButton* b : {ui->btnTypeUp, ui->btnTypeDown, ui->btnSubUp, ui->btnSubDown, ui->btnWayUp, ui->btnWayDown})
        holdToRepeat(b);
    // Moves by one panel row; the scroll bar itself holds the value within its range, so no check
    // is needed at either end.
    connect(ui->btnLineUp, &QPushButton::clicked, this, [this] {
        ui->scrLines->verticalScrollBar()->setValue(ui->scrLines->verticalScrollBar()->value() - kLineRowHeight);
    });
    connect(ui->btnLineDown, &QPushButton::clicked, this, [this] {
        ui->scrLines->verticalScrollBar()->setValue(ui->scrLines->verticalScrollBar()->value() + kLineRowHeight);
    });
    connect(ui->btnTJ, &QPushButton::clicked, this, &TFrmBasePosBill::btnTJClick);
    connect(ui->btnMRTJ, &QPushButton::clicked, this, &TFrmBasePosBill::btnMRTJClick);
    connect(ui->btnTaoCan, &QPushButton::clicked, this, &TFrmBasePosBill::btnTaoCanClick);
    connect(ui->btnExit, &QPushButton::clicked, this, &TFrmBasePosBill::btnExitClick);
    connect(ui->btnCodeOK, &QPushButton::clicked, this, &TFrmBasePosBill::btnCodeOKClick);
    connect(ui->btnErase, &QPushButton::clicked, this, &TFrmBasePosBill::btnEraseClick);
    connect(ui->btnCodeUp, &QPushButton::clicked, this, [this] {
        const int r = ui->grdCode->view()->currentIndex().row();
        if (r > 0)
            ui->grdCode->view()->setCurrentIndex(ui->grdCode->view()->model()->index(r - 1, 0));
    });
    connect(ui->btnCodeDown, &QPushButton::clicked, this, [this] {
        // Without a current row r is -1, so the first press goes to row 0. On the last row r + 1
        // equals the row count and nothing moves.
        const int r = ui->grdCode->view()->currentIndex().row();
        if (r + 1 < ui->grdCode->view()->model()->rowCount())
            ui->grdCode->view()->setCurrentIndex(ui->grdCode->view()->model()->index(r + 1, 0));
    });
    connect(ui->grdCode, &core::DataGrid::rowActivated, this, [this](int) { btnCodeOKClick(); });
    connect(ui->grdCode->view(), &QAbstractItemView::clicked, this, [this](const QModelIndex&) { btnCodeOKClick(); });
    // textChanged also comes when code clears the field, so the list is filtered again after
    // ShowDishes or AddDishRow empties it. Clearing a field that is already empty sends nothing.
    connect(ui->edtSearch, &QLineEdit::textChanged, this, &TFrmBasePosBill::searchChanged);
    ui->edtSearch->installEventFilter(this);
    connect(ui->pcRight, &QTabWidget::currentChanged, this, &TFrmBasePosBill::pageChanged);
    // Qt sends splitterMoved for a drag of the handle and not for setSizes, so applyLeftWidth
    // neither sets this flag nor writes the setting back.
    connect(ui->splitMain, &QSplitter::splitterMoved, this, [this] {
        m_leftMoved = true;
        core::guarded([&] { storeLeftWidth(ui->pnlLeft->width(), section()); });
    });

    connect(ui->btnUnit1, &QPushButton::clicked, this, [this] { unitKeyClick(1); });
    connect(ui->btnUnit2, &QPushButton::clicked, this, [this] { unitKeyClick(2); });
    connect(ui->btnUnit3, &QPushButton::clicked, this, [this] { unitKeyClick(3); });
    connect(ui->btnAddOne, &QPushButton::clicked, this, &TFrmBasePosBill::btnAddOneClick);
    connect(ui->btnSubOne, &QPushButton::clicked, this, &TFrmBasePosBill::btnSubOneClick);
    connect(ui->btnAmount, &QPushButton::clicked, this, &TFrmBasePosBill::btnAmountClick);
    connect(ui->btnPrice, &QPushButton::clicked, this, &TFrmBasePosBill::btnPriceClick);
    connect(ui->btnKW, &QPushButton::clicked, this, &TFrmBasePosBill::btnKWClick);
    connect(ui->btnGive, &QPushButton::clicked, this, &TFrmBasePosBill::btnGiveClick);
    connect(ui->btnDelete, &QPushButton::clicked, this, &TFrmBasePosBill::btnDeleteClick);
    connect(ui->btnYWY, &QPushButton::clicked, this, &TFrmBasePosBill::btnYWYClick);
    connect(ui->btnYX, &QPushButton::clicked, this, &TFrmBasePosBill::btnYXClick);
    connect(ui->btnMNum, &QPushButton::clicked, this, &TFrmBasePosBill::btnMNumClick);
    connect(ui->btnBillMemo, &QPushButton::clicked, this, &TFrmBasePosBill::btnBillMemoClick);
    connect(ui->btnSave, &QPushButton::clicked, this, &TFrmBasePosBill::btnSaveClick);

    // The timer is only set up here; FormShow starts it.
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &TFrmBasePosBill::ClockTimer);
}

// Defined in this file because unique_ptr needs the complete Ui class to delete it, and
// ui_UBasePosBill.h is included here.
TFrmBasePosBill::~TFrmBasePosBill() = default;

core::Db& TFrmBasePosBill::db() const
{
    return core::golPub().db();
}

// Reading the switches in FormShow and storing the splitter width go through this one name, so a
// stored width is found again at the next opening.
QString TFrmBasePosBill::section() const
{
    return QString::fromLatin1(kPosSetSection);
}

TButtonPanel* TFrmBasePosBill::categoryRow() const { return ui->pnlType; }
TButtonPanel* TFrmBasePosBill::subCategoryRow() const { return ui->pnlSub; }
TDishPanel* TFrmBasePosBill::dishArea() const { return ui->pnlDish; }
TButtonPanel* TFrmBasePosBill::cookingWayRow() const { return ui->pnlWays; }
int TFrmBasePosBill::linePanelCount() const { return int(m_linePanels.size()); }
// An index outside the list, such as the -1 of an empty bill, gives null; selectLine relies on
// this to clear the keys.
QWidget* TFrmBasePosBill::linePanel(int index) const
{
    return index >= 0 && index < m_linePanels.size() ? m_linePanels[index] : nullptr;
}

// Only keeps the visit. loadBill reads it during FormShow, so it has to be set before the form is
// shown.
void TFrmBasePosBill::setVisit(const tableservice::TableVisit& visit)
{
    m_visit = visit;
}

void TFrmBasePosBill::FormShow()
{
    // The steps share one guarded block and build on each other: an error that reaches it skips
    // the steps after it. If that happens before loadBill, m_order is left as it was, null on a
    // first opening, which the handlers test for.
    core::guarded([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        // 1 and 6: the switches of the station.
        m_settings = readPosBillSettings(section());
        // 2: the fixed keys' colours.
        colourKeys();
        // 3: the graphic page, the digits on the code page.
        ui->pcRight->setCurrentWidget(ui->tsGraphic);
        ui->pcKeys->setCurrentWidget(ui->tsDigits);
        // 4: the status bar.
        ui->lblOperator->setText(QStringLiteral("操作员: ") + pub.currentOperator.UName);
        ui->lblCompany->setText(pub.company);
        // Called once by hand, as the first tick comes a second after the start and the label
        // would stay without a time until then.
        ClockTimer();
        m_clock.start();
        setWindowState(windowState() | Qt::WindowMaximized);
        // 5: the left pane as the splitter last left it.
        m_leftMoved = false;
        // The flag was reset just before, so a form shown again takes the stored width even if the
        // splitter was dragged last time.
        applyLeftWidth();
        // The picture folders have to be ready before buildCategoryRow, which ends in ShowDishes
        // and hands m_dishPictures to the dish area.
        m_dishPictures = PictureFolder(pub.programDir, pub.option.imgFile, QString::fromLatin1(kDishPictures));
        m_setMealPictures = PictureFolder(pub.programDir, pub.option.imgFile, QString::fromLatin1(kSetMealPictures));
        ui->pnlType->setButtonSize(QSize(pub.stationTypeWidth, 60));
        ui->pnlType->setFixedHeight(62);
        // The width of a sub-category key comes from stationTypeHeight less one, and is at least
        // 1: a setting of 100 gives keys 99 by 60, a setting of 0 gives 1 by 60.
        ui->pnlSub->setButtonSize(QSize(qMax(1, pub.stationTypeHeight - 1), 60));
        // 7: the category row, its first category chosen.
        buildCategoryRow();
        // 8: the cooking-way row.
        if (m_settings.ownWaysOnly)
            ui->pnlWays->hide();
        else
            ShowCookingWays(0);
        // 9: the code page's list.
        m_codeDishes = loadCodePageDishes(db());
        // Run by hand because the text has not changed. m_codeShown holds positions in
        // m_codeDishes, so it must be made anew as soon as that list is replaced. Both come before
        // loadBill, whose showLines looks up units in m_codeDishes.
        searchChanged(ui->edtSearch->text());
        // 10: the bill.
        loadBill();
    });
    // Set even when a step above failed, so that showEvent draws the line area; showLines copes
    // with a missing order.
    m_loaded = true;
}

void TFrmBasePosBill::showEvent(QShowEvent* e)
{
    // The base class goes first. The row count is taken here because the line area has its height
    // only once it is laid out: 600 pixels give 600 / 65 = 9 rows, and an area lower than one row
    // still counts as 1.
    core::TFrmBase::showEvent(e);
    // 11: as many rows of line panels as the line area holds.
    m_lineRows = qMax(1, ui->scrLines->viewport()->height() / kLineRowHeight);
    // Panels drawn before the row count was known have the wrong height, so they are built again.
    // Before FormShow has run there is nothing to draw.
    if (m_loaded)
        showLines();
}

// Does nothing without a stored width, or once the splitter was dragged in this showing; otherwise
// a resize would undo the drag.
void TFrmBasePosBill::applyLeftWidth()
{
    if (!m_settings.leftWidth || m_leftMoved)
        return;
    const int total = ui->splitMain->width();
    // In a splitter 1280 wide a stored 400 gives panes of 400 and 880. A stored width beyond the
    // total leaves the right pane asking for 1 rather than a negative size.
    ui->splitMain->setSizes({*m_settings.leftWidth, qMax(1, total - *m_settings.leftWidth)});
}

void TFrmBasePosBill::resizeEvent(QResizeEvent* e)
{
    core::TFrmBase::resizeEvent(e);
    // The window reaches its full size after it is shown; the stored width holds until the
    // splitter is moved here.
    applyLeftWidth();
}

void TFrmBasePosBill::colourKeys()
{
    const core::TZuzOvoPublic& pub = core::golPub();
    // The colours go in pairs, background at the even index and font at the odd one: 2 and 3 for
    // dishes, 4 and 5 for categories, 6 and 7 for set meals, 8 and 9 for sub-categories and the
    // search pads, 10 and 11 for cooking ways.
    const auto& c = m_settings.colours;
    const QColor fnBack = colorFromWin(pub.buttonColor), fnFont = colorFromWin(pub.buttonFontColor);
    for (TSkinButton* b : {ui->btnKW, ui->btnWayUp, ui->btnWayDown, ui->btnSubUp, ui->btnSubDown})
        b->setColours(fnBack, fnFont);
    ui->pnlType->setColours(colorFromWin(c[4]), colorFromWin(c[5]));
    ui->pnlSub->setColours(colorFromWin(c[8]), colorFromWin(c[9]));
    ui->pnlWays->setColours(colorFromWin(c[10]), colorFromWin(c[11]));
    // findChildren searches at every depth, so the pads must already exist; the constructor builds
    // them before FormShow comes here.
    for (QPushButton* k : ui->pcKeys->findChildren<QPushButton*>())
        k->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; }")
                             .arg(colorFromWin(c[8]).name(), colorFromWin(c[9]).name()));
}

// ---------------------------------------------------------------- categories and dishes

void TFrmBasePosBill::buildCategoryRow()
{
    const Rows top = loadTopCategories(db());
    QList<TButtonPanel::Item> items;
    for (const Row& r : top)
        items.append({r.text(QStringLiteral("TName")), r.text(QStringLiteral("ID"))});
    ui->pnlType->setItems(items);
    // Without a top category the areas stay empty.
    if (top.isEmpty()) {
        ui->pnlSub->setItems({});
        ui->pnlSub->setFixedHeight(0);
        ui->pnlDish->setKeys({});
        return;
    }
    // Filling the row presses no button, so the first category is chosen by a direct call, which
    // fills the sub-category row and the dish area too.
    chooseCategory(top.first().text(QStringLiteral("ID")));
}

void TFrmBasePosBill::chooseCategory(const QString& code)
{
    core::guarded([&] {
        const Rows subs = subCategoriesOf(loadCategoryBranch(db(), code));
        QList<TButtonPanel::Item> items;
        for (const Row& r : subs)
            items.append({r.text(QStringLiteral("TName")), r.text(QStringLiteral("ID"))});
        ui->pnlSub->setItems(items);
        // The row is folded by its height and not hidden, since ShowDishes makes it visible each
        // time; with height 0 that call shows nothing.
        ui->pnlSub->setFixedHeight(subs.isEmpty() ? 0 : kSubRowHeight);
        // The category's own code is used until a sub-category is pressed.
        ShowDishes(code);
    });
}

void TFrmBasePosBill::chooseSubCategory(const QString& code)
{
    core::guarded([&] { ShowDishes(code); });
}

void TFrmBasePosBill::ShowDishes(const QString& code)
{
    core::guarded([&] {
        const core::TZuzOvoPublic& pub = core::golPub();
        // An empty code gives an empty area without asking the database.
        const Rows dishes = code.isEmpty() ? Rows() : tableservice::loadDishes(db(), code);
        // Size, extra width and colours are set on each call because the specials and the set
        // meals use the same area and leave their own values behind.
        ui->pnlDish->setButtonSize(QSize(pub.stationButtonWidth, pub.stationButtonHeight));
        ui->pnlDish->setExtraWidth(10);
        ui->pnlDish->setColours(colorFromWin(m_settings.colours[2]), colorFromWin(m_settings.colours[3]));
        ui->pnlDish->setKeys(dishKeys(dishes, pub.option.PosPY, m_settings.showPrices), m_dishPictures);
        ui->pnlSub->setVisible(true);
        // Also brings back the code page's list for an empty search, through textChanged.
        ui->edtSearch->clear();
    });
}

void TFrmBasePosBill::btnTJClick()
{
    core::guarded([&] {
        const core::TZuzOvoPublic& pub = core::golPub();
        // No category code is passed, so the category chosen in the row above plays no part in
        // what is loaded.
        const Rows dishes = tableservice::loadDishes(db(), {}, {}, true);
        ui->pnlDish->setButtonSize(QSize(pub.stationButtonWidth, pub.stationButtonHeight));
        ui->pnlDish->setExtraWidth(10);
        ui->pnlDish->setColours(colorFromWin(m_settings.colours[2]), colorFromWin(m_settings.colours[3]));
        ui->pnlDish->setKeys(dishKeys(dishes, pub.option.PosPY, m_settings.showPrices), m_dishPictures);
        ui->pnlSub->setVisible(true);
        ui->edtSearch->clear();
    });
}

void TFrmBasePosBill::btnMRTJClick()
{
    core::guarded([&] {
        const core::TZuzOvoPublic& pub = core::golPub();
        // Asks for the specials at the time given by the clock member, so pressing the key again
        // later can show others.
        const Rows specials = tableservice::specialsInForce(db(), now());
        ui->pnlDish->setButtonSize(QSize(pub.stationButtonWidth, pub.stationButtonHeight));
        ui->pnlDish->setExtraWidth(0);
        // Default QColor values are passed instead of a pair from the settings, which takes off
        // the colours ShowDishes or the set meals gave the area.
        ui->pnlDish->setColours({}, {});
        ui->pnlDish->setKeys(specialKeys(specials), m_dishPictures);
    });
}

void TFrmBasePosBill::btnTaoCanClick()
{
    core::guarded([&] {
        // Set meals have a fixed key size and a picture folder of their own; the station's dish
        // key size does not apply.
        ui->pnlDish->setButtonSize(kSetMealKey);
        ui->pnlDish->setExtraWidth(0);
        ui->pnlDish->setColours(colorFromWin(m_settings.colours[6]), colorFromWin(m_settings.colours[7]));
        ui->pnlDish->setKeys(setMealKeys(loadPosSetMeals(db())), m_setMealPictures);
    });
}

void TFrmBasePosBill::ShowCookingWays(qint64 dishKey)
{
    core::guarded([&] {
        const std::optional<Rows> ways = loadCookingWays(db(), dishKey, m_settings.ownWaysOnly);
        // No result and an empty result differ: without a result the row is hidden, while an empty
        // list leaves it on screen with no keys.
        if (!ways) {
            ui->pnlWays->setItems({});
            ui->pnlWays->hide();
            return;
        }
        QList<TButtonPanel::Item> items;
        for (const Row& w : *ways) {
            const QString price = w.text(QStringLiteral("JPrice"));
            // The charge travels as the button's value and is parsed by cookingWayChosen, so a
            // missing price is written as 0 and not left empty.
            items.append({w.text(QStringLiteral("JGWay")), price.isEmpty() ? QStringLiteral("0") : price});
        }
        // Needed after a dish that had the row hidden, or after FormShow hid it for ownWaysOnly.
        ui->pnlWays->show();
        // Half the row's height makes room for two lines of keys, but never less than 30 pixels: a
        // height of 130 gives 65, a height of 50 gives 30.
        ui->pnlWays->setButtonSize(QSize(core::golPub().stationButtonWidth, qMax(30, ui->pnlWays->height() / 2)));
        ui->pnlWays->setExtraWidth(10);
        ui->pnlWays->setItems(items);
    });
}

// ---------------------------------------------------------------- adding lines

void TFrmBasePosBill::dishKeyChosen(const DishKey& key)
{
    switch (key.kind) {
    case DishKey::Kind::SoldOut:
        // Captions can be broken over several lines on the key; the breaks are taken out so the
        // name reads as one in the message.
        core::ShowDlg(QStringLiteral("【") + QString(key.caption).replace(QLatin1Char('\n'), QString()) + QStringLiteral("】 已经沽清"),
                false);
        return;
    case DishKey::Kind::SetMeal:
        AddSetMealLines(key.code);
        return;
    case DishKey::Kind::Dish:
    case DishKey::Kind::Special:
        break;
    }
    // AddDishRow returns nothing and may add no line, for instance when the question about a
    // repeated dish is declined. Comparing the number of lines before and after is how the taste
    // picker is kept from opening for an older line.
    const int before = m_order ? int(m_order->lines().size()) : 0;
    AddDishRow(key.code);
    if (m_order && m_order->lines().size() > before && m_settings.tasteAfterDish) {
        const int row = int(m_order->lines().size()) - 1;
        const OrderLine& l = m_order->lines()[row];
        if (const auto taste = chooseTaste(l.JGWay, l.B_ChuPinAut_ID)) {
            core::guarded([&] {
                // The picker's total replaces the line's charge.
                m_order->setNotes(row, l.TypeName, taste->note, taste->charge);
            });
            // AddDishRow has already made the new line current and showLines keeps the current
            // index, so no selection is needed.
            showLines();
        }
    }
}

void TFrmBasePosBill::AddDishRow(const QString& C_ID)
{
    if (C_ID.isEmpty() || !m_order)
        return;
    // A table bill that was not found takes nothing, and says nothing.
    if (!m_bill.header && m_visit.R_ID != tableservice::kTakeoutTable)
        return;
    core::guarded([&] {
        DishOrder::Ask ask;
        // The order calls this back from inside addDish when it needs an answer; the yes or no
        // decides whether the dish is added.
        ask.addAgain = [&] { return core::ShowMsg(QStringLiteral("1093"), true, core::golPub().programKind()); };
        if (!m_order->addDish(db(), C_ID, ask, now()))
            return;
        const OrderLine& l = m_order->lines().last();
        // The row of cooking ways follows the dish just added, replacing those of the dish before
        // it.
        ShowCookingWays(l.B_ChuPinAut_ID);
        showLines();
        // New lines come after the saved ones, so the line just added is the last panel: with 3
        // saved and 2 new lines it has index 4.
        selectLine(linePanelCount() - 1);
        ui->edtSearch->clear();
    });
}

void TFrmBasePosBill::AddSetMealLines(const QString& T_ID)
{
    if (T_ID.isEmpty() || !m_order)
        return;
    if (!m_bill.header && m_visit.R_ID != tableservice::kTakeoutTable)
        return;
    // The picker runs before the guarded block, and cancelling it returns with the bill as it was.
    const std::optional<SetMealChoice> choice = chooseSetMeal(T_ID);
    if (!choice)
        return;
    core::guarded([&] {
        addChosenSetMeal(db(), *m_order, choice->setMeal.integer(QStringLiteral("Aut_ID")), choice->chosen, now());
        showLines();
        selectLine(linePanelCount() - 1);
    });
}

void TFrmBasePosBill::cookingWayChosen(const QVariant& charge, const QString& caption)
{
    // The way goes onto the current new line once, its charge with it.
    const int saved = savedCount();
    const int row = currentNewRow();
    if (row < 0)
        return;
    core::guarded([&] {
        // False means the way was not added, as when the line already has it; nothing changed, so
        // nothing is drawn.
        if (!addCookingWay(*m_order, row, caption, core::Money::parse(charge.toString())))
            return;
        showLines();
        // Turns a row among the new lines back into a panel index: with 3 saved lines, row 1 is
        // panel 4.
        selectLine(saved + row);
    });
}

// ---------------------------------------------------------------- the bill and its lines

void TFrmBasePosBill::loadBill()
{
    // A takeout visit without a number, or with kTakeoutNewBill in its place, opens a new bill. A
    // takeout with any other number is looked up like a table's bill.
    const bool newTakeout = m_visit.R_ID == tableservice::kTakeoutTable && (m_visit.BNo.isEmpty() || m_visit.BNo == tableservice::kTakeoutNewBill);
    if (newTakeout)
        m_bill = {};
    else
        m_bill = loadPosBill(db(), m_visit.BNo);
    const core::TZuzOvoPublic& pub = core::golPub();
    tableservice::OrderOptions o = tableservice::frontDeskOrderOptions(pub.programKind());
    o.isBillMan = pub.option.isBillMan;
    o.MultChuPin = pub.option.MultChuPin;
    o.operatorName = pub.currentOperator.UName;
    o.kitchen = core::KitchenOptions::from(pub.option);
    o.recalc = core::RecalcOptions::from(pub.option);
    // 0 stands for "no header found". The order below is then built over an empty bill, and
    // AddDishRow and AddSetMealLines refuse to add to it unless the visit is a takeout.
    const qint64 key = m_bill.header ? m_bill.header->integer(QStringLiteral("Aut_ID")) : 0;
    tableservice::OrderBill bill;
    if (newTakeout) {
        // The takeout's header lives in memory until its first save; its number is spent now.
        tableservice::TakeoutDefaults d;
        d.disFAAut_ID = pub.option.disFAAut_ID;
        d.XFAut_ID = pub.option.XFAut_ID;
        d.TCWay = pub.option.TCWay;
        d.operatorName = pub.currentOperator.UName;
        d.numbering.U_ID = pub.currentOperator.U_ID.toInt();
        core::guarded([&] { bill = tableservice::newTakeoutBill(db(), d, now()); });
    } else if (key != 0) {
        bill = tableservice::loadOrderBill(db(), key);
    }
    // The order is built even when no bill was loaded, since showHeader on the next line uses
    // m_order without a test.
    m_order = std::make_unique<DishOrder>(bill, o);
    showHeader();
    showLines();
}

void TFrmBasePosBill::showHeader()
{
    // m_order must exist here; the handlers that call this check it first.
    const tableservice::OrderBill& b = m_order->bill();
    // Gives an empty text when the bill was not found, so the labels are cleared instead of
    // keeping old values.
    const auto field = [&](const char* f) {
        return m_bill.header ? m_bill.header->text(QString::fromLatin1(f)) : QString();
    };
    // A new takeout has no row to read from, so its labels come from the header held in the order.
    if (b.takeout) {
        ui->vlRID->setText(tableservice::kTakeoutTable);
        ui->vlXID->setText(b.takeout->BNo);
        ui->vlRName->setText(tableservice::kTakeoutTable);
        ui->vlXDate->setText(b.takeout->X_Date.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        ui->gbLines->setTitle(b.takeout->BNo);
    } else {
        // Without a header the visit's own table and number are shown, so it stays visible what
        // was asked for.
        ui->vlRID->setText(m_bill.header ? field("R_ID") : m_visit.R_ID);
        ui->vlXID->setText(field("X_ID"));
        ui->vlRName->setText(field("R_Name"));
        ui->vlXDate->setText(m_bill.header ? m_bill.header->value(QStringLiteral("X_Date")).toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                           : QString());
        ui->gbLines->setTitle(m_bill.header ? field("BNo") : m_visit.BNo);
    }
    ui->btnMNum->setText(QString::number(m_order->guests()));
    ui->vlRemark->setText(m_order->billRemark());
}

void TFrmBasePosBill::showLines()
{
    // The views are gathered in the order savedCount, currentNewRow and selectLine count on: saved
    // lines first, then the new ones. Changing this order would send the line keys to the wrong
    // line.
    QList<LineView> views;
    if (m_order) {
        // Saved lines as they stand with the changes made here.
        for (const tableservice::SavedLine& r : m_order->bill().saved) {
            LineView v;
            v.saved = true;
            v.No = r.No;
            v.C_ID = r.C_ID;
            v.C_Name = r.C_Name;
            v.kind = lineKindOf(r.isTaoCan, r.B_TaoCanAut_ID, v.C_Name);
            v.Unit = r.Unit;
            // Note, quantity, price and salesperson come from the edited part of a saved line, so
            // a change shows before it is stored; number, name, unit and discount come from the
            // line itself.
            v.JGWay = r.edited.JGWay;
            v.TCEName = r.edited.TCEName;
            v.Amount = r.edited.Amount;
            v.SPrice = r.edited.SPrice;
            v.disCount = r.disCount;
            views.append(v);
        }
        // New lines carry the number given when they were added.
        for (const OrderLine& l : m_order->lines()) {
            LineView v;
            v.kind = lineKindOf(l.isTaoCan, l.B_TaoCanAut_ID, l.C_Name);
            v.No = l.No;
            v.C_ID = l.C_ID;
            v.C_Name = l.C_Name;
            v.Unit = l.Unit;
            v.JGWay = l.JGWay;
            v.TCEName = l.TCEName;
            v.Amount = l.Amount;
            v.SPrice = l.SPrice;
            v.disCount = l.disCount;
            views.append(v);
        }
    }

    // The panels are deleted at once, with their labels. For that reason eventFilter, which runs
    // inside a panel's own mouse event, calls selectLine and not this method.
    qDeleteAll(m_linePanels);
    m_linePanels.clear();
    QWidget* inner = ui->scrLines->widget();
    auto* grid = qobject_cast<QGridLayout*>(inner->layout());
    // A widget can have only one layout, so one of another kind has to go before the grid is put
    // in. Later calls find the grid and reuse it.
    if (!grid) {
        delete inner->layout();
        grid = new QGridLayout(inner);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(2);
        grid->setAlignment(Qt::AlignTop);
    }
    // Shares the visible height among the rows counted in showEvent, less the 2 pixels of spacing:
    // 600 pixels and 9 rows give 66 - 2 = 64. Panels are at least 40 high.
    const int height = qMax(40, ui->scrLines->viewport()->height() / qMax(1, m_lineRows) - 2);
    for (int i = 0; i < views.size(); ++i) {
        const LineView& v = views[i];
        auto* panel = new QFrame(inner);
        panel->setObjectName(QStringLiteral("linePanel%1").arg(i));
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFixedHeight(height);
        panel->setProperty("saved", v.saved);
        // selectLine reads this back to decide about the unit and price keys.
        panel->setProperty("lineKind", int(v.kind));
        auto* g = new QGridLayout(panel);
        g->setContentsMargins(3, 2, 3, 2);
        g->setSpacing(1);
        // The badge is blue for a saved line and red for a new one, and blank while the number is
        // 0.
        auto* badge = new QLabel(v.No > 0 ? QString::number(v.No) : QString(), panel);
        badge->setObjectName(QStringLiteral("badge"));
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedWidth(28);
        badge->setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: white; }")
                                 .arg(v.saved ? QStringLiteral("blue") : QStringLiteral("red")));
        auto* name = new QLabel(v.C_Name, panel);
        name->setObjectName(QStringLiteral("name"));
        // A dish of a set meal is in normal weight under its bold set meal; yellow marks both of
        // them, white an ordinary dish.
        const bool bold = v.kind != LineKind::SetMealPart;
        const QString colour = v.kind == LineKind::Dish ? QStringLiteral("white") : QStringLiteral("yellow");
        name->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: %2; }")
                                .arg(colour, bold ? QStringLiteral("bold") : QStringLiteral("normal")));
        // The texts go into arg in one call, so a percent sign in a unit's name is not taken for a
        // placeholder. A price of 18 reads 18.00.
        auto* figures = new QLabel(QStringLiteral("%1 %2 × %3").arg(v.Unit, v.Amount.toString(), v.SPrice.toString(2)), panel);
        figures->setObjectName(QStringLiteral("figures"));
        // A zero discount is left out, and trimmed takes off the spaces that empty parts leave at
        // the ends.
        auto* extra = new QLabel(QStringList{v.JGWay, v.disCount.isZero() ? QString() : v.disCount.toString(), v.TCEName}
                                     .join(QLatin1Char(' ')).trimmed(),
                                 panel);
        extra->setObjectName(QStringLiteral("extra"));
        g->addWidget(badge, 0, 0, 2, 1);
        g->addWidget(name, 0, 1);
        g->addWidget(figures, 1, 1);
        g->addWidget(extra, 2, 0, 1, 2);
        // The selector names this one frame, because a bare background rule would be inherited by
        // the labels and paint over the badge.
        panel->setStyleSheet(QStringLiteral("QFrame#%1 { background-color: #404040; }").arg(panel->objectName()));
        // A press anywhere on the panel selects it: the labels do not take the mouse press, so it
        // goes up to the panel and its filter.
        panel->installEventFilter(this);
        // Two panels stand side by side, filled row by row: panel 5 is in row 2, column 1.
        grid->addWidget(panel, i / 2, i % 2);
        m_linePanels.append(panel);
    }
    // After a deletion the current index may lie past the end and moves to the last panel; with no
    // panels it becomes -1, which selectLine treats as nothing selected.
    if (m_currentLine >= m_linePanels.size())
        m_currentLine = int(m_linePanels.size()) - 1;
    selectLine(m_currentLine);
}

void TFrmBasePosBill::selectLine(int index)
{
    // Expects the panels to match the order: the index is used below to reach into the saved or
    // new lines without a further range check.
    m_currentLine = index;
    for (int i = 0; i < m_linePanels.size(); ++i)
        m_linePanels[i]->setProperty("current", i == index);
    QWidget* p = linePanel(index);
    // Without a current line the unit keys are blank and the price key is off.
    if (!p) {
        showUnitKeys({});
        ui->btnPrice->setEnabled(false);
        return;
    }
    ui->scrLines->ensureWidgetVisible(p);
    const int saved = savedCount();
    const LineKind kind = LineKind(p->property("lineKind").toInt());
    QString code;
    bool isPrice = false;
    if (index < saved) {
        code = m_order->bill().saved[index].C_ID;
        isPrice = m_order->bill().saved[index].isPrice;
    } else {
        code = m_order->lines()[index - saved].C_ID;
        isPrice = m_order->lines()[index - saved].isPrice;
    }
    // Set meals and their dishes keep their units; only a market-price dish takes a price.
    showUnitKeys(kind == LineKind::Dish ? code : QString());
    ui->btnPrice->setEnabled(kind == LineKind::Dish && isPrice);
}

void TFrmBasePosBill::showUnitKeys(const QString& C_ID)
{
    QStringList units{QString(), QString(), QString()};
    if (!C_ID.isEmpty()) {
        // The units are taken from the code page's list in memory, so no query is made on each
        // selection. A dish not in that list leaves the three keys blank.
        for (const Row& d : m_codeDishes) {
            if (d.text(QStringLiteral("C_ID")) != C_ID)
                continue;
            for (int k = 0; k < 3; ++k)
                units[k] = d.text(QStringLiteral("Unit%1").arg(k + 1));
            break;
        }
    }
    ui->btnUnit1->setText(units[0]);
    ui->btnUnit2->setText(units[1]);
    ui->btnUnit3->setText(units[2]);
}

// ---------------------------------------------------------------- line keys

int TFrmBasePosBill::savedCount() const
{
    return m_order ? int(m_order->bill().saved.size()) : 0;
}

int TFrmBasePosBill::currentNewRow() const
{
    // Turns the panel index into a row of the new lines, or -1 for a saved line or no line: with 3
    // saved, panel 4 gives 1 and panel 2 gives -1. Handlers use the result to keep saved lines out
    // of changes meant for new ones.
    const int row = m_currentLine - savedCount();
    return m_order && row >= 0 && row < m_order->lines().size() ? row : -1;
}

int TFrmBasePosBill::currentSavedRow() const
{
    // The counterpart of currentNewRow: at most one of the two is not negative, so a handler can
    // ask for both and act on the one that is set.
    return m_order && m_currentLine >= 0 && m_currentLine < savedCount() ? m_currentLine : -1;
}

// Runs a change, draws the lines again and puts the selection back. The line -2 means "stay where
// you were"; another value selects that panel, provided the change ran through.
void TFrmBasePosBill::changeLines(const std::function<void()>& change, int line)
{
    const int keep = m_currentLine;
    const bool ran = core::guarded(change);
    // Drawn even after a refusal, so the panels show what the order really holds.
    showLines();
    // The kept index is cut to the last panel: with index 4 kept and 4 panels left, panel 3
    // becomes current.
    selectLine(ran && line != -2 ? line : qMin(keep, linePanelCount() - 1));
}

void TFrmBasePosBill::unitKeyClick(int unit)
{
    const int row = currentNewRow();
    // A set meal and its dishes keep their unit, which matches the blank unit keys selectLine
    // gives them.
    if (row < 0 || m_order->lines()[row].isTaoCan || m_order->lines()[row].isMember())
        return;
    changeLines([&] { m_order->setUnit(db(), row, unit, now()); });
}

void TFrmBasePosBill::btnAddOneClick()
{
    // A dish inside a set meal cannot be counted by itself, because its quantity comes from the
    // set meal's.
    const int row = currentNewRow();
    if (row < 0 || m_order->lines()[row].isMember())
        return;
    // A set meal's dishes follow its quantity; the set meal stays current.
    changeLines([&] { addOne(*m_order, row); });
}

void TFrmBasePosBill::btnSubOneClick()
{
    const int row = currentNewRow();
    if (row < 0 || m_order->lines()[row].isMember())
        return;
    changeLines([&] { takeOne(*m_order, row); });
}

void TFrmBasePosBill::btnAmountClick()
{
    const int row = currentNewRow();
    if (row < 0 || m_order->lines()[row].isMember())
        return;
    // The keypad is closed before the change starts; what was typed is read inside changeLines,
    // where an error is reported and the lines are drawn again.
    const QString typed = typeNumber();
    changeLines([&] {
        const std::optional<core::Money> amount = typedNumber(typed);
        // Nothing typed, or 0, keeps the quantity; below nothing is refused by the order.
        if (amount && !amount->isZero())
            m_order->setAmount(row, *amount);
    });
}

void TFrmBasePosBill::btnPriceClick()
{
    // New and saved lines can both take a price; whichever row is not -1 decides between setPrice
    // and setSavedPrice.
    const int row = currentNewRow();
    const int saved = currentSavedRow();
    if (row < 0 && saved < 0)
        return;
    const QString typed = typeNumber();
    changeLines([&] {
        const std::optional<core::Money> price = typedNumber(typed);
        // Nothing typed keeps the price, but 0 is taken as a price, unlike in btnAmountClick.
        if (!price)
            return;
        // Thrown inside the guarded change, so the message is shown and neither setter is reached.
        if (price->isNegative())
            throw core::UserError(QStringLiteral("价格不可以小于 0。"));
        if (row >= 0)
            m_order->setPrice(row, *price);
        else
            m_order->setSavedPrice(saved, *price);
    });
}

void TFrmBasePosBill::btnKWClick()
{
    const int row = currentNewRow();
    if (row < 0)
        return;
    // A copy, so the type name handed to setNotes does not point into the line that setNotes is
    // changing.
    const OrderLine l = m_order->lines()[row];
    const std::optional<TasteChoice> taste = chooseTaste(l.JGWay, l.B_ChuPinAut_ID);
    if (!taste)
        return;
    // The picker's total replaces the line's charge.
    changeLines([&] { m_order->setNotes(row, l.TypeName, taste->note, taste->charge); });
}

void TFrmBasePosBill::btnGiveClick()
{
    const int row = currentNewRow();
    if (row < 0)
        return;
    // The approval is asked for before anything changes, and its text goes to the order with the
    // gift.
    const std::optional<QString> approval = approveGift();
    if (!approval)
        return;
    changeLines([&] { m_order->giveLine(row, *approval); });
}

void TFrmBasePosBill::btnDeleteClick()
{
    const int row = currentNewRow();
    if (row < 0)
        return;
    // changeLines is not used, since the selection is to move to the last line and not stay at the
    // old index. A refused deletion returns with panels and selection as they were.
    if (!core::guarded([&] { deleteLine(*m_order, row); }))
        return;
    showLines();
    selectLine(linePanelCount() - 1);
}

void TFrmBasePosBill::btnYWYClick()
{
    const int row = currentNewRow();
    const int saved = currentSavedRow();
    if (row < 0 && saved < 0)
        return;
    const std::optional<Salesperson> who = chooseSalesperson();
    if (!who)
        return;
    changeLines([&] {
        if (row >= 0)
            m_order->setEmployee(row, who->key, who->name);
        else
            m_order->setSavedEmployee(saved, who->key, who->name);
    });
}

void TFrmBasePosBill::btnYXClick()
{
    if (!m_order)
        return;
    const int row = currentNewRow();
    const int saved = currentSavedRow();
    // The picker starts from the note of the current line, new or saved, and from an empty one
    // when no line is current.
    const QString note = row >= 0 ? m_order->lines()[row].JGWay
                                  : (saved >= 0 ? m_order->bill().saved[saved].edited.JGWay : QString());
    const std::optional<BanquetChoice> choice = chooseBanquet(note);
    if (!choice)
        return;
    changeLines([&] {
        // The whole banquet concerns the order and its own list of tables, so it needs no current
        // line. Picked tables go to the current line, and without one nothing is changed.
        if (choice->wholeBanquet) {
            m_order->byBanquetTables(m_order->bill().banquetTables);
            return;
        }
        if (row >= 0)
            m_order->serveAtTables(row, choice->pickedTables);
        else if (saved >= 0)
            m_order->serveSavedAtTables(saved, choice->pickedTables);
    });
}

void TFrmBasePosBill::btnMNumClick()
{
    if (!m_order)
        return;
    const QString typed = typeNumber();
    core::guarded([&] {
        const std::optional<core::Money> guests = typedNumber(typed);
        if (!guests)
            return;
        // Cutting the decimals must leave the number the same: 12 passes, while 12.5 becomes 12
        // and is refused, as is 10000. The upper limit also keeps the conversion to int below in
        // range.
        if (guests->truncated(0) != *guests || *guests > core::Money::fromInt(9999))
            throw core::UserError(QStringLiteral("人数必须是整数。"));
        m_order->setGuests(int(guests->toString(0).toInt()));
    });
    // Outside the guarded block, so the key shows the order's number of guests after a refusal as
    // well.
    showHeader();
}

void TFrmBasePosBill::btnBillMemoClick()
{
    if (!m_order)
        return;
    // Cancelling differs from confirming an empty remark: the first keeps the old text, the second
    // clears it.
    if (const std::optional<QString> remark = chooseBillRemark(m_order->billRemark())) {
        m_order->setBillRemark(*remark);
        showHeader();
    }
}

void TFrmBasePosBill::btnSaveClick()
{
    // A bill with saved lines and no new ones still goes on to the save, because the price,
    // salesperson or tables of a saved line may have been changed here.
    if (!m_order || (m_order->lines().isEmpty() && m_order->bill().saved.isEmpty()))
        return;
    tableservice::SaveOrderResult result;
    bool changedMeanwhile = false;
    // A refusal (a limited dish, a bill closed meanwhile) and a database failure are shown
    // with their reason; the transaction kept nothing and the lines stay for another try.
    core::guarded([&] {
        // A conflict is caught here, inside guarded, because it needs more than a message: the
        // flag leads to the fresh read below. Other errors pass on to guarded.
        try {
            result = m_order->save(db());
        } catch (const core::ConflictError& e) {
            changedMeanwhile = true;
            core::ShowDlg(e.text(), false);
        }
    });
    if (changedMeanwhile) {
        // What this screen showed is stale: the saved lines and header are read again, the
        // new lines stay.
        const qint64 key = m_order->bill().Aut_ID;
        // A bill without a key has no stored row to read again; its lines stay as they are.
        if (key != 0) {
            core::guarded([&] {
                m_bill = loadPosBill(db(), m_visit.BNo);
                // Puts the freshly read bill under the order and keeps the new lines, so the next
                // save starts from the current state.
                m_order->rebase(tableservice::loadOrderBill(db(), key));
            });
            showHeader();
            showLines();
        }
        return;
    }
    // After a refusal the result is still the empty one made above, and the screen stays open with
    // its lines.
    if (!result.saved)
        return;
    // A takeout is paid straight away, under the number the save returned; a table's bill just
    // closes the screen.
    if (m_visit.R_ID == tableservice::kTakeoutTable)
        runTakeoutCheckout(result.BNo);
    accept();
}

// ---------------------------------------------------------------- code page

void TFrmBasePosBill::searchChanged(const QString& text)
{
    // Holds positions in m_codeDishes, one for each grid row in the same order: if row 2 holds
    // position 17, choosing row 2 adds m_codeDishes[17]. Sorting the grid alone would break this
    // link.
    m_codeShown = searchCodePage(m_codeDishes, text);
    Rows shown;
    shown.reserve(m_codeShown.size());
    for (int i : m_codeShown)
        shown.append(m_codeDishes[i]);
    tableservice::showRows(ui->grdCode, shown,
                           {{"C_ID", "编号"}, {"C_Name", "出品名称"}, {"CodeBar", "条码"}, {"JianPin", "助记码"}});
    // The first match is made current, so "确定" can take it without a row being picked.
    if (!shown.isEmpty())
        ui->grdCode->setCurrentRow(0);
}

void TFrmBasePosBill::btnCodeOKClick()
{
    const int row = ui->grdCode->currentRow();
    // Covers a search without matches, when there is no current row to look up.
    if (row < 0 || row >= m_codeShown.size())
        return;
    AddDishRow(m_codeDishes[m_codeShown[row]].text(QStringLiteral("C_ID")));
}

void TFrmBasePosBill::btnEraseClick()
{
    core::backspaceField(ui->edtSearch);
    ui->edtSearch->setFocus();
}

void TFrmBasePosBill::pageChanged(int index)
{
    const bool code = ui->pcRight->widget(index) == ui->tsCode;
    // The cooking-way, paging and row keys work on the graphic page, so they are hidden while the
    // code page is open.
    for (QWidget* w : {static_cast<QWidget*>(ui->btnWayUp), static_cast<QWidget*>(ui->btnWayDown),
                       static_cast<QWidget*>(ui->btnPageUp), static_cast<QWidget*>(ui->btnPageDown),
                       static_cast<QWidget*>(ui->pnlRowKeys)})
        w->setVisible(!code);
    if (code)
        ui->edtSearch->setFocus();
}

bool TFrmBasePosBill::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->edtSearch && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Enter adds a dish only when a single match is left; with none or several it does
            // nothing, so a half-typed code cannot add the wrong dish.
            if (m_codeShown.size() == 1) {
                ui->grdCode->setCurrentRow(0);
                btnCodeOKClick();
            }
            // The key is used up in either case, so it does not go on to the field or to the
            // form's default button.
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            // Escape empties the search; without the return below it could reach the form, where
            // Escape usually closes a dialog.
            ui->edtSearch->clear();
            return true;
        }
        // The arrows move the row "确定" takes.
        if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
            (k->key() == Qt::Key_Up ? ui->btnCodeUp : ui->btnCodeDown)->click();
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonPress) {
        // Objects that are not line panels give -1 here and go on to the base class, so one filter
        // serves both the search field and the panels.
        const int i = m_linePanels.indexOf(qobject_cast<QWidget*>(watched));
        if (i >= 0) {
            selectLine(i);
            return true;
        }
    }
    return core::TFrmBase::eventFilter(watched, event);
}

// ---------------------------------------------------------------- closing and the clock

void TFrmBasePosBill::btnExitClick()
{
    // Nothing is asked: what was not sent is dropped.
    m_order.reset();
    // Tells the caller that the screen ended without a save, where btnSaveClick ends with
    // accept().
    reject();
}

void TFrmBasePosBill::ClockTimer()
{
    // Uses the same clock member as the specials and the new lines, so the time on screen is the
    // time the order is given.
    showStationClock(ui->lblClock, now(), core::golPub().isPractice, m_blink);
}

} // namespace frontdesk
