/*
 * Edits four grids whose changes stay pending in memory until a save button hands them to the
 * database and the grid is loaded afresh. Two grids steer others: the current row of gridXF
 * decides which periods are loaded, and the current row of gridType filters the tables unless
 * chkAll is ticked. The two combo boxes stand for key columns of the current table row, which the
 * grid holds but does not show. m_periodsOf remembers whose periods are loaded, and m_filling
 * marks the times when the screen itself sets the boxes.
 */
#include "stock/screens/UBaseCRoom.h"

#include "core/logic/Guard.h"
#include "core/logic/Rights.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"
#include "stock/logic/FrontDeskSetup.h"
#include "ui_UBaseCRoom.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QShortcut>

namespace stock {

using core::ColumnFormat;
using core::guarded;

namespace {


core::Db& businessDb()
{
    return core::golPub().db();
}

// The link belongs to the selection model the view has at this moment. QAbstractItemView::setModel
// installs a new selection model, so changing the view's model later would silently end these
// calls. The function object is copied into the lambda because the argument is gone once this
// returns.
void onCurrentRow(core::DataGrid* grid, QObject* owner, const std::function<void()>& changed)
{
    QObject::connect(grid->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, owner,
                     [changed](const QModelIndex&, const QModelIndex&) { changed(); });
}

} // namespace

TFrmBaseCRoom::TFrmBaseCRoom(QWidget* parent) : TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseCRoom>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseCRoom"));
    setWindowTitle(QStringLiteral("房台设置"));
    const ColumnFormat money = ColumnFormat::Money;
    // A column with an empty caption is carried in the row without being shown. The keys Aut_ID,
    // B_XFAut_ID, TAut_ID and fAut_ID are held this way in the four grids, so code can read them
    // by name.
    m_ways = std::make_unique<MasterGrid>(
        ui->gridXF, QList<SetColumn>{{"Aut_ID", ""},
                                     {"X_ID", "编号"},
                                     {"XWay", "消费方式"},
                                     {"PerMoney", "茶位费", money},
                                     {"XType", "消费类型", ColumnFormat::Text, false, consumptionKinds()},
                                     {"ZDXF", "最低消费", money},
                                     {"FWL", "服务%", ColumnFormat::Quantity},
                                     {"RoomMoney", "小时房费", money},
                                     // The commission columns are kept with the row but not shown.
                                     {"YJDE", ""}, {"YDDETC", ""}, {"YDCETC", ""}, {"ZDDETC", ""},
                                     {"ZDCETC", ""}, {"LWDETC", ""}, {"LWCETC", ""}});
    m_periods = std::make_unique<MasterGrid>(
        ui->gridTime, QList<SetColumn>{{"Aut_ID", ""},
                                       {"B_XFAut_ID", ""},
                                       {"XBDate", "开始时段", ColumnFormat::Time},
                                       {"XDType", "限制", ColumnFormat::Text, false, {QStringLiteral("当天"), QStringLiteral("次日")}},
                                       {"XEDate", "结束时段", ColumnFormat::Time},
                                       {"XPrice", "房费", money}});
    m_types = std::make_unique<MasterGrid>(ui->gridType, QList<SetColumn>{{"Aut_ID", ""}, {"TypeID", "编号"}, {"TName", "类型"}});
    m_tables = std::make_unique<MasterGrid>(
        ui->gridRoom, QList<SetColumn>{{"Aut_ID", ""},
                                       {"R_ID", "房号"},
                                       {"TZContent", "名称"},
                                       {"MNum", "人数", ColumnFormat::Quantity},
                                       {"Remark", "备注"},
                                       {"TAut_ID", ""},
                                       {"fAut_ID", ""}});

    connect(ui->sbtAdd, &QPushButton::clicked, this, &TFrmBaseCRoom::sbtAddClick);
    connect(ui->sbtSave, &QPushButton::clicked, this, &TFrmBaseCRoom::sbtSaveClick);
    connect(ui->sbtDelete, &QPushButton::clicked, this, &TFrmBaseCRoom::sbtDeleteClick);
    connect(ui->sbtCancel, &QPushButton::clicked, this, &TFrmBaseCRoom::sbtCancelClick);
    connect(ui->sbtClose, &QPushButton::clicked, this, &TFrmBaseCRoom::reject);
    connect(ui->sbtTimeAdd, &QPushButton::clicked, this, &TFrmBaseCRoom::sbtTimeAddClick);
    connect(ui->sbtTimeSave, &QPushButton::clicked, this, &TFrmBaseCRoom::sbtTimeSaveClick);
    connect(ui->sbtTimeDelete, &QPushButton::clicked, this, &TFrmBaseCRoom::sbtTimeDeleteClick);
    connect(ui->sbtTimeCancel, &QPushButton::clicked, this, &TFrmBaseCRoom::sbtTimeCancelClick);
    connect(ui->sbtTypeAdd, &QPushButton::clicked, this, &TFrmBaseCRoom::sbtTypeAddClick);
    connect(ui->sbtTypeSave, &QPushButton::clicked, this, &TFrmBaseCRoom::sbtTypeSaveClick);
    connect(ui->sbtTypeDelete, &QPushButton::clicked, this, &TFrmBaseCRoom::sbtTypeDeleteClick);
    connect(ui->sbtTypeCancel, &QPushButton::clicked, this, &TFrmBaseCRoom::sbtTypeCancelClick);
    connect(ui->chkAll, &QCheckBox::clicked, this, &TFrmBaseCRoom::chkAllClick);
    // Only the first element names std::pair. The list's type is deduced from it and the bare
    // braces of the others convert to that type.
    for (const auto& [key, slot] : {std::pair{Qt::Key_F2, &TFrmBaseCRoom::sbtAddClick}, {Qt::Key_F4, &TFrmBaseCRoom::sbtSaveClick},
                                    {Qt::Key_F8, &TFrmBaseCRoom::sbtDeleteClick}, {Qt::Key_F5, &TFrmBaseCRoom::sbtCancelClick}})
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, slot);
    // These links come after the four MasterGrid objects are built, since the handlers use them.
    // gridTime has none because nothing else on the screen depends on its current row.
    onCurrentRow(ui->gridXF, this, [this] { wayChanged(); });
    onCurrentRow(ui->gridType, this, [this] { tableTypeChanged(); });
    onCurrentRow(ui->gridRoom, this, [this] { tableChanged(); });
    // QComboBox::activated comes from a user's choice and not from setCurrentIndex, so filling the
    // boxes from a row does not write back into that row.
    connect(ui->cbTAut_ID, &QComboBox::activated, this, [this](int i) { fieldChanged(QStringLiteral("TAut_ID"), i); });
    connect(ui->cbfAut_ID, &QComboBox::activated, this, [this](int i) { fieldChanged(QStringLiteral("fAut_ID"), i); });
}

TFrmBaseCRoom::~TFrmBaseCRoom() = default;

void TFrmBaseCRoom::FormShow()
{
    // -1 stands for a screen that has not been shown yet. It is replaced before the load begins,
    // so showing the window again does not load over edits that are still pending.
    if (m_periodsOf != -1)
        return;
    m_periodsOf = 0;
    guarded([&] {
        core::Db& db = businessDb();
        for (core::DataGrid* g : {ui->gridXF, ui->gridTime, ui->gridType, ui->gridRoom})
            g->applyGridOptions(core::golPub().option);
        m_ways->load(readConsumptionTypes(db));
        m_types->load(readTableTypes(db));
        m_tables->load(readTables(db));
        // The tables are loaded by now, as this ends in tableChanged, which reads the current
        // table row to place both boxes.
        loadWayChoices();
        ui->pcMain->setCurrentIndex(0);
        // Called by hand so that the periods and the table filter fit the current rows even if
        // loading raised no row change.
        wayChanged();
        tableTypeChanged();
    });
}

// Add, save, delete and cancel serve two pages and ask here which grid they work on. Comparing the
// page widget instead of an index keeps the answer right if the tabs are reordered.
bool TFrmBaseCRoom::onWayPage() const
{
    return ui->pcMain->currentWidget() == ui->tsXF;
}

// The choices of the table fields: the saved types, by name.
void TFrmBaseCRoom::loadWayChoices()
{
    m_filling = true;
    core::Db& db = businessDb();
    ui->cbfAut_ID->clear();
    // The blank first entry carries an invalid QVariant. Choosing it makes fieldChanged write an
    // empty value, and tableChanged falls back to it at index 0.
    ui->cbfAut_ID->addItem(QString(), QVariant());
    for (const auto& [key, name] : lookupChoices(db, QStringLiteral("B_XF"), QStringLiteral("XWay")))
        ui->cbfAut_ID->addItem(name, key);
    ui->cbTAut_ID->clear();
    ui->cbTAut_ID->addItem(QString(), QVariant());
    for (const auto& [key, name] : lookupChoices(db, QStringLiteral("B_CRoomType"), QStringLiteral("TName")))
        ui->cbTAut_ID->addItem(name, key);
    m_filling = false;
    // Clearing the boxes lost their positions, so the current table's choices are put back.
    tableChanged();
}

// Loads the periods of the current consumption type. A type whose key is not above 0 has no stored
// periods to look up, so the grid is emptied without a query.
void TFrmBaseCRoom::wayChanged()
{
    const qint64 key = m_ways->currentKey();
    // The same type with periods in the grid is left alone, which keeps pending period edits. With
    // key 5 loaded and three periods this returns; with key 5 and an empty grid it reads again.
    if (key == m_periodsOf && m_periods->rowCount() > 0)
        return;
    m_periodsOf = key;
    guarded([&] { m_periods->load(key > 0 ? readPeriods(businessDb(), key) : QList<PendingRow>{}); });
}

void TFrmBaseCRoom::tableTypeChanged()
{
    if (ui->chkAll->isChecked()) {
        m_tables->setFilter({});
        return;
    }
    const qint64 type = m_types->currentKey();
    MasterGrid* tables = m_tables.get();
    // The key is captured by value, so the filter goes on showing the old type until this method
    // sets a new one. That is why each change of the type row has to come through here.
    m_tables->setFilter([tables, type](int row) { return tables->value(row, QStringLiteral("TAut_ID")).toLongLong() == type; });
    tableChanged();
}

void TFrmBaseCRoom::chkAllClick()
{
    tableTypeChanged();
}

// Shows the current table's two keys in the combo boxes, and disables the boxes when no table is
// current.
void TFrmBaseCRoom::tableChanged()
{
    const int row = m_tables->currentRow();
    m_filling = true;
    for (auto [box, field] : {std::pair{ui->cbTAut_ID, "TAut_ID"}, {ui->cbfAut_ID, "fAut_ID"}}) {
        const QVariant v = m_tables->value(row, QString::fromLatin1(field));
        // findData gives -1 for a key that is not among the choices, and qMax turns that into the
        // blank entry. A type at index 3 selects 3; a key with no entry selects 0, while the row
        // keeps its value.
        const int at = v.isNull() ? 0 : box->findData(v.toLongLong());
        box->setCurrentIndex(qMax(0, at));
        box->setEnabled(row >= 0);
    }
    m_filling = false;
}

void TFrmBaseCRoom::fieldChanged(const QString& field, int index)
{
    if (m_filling)
        return;
    QComboBox* box = field == QLatin1String("TAut_ID") ? ui->cbTAut_ID : ui->cbfAut_ID;
    // The entry's data, the key of the chosen type, goes into the row, not its position in the
    // box.
    m_tables->setValue(m_tables->currentRow(), field, box->itemData(index));
}

void TFrmBaseCRoom::sbtAddClick()
{
    guarded([&] {
        core::CheckRight(core::kRightAdd, rightsMask(), true);
        if (onWayPage()) {
            m_ways->append(newConsumptionType(), QStringLiteral("X_ID"));
            return;
        }
        // On the tables page a new table is made under the current table type, so at least one
        // type has to be in the grid first.
        if (m_types->rowCount() == 0)
            throw core::UserError::numbered(1121);
        m_tables->append(newTable(m_types->currentKey(), m_ways->currentKey()), QStringLiteral("R_ID"));
        // newTable was given the current type and consumption type, and the boxes have to show
        // what the new row holds.
        tableChanged();
    });
}

// Checks the right first, then saves the grid of the page in front. Unless the outcome is Saved
// the grid is not loaded again, so the user's edits stay for another try.
void TFrmBaseCRoom::sbtSaveClick()
{
    if (!guarded([&] { core::CheckRight(core::kRightSave, rightsMask(), true); }))
        return;
    core::Db& db = businessDb();
    if (onWayPage()) {
        QList<PendingRow> rows = m_ways->pending();
        if (core::guardedSave([&] { saveConsumptionTypes(db, rows); }) != core::SaveOutcome::Saved)
            return;
        guarded([&] {
            m_ways->load(readConsumptionTypes(db));
            // A value that matches no saved type, so wayChanged reads the periods again. It is set
            // after the load, because a row change during the load could store a real key here.
            m_periodsOf = -2;
            wayChanged();
            // The tables choose among these types by name, so added or renamed types have to reach
            // cbfAut_ID.
            loadWayChoices();
        });
        return;
    }
    QList<PendingRow> rows = m_tables->pending();
    if (core::guardedSave([&] { saveTables(db, rows); }) != core::SaveOutcome::Saved)
        return;
    guarded([&] {
        m_tables->load(readTables(db));
        tableTypeChanged();
    });
}

// The conditional picks one of the two unique_ptr members by reference, so no ownership moves.
// Another row may be current afterwards, hence the refresh of what depends on it.
void TFrmBaseCRoom::sbtDeleteClick()
{
    guarded([&] {
        core::CheckRight(core::kRightDelete, rightsMask(), true);
        (onWayPage() ? m_ways : m_tables)->removeCurrent();
        if (onWayPage())
            wayChanged();
        else
            tableChanged();
    });
}

void TFrmBaseCRoom::sbtCancelClick()
{
    (onWayPage() ? m_ways : m_tables)->cancel();
    if (onWayPage())
        wayChanged();
    else
        tableTypeChanged();
}

void TFrmBaseCRoom::sbtTimeAddClick()
{
    guarded([&] {
        core::CheckRight(core::kRightAdd, rightsMask(), true);
        m_periods->append(newPeriod(m_ways->currentKey()), QStringLiteral("XBDate"));
    });
}

void TFrmBaseCRoom::sbtTimeSaveClick()
{
    if (!guarded([&] { core::CheckRight(core::kRightSave, rightsMask(), true); }))
        return;
    // Read once, so the periods are saved under the same consumption type they are then read back
    // for.
    const qint64 way = m_ways->currentKey();
    QList<PendingRow> rows = m_periods->pending();
    if (core::guardedSave([&] { savePeriods(businessDb(), way, rows); }) != core::SaveOutcome::Saved)
        return;
    guarded([&] { m_periods->load(readPeriods(businessDb(), way)); });
}

void TFrmBaseCRoom::sbtTimeDeleteClick()
{
    guarded([&] {
        core::CheckRight(core::kRightDelete, rightsMask(), true);
        m_periods->removeCurrent();
    });
}

void TFrmBaseCRoom::sbtTimeCancelClick()
{
    m_periods->cancel();
}

void TFrmBaseCRoom::sbtTypeAddClick()
{
    guarded([&] {
        core::CheckRight(core::kRightAdd, rightsMask(), true);
        // A new table type starts with only its state set; marked Inserted, it goes to
        // saveTableTypes as a new row once its fields are typed.
        PendingRow row;
        row.state = PendingRow::State::Inserted;
        m_types->append(row, QStringLiteral("TypeID"));
    });
}

void TFrmBaseCRoom::sbtTypeSaveClick()
{
    if (!guarded([&] { core::CheckRight(core::kRightSave, rightsMask(), true); }))
        return;
    QList<PendingRow> rows = m_types->pending();
    if (core::guardedSave([&] { saveTableTypes(businessDb(), rows); }) != core::SaveOutcome::Saved)
        return;
    guarded([&] {
        m_types->load(readTableTypes(businessDb()));
        // The choices follow the saved names, and the filter comes last because the reload may
        // have changed the current type.
        loadWayChoices();
        tableTypeChanged();
    });
}

void TFrmBaseCRoom::sbtTypeDeleteClick()
{
    guarded([&] {
        core::CheckRight(core::kRightDelete, rightsMask(), true);
        m_types->removeCurrent();
        // The filter still holds the removed type's key, so it is set again for the type that is
        // now current.
        tableTypeChanged();
    });
}

void TFrmBaseCRoom::sbtTypeCancelClick()
{
    m_types->cancel();
    tableTypeChanged();
}

} // namespace stock
