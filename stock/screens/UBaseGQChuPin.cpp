/*
 * Marks dishes as sold out and offers them again, with the dishes on sale beside the sold-out
 * ones. The current category decides which dishes on sale are listed, while the sold-out rows are
 * also kept in memory as they were read. Offering again works from that copy, so a dish another
 * station has altered since can be told apart. After a write both lists are read again, and what
 * could not be done is reported last.
 */
#include "stock/screens/UBaseGQChuPin.h"

#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/Rights.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "stock/logic/FrontDeskSetup.h"
#include "tableservice/logic/KitchenFlow.h"
#include "tableservice/screens/RowsGrid.h"
#include "ui_UBaseGQChuPin.h"

#include <QItemSelectionModel>

namespace stock {

using core::ColumnFormat;
using core::guarded;
using tableservice::GridField;

namespace {

core::Db& businessDb()
{
    return core::golPub().db();
}

const QList<GridField> kTypeFields{{"Aut_ID", ""}, {"ID", "编号"}, {"TName", "出品类型"}};
const QList<GridField> kOnSaleFields{{"Aut_ID", ""}, {"C_ID", "编号"}, {"C_Name", "出品名称"}, {"isGQ", "沽清", ColumnFormat::Check}};
// Columns are matched by position with the values loadSoldOut builds, so both must change
// together.
const QList<GridField> kSoldOutFields{{"Aut_ID", ""},
                                      {"C_ID", "编号"},
                                      {"C_Name", "出品名称"},
                                      {"isGQ", "沽清", ColumnFormat::Check},
                                      {"GQTime", "沽清时间", ColumnFormat::DateTime}};

// One line for each reason that has dishes, joined by a line break; an empty text means that there
// is nothing to report.
QString unchangedText(const tableservice::AvailabilityTally& t)
{
    QStringList parts;
    if (!t.limitUsedUp.isEmpty())
        parts << QStringLiteral("限量已售完，仍为沽清：%1").arg(t.limitUsedUp.join(QStringLiteral("、")));
    if (!t.changed.isEmpty())
        parts << QStringLiteral("已被其他站点修改：%1").arg(t.changed.join(QStringLiteral("、")));
    return parts.join(QLatin1Char('\n'));
}

} // namespace

TFrmBaseGQChuPin::TFrmBaseGQChuPin(QWidget* parent) : TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseGQChuPin>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseGQChuPin"));
    setWindowTitle(QStringLiteral("出品沽清"));
    connect(ui->sbtGQ, &QPushButton::clicked, this, &TFrmBaseGQChuPin::sbtGQClick);
    connect(ui->sbtSale, &QPushButton::clicked, this, &TFrmBaseGQChuPin::sbtSaleClick);
    connect(ui->sbtClear, &QPushButton::clicked, this, &TFrmBaseGQChuPin::sbtClearClick);
    connect(ui->sbtClose, &QPushButton::clicked, this, &TFrmBaseGQChuPin::reject);
    connect(ui->gridDish, &core::DataGrid::rowActivated, this, [this] { sbtGQClick(); });
    connect(ui->gridGQ, &core::DataGrid::rowActivated, this, [this] { sbtSaleClick(); });
    connect(ui->gridType->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { guarded([&] { loadOnSale(); }); });
}

TFrmBaseGQChuPin::~TFrmBaseGQChuPin() = default;

void TFrmBaseGQChuPin::FormShow()
{
    // The lists are filled once; showing the screen again keeps them as they are.
    if (m_loaded)
        return;
    m_loaded = true;
    guarded([&] {
        for (core::DataGrid* g : {ui->gridType, ui->gridDish, ui->gridGQ})
            g->applyGridOptions(core::golPub().option);
        loadSoldOut();
        tableservice::showRows(ui->gridType, dishCategories(businessDb()), kTypeFields);
        // This call fills the list also when no category row became current, as with no categories
        // at all.
        loadOnSale();
    });
}

void TFrmBaseGQChuPin::loadSoldOut()
{
    m_soldOut = tableservice::readDishList(businessDb(), tableservice::DishList::SoldOut);
    QList<QVariantList> values;
    // isGQ is not read but set to 1, since the list asked for holds sold-out dishes; a null GQTime
    // becomes an empty value.
    for (const core::Row& r : std::as_const(m_soldOut))
        values.append({r.value(QStringLiteral("Aut_ID")), r.value(QStringLiteral("C_ID")), r.value(QStringLiteral("C_Name")), 1,
                       r.isNull(QStringLiteral("GQTime")) ? QVariant() : QVariant(r.dateTime(QStringLiteral("GQTime")))});
    tableservice::showValues(ui->gridGQ, values, kSoldOutFields);
}

void TFrmBaseGQChuPin::loadOnSale()
{
    // Without categories the type is 0 instead of a value read from a missing row.
    const qint64 type = ui->gridType->model()->totalRows() > 0 ? ui->gridType->currentValue(QStringLiteral("Aut_ID")).toLongLong() : 0;
    tableservice::showRows(ui->gridDish, dishesOnSale(businessDb(), type), kOnSaleFields);
}

void TFrmBaseGQChuPin::reloadBoth()
{
    loadSoldOut();
    loadOnSale();
}

void TFrmBaseGQChuPin::sbtGQClick()
{
    guarded([&] {
        core::CheckRight(core::kRightSave, rightsMask(), true);
        if (ui->gridDish->model()->totalRows() == 0)
            return;
        // The code is taken before reloadBoth, which can move the current row.
        const QString code = ui->gridDish->currentValue(QStringLiteral("C_ID")).toString();
        const bool marked = tableservice::markDishSoldOut(businessDb(), code);
        reloadBoth();
        // Thrown after the reload, so the message appears over lists that already show the stored
        // state.
        if (!marked)
            throw core::UserError(QStringLiteral("出品编号“%1”不唯一或已不存在，未能沽清").arg(code));
    });
}

void TFrmBaseGQChuPin::sbtSaleClick()
{
    guarded([&] {
        core::CheckRight(core::kRightSave, rightsMask(), true);
        // The grid row is used as an index into m_soldOut, so the grid must keep the order
        // loadSoldOut gave it.
        const int row = ui->gridGQ->currentRow();
        if (row < 0 || row >= m_soldOut.size())
            return;
        const auto seen = tableservice::SeenSoldOut::fromRow(m_soldOut.at(row));
        const tableservice::Availability done = tableservice::makeDishAvailable(businessDb(), seen);
        reloadBoth();
        // NoDish ends as quietly as Freed, because the reload has already brought the lists up to
        // date. The other two results mean the request was not carried out, so the operator is
        // told.
        switch (done) {
        case tableservice::Availability::Freed:
        case tableservice::Availability::NoDish:
            return;
        case tableservice::Availability::LimitUsedUp:
            throw core::UserError(QStringLiteral("“%1”限量已售完，仍为沽清").arg(seen.C_ID));
        case tableservice::Availability::ChangedMeanwhile:
            throw core::ConflictError(core::kChangedMeanwhile);
        }
    });
}

void TFrmBaseGQChuPin::sbtClearClick()
{
    guarded([&] {
        core::CheckRight(core::kRightSave, rightsMask(), true);
        // The listed rows go in one call, each with the state seen, so marks made after the list
        // was read are not among them.
        QList<tableservice::SeenSoldOut> listed;
        for (const core::Row& r : std::as_const(m_soldOut))
            listed.append(tableservice::SeenSoldOut::fromRow(r));
        if (listed.isEmpty())
            return;
        const tableservice::AvailabilityTally tally = tableservice::makeListedDishesAvailable(businessDb(), listed);
        reloadBoth();
        const QString unchanged = unchangedText(tally);
        if (!unchanged.isEmpty())
            throw core::UserError(unchanged);
    });
}

} // namespace stock
