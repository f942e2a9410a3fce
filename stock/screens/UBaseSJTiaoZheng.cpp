/*
 * Shows dish rows in one grid for one of two jobs, typing the day's prices or typing commission
 * amounts. The Values given to the constructor picks the job for the life of the form and decides
 * the titles, the columns open to typing and the functions that read and save. The first show
 * loads the rows, the find box narrows them by code, and a save writes the pending rows and loads
 * again. TFrmBaseTCWeiHu is the same form with commissions chosen.
 */
#include "stock/screens/UBaseSJTiaoZheng.h"

#include "core/logic/Guard.h"
#include "core/logic/Rights.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"
#include "stock/logic/FrontDeskSetup.h"
#include "ui_UBaseSJTiaoZheng.h"

#include <QShortcut>

namespace stock {

using core::ColumnFormat;
using core::guarded;

namespace {


// The fourth value of a column locks it against typing. With commissions true, prices is false, so
// UPrice1 to UPrice3 get !prices = true and are locked like the code and name. With commissions
// false they are open, and no TCTotal column exists.
QList<SetColumn> columnsOf(bool commissions)
{
    const ColumnFormat money = ColumnFormat::Money;
    // Only the values of the day are typed here; the rest shows what they belong to.
    const bool prices = !commissions;
    QList<SetColumn> c{{"Aut_ID", ""},
                       {"C_ID", "编号", ColumnFormat::Text, true},
                       {"C_Name", "出品名称", ColumnFormat::Text, true},
                       {"Unit1", "小单位|单位", ColumnFormat::Text, true},
                       {"UPrice1", commissions ? "小单位|售价" : "小单位|时价", money, !prices},
                       {"Unit2", "中单位|单位", ColumnFormat::Text, true},
                       {"UPrice2", commissions ? "中单位|售价" : "中单位|时价", money, !prices},
                       {"Unit3", "大单位|单位", ColumnFormat::Text, true},
                       {"UPrice3", commissions ? "大单位|售价" : "大单位|时价", money, !prices}};
    if (commissions)
        c.append({"TCTotal", "提成金额", money});
    return c;
}

} // namespace

// Hands over to the constructor below, so both jobs share one setup.
TFrmBaseSJTiaoZheng::TFrmBaseSJTiaoZheng(QWidget* parent) : TFrmBaseSJTiaoZheng(Values::MarketPrices, parent) {}

TFrmBaseSJTiaoZheng::TFrmBaseSJTiaoZheng(Values values, QWidget* parent)
    : TFrmBase(parent), m_values(values), ui(std::make_unique<Ui::TFrmBaseSJTiaoZheng>())
{
    ui->setupUi(this);
    const bool commissions = values == Values::Commissions;
    setObjectName(commissions ? QStringLiteral("FrmBaseTCWeiHu") : QStringLiteral("FrmBaseSJTiaoZheng"));
    setWindowTitle(commissions ? QStringLiteral("出品提成维护") : QStringLiteral("时价调整"));
    ui->pcMain->setTabText(0, commissions ? QStringLiteral("出品提成维护") : QStringLiteral("时价出品"));
    ui->sbtSave->setText(commissions ? QStringLiteral("保存(F4)") : QStringLiteral("保存"));
    // Needs setupUi() to have run, because that creates gridMain.
    m_dishes = std::make_unique<MasterGrid>(ui->gridMain, columnsOf(commissions));
    connect(ui->sbtSave, &QPushButton::clicked, this, &TFrmBaseSJTiaoZheng::sbtSaveClick);
    connect(ui->sbtClose, &QPushButton::clicked, this, &TFrmBaseSJTiaoZheng::reject);
    connect(ui->edtFind, &QLineEdit::textChanged, this, &TFrmBaseSJTiaoZheng::edtFindChange);
    connect(new QShortcut(QKeySequence(Qt::Key_F4), this), &QShortcut::activated, this, &TFrmBaseSJTiaoZheng::sbtSaveClick);
}

TFrmBaseSJTiaoZheng::~TFrmBaseSJTiaoZheng() = default;

void TFrmBaseSJTiaoZheng::FormShow()
{
    if (m_loaded)
        return;
    // Set before the read, so a later show neither retries a failed load nor discards edits.
    m_loaded = true;
    guarded([&] {
        ui->gridMain->applyGridOptions(core::golPub().option);
        load();
    });
}

void TFrmBaseSJTiaoZheng::load()
{
    core::Db& db = core::golPub().db();
    m_dishes->load(m_values == Values::Commissions ? readCommissions(db) : readMarketPrices(db));
    // Called directly because reloading does not change the text, so textChanged would not fire
    // and the filter would not be set for the new rows.
    edtFindChange(ui->edtFind->text());
}

void TFrmBaseSJTiaoZheng::edtFindChange(const QString& text)
{
    // Spaces at the ends are dropped and case is ignored. Typing " a1 " keeps the codes "A10" and
    // "BA1" but not "A2"; typing only spaces shows every row.
    const QString typed = text.trimmed();
    if (typed.isEmpty()) {
        m_dishes->setFilter({});
        return;
    }
    MasterGrid* dishes = m_dishes.get();
    m_dishes->setFilter([dishes, typed](int row) {
        return dishes->value(row, QStringLiteral("C_ID")).toString().contains(typed, Qt::CaseInsensitive);
    });
}

void TFrmBaseSJTiaoZheng::sbtSaveClick()
{
    // Checked on its own first, so a refusal ends the slot before the pending rows are collected.
    if (!guarded([&] { core::CheckRight(core::kRightSave, rightsMask(), true); }))
        return;
    core::Db& db = core::golPub().db();
    QList<PendingRow> rows = m_dishes->pending();
    const bool commissions = m_values == Values::Commissions;
    // If the save did not go through, load() is not reached and the typed values are not
    // overwritten by the stored ones.
    if (core::guardedSave([&] { commissions ? saveCommissions(db, rows) : saveMarketPrices(db, rows); })
        != core::SaveOutcome::Saved)
        return;
    guarded([&] { load(); });
}

TFrmBaseTCWeiHu::TFrmBaseTCWeiHu(QWidget* parent) : TFrmBaseSJTiaoZheng(Values::Commissions, parent) {}

} // namespace stock
