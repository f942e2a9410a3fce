/*
 * Edits discount schemes in one grid and the category factors of the current scheme in another.
 * Both are lists of PendingRow: a cell edit goes through the grid's editFilter into the list and
 * marks the row, and a save button writes the list. m_schemesShown and m_factorsShown translate a
 * grid row to its list index. m_factorsOf remembers whose factors are loaded, so schemeChanged
 * reads them again when the scheme differs; setting it to -1 asks for a fresh read.
 */
#include "stock/screens/UBaseDisFA.h"

#include "core/logic/Guard.h"
#include "core/logic/Money.h"
#include "core/logic/Rights.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UBaseInput.h"
#include "stock/logic/DiscountSchemes.h"
#include "stock/screens/GridRows.h"
#include "ui_UBaseDisFA.h"

#include <QItemSelectionModel>
#include <QTableView>

namespace stock {

using core::guarded;

namespace {

constexpr int kRightAdd = 4;
constexpr int kRightSave = 8;
constexpr int kRightDelete = 16;

// Used both to draw the columns and to find the field behind an edited column, so the two share
// one order.
const QStringList kSchemeFields = {QStringLiteral("disName"), QStringLiteral("discount"), QStringLiteral("Remark")};
const QStringList kFactorFields = {QStringLiteral("ID"), QStringLiteral("TName"), QStringLiteral("Discount")};

core::Db& businessDb()
{
    return core::golPub().db();
}

// An unchanged row becomes an update; a row in another state keeps that state through further
// edits.
void markUpdated(PendingRow& row)
{
    if (row.state == PendingRow::State::Unchanged)
        row.state = PendingRow::State::Updated;
}

// A save refused by a rule (a factor out of range, a row changed meanwhile) says why; any
// other failure is the screen's "1037".
template <typename Fn>
void saveWith1037(Fn fn)
{
    try {
        fn();
        core::ShowMsg(QStringLiteral("1042"));
    } catch (const core::UserError&) {
        // Has to come before the core::Error handler, or the rule's own reason would be lost
        // behind the general message.
        throw;
    } catch (const core::Error&) {
        // Not thrown on, so the caller goes on to its redraw with the pending rows still in the
        // list.
        core::ShowMsg(QStringLiteral("1037"));
    }
}

// Works like saveWith1037 without a message on success.
template <typename Fn>
void deleteWith1032(Fn fn)
{
    try {
        fn();
    } catch (const core::UserError&) {
        throw;
    } catch (const core::Error&) {
        core::ShowMsg(QStringLiteral("1032"));
    }
}

} // namespace

TFrmBaseDisFA::TFrmBaseDisFA(QWidget* parent) : TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseDisFA>())
{
    ui->setupUi(this);
    setFunctionTag(kTagDiscountSchemes);
    connect(ui->btnSchemeAdd, &QPushButton::clicked, this, &TFrmBaseDisFA::btnSchemeAddClick);
    connect(ui->btnSchemeSave, &QPushButton::clicked, this, &TFrmBaseDisFA::btnSchemeSaveClick);
    connect(ui->btnSchemeDelete, &QPushButton::clicked, this, &TFrmBaseDisFA::btnSchemeDeleteClick);
    connect(ui->btnFactorSave, &QPushButton::clicked, this, &TFrmBaseDisFA::btnFactorSaveClick);
    connect(ui->btnFactorDelete, &QPushButton::clicked, this, &TFrmBaseDisFA::btnFactorDeleteClick);
    connect(ui->btnImport, &QPushButton::clicked, this, &TFrmBaseDisFA::btnImportClick);
    connect(ui->btnSetAll, &QPushButton::clicked, this, &TFrmBaseDisFA::btnSetAllClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);

    ui->dgScheme->model()->setEditable(true);
    ui->dgFactor->model()->setEditable(true);
    ui->dgScheme->model()->editFilter = [this](int row, int col, const QVariant& value) {
        if (row < 0 || row >= m_schemesShown.size())
            return false;
        // Two steps: with m_schemesShown = {0, 2}, an edit in grid row 1 lands in m_schemes[2].
        PendingRow& p = m_schemes[m_schemesShown[row]];
        const QString f = kSchemeFields.value(col);
        setPendingValue(p, f, f == QStringLiteral("discount") ? core::Money::parse(value.toString()).toVariant() : value);
        markUpdated(p);
        return true;
    };
    ui->dgFactor->model()->editFilter = [this](int row, int col, const QVariant& value) {
        // A field other than Discount is refused here, whatever the column states say.
        if (row < 0 || row >= m_factorsShown.size() || kFactorFields.value(col) != QStringLiteral("Discount"))
            return false;
        PendingRow& p = m_factors[m_factorsShown[row]];
        setPendingValue(p, QStringLiteral("Discount"), core::Money::parse(value.toString()).toVariant());
        markUpdated(p);
        return true;
    };
}

TFrmBaseDisFA::~TFrmBaseDisFA() = default;

core::DataGrid* TFrmBaseDisFA::schemeGrid() const
{
    return ui->dgScheme;
}

core::DataGrid* TFrmBaseDisFA::factorGrid() const
{
    return ui->dgFactor;
}

// FormShow is called from here; m_shown makes the loading happen on the first show, so later shows
// keep pending edits.
void TFrmBaseDisFA::showEvent(QShowEvent* e)
{
    TFrmBase::showEvent(e);
    FormShow();
}

void TFrmBaseDisFA::FormShow()
{
    if (m_shown)
        return;
    m_shown = true;
    guarded([&] {
        ui->dgScheme->applyGridOptions(core::golPub().option);
        ui->dgFactor->applyGridOptions(core::golPub().option);
        loadSchemes();
    });
}

void TFrmBaseDisFA::loadSchemes(qint64 select)
{
    // The qualifier is needed because the member of the same name hides the free function.
    m_schemes = stock::loadSchemes(businessDb());
    showSchemes();
    for (int r = 0; r < m_schemesShown.size(); ++r)
        if (m_schemes[m_schemesShown[r]].key == select)
            ui->dgScheme->setCurrentRow(r);
    // Called directly because setCurrentRow in showSchemes runs before the signal is connected to
    // the new selection model.
    schemeChanged();
}

void TFrmBaseDisFA::showSchemes()
{
    const int row = ui->dgScheme->currentRow();
    m_schemesShown = showPendingRows(ui->dgScheme, QStringLiteral("disFA"), kSchemeFields, m_schemes);
    // Keeps the old position where it still exists: row 3 with three rows left becomes 2, and -1
    // becomes 0. UniqueConnection below avoids a double call should the selection model be the
    // same one.
    if (!m_schemesShown.isEmpty())
        ui->dgScheme->setCurrentRow(qBound(0, row, int(m_schemesShown.size()) - 1));
    // The grid's selection model is new after each load.
    connect(ui->dgScheme->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFrmBaseDisFA::schemeChanged, Qt::UniqueConnection);
}

void TFrmBaseDisFA::showFactors()
{
    // The read-only flags are set again after each redraw, leaving Discount as the one column open
    // to typing.
    m_factorsShown = showPendingRows(ui->dgFactor, QStringLiteral("disFADetail"), kFactorFields, m_factors);
    QList<core::GridColumnState> states = ui->dgFactor->columnStates();
    for (core::GridColumnState& s : states)
        s.readOnly = s.field != QStringLiteral("Discount");
    ui->dgFactor->setColumnStates(states);
}

int TFrmBaseDisFA::currentSchemeIndex() const
{
    const int row = ui->dgScheme->currentRow();
    return row >= 0 && row < m_schemesShown.size() ? m_schemesShown[row] : -1;
}

qint64 TFrmBaseDisFA::currentScheme() const
{
    const int at = currentSchemeIndex();
    return at < 0 ? 0 : m_schemes[at].key;
}

void TFrmBaseDisFA::schemeChanged()
{
    guarded([&] {
        const qint64 scheme = currentScheme();
        // Same scheme: the rows stay, so a redraw or a second signal does not throw away typed
        // factors.
        if (scheme == m_factorsOf)
            return;
        m_factorsOf = scheme;
        m_factors = loadFactors(businessDb(), scheme);
        showFactors();
    });
}

void TFrmBaseDisFA::btnSchemeAddClick()
{
    guarded([&] {
        core::CheckRight(kRightAdd, rightsMask(), true);
        m_schemes.append(newScheme());
        showSchemes();
        ui->dgScheme->setCurrentRow(int(m_schemesShown.size()) - 1);
        schemeChanged();
    });
}

void TFrmBaseDisFA::btnSchemeSaveClick()
{
    guarded([&] {
        core::CheckRight(kRightSave, rightsMask(), true);
        saveWith1037([&] { saveSchemes(businessDb(), m_schemes); });
        // Saving can give a new scheme its key, so its factors are fetched again under the key it
        // now has.
        m_factorsOf = -1;
        showSchemes();
        schemeChanged();
    });
}

void TFrmBaseDisFA::btnSchemeDeleteClick()
{
    guarded([&] {
        core::CheckRight(kRightDelete, rightsMask(), true);
        const int at = currentSchemeIndex();
        if (at < 0 || !core::ShowMsg(QStringLiteral("1038"), true))
            return;
        // A key of 0 or less means the scheme was not stored yet, so there is nothing to delete in
        // the database.
        if (m_schemes[at].key > 0)
            deleteWith1032([&] { deleteScheme(businessDb(), m_schemes[at].key); });
        m_schemes.removeAt(at);
        m_factorsOf = -1;
        showSchemes();
        schemeChanged();
    });
}

void TFrmBaseDisFA::btnFactorSaveClick()
{
    guarded([&] {
        core::CheckRight(kRightSave, rightsMask(), true);
        saveWith1037([&] { saveFactors(businessDb(), m_factors); });
        showFactors();
    });
}

void TFrmBaseDisFA::btnFactorDeleteClick()
{
    guarded([&] {
        core::CheckRight(kRightDelete, rightsMask(), true);
        const int row = ui->dgFactor->currentRow();
        if (row < 0 || row >= m_factorsShown.size() || !core::ShowMsg(QStringLiteral("1038"), true))
            return;
        const int at = m_factorsShown[row];
        deleteWith1032([&] { deleteFactor(businessDb(), m_factors[at].key); });
        m_factors.removeAt(at);
        showFactors();
    });
}

void TFrmBaseDisFA::btnImportClick()
{
    guarded([&] {
        core::CheckRight(kRightAdd, rightsMask(), true);
        const int at = currentSchemeIndex();
        if (at < 0)
            return;
        // A scheme not saved yet has no key for its factors: it is saved first.
        if (m_schemes[at].key <= 0)
            saveSchemes(businessDb(), m_schemes);
        // Read after the save, which fills in the key. That save writes the whole pending list and
        // is not wrapped in saveWith1037, so an exception from it ends the import.
        const qint64 scheme = m_schemes[at].key;
        importCategories(businessDb(), scheme);
        showSchemes();
        m_factorsOf = -1;
        schemeChanged();
    });
}

void TFrmBaseDisFA::btnSetAllClick()
{
    guarded([&] {
        core::CheckRight(kRightAdd, rightsMask(), true);
        const QString answer = core::InputText(QStringLiteral("折扣"), QStringLiteral("0"), QString(), this);
        if (answer.isEmpty())
            return;
        // The answer is checked before setAllFactors is entered, so an exception from the check
        // leaves the factors alone. The change stays in m_factors until btnFactorSaveClick.
        setAllFactors(m_factors, checkDiscountFactor(answer));
        showFactors();
    });
}

} // namespace stock
