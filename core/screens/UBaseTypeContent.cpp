#include "core/screens/UBaseTypeContent.h"

#include "core/logic/CategoryTree.h"
#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/screens/GridServices.h"
#include "ui_UBaseTypeContent.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>

namespace core {

TFrmBaseTypeContent::TFrmBaseTypeContent(const QString& table, const QString& code, bool newRow,
                                         QTreeWidget* tree, QWidget* parent)
    : TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseTypeContent>()), m_table(table), m_code(code),
      m_newRow(newRow), m_tree(tree)
{
    // The base form names itself, and setupUi names only an unnamed form.
    setObjectName(QStringLiteral("FrmBaseTypeContent"));
    ui->setupUi(this);
    // The fields are the table's dit_Base rows, laid out here once they are read.
    m_form = new QFormLayout(ui->pnlFields);
    m_continue = ui->chkContinue;

    connect(ui->sbtSave, &QPushButton::clicked, this, &TFrmBaseTypeContent::sbtSaveClick);
    connect(ui->sbtClose, &QPushButton::clicked, this, &TFrmBaseTypeContent::sbtCloseClick);
    auto* f4 = new QShortcut(QKeySequence(Qt::Key_F4), this);
    connect(f4, &QShortcut::activated, this, &TFrmBaseTypeContent::sbtSaveClick);
}

TFrmBaseTypeContent::~TFrmBaseTypeContent() = default;

void TFrmBaseTypeContent::FormShow()
{
    if (m_loaded)
        return;
    m_loaded = true;
    guarded([&] { load(); });
}

void TFrmBaseTypeContent::load()
{
    Db& db = gridBusinessDb();
    const QList<BaseColumn> cols = readBaseColumns(db, m_table);
    if (cols.isEmpty()) {
        seedBaseColumns(db, m_table);
        m_seededOnly = true;
        return;
    }
    const QString table = db.checkedTable(m_table);
    QStringList names;
    for (const BaseColumn& c : cols) {
        if (!c.visible)
            continue;
        const QString column = db.checkedColumn(table, c.field);
        Field f;
        f.column = column;
        f.title = c.caption.isEmpty() ? c.field : c.caption;
        f.edit = new QLineEdit(this);
        f.edit->setObjectName(QStringLiteral("edt") + c.field);
        m_form->addRow(f.title, f.edit);
        m_fields.append(f);
        names.append(column);
    }
    if (m_fields.isEmpty())
        return;
    QString sql = QStringLiteral("SELECT Aut_ID, %1 FROM %2").arg(names.join(QStringLiteral(", ")), table);
    Params p;
    if (!m_code.isEmpty()) {
        sql += QStringLiteral(" WHERE %1 = :code").arg(db.checkedColumn(table, QStringLiteral("ID")));
        p.append({QStringLiteral(":code"), m_code});
    }
    const Rows rows = db.query(sql + QStringLiteral(" ORDER BY Aut_ID"), p);
    if (!rows.isEmpty()) {
        m_key = rows[0].integer(QStringLiteral("Aut_ID"));
        for (int i = 0; i < m_fields.size(); ++i)
            m_fields[i].edit->setText(rows[0].value(i + 1).toString());
    }
    if (m_newRow)
        startNewRow();
    m_fields.first().edit->setFocus();
}

void TFrmBaseTypeContent::startNewRow()
{
    m_key = 0;
    for (Field& f : m_fields)
        f.edit->clear();
    if (!m_fields.isEmpty())
        m_fields.first().edit->setFocus();
}

QLineEdit* TFrmBaseTypeContent::field(const QString& column) const
{
    for (const Field& f : m_fields)
        if (f.column.compare(column, Qt::CaseInsensitive) == 0)
            return f.edit;
    return nullptr;
}

QStringList TFrmBaseTypeContent::columns() const
{
    QStringList out;
    for (const Field& f : m_fields)
        out.append(f.column);
    return out;
}

void TFrmBaseTypeContent::sbtSaveClick()
{
    if (m_fields.size() < 2)
        return;
    guarded([&] {
        checkTypeContent(m_fields[0].title, m_fields[0].edit->text(), m_fields[1].title,
                         m_fields[1].edit->text());
        QList<std::pair<QString, QString>> values;
        for (const Field& f : m_fields)
            values.append({f.column, f.column == m_fields[0].column ? f.edit->text().trimmed() : f.edit->text()});
        Db& db = gridBusinessDb();
        try {
            Transaction tx(db);
            m_key = saveTypeContent(db, m_table, m_key, values);
            tx.commit();
        } catch (const UserError&) {
            throw;
        } catch (const DbError&) {
            throw UserError(QStringLiteral("保存数据出错！"));
        }
        m_saved = true;
        if (m_tree) {
            FillTypeTree(m_tree, m_table, m_fields[0].column, m_fields[1].column, true);
            m_tree->expandAll();
        }
        if (m_continue->isChecked())
            startNewRow();
        else
            accept();
    });
}

void TFrmBaseTypeContent::sbtCloseClick()
{
    reject();
}

} // namespace core
