/*
 * Edits the stored column settings of one grid name and writes them back in a single save. The
 * first show loads the rows into a grid model, and showMode then derives titles, visibility,
 * column order and hidden rows from the design flag; switching the flag runs it again over the
 * same unsaved data. Edits pass through editAllowed, and rows removed from the model leave their
 * keys in a list. Saving hands the rows and that list over together, so closing without a save
 * leaves the dictionary as it was.
 */
#include "core/screens/UBaseGridCol.h"

#include "core/logic/GridDict.h"
#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/screens/DataGrid.h"
#include "ui_UBaseGridCol.h"

#include <QEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QShortcut>
#include <algorithm>

namespace core {

namespace {

struct ColumnTitle
{
    const char* field;
    const char* title;
};

// The settings grid's columns, in their order, with their titles.
const ColumnTitle kShown[] = {
    {"isSet", "控制"},        {"DataType", "数据类型"}, {"Caption", "字段名称"},
    {"Fileld", "Fileld"},     {"CusterCaption", "自定义名称"}, {"isShow", "显示"},
    {"isMoney", "金额"},      {"isGridMoney", "财务"},  {"isFoot", "栏注"},
    {"isLable", "文本"},      {"isSum", "合计"},        {"isCount", "总量"},
    {"isCursor", "光标"},     {"isReadOnly", "只读"},
};
// Loaded with the shown columns because sbtSaveClick reads them back from the model; showMode
// leaves them invisible in both modes.
const char* const kHidden[] = {"Aut_ID", "TableName", "isOrder", "iWidth", "ECaption", "FCaption"};
// A name here must also stand in kShown, since showMode looks at this list only after a match
// there.
const char* const kDesignOnly[] = {"isSet", "DataType", "Fileld", "isReadOnly"};

// Goes by the prefix alone, so isOrder passes too and showMode has to exclude it.
bool isFlag(const QString& f)
{
    return f.startsWith(QLatin1String("is"), Qt::CaseInsensitive);
}

} // namespace

// The form keeps only a reference to dict, which must outlive it.
TFrmBaseGridCol::TFrmBaseGridCol(const QString& tableName, Db& dict, QWidget* parent)
    : TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseGridCol>()), m_table(tableName), m_dict(dict)
{
    // The base form names itself, and setupUi names only an unnamed form.
    setObjectName(QStringLiteral("FrmBaseGridCol"));
    ui->setupUi(this);
    m_box = ui->gbColumns;
    m_grid = ui->gridColumns;
    m_navigator = ui->pnlNavigator;
    // Adding and deleting rows belong to the design mode.
    m_navigator->hide();

    // QGroupBox has no double-click signal, so eventFilter watches its events instead.
    m_box->installEventFilter(this);
    m_grid->model()->setEditable(true);
    m_grid->model()->editFilter = [this](int row, int col, const QVariant& v) { return editAllowed(row, col, v); };
    connect(ui->btnAppend, &QPushButton::clicked, this, &TFrmBaseGridCol::btnAppendClick);
    connect(ui->btnDelete, &QPushButton::clicked, this, &TFrmBaseGridCol::btnDeleteClick);
    connect(ui->sbtSave, &QPushButton::clicked, this, &TFrmBaseGridCol::sbtSaveClick);
    connect(ui->sbtClose, &QPushButton::clicked, this, &TFrmBaseGridCol::sbtCloseClick);
    auto* f4 = new QShortcut(QKeySequence(Qt::Key_F4), this);
    connect(f4, &QShortcut::activated, this, &TFrmBaseGridCol::sbtSaveClick);
}

// Defined here because the header only declares the Ui class, and unique_ptr needs the complete
// type to delete it.
TFrmBaseGridCol::~TFrmBaseGridCol() = default;

// The flag is set before loading, so a later call returns at once and cannot overwrite unsaved
// edits with stored rows.
void TFrmBaseGridCol::FormShow()
{
    if (m_loaded)
        return;
    m_loaded = true;
    guarded([&] { load(); });
}

void TFrmBaseGridCol::load()
{
    QStringList cols;
    for (const ColumnTitle& c : kShown)
        cols.append(QString::fromLatin1(c.field));
    for (const char* h : kHidden)
        cols.append(QString::fromLatin1(h));
    const Statement rows = gridColumnSettingsStatement(m_table, cols);
    m_grid->setQuery(m_dict, rows.sql, rows.params);
    // Fetch before showMode, which hides rows one by one and reaches only those the model already
    // holds.
    m_grid->model()->fetchAll();
    m_deleted.clear();
    m_saved = false;
    showMode();
}

// Recomputes the whole view from m_design, starting from every column hidden, so it can run after
// any mode switch without traces of the previous mode.
void TFrmBaseGridCol::showMode()
{
    QList<GridColumnState> states = m_grid->columnStates();
    for (GridColumnState& s : states) {
        s.visible = false;
        s.tabStop = true;
        s.readOnly = false;
        // isOrder holds a position, not a yes or no, so it stays text. By this rule isMoney
        // becomes a check column 48 wide and Caption a text column 110 wide.
        s.format = isFlag(s.field) && s.field.compare(QLatin1String("isOrder"), Qt::CaseInsensitive) != 0
            ? ColumnFormat::Check
            : ColumnFormat::Text;
        s.baseFormat = s.format;
        for (const ColumnTitle& c : kShown) {
            if (s.field.compare(QLatin1String(c.field), Qt::CaseInsensitive) != 0)
                continue;
            s.title = QString::fromUtf8(c.title);
            s.visible = true;
            // Takes back the visibility just given: Fileld, for example, shows only while m_design
            // is set.
            for (const char* d : kDesignOnly)
                if (s.field.compare(QLatin1String(d), Qt::CaseInsensitive) == 0)
                    s.visible = m_design;
        }
        if (s.field.compare(QLatin1String("Caption"), Qt::CaseInsensitive) == 0)
            s.readOnly = !m_design;
        if (s.field.compare(QLatin1String("DataType"), Qt::CaseInsensitive) == 0)
            s.dataType = 2;
        s.width = s.format == ColumnFormat::Check ? 48 : 110;
    }
    // Keep the settings grid in its own order.
    QList<GridColumnState> ordered;
    for (const ColumnTitle& c : kShown)
        for (const GridColumnState& s : states)
            if (s.field.compare(QLatin1String(c.field), Qt::CaseInsensitive) == 0)
                ordered.append(s);
    // The columns outside kShown go to the end, so the list handed back still holds every state
    // that was read.
    for (const GridColumnState& s : states)
        if (std::none_of(ordered.begin(), ordered.end(), [&](const GridColumnState& o) {
                return o.field == s.field;
            }))
            ordered.append(s);
    m_grid->setColumnStates(ordered);
    GridModel* m = m_grid->model();
    const int isSet = m->fieldIndex(QStringLiteral("isSet"));
    // In normal mode a row with isSet 0 or no value disappears from the view but stays in the
    // model, so a save still includes it.
    for (int r = 0; r < m->rowCount(); ++r)
        m_grid->view()->setRowHidden(r, !m_design && m->value(r, isSet).toInt() != 1);
    m_navigator->setVisible(m_design);
}

// Puts each edit to tickGridColFlag as a tick, along with the row's DataType. Text fields take the
// same path: "abc" typed into a caption converts to 0 and is passed as not ticked. Returning false
// refuses the edit after its message is shown.
bool TFrmBaseGridCol::editAllowed(int row, int col, const QVariant& value)
{
    GridModel* m = m_grid->model();
    const QString field = m->column(col).field;
    const GridColTick tick = tickGridColFlag(field, value.toInt() != 0, int(m->value(row, QStringLiteral("DataType")).toInt()));
    if (!tick.accepted) {
        prompter().message(Prompter::Kind::Info, tick.message, QStringLiteral("提示"));
        return false;
    }
    // Accepting one tick can require isFoot as well, so it is set in the same row.
    if (tick.footOn)
        m->setValue(row, QStringLiteral("isFoot"), 1);
    return true;
}

// Returning true ends the handling of the double-click here; all other events go on to the base
// form.
bool TFrmBaseGridCol::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_box && event->type() == QEvent::MouseButtonDblClick) {
        gbColumnsDblClick();
        return true;
    }
    return TFrmBase::eventFilter(watched, event);
}

void TFrmBaseGridCol::gbColumnsDblClick()
{
    m_design = !m_design;
    showMode();
}

// Aut_ID is not set, which marks the row as not yet stored. With isSet 0 the row drops out of
// sight when normal mode returns, unless it is ticked first.
void TFrmBaseGridCol::btnAppendClick()
{
    if (!m_design)
        return;
    GridModel* m = m_grid->model();
    const int row = m->appendRow();
    m->setValue(row, QStringLiteral("TableName"), m_table);
    m->setValue(row, QStringLiteral("DataType"), 1);
    m->setValue(row, QStringLiteral("isSet"), 0);
    // The new row's index becomes its position: a row appended at index 5 gets isOrder 5.
    m->setValue(row, QStringLiteral("isOrder"), row);
    m_grid->view()->setCurrentIndex(m->index(row, m->fieldIndex(QStringLiteral("Caption"))));
}

void TFrmBaseGridCol::btnDeleteClick()
{
    if (!m_design)
        return;
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    GridModel* m = m_grid->model();
    // Read the key before the row is removed. A row without a positive key was never stored, so
    // there is nothing to delete for it later.
    const qint64 key = m->value(row, QStringLiteral("Aut_ID")).toLongLong();
    if (key > 0)
        m_deleted.append(key);
    m->removeRowAt(row);
}

// Builds one record per model row and saves them with the deleted keys. m_saved and accept follow
// the save, so an exception from it leaves the form unaccepted.
void TFrmBaseGridCol::sbtSaveClick()
{
    guarded([&] {
        GridModel* m = m_grid->model();
        QList<GridDictRow> rows;
        auto flag = [&](int r, const char* f) { return m->value(r, QString::fromLatin1(f)).toInt() != 0; };
        auto text = [&](int r, const char* f) { return m->value(r, QString::fromLatin1(f)).toString(); };
        // Rounds to a whole amount, then divides the scaled raw value back down: a width of 12.6
        // becomes 13.
        auto number = [&](int r, const char* f) { return int(Money::fromVariant(m->value(r, QString::fromLatin1(f))).rounded(0).raw() / Money::Scale); };
        for (int r = 0; r < m->totalRows(); ++r) {
            GridDictRow d;
            d.Aut_ID = m->value(r, QStringLiteral("Aut_ID")).toLongLong();
            // A row without a table name is saved under the name this form was opened for.
            d.TableName = text(r, "TableName").isEmpty() ? m_table : text(r, "TableName");
            d.Fileld = text(r, "Fileld");
            d.DataType = number(r, "DataType");
            d.Caption = text(r, "Caption");
            d.ECaption = text(r, "ECaption");
            d.FCaption = text(r, "FCaption");
            d.CusterCaption = text(r, "CusterCaption");
            d.isShow = flag(r, "isShow");
            d.isOrder = number(r, "isOrder");
            d.iWidth = number(r, "iWidth");
            d.isMoney = flag(r, "isMoney");
            d.isGridMoney = flag(r, "isGridMoney");
            d.isLable = flag(r, "isLable");
            d.isFoot = flag(r, "isFoot");
            d.isSum = flag(r, "isSum");
            d.isCount = flag(r, "isCount");
            d.isCursor = flag(r, "isCursor");
            d.isSet = flag(r, "isSet");
            d.isReadOnly = flag(r, "isReadOnly");
            rows.append(d);
        }
        saveGridDictRows(m_dict, rows, m_deleted);
        m_saved = true;
        accept();
    });
}

// Drops the pending edits and deletions unsaved; saved() stays false.
void TFrmBaseGridCol::sbtCloseClick()
{
    reject();
}

} // namespace core
