/*
 * Shows one of three dish lists in a grid and lets a touch picker mark dishes sold out. Touches
 * narrow the choice from category to sub-category to dish; a dish key writes the mark, and two
 * other keys take marks off again. After each of these writes RefreshSoldOutList reads the
 * database anew and fills both the grid and m_listed, so a grid row can be traced back to its
 * record by index. The current tab decides which list is read and whether the two release keys
 * act. FormShow must read m_settings before the picker is built, because the key colours come from
 * there.
 */
#include "frontdesk/screens/UBaseChuPinGQ.h"
#include "ui_UBaseChuPinGQ.h"

#include "core/logic/Guard.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"
#include "frontdesk/logic/PosBill.h"
#include "frontdesk/logic/Station.h"
#include "frontdesk/logic/TouchBoard.h"
#include "frontdesk/screens/DishPanel.h"
#include "frontdesk/screens/TouchKit.h"
#include "tableservice/logic/BillLock.h"
#include "tableservice/logic/KitchenFlow.h"
#include "tableservice/logic/Ordering.h"
#include "tableservice/screens/RowsGrid.h"

#include <QEvent>

namespace frontdesk {

using core::Row;
using core::Rows;
using tableservice::Availability;
using tableservice::DishList;
using tableservice::GridField;
using tableservice::SeenSoldOut;

namespace {

// The category keys are as high as a finger needs; their width is the station's.
constexpr int kTypeKeyHeight = 60;

// The list's columns; the last three show on the tabs they belong to.
const QList<GridField> kListFields = {
    {"TName", "类别"},
    {"C_ID", "编号"},
    {"C_Name", "出品名称"},
    {"Unit1", "单位"},
    {"GQTime", "沽清时间"},
    {"XlAmount", "限售数量", core::ColumnFormat::Quantity},
    {"ysAmount", "已售数量", core::ColumnFormat::Quantity},
};

// An index other than the two named ones, including the -1 a tab bar gives when it has no current
// tab, reads the sold-out list.
DishList listOf(int tab)
{
    switch (tab) {
    case TBaseChuPinGQ::LimitedTab: return DishList::Limited;
    case TBaseChuPinGQ::StoppedTab: return DishList::Stopped;
    default: return DishList::SoldOut;
    }
}

// A null time gives an empty cell. A mark set on 5 March at 18:07 shows as "03-05 18:07", without
// the year.
QString soldOutTimeText(const Row& r)
{
    return r.isNull(QStringLiteral("GQTime")) ? QString()
                                              : r.dateTime(QStringLiteral("GQTime")).toString(QStringLiteral("MM-dd HH:mm"));
}

// The name is the caption and the ID the value. The value comes back through the row's clicked
// signal and is the code the builders below search by.
QList<TButtonPanel::Item> categoryItems(const Rows& categories)
{
    QList<TButtonPanel::Item> items;
    for (const Row& r : categories)
        items.append({r.text(QStringLiteral("TName")), r.text(QStringLiteral("ID"))});
    return items;
}

} // namespace

TBaseChuPinGQ::TBaseChuPinGQ(QWidget* parent) : core::TFrmBase(parent), ui(std::make_unique<Ui::TBaseChuPinGQ>())
{
    ui->setupUi(this);
    setFunctionTag(kPosSoldOutScreen);
    applyTouchFont(this, 12);
    setWindowFlag(Qt::FramelessWindowHint, true);
    // Has to be set before FormShow first calls Timer1Timer, since calling an empty std::function
    // throws.
    now = [] { return QDateTime::currentDateTime(); };

    // The captions must stand in the order of enum Tab, because the code compares the bar's index
    // with its values.
    for (const char* caption : {"出品沽清表", "限量销售表", "停售出品表"})
        ui->bsSkinTabControl1->addTab(QString::fromUtf8(caption));
    ui->bsSkinTabControl1->setCurrentIndex(SoldOutTab);
    ui->bsSkinTabControl1->setFocusPolicy(Qt::StrongFocus);
    // Connected only after the tabs are added and the first is chosen: adding a tab to an empty
    // bar already emits currentChanged, which would read the list before the form is shown.
    connect(ui->bsSkinTabControl1, &QTabBar::currentChanged, this, &TBaseChuPinGQ::bsSkinTabControl1Change);
    // Touching the tab that is already current emits no currentChanged. This signal makes such a
    // touch read the list again.
    connect(ui->bsSkinTabControl1, &QTabBar::tabBarClicked, this, &TBaseChuPinGQ::bsSkinTabControl1MouseDown);

    // The three rows scroll by their own keys while they are held.
    const std::pair<TButtonPanel*, std::pair<const char*, const char*>> rows[] = {
        {ui->pnlType, {"bsSkinSpeedButton6", "bsSkinSpeedButton1"}},
        {ui->pnlSub, {"bsSkinSpeedButton7", "bsSkinSpeedButton11"}},
        {ui->pnlDish, {"bsSkinSpeedButton16", "bsSkinSpeedButton17"}},
    };
    for (const auto& [panel, keys] : rows) {
        panel->upKey()->setObjectName(QString::fromLatin1(keys.first));
        panel->downKey()->setObjectName(QString::fromLatin1(keys.second));
    }
    // 60 for the key and 2 more make a row of 62 pixels, too low for a second line of keys.
    ui->pnlType->setFixedHeight(kTypeKeyHeight + 2);
    ui->pnlSub->setFixedHeight(kTypeKeyHeight + 2);

    // A top category fills both lower rows at once, so its dishes can be touched without choosing
    // a sub-category first.
    connect(ui->pnlType, &TButtonPanel::clicked, this, [this](const QVariant& v, const QString&) {
        core::guarded([&] {
            BuildSubTypeButtons(v.toString());
            BuildDishButtons(v.toString());
        });
    });
    // Only the dishes are replaced; the sub-category keys stay, so a neighbouring one can be
    // touched next.
    connect(ui->pnlSub, &TButtonPanel::clicked, this, [this](const QVariant& v, const QString&) {
        core::guarded([&] { BuildDishButtons(v.toString()); });
    });
    connect(ui->pnlDish, &TDishPanel::keyChosen, this, [this](const DishKey& key) {
        core::guarded([&] { MarkSoldOut(key.code); });
    });
    connect(ui->sbtJGWay, &QPushButton::clicked, this, &TBaseChuPinGQ::sbtJGWayClick);
    connect(ui->sbtKW, &QPushButton::clicked, this, &TBaseChuPinGQ::sbtKWClick);
    connect(ui->sbtClose, &QPushButton::clicked, this, &TBaseChuPinGQ::sbtCloseClick);

    // The clock is only prepared here. FormShow starts it and done stops it.
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &TBaseChuPinGQ::Timer1Timer);
}

TBaseChuPinGQ::~TBaseChuPinGQ() = default;

core::Db& TBaseChuPinGQ::db() const
{
    return core::golPub().db();
}

// These pointers lead to widgets that belong to the form, so they are valid only while it lives
// and must not be deleted by the caller.
TButtonPanel* TBaseChuPinGQ::typeRow() const { return ui->pnlType; }
TButtonPanel* TBaseChuPinGQ::subTypeRow() const { return ui->pnlSub; }
TDishPanel* TBaseChuPinGQ::dishArea() const { return ui->pnlDish; }
core::DataGrid* TBaseChuPinGQ::list() const { return ui->grdList; }

void TBaseChuPinGQ::FormShow()
{
    core::TFrmBase::FormShow();
    if (m_shown)
        return;
    // Set before the work below, so a later FormShow goes no further than the base class even if
    // this first filling fails. It also lets changeEvent react from now on.
    m_shown = true;
    core::guarded([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        // A station never set up gets the colours its settings dialog shows.
        m_settings = readPosSettings();
        SetButtonColor(this);
        ui->grdList->applyGridOptions(pub.option);
        RefreshSoldOutList();
        ui->lblOperator->setText(QStringLiteral("操作员: ") + pub.currentOperator.UName);
        ui->lblCompany->setText(pub.company);
        // Called once by hand, otherwise the clock would show no time until the timer first fires
        // a second later.
        Timer1Timer();
        Timer1.start();
        FormActivate();
        BuildTypeButtons();
        ui->grdList->view()->setFocus();
    });
}

// Qt sends ActivationChange both when the window becomes active and when it stops being so;
// isActiveWindow lets only the first case through. Before the first FormShow nothing happens.
void TBaseChuPinGQ::changeEvent(QEvent* e)
{
    core::TFrmBase::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && m_shown)
        FormActivate();
}

// Runs at the first show and at each return to the window, so it acts only when the form is not
// maximised at that moment.
void TBaseChuPinGQ::FormActivate()
{
    if (!isMaximized())
        showMaximisedFrameless(this);
}

// Both accept and reject end in done, so the clock stops whichever way the form is left.
void TBaseChuPinGQ::done(int r)
{
    Timer1.stop();
    core::TFrmBase::done(r);
}

// ---------------------------------------------------------------- the picker

void TBaseChuPinGQ::BuildTypeButtons()
{
    const core::TZuzOvoPublic& pub = core::golPub();
    ui->pnlType->setButtonSize(QSize(pub.stationTypeWidth, kTypeKeyHeight));
    ui->pnlType->setColours(colorFromWin(m_settings.Panel[4]), colorFromWin(m_settings.Panel[5]));
    const Rows top = loadTopCategories(db());
    ui->pnlType->setItems(categoryItems(top));
    // The picker opens on the leftmost category, the one of the lowest code.
    const QString first = top.isEmpty() ? QString() : top.first().text(QStringLiteral("ID"));
    // Without categories the code is empty, and both builders then clear their rows without asking
    // the database.
    BuildSubTypeButtons(first);
    BuildDishButtons(first);
}

void TBaseChuPinGQ::BuildSubTypeButtons(const QString& code)
{
    const core::TZuzOvoPublic& pub = core::golPub();
    ui->pnlSub->setButtonSize(QSize(pub.stationTypeWidth, kTypeKeyHeight));
    ui->pnlSub->setColours(colorFromWin(m_settings.Panel[4]), colorFromWin(m_settings.Panel[5]));
    // The rows found also decide below whether the sub-category row is visible, so an empty code
    // hides it as well.
    const Rows subs = code.isEmpty() ? Rows() : subCategoriesOf(loadCategoryBranch(db(), code));
    ui->pnlSub->setItems(categoryItems(subs));
    // A category without sub-categories leaves the row out.
    ui->pnlSub->setVisible(!subs.isEmpty());
}

// Both category rows come here with their own ID. A top code and a sub-category code take the same
// path, and the dishes shown before are replaced.
void TBaseChuPinGQ::BuildDishButtons(const QString& prefix)
{
    const core::TZuzOvoPublic& pub = core::golPub();
    ui->pnlDish->setButtonSize(QSize(pub.stationButtonWidth, pub.stationButtonHeight));
    // Dish keys use entries 2 and 3 of Panel, while both category rows use 4 and 5.
    ui->pnlDish->setColours(colorFromWin(m_settings.Panel[2]), colorFromWin(m_settings.Panel[3]));
    const Rows dishes = prefix.isEmpty() ? Rows() : tableservice::loadDishes(db(), prefix);
    ui->pnlDish->setKeys(dishKeys(dishes, false, false),
                         PictureFolder(pub.programDir, pub.option.imgFile, QString::fromLatin1(kDishPictures)));
}

void TBaseChuPinGQ::MarkSoldOut(const QString& code)
{
    // A code that names no dish or several changes nothing, and says nothing.
    tableservice::markDishSoldOut(db(), code);
    // Reads the list of whichever tab is open and does not switch tabs, so a new mark shows at
    // once only on the sold-out tab.
    RefreshSoldOutList();
}

// ---------------------------------------------------------------- the list

void TBaseChuPinGQ::RefreshSoldOutList()
{
    const int tab = ui->bsSkinTabControl1->currentIndex();
    // Taken before the grid is refilled, for the bound at the end. With the cursor on row 4 of
    // five and one dish released, four rows remain and the bound gives 3; a row of -1 gives 0.
    const int row = ui->grdList->currentRow();
    // The grid is filled from m_listed in the same order, and sbtJGWayClick relies on this when it
    // uses the cursor row as an index.
    m_listed = tableservice::readDishList(db(), listOf(tab));
    QList<QVariantList> values;
    values.reserve(m_listed.size());
    for (const Row& r : m_listed) {
        QVariantList v;
        // Every field is filled on every tab; columns that do not belong there are hidden
        // afterwards. Only GQTime becomes text here, the others keep their raw values for the
        // column formats.
        for (const GridField& f : kListFields) {
            const QString name = QString::fromLatin1(f.field);
            v.append(name == QLatin1String("GQTime") ? QVariant(soldOutTimeText(r)) : r.value(name));
        }
        values.append(v);
    }
    tableservice::showValues(ui->grdList, values, kListFields);
    const bool soldOut = tab == SoldOutTab, limited = tab == LimitedTab;
    // Columns are found by field name and not by their place in kListFields. Each refresh sets all
    // three either way, so a column hidden on one tab comes back on the next.
    auto show = [&](const char* field, bool on) {
        ui->grdList->view()->setColumnHidden(ui->grdList->logicalColumn(QString::fromLatin1(field)), !on);
    };
    show("GQTime", soldOut);
    show("XlAmount", limited);
    show("ysAmount", limited);
    // The cursor stays where it was, so "可售(来料)" can go on down the list.
    if (!m_listed.isEmpty())
        ui->grdList->setCurrentRow(qBound(0, row, int(m_listed.size()) - 1));
}

// The index is ignored here and in the next handler, because RefreshSoldOutList asks the tab bar
// itself.
void TBaseChuPinGQ::bsSkinTabControl1Change(int)
{
    core::guarded([&] { RefreshSoldOutList(); });
}

void TBaseChuPinGQ::bsSkinTabControl1MouseDown(int)
{
    core::guarded([&] { RefreshSoldOutList(); });
}

// Takes the mark off the dish under the cursor. The row goes along as it was last read, and the
// answer tells whether the dish was released, has used up its limit or was changed in the
// meantime.
void TBaseChuPinGQ::sbtJGWayClick()
{
    core::guarded([&] {
        if (ui->bsSkinTabControl1->currentIndex() != SoldOutTab || m_listed.isEmpty())
            return;
        const int row = ui->grdList->currentRow();
        if (row < 0 || row >= m_listed.size())
            return;
        const Row dish = m_listed.at(row);   // the list is read again below
        const Availability a = tableservice::makeDishAvailable(db(), SeenSoldOut::fromRow(dish));
        // Read before any message appears, so the list behind the dialog already shows the
        // outcome, also when the dish was not released.
        RefreshSoldOutList();
        if (a == Availability::LimitUsedUp)
            core::ShowDlg(QStringLiteral("【%1】的限量已经售完，仍为沽清。").arg(dish.text(QStringLiteral("C_Name"))), false);
        else if (a == Availability::ChangedMeanwhile)
            core::ShowDlg(tableservice::kChangedMeanwhile, false);
    });
}

// Tries to release every dish of the list as last read, wherever the cursor is. A dish marked
// elsewhere since that reading is not in the request.
void TBaseChuPinGQ::sbtKWClick()
{
    core::guarded([&] {
        if (ui->bsSkinTabControl1->currentIndex() != SoldOutTab)
            return;
        QList<SeenSoldOut> shown;
        for (const Row& r : m_listed)
            shown << SeenSoldOut::fromRow(r);
        const tableservice::AvailabilityTally tally = tableservice::makeListedDishesAvailable(db(), shown);
        RefreshSoldOutList();
        // One run can leave dishes over for both reasons, so they are gathered into a single
        // message of at most two lines. When every dish was released there is no message.
        QStringList notes;
        if (!tally.limitUsedUp.isEmpty())
            notes << QStringLiteral("限量已经售完，仍为沽清：") + tally.limitUsedUp.join(QStringLiteral("、"));
        if (!tally.changed.isEmpty())
            notes << QStringLiteral("已被其他站点修改，未改为可售：") + tally.changed.join(QStringLiteral("、"));
        if (!notes.isEmpty())
            core::ShowDlg(notes.join(QLatin1Char('\n')), false);
    });
}

// Nothing is left to save here, since each touch has already written its mark.
void TBaseChuPinGQ::sbtCloseClick()
{
    accept();
}

void TBaseChuPinGQ::Timer1Timer()
{
    ui->lblClock->setText(boardClockText(now()));
}

} // namespace frontdesk
