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
    if (m_loaded)
        return;
    m_loaded = true;
    guarded([&] { load(); });
}

void TFrmQueryField::load()
{
    Db& db = gridBusinessDb();
    FindSettings s = readFindSettings(db, m_id);
    if (!s.exists)
        s = createFindSettings(db, m_id);
    m_settings->setQuery(db, QStringLiteral("SELECT Aut_ID, ID, TableName, Caption, KeyField FROM RepQuery1 "
                                            "WHERE ID = :id ORDER BY Aut_ID"),
                         {{QStringLiteral(":id"), m_id}});
    titleColumns(m_settings, {{"TableName", "查询表"}, {"Caption", "标题"}, {"KeyField", "主键"}});
    // A stored table the catalog lacks is reported; the settings stay open to be mended.
    guarded([&] { seedQueryFields(db, m_id, s.tableName); });
    loadFields();
}

void TFrmQueryField::loadFields()
{
    m_fields->setQuery(gridBusinessDb(),
                       QStringLiteral("SELECT Aut_ID, ID, Field, ControlType, LName, Hint, fTableName, fKeyField, "
                                      "fListField, isShow, iWidth FROM RepQuery WHERE ID = :id ORDER BY SOrder, Aut_ID"),
                       {{QStringLiteral(":id"), m_id}});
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
        Db& db = gridBusinessDb();
        GridModel* s = m_settings->model();
        GridModel* f = m_fields->model();
        auto intOf = [](const QVariant& v) -> QVariant {
            if (v.isNull() || v.toString().trimmed().isEmpty())
                return QVariant();
            return QVariant(qint64(Money::fromVariant(v).rounded(0).raw() / Money::Scale));
        };
        Transaction tx(db);
        if (s->totalRows() > 0) {
            FindSettings fs;
            fs.id = m_id;
            fs.tableName = s->value(0, QStringLiteral("TableName")).toString().trimmed();
            fs.caption = s->value(0, QStringLiteral("Caption")).toString();
            fs.keyField = s->value(0, QStringLiteral("KeyField")).toString().trimmed();
            saveFindSettings(db, fs);
        }
        for (int r = 0; r < f->totalRows(); ++r) {
            // A condition of another shape would be refused on every search; say so now.
            const QString hint = f->value(r, QStringLiteral("Hint")).toString();
            if (!hint.trimmed().isEmpty())
                parseConditionHint(hint);
            db.exec(QStringLiteral("UPDATE RepQuery SET Field = :f, ControlType = :ct, LName = :l, Hint = :h, "
                                   "fTableName = :ft, fKeyField = :fk, fListField = :fl, isShow = :s, iWidth = :w "
                                   "WHERE Aut_ID = :key"),
                    {{QStringLiteral(":f"), f->value(r, QStringLiteral("Field")).toString()},
                     {QStringLiteral(":ct"), intOf(f->value(r, QStringLiteral("ControlType")))},
                     {QStringLiteral(":l"), f->value(r, QStringLiteral("LName")).toString()},
                     {QStringLiteral(":h"), f->value(r, QStringLiteral("Hint")).toString()},
                     {QStringLiteral(":ft"), f->value(r, QStringLiteral("fTableName")).toString()},
                     {QStringLiteral(":fk"), f->value(r, QStringLiteral("fKeyField")).toString()},
                     {QStringLiteral(":fl"), f->value(r, QStringLiteral("fListField")).toString()},
                     {QStringLiteral(":s"), f->value(r, QStringLiteral("isShow")).toInt() != 0 ? 1 : 0},
                     {QStringLiteral(":w"), intOf(f->value(r, QStringLiteral("iWidth")))},
                     {QStringLiteral(":key"), f->value(r, QStringLiteral("Aut_ID")).toLongLong()}});
        }
        tx.commit();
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
