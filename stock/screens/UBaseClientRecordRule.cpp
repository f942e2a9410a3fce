/*
 * Edits the points rules: two amounts and a grid of levels, one row per level. FormShow loads the
 * schemes and the rules, and showRules fills the screen from m_seen, the copy last loaded or
 * saved. m_levels runs parallel to the grid rows and keeps what the cells do not hold, such as the
 * chosen scheme's key. Add and delete change just the grid and m_levels; btnSaveClick merges both
 * through typedRules and writes the result, and btnCancelClick redraws m_seen.
 */
#include "stock/screens/UBaseClientRecordRule.h"

#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/Rights.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"
#include "ui_UBaseClientRecordRule.h"

#include <algorithm>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace stock {

TFrmBaseClientRecordRule::TFrmBaseClientRecordRule(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseClientRecordRule>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseClientRecordRule"));
    setFunctionTag(kTagPointsRules);
    edtTotal = ui->edtTotal;
    edtRecord = ui->edtRecord;
    grdLevels = ui->grdLevels;
    btnAdd = ui->btnAdd;
    btnSave = ui->btnSave;
    btnCancel = ui->btnCancel;
    btnDelete = ui->btnDelete;
    btnClose = ui->btnClose;
    grdLevels->setColumnCount(4);
    grdLevels->setHorizontalHeaderLabels(
        {QStringLiteral("积分达到"), QStringLiteral("折扣方案"), QStringLiteral("折扣"), QStringLiteral("备注")});
    grdLevels->horizontalHeader()->setStretchLastSection(true);
    // F2 is the screen's 新增, not the grid's edit key.
    grdLevels->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed
                               | QAbstractItemView::SelectedClicked);

    const std::pair<QPushButton*, Qt::Key> keys[] = {
        {btnAdd, Qt::Key_F2}, {btnSave, Qt::Key_F4}, {btnCancel, Qt::Key_F5}, {btnDelete, Qt::Key_F8}, {btnClose, Qt::Key_Escape}};
    for (const auto& [button, key] : keys) {
        // Each key clicks its button through an action, so a disabled button ignores its key too,
        // and WindowShortcut lets the key work whichever child has the focus.
        auto* a = new QAction(this);
        a->setShortcut(QKeySequence(key));
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        connect(a, &QAction::triggered, button, &QPushButton::click);
    }
    connect(btnAdd, &QPushButton::clicked, this, &TFrmBaseClientRecordRule::btnAddClick);
    connect(btnSave, &QPushButton::clicked, this, &TFrmBaseClientRecordRule::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmBaseClientRecordRule::btnCancelClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmBaseClientRecordRule::btnDeleteClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmBaseClientRecordRule::~TFrmBaseClientRecordRule() = default;

void TFrmBaseClientRecordRule::FormShow()
{
    if (m_opened)
        return;
    m_opened = true;
    core::guarded([&] {
        core::Db& db = core::golPub().db();
        // The schemes come first: addLevelRow fills the combo boxes from m_schemes while showRules
        // runs.
        m_schemes = pointsSchemes(db);
        m_seen = loadPointsRules(db);
        showRules(m_seen);
    });
}

QComboBox* TFrmBaseClientRecordRule::schemeBox(int row) const
{
    return qobject_cast<QComboBox*>(grdLevels->cellWidget(row, colScheme));
}

void TFrmBaseClientRecordRule::showRules(const PointsRules& rules)
{
    edtTotal->setText(rules.Total);
    edtRecord->setText(rules.Record);
    // Both sides of the row-to-level pairing are emptied together, because addLevelRow appends to
    // both.
    m_levels.clear();
    grdLevels->setRowCount(0);
    for (const PointsLevel& l : rules.levels)
        addLevelRow(l);
}

void TFrmBaseClientRecordRule::addLevelRow(const PointsLevel& level)
{
    const int row = grdLevels->rowCount();
    m_levels.append(level);
    grdLevels->setRowCount(row + 1);
    grdLevels->setItem(row, colRecord, new QTableWidgetItem(level.Record));
    auto* shown = new QTableWidgetItem(level.disFAAut_ID ? level.discount.toString() : QString());
    shown->setFlags(shown->flags() & ~Qt::ItemIsEditable);
    grdLevels->setItem(row, colDiscount, shown);
    grdLevels->setItem(row, colRemark, new QTableWidgetItem(level.Remark));

    auto* box = new QComboBox;
    // Key 0 stands for no scheme and sits at index 0, where a level without one lands.
    box->addItem(QString(), qint64(0));
    for (const PointsScheme& s : m_schemes)
        box->addItem(s.disName, s.Aut_ID);
    // A scheme deleted since the level was saved still shows under the name the level kept.
    if (level.disFAAut_ID != 0 && box->findData(level.disFAAut_ID) < 0)
        box->addItem(level.disName, level.disFAAut_ID);
    // With schemes 3 and 5 loaded and a level on 7, the box holds the keys 0, 3, 5, 7 and findData
    // returns 3. The signal is connected after this, so that filling the box does not run
    // schemeChosen on the level just loaded.
    box->setCurrentIndex(std::max(0, box->findData(level.disFAAut_ID)));
    grdLevels->setCellWidget(row, colScheme, box);
    connect(box, &QComboBox::currentIndexChanged, this, [this, box] { schemeChosen(box); });
}

// Finds the row by comparing boxes, since deletions shift row numbers and the box stays the same.
void TFrmBaseClientRecordRule::schemeChosen(QComboBox* box)
{
    for (int row = 0; row < grdLevels->rowCount(); ++row) {
        if (schemeBox(row) != box)
            continue;
        // A reference, so the choice lands in m_levels, where typedRules takes the scheme from.
        PointsLevel& level = m_levels[row];
        const qint64 key = box->currentData().toLongLong();
        const auto it = std::find_if(m_schemes.cbegin(), m_schemes.cend(), [&](const PointsScheme& s) { return s.Aut_ID == key; });
        if (it != m_schemes.cend())
            choosePointsScheme(level, *it);
        else if (key == 0)
            choosePointsScheme(level, PointsScheme{});
        grdLevels->item(row, colDiscount)->setText(level.disFAAut_ID ? level.discount.toString() : QString());
        return;
    }
}

// The typed texts go in unparsed; scheme and discount come from m_levels, and ruleKey from m_seen
// because the screen has no field for it.
PointsRules TFrmBaseClientRecordRule::typedRules() const
{
    PointsRules r;
    r.ruleKey = m_seen.ruleKey;
    r.Total = edtTotal->text();
    r.Record = edtRecord->text();
    for (int row = 0; row < grdLevels->rowCount(); ++row) {
        PointsLevel l = m_levels[row];
        l.Record = grdLevels->item(row, colRecord) ? grdLevels->item(row, colRecord)->text() : QString();
        l.Remark = grdLevels->item(row, colRemark) ? grdLevels->item(row, colRemark)->text() : QString();
        r.levels.append(l);
    }
    return r;
}

void TFrmBaseClientRecordRule::btnAddClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightAdd, rightsMask(), true);
        addLevelRow(PointsLevel{});
        grdLevels->setCurrentCell(grdLevels->rowCount() - 1, colRecord);
        grdLevels->setFocus();
    });
}

void TFrmBaseClientRecordRule::btnSaveClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightSave, rightsMask(), true);
        // A cell still being edited (F4 pressed in it) counts with what it holds.
        const QModelIndex at = grdLevels->currentIndex();
        // The scheme column is left out because its widget is the combo box, not a cell editor,
        // and its choice reaches m_levels through schemeChosen. This has to run before typedRules
        // reads the cells.
        if (at.isValid() && at.column() != colScheme)
            if (QWidget* editor = grdLevels->indexWidget(at))
                grdLevels->itemDelegate()->setModelData(editor, grdLevels->model(), at);
        PointsRules edited = typedRules();
        try {
            savePointsRules(core::golPub().db(), m_seen, edited);
        } catch (const core::DbError&) {
            // m_seen and the screen stay as they are, so the typed values can be saved again.
            core::ShowMsg(1030);
            return;
        }
        m_seen = edited;
        showRules(m_seen);
        core::ShowMsg(1029);
    });
}

void TFrmBaseClientRecordRule::btnCancelClick()
{
    showRules(m_seen);
}

void TFrmBaseClientRecordRule::btnDeleteClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightDelete, rightsMask(), true);
        const int row = grdLevels->currentRow();
        if (row < 0)
            return;
        // Both lists lose the same index: with rows 0 to 2, deleting 1 makes old row 2 the new row
        // 1 in both. Removing from one alone would attach levels to the wrong rows.
        m_levels.removeAt(row);
        grdLevels->removeRow(row);
    });
}

} // namespace stock
