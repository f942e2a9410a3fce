/*
 * Edits three small tables, payment ways, common addresses and address phones, each in a
 * MasterGrid on its own tab. Adding and deleting act on the tab in front, while saving and
 * cancelling cover all three together. Edits are held in the grids until a save collects the
 * pending rows and passes them to savePayWaySetup, after which everything is read back. Add, save
 * and delete each check their right first.
 */
#include "stock/screens/UBaseQTSet.h"

#include "core/logic/Guard.h"
#include "core/logic/Rights.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"
#include "stock/logic/FrontDeskSetup.h"
#include "ui_UBaseQTSet.h"

#include <QShortcut>

namespace stock {

using core::ColumnFormat;
using core::guarded;

TFrmBaseQTSet::TFrmBaseQTSet(QWidget* parent) : TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseQTSet>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseQTSet"));
    setWindowTitle(QStringLiteral("其他设置"));
    m_pays = std::make_unique<MasterGrid>(ui->gridPay, QList<SetColumn>{{"Aut_ID", ""},
                                                                        {"P_ID", "编号"},
                                                                        {"PName", "付款内容"},
                                                                        {"Rate", "汇率", ColumnFormat::Quantity},
                                                                        {"Remark", "备注"}});
    m_addresses = std::make_unique<MasterGrid>(ui->gridAddress,
                                               QList<SetColumn>{{"Aut_ID", ""}, {"CAddress", "常用地址"}, {"Remark", "备注"}});
    m_phones = std::make_unique<MasterGrid>(
        ui->gridTel, QList<SetColumn>{{"Aut_ID", ""}, {"CTel", "电话"}, {"CAddress", "常用地址"}, {"Remark", "备注"}});
    connect(ui->sbtAdd, &QPushButton::clicked, this, &TFrmBaseQTSet::sbtAddClick);
    connect(ui->sbtSave, &QPushButton::clicked, this, &TFrmBaseQTSet::sbtSaveClick);
    connect(ui->sbtDelete, &QPushButton::clicked, this, &TFrmBaseQTSet::sbtDeleteClick);
    connect(ui->sbtCancel, &QPushButton::clicked, this, &TFrmBaseQTSet::sbtCancelClick);
    connect(ui->sbtClose, &QPushButton::clicked, this, &TFrmBaseQTSet::reject);
    // The shortcuts call the same slots as the buttons, so rights checks and guards apply to them
    // too. The first pair is spelled out to let the compiler deduce the list's element type.
    for (const auto& [key, slot] : {std::pair{Qt::Key_F2, &TFrmBaseQTSet::sbtAddClick}, {Qt::Key_F4, &TFrmBaseQTSet::sbtSaveClick},
                                    {Qt::Key_F8, &TFrmBaseQTSet::sbtDeleteClick}, {Qt::Key_F5, &TFrmBaseQTSet::sbtCancelClick}})
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, slot);
}

TFrmBaseQTSet::~TFrmBaseQTSet() = default;

void TFrmBaseQTSet::FormShow()
{
    // Loading again on a later show would replace edits that have not been saved.
    if (m_loaded)
        return;
    m_loaded = true;
    guarded([&] {
        for (core::DataGrid* g : {ui->gridPay, ui->gridAddress, ui->gridTel})
            g->applyGridOptions(core::golPub().option);
        ui->pcMain->setCurrentIndex(0);
        load();
    });
}

void TFrmBaseQTSet::load()
{
    core::Db& db = core::golPub().db();
    m_pays->load(readPayWays(db));
    m_addresses->load(readAddresses(db));
    m_phones->load(readAddressPhones(db));
}

MasterGrid* TFrmBaseQTSet::pageSet() const
{
    if (ui->pcMain->currentWidget() == ui->tsAddress)
        return m_addresses.get();
    if (ui->pcMain->currentWidget() == ui->tsTel)
        return m_phones.get();
    // Payment ways are the fallback for any tab other than the two tested above, so a further tab
    // needs its own test here.
    return m_pays.get();
}

void TFrmBaseQTSet::sbtAddClick()
{
    guarded([&] {
        core::CheckRight(core::kRightAdd, rightsMask(), true);
        MasterGrid* set = pageSet();
        if (set == m_pays.get()) {
            // A new payment way comes prepared by newPayWay; the other two tabs start from a blank
            // row.
            set->append(newPayWay(), QStringLiteral("P_ID"));
            return;
        }
        PendingRow row;
        // Tells the save that this row is new and has no stored counterpart.
        row.state = PendingRow::State::Inserted;
        set->append(row, set == m_phones.get() ? QStringLiteral("CTel") : QStringLiteral("CAddress"));
    });
}

void TFrmBaseQTSet::sbtSaveClick()
{
    // The right is checked in a guard of its own, so that a refusal ends the slot before any rows
    // are collected.
    if (!guarded([&] { core::CheckRight(core::kRightSave, rightsMask(), true); }))
        return;
    QList<PendingRow> pays = m_pays->pending(), addresses = m_addresses->pending(), phones = m_phones->pending();
    // On any other outcome the grids are not reloaded, so the user's edits remain and can be
    // corrected and saved again.
    if (core::guardedSave([&] { savePayWaySetup(core::golPub().db(), pays, addresses, phones); }) != core::SaveOutcome::Saved)
        return;
    // Replaces the grids' rows with the stored ones, so the next save does not start from changes
    // already written. It has its own guard because a failed read here does not undo the save.
    guarded([&] { load(); });
}

void TFrmBaseQTSet::sbtDeleteClick()
{
    guarded([&] {
        core::CheckRight(core::kRightDelete, rightsMask(), true);
        pageSet()->removeCurrent();
    });
}

// Drops the changes of all three pages, as one save writes all three.
void TFrmBaseQTSet::sbtCancelClick()
{
    // No right is checked and the database is not read: each grid drops its own pending changes.
    m_pays->cancel();
    m_addresses->cancel();
    m_phones->cancel();
}

} // namespace stock
