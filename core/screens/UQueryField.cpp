/*
 * Edits a list's find settings and its query fields in two grids whose models hold the changes
 * until they are saved. The first show reads the settings, creates what is lacking and then reads
 * the fields, in that order, because each step relies on rows made by the one before. Saving
 * copies both models into plain structures and passes them on in a single call.
 */
#include "core/screens/UQueryField.h"

#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/logic/QueryPanel.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GridServices.h"
#include "ui_UQueryField.h"

#include <QPushButton>

namespace core {

namespace {

// Works on a copy of the column states, so nothing changes on screen until setColumnStates at the
// end. A column not named in titles is hidden; names are compared without regard to case.
void titleColumns(DataGrid* grid, const QList<std::pair<const char*, const char*>>& titles,
                  const QStringList& checks = {})
{
    QList<GridColumnState> states = grid->columnStates();
    for (GridColumnState& s : states) {
        s.visible = false;
        for (const auto& [field, title] : titles)
            if (s.field.compare(QLatin1String(field), Qt::CaseInsensitive) == 0) {
                s.visible = true;
                s.title = QString::fromUtf8(title);
            }
        for (const QString& c : checks)
            if (s.field.compare(c, Qt::CaseInsensitive) == 0)
                s.format = s.baseFormat = ColumnFormat::Check;
        // Quantity formatting is swapped for plain text. The base format is set along with the
        // current one so that the two agree.
        if (s.format == ColumnFormat::Quantity)
            s.format = s.baseFormat = ColumnFormat::Text;
        s.width = 100;
    }
    grid->setColumnStates(states);
}

} // namespace

TFrmQueryField::TFrmQueryField(const QString& listId, QWidget* parent)
    : TFrmBase(parent), ui(std::make_unique<Ui::TFrmQueryField>()), m_id(listId)
{
    // The base form names itself, and setupUi names only an unnamed form.
    setObjectName(QStringLiteral("FrmQueryField"));
    ui->setupUi(this);
    m_settings = ui->gridQuery1;
    m_fields = ui->gridQuery;
    m_settings->model()->setEditable(true);
    m_fields->model()->setEditable(true);

    connect(ui->sbtSave, &QPushButton::clicked, this, &TFrmQueryField::sbtSaveClick);
    connect(ui->sbtClose, &QPushButton::clicked, this, &TFrmQueryField::sbtCloseClick);
}

TFrmQueryField::~TFrmQueryField() = default;

void TFrmQueryField::FormShow()
{
    // The flag is set before load(), so a later show neither reads over unsaved edits nor repeats
    // a load that failed.
    if (m_loaded)
        return;
    m_loaded = true;
    guarded([&] { load(); });
}

void TFrmQueryField::load()
{
    Db& db = gridBusinessDb();
    FindSettings s = readFindSettings(db, m_id);
    // This has to come before the grid's query below, or the grid would open without the new row.
    if (!s.exists)
        s = createFindSettings(db, m_id);
    const Statement settings = findSettingsRowsStatement(m_id);
    m_settings->setQuery(db, settings.sql, settings.params);
    titleColumns(m_settings, {{"TableName", "查询表"}, {"Caption", "标题"}, {"KeyField", "主键"}});
    // A stored table the catalog lacks is reported; the settings stay open to be mended.
    guarded([&] { seedQueryFields(db, m_id, s.tableName); });
    loadFields();
}

void TFrmQueryField::loadFields()
{
    const Statement fields = queryFieldRowsStatement(m_id);
    m_fields->setQuery(gridBusinessDb(), fields.sql, fields.params);
    // Saving walks the whole model from row 0 to totalRows(), so all rows are brought in now.
    m_fields->model()->fetchAll();
    titleColumns(m_fields,
                 {{"Field", "字段"}, {"ControlType", "控件"}, {"LName", "标题"}, {"Hint", "条件和备注"},
                  {"fTableName", "外键表"}, {"fKeyField", "主键"}, {"fListField", "显示键"}, {"isShow", "显示"},
                  {"iWidth", "宽度"}},
                 {QStringLiteral("isShow")});
}

void TFrmQueryField::sbtSaveClick()
{
    guarded([&] {
        GridModel* s = m_settings->model();
        GridModel* f = m_fields->model();
        // Rounds a cell to a whole number by way of Money: "2.6" becomes 3. A null or blank cell
        // stays null and does not turn into 0.
        auto intOf = [](const QVariant& v) -> QVariant {
            if (v.isNull() || v.toString().trimmed().isEmpty())
                return QVariant();
            return QVariant(qint64(Money::fromVariant(v).rounded(0).raw() / Money::Scale));
        };
        // Stays unset when the settings grid has no row. Only row 0 is read, and the id comes from
        // m_id, so the row is saved under the list the form was opened for.
        std::optional<FindSettings> settings;
        if (s->totalRows() > 0) {
            FindSettings fs;
            fs.id = m_id;
            fs.tableName = s->value(0, QStringLiteral("TableName")).toString().trimmed();
            fs.caption = s->value(0, QStringLiteral("Caption")).toString();
            fs.keyField = s->value(0, QStringLiteral("KeyField")).toString().trimmed();
            settings = fs;
        }
        QList<QueryFieldEdit> fields;
        for (int r = 0; r < f->totalRows(); ++r) {
            QueryFieldEdit e;
            e.Aut_ID = f->value(r, QStringLiteral("Aut_ID")).toLongLong();
            e.field = f->value(r, QStringLiteral("Field")).toString();
            e.controlType = intOf(f->value(r, QStringLiteral("ControlType")));
            e.label = f->value(r, QStringLiteral("LName")).toString();
            e.hint = f->value(r, QStringLiteral("Hint")).toString();
            e.lookupTable = f->value(r, QStringLiteral("fTableName")).toString();
            e.lookupKey = f->value(r, QStringLiteral("fKeyField")).toString();
            e.lookupList = f->value(r, QStringLiteral("fListField")).toString();
            e.shown = f->value(r, QStringLiteral("isShow")).toInt() != 0;
            e.width = intOf(f->value(r, QStringLiteral("iWidth")));
            fields.append(e);
        }
        saveQueryFieldSetup(gridBusinessDb(), settings, fields);
        // Reached only when the save did not throw; after a failure both grids still count as
        // modified.
        s->clearModified();
        f->clearModified();
        showInfo(QStringLiteral("保存成功"));
    });
}

void TFrmQueryField::sbtCloseClick()
{
    reject();
}

} // namespace core
