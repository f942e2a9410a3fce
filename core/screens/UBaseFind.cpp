#include "core/screens/UBaseFind.h"

#include "core/logic/Guard.h"
#include "core/logic/QueryPanel.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GridServices.h"
#include "core/screens/UFunctions.h"
#include "ui_UBaseFind.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace core {

TFrmBaseFind::TFrmBaseFind(const QString& listId, QWidget* parent)
    : TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseFind>()), m_id(listId)
{
    // The base form names itself, and setupUi names only an unnamed form.
    setObjectName(QStringLiteral("FrmBaseFind"));
    ui->setupUi(this);
    // The query panel's fields are built from the list's rows once it loads.
    m_panel = ui->pnlQuery;
    m_buttons = ui->pnlButtons;
    m_grid = ui->gridFind;
    // The form cannot name the grid's inner view as a tab stop. The view comes after the
    // buttons, and the query fields built later after it; setTabOrder does nothing where the
    // chain, read round the window, already runs that way, so the view first goes in among
    // the buttons.
    setTabOrder(ui->sbtOK, m_grid->view());
    setTabOrder(ui->sbtClose, m_grid->view());

    m_panel->installEventFilter(this);
    m_grid->view()->installEventFilter(this);
    connect(ui->sbtOK, &QPushButton::clicked, this, &TFrmBaseFind::sbtOKClick);
    connect(ui->sbtColSet, &QPushButton::clicked, this, &TFrmBaseFind::sbtColSetClick);
    connect(ui->sbtQuerySet, &QPushButton::clicked, this, &TFrmBaseFind::sbtQuerySetClick);
    connect(ui->sbtClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &DataGrid::rowActivated, this, &TFrmBaseFind::sbtOKClick);
}

TFrmBaseFind::~TFrmBaseFind() = default;

void TFrmBaseFind::FormShow()
{
    if (m_loaded)
        return;
    m_loaded = true;
    guarded([&] { load(); });
}

void TFrmBaseFind::load()
{
    Db& db = gridBusinessDb();
    const FindSettings s = readFindSettings(db, m_id);
    if (!s.exists) {
        createFindSettings(db, m_id);
        return;
    }
    if (!s.caption.isEmpty())
        setWindowTitle(s.caption);
    m_keyField = s.keyField;
    m_panel->setToolTip(s.keyField);
    if (s.tableName.isEmpty())
        return;
    // A table the catalog lacks is refused before the list takes it as its own.
    const Statement rows = findRowsStatement(db, s.tableName, QueryPanelToWhere(m_panel));
    m_table = s.tableName;
    m_grid->setQuery(db, rows.sql, rows.params);
    ApplyGridDict(m_grid, s.tableName);
    BuildQueryPanel(m_panel, m_id);
    watchPanelFields();
}

void TFrmBaseFind::loadRows()
{
    Db& db = gridBusinessDb();
    const Statement rows = findRowsStatement(db, m_table, QueryPanelToWhere(m_panel));
    m_grid->setQuery(db, rows.sql, rows.params);
}

void TFrmBaseFind::watchPanelFields()
{
    for (QWidget* w : m_panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w))
            w->installEventFilter(this);
}

void TFrmBaseFind::applyQuery()
{
    if (m_table.isEmpty())
        return;
    guarded([&] { loadRows(); });
}

QVariant TFrmBaseFind::resultValue() const
{
    const GridModel* m = m_grid->model();
    const int row = m_grid->currentRow();
    if (row < 0 || m_keyField.isEmpty() || m->fieldIndex(m_keyField) < 0)
        return QVariant();
    return m->value(row, m_keyField);
}

void TFrmBaseFind::sbtOKClick()
{
    m_chosen = m_grid->model()->totalRows() > 0;
    accept();
}

void TFrmBaseFind::sbtColSetClick()
{
    if (m_table.isEmpty())
        return;
    const QString name = readFindSettings(gridBusinessDb(), m_id).tableName;
    if (GridColumnSetup(name))
        guarded([&] { ApplyGridDict(m_grid, name); });
}

void TFrmBaseFind::sbtQuerySetClick()
{
    guarded([&] { QueryFieldDialog(m_id); });
}

void TFrmBaseFind::pnlQueryDblClick()
{
    m_buttons->setVisible(!m_buttons->isVisible());
}

void TFrmBaseFind::done(int r)
{
    if (!m_table.isEmpty())
        guarded([&] { SaveGridDict(m_grid, readFindSettings(gridBusinessDb(), m_id).tableName); });
    TFrmBase::done(r);
}

bool TFrmBaseFind::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_panel && event->type() == QEvent::MouseButtonDblClick) {
        pnlQueryDblClick();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return TFrmBase::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == m_grid->view() && key->key() == Qt::Key_Escape) {
        // Esc in the grid leaves the grid rather than the dialog.
        focusNextChild();
        return true;
    }
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && w->parentWidget() == m_panel) {
        if (key->key() == Qt::Key_Escape) {
            if (auto* e = qobject_cast<QLineEdit*>(w))
                e->clear();
            else if (auto* b = qobject_cast<QComboBox*>(w))
                b->setCurrentIndex(0);
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            applyQuery();
            return true;
        }
    }
    return TFrmBase::eventFilter(watched, event);
}

} // namespace core
