/*
 * Edits one row of a category table through line edits built at run time from the column list that
 * readTypeContent returns. The first show runs load, which either notes that the list has only
 * just been created or builds the fields, fills them and remembers the row's key. Saving checks
 * the first two fields, writes the row under m_key and refills the caller's tree, then closes the
 * form or clears it for another row.
 */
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
    // Set before load runs, so a later show neither adds the fields a second time nor retries a
    // load that failed.
    m_loaded = true;
    guarded([&] { load(); });
}

void TFrmBaseTypeContent::load()
{
    const TypeContentForm form = readTypeContent(gridBusinessDb(), m_table, m_code);
    if (form.seeded) {
        m_seededOnly = true;
        return;
    }
    for (const TypeContentForm::Field& c : form.fields) {
        Field f;
        f.column = c.column;
        f.title = c.title;
        f.edit = new QLineEdit(this);
        f.edit->setObjectName(QStringLiteral("edt") + c.column);
        m_form->addRow(f.title, f.edit);
        m_fields.append(f);
    }
    if (m_fields.isEmpty())
        return;
    m_key = form.key;
    // Values are matched to fields by position, so there must be no more values than fields.
    for (int i = 0; i < form.values.size(); ++i)
        m_fields[i].edit->setText(form.values.at(i));
    // A new row drops the values just read and sets m_key to 0, so that saving does not write over
    // the row found by m_code.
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

// Compares without regard to case and returns null for a column that has no field.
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
        // Only the first field, the code, loses its outer blanks: " 01 " is passed on as "01",
        // while a name keeps its blanks.
        for (const Field& f : m_fields)
            values.append({f.column, f.column == m_fields[0].column ? f.edit->text().trimmed() : f.edit->text()});
        // A UserError goes on with its own text; a DbError is replaced by one general message.
        try {
            m_key = saveTypeContent(gridBusinessDb(), m_table, m_key, values);
        } catch (const UserError&) {
            throw;
        } catch (const DbError&) {
            throw UserError(QStringLiteral("保存数据出错！"));
        }
        // Stays true through later rows, so saved() still reports a write when the form is closed
        // on an empty new row.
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
