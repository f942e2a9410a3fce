/*
 * Edits two sets of rows, note categories on one page and the notes of the current category on the
 * other. Add, save, delete and cancel act on the page on show. Moving to another category loads
 * its notes, and m_category remembers whose notes are loaded, so that they are saved under the
 * right key. A note needs the key of a stored category, so adding one to a new category writes the
 * categories first.
 */
#include "stock/screens/UBaseJGWay.h"

#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/Rights.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"
#include "stock/logic/CookingNotes.h"
#include "ui_UBaseJGWay.h"

#include <QItemSelectionModel>
#include <QShortcut>

namespace stock {

using core::guarded;

TFrmBaseJGWay::TFrmBaseJGWay(QWidget* parent) : TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseJGWay>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseJGWay"));
    setFunctionTag(kTagCookingNotes);
    m_types = std::make_unique<MasterGrid>(ui->gridType,
                                           QList<SetColumn>{{"Aut_ID", ""}, {"J_ID", "编号"}, {"JGTYPE", "备注类别"}});
    m_ways = std::make_unique<MasterGrid>(ui->gridWay, QList<SetColumn>{{"Aut_ID", ""},
                                                                        {"B_JGAut_ID", ""},
                                                                        {"J_ID", "编号"},
                                                                        {"JGWay", "出品备注"},
                                                                        {"JPrice", "价格", core::ColumnFormat::Money}});
    connect(ui->sbtAdd, &QPushButton::clicked, this, &TFrmBaseJGWay::sbtAddClick);
    connect(ui->sbtSave, &QPushButton::clicked, this, &TFrmBaseJGWay::sbtSaveClick);
    connect(ui->sbtDelete, &QPushButton::clicked, this, &TFrmBaseJGWay::sbtDeleteClick);
    connect(ui->sbtCancel, &QPushButton::clicked, this, &TFrmBaseJGWay::sbtCancelClick);
    connect(ui->sbtClose, &QPushButton::clicked, this, &TFrmBaseJGWay::reject);
    for (const auto& [key, slot] :
         {std::pair{Qt::Key_F2, &TFrmBaseJGWay::sbtAddClick}, {Qt::Key_F4, &TFrmBaseJGWay::sbtSaveClick},
          {Qt::Key_F8, &TFrmBaseJGWay::sbtDeleteClick}, {Qt::Key_F5, &TFrmBaseJGWay::sbtCancelClick}})
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, slot);
    // Whatever makes another category current (a click, a key, a reload) brings its notes.
    connect(ui->gridType->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { guarded([&] { followCategory(); }); });
    connect(ui->pcMain, &QTabWidget::currentChanged, this, [this] { guarded([&] { followCategory(); }); });
}

TFrmBaseJGWay::~TFrmBaseJGWay() = default;

void TFrmBaseJGWay::FormShow()
{
    if (m_loaded)
        return;
    m_loaded = true;
    ui->pcMain->setCurrentWidget(ui->tsType);
    guarded([&] {
        ui->gridType->applyGridOptions(core::golPub().option);
        ui->gridWay->applyGridOptions(core::golPub().option);
        loadCategories(0);
    });
}

bool TFrmBaseJGWay::onNotePage() const
{
    return ui->pcMain->currentWidget() == ui->tsWay;
}

// A key of 0 asks for no particular row. The notes are read again even if the key is unchanged,
// since the reload may follow a save.
void TFrmBaseJGWay::loadCategories(qint64 current)
{
    m_types->load(readNoteCategories(core::golPub().db()));
    for (int r = 0; r < m_types->rowCount(); ++r)
        if (current > 0 && m_types->value(r, QStringLiteral("Aut_ID")).toLongLong() == current)
            ui->gridType->setCurrentRow(r);
    followCategory(true);
}

// The label is refreshed on every call, the notes when the key differs or force is set. Reading
// them again for the same key would throw away note edits not saved yet, for example on a mere
// change of page.
void TFrmBaseJGWay::followCategory(bool force)
{
    const int row = m_types->currentRow();
    const qint64 key = m_types->currentKey();
    ui->lblType->setText(row < 0 ? QString() : m_types->value(row, QStringLiteral("JGTYPE")).toString());
    if (!force && key == m_category)
        return;
    m_category = key;
    m_ways->load(readCookingNotes(core::golPub().db(), key));
}

qint64 TFrmBaseJGWay::storedCategory()
{
    const int row = m_types->currentRow();
    if (row < 0)
        throw core::UserError(QStringLiteral("请先增加备注类别"));
    if (m_types->currentKey() > 0)
        return m_types->currentKey();
    // Writing the categories is a save like the save key's.
    core::CheckRight(core::kRightSave, rightsMask(), true);
    // The save puts the new keys into rows, so the key is read from this copy at the grid's row
    // index before loadCategories rebuilds the grid.
    QList<PendingRow> rows = m_types->pending();
    saveNoteCategories(core::golPub().db(), rows);
    const qint64 key = rows.at(row).key;
    loadCategories(key);
    return key;
}

void TFrmBaseJGWay::sbtAddClick()
{
    guarded([&] {
        core::CheckRight(core::kRightAdd, rightsMask(), true);
        if (!onNotePage()) {
            m_types->append(newNoteCategory(), QStringLiteral("J_ID"));
            return;
        }
        // This comes before the append, because storing the category reloads the notes and a row
        // appended earlier would be lost.
        const qint64 category = storedCategory();
        m_ways->append(newCookingNote(category), QStringLiteral("J_ID"));
    });
}

void TFrmBaseJGWay::sbtSaveClick()
{
    if (!guarded([&] { core::CheckRight(core::kRightSave, rightsMask(), true); }))
        return;
    core::Db& db = core::golPub().db();
    if (onNotePage()) {
        QList<PendingRow> rows = m_ways->pending();
        const qint64 category = m_category;
        // Notes are read again after a successful save alone; otherwise the edits stay in the grid
        // for another try.
        if (core::guardedSave([&] { saveCookingNotes(db, category, rows); }) == core::SaveOutcome::Saved)
            guarded([&] { followCategory(true); });
        return;
    }
    QList<PendingRow> rows = m_types->pending();
    // The row is noted before the save so that the category current now, possibly new and without
    // a key until saved, can be made current again.
    const int row = m_types->currentRow();
    if (core::guardedSave([&] { saveNoteCategories(db, rows); }) == core::SaveOutcome::Saved)
        guarded([&] { loadCategories(row >= 0 && row < rows.size() ? rows.at(row).key : 0); });
}

void TFrmBaseJGWay::sbtDeleteClick()
{
    guarded([&] {
        core::CheckRight(core::kRightDelete, rightsMask(), true);
        // A removed note is not written here but with the next save.
        if (onNotePage()) {
            m_ways->removeCurrent();
            return;
        }
        const qint64 key = m_types->currentKey();
        if (key <= 0) {
            m_types->removeCurrent();       // not stored yet
        } else {
            // The database comes first: if the delete throws, dropWritten is skipped and the row
            // stays in the grid.
            deleteNoteCategory(core::golPub().db(), key);
            m_types->dropWritten(key);
        }
        followCategory();
    });
}

void TFrmBaseJGWay::sbtCancelClick()
{
    guarded([&] {
        (onNotePage() ? m_ways : m_types)->cancel();
        // Cancelling can take away the current category, so label and notes must follow.
        followCategory();
    });
}

} // namespace stock
