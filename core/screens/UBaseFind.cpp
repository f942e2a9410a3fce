#include "core/screens/UBaseFind.h"

#include "core/logic/Guard.h"
#include "core/logic/QueryPanel.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GridServices.h"
#include "core/screens/UFunctions.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace core {

TFrmBaseFind::TFrmBaseFind(const QString& listId, QWidget* parent) : TFrmBase(parent), m_id(listId)
{
    setObjectName(QStringLiteral("FrmBaseFind"));
    setWindowTitle(QStringLiteral("查找"));
    resize(760, 480);

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("pnlQuery"));
    m_panel->setMinimumHeight(40);
    m_panel->installEventFilter(this);

    m_buttons = new QWidget(this);
    m_buttons->setObjectName(QStringLiteral("pnlButtons"));
    auto* ok = new QPushButton(QStringLiteral("确定"), m_buttons);
    ok->setObjectName(QStringLiteral("sbtOK"));
    auto* colSet = new QPushButton(QStringLiteral("列设置"), m_buttons);
    colSet->setObjectName(QStringLiteral("sbtColSet"));
    auto* querySet = new QPushButton(QStringLiteral("查询设置"), m_buttons);
    querySet->setObjectName(QStringLiteral("sbtQuerySet"));
    auto* close = new QPushButton(QStringLiteral("关闭"), m_buttons);
    close->setObjectName(QStringLiteral("sbtClose"));
    for (QPushButton* b : {ok, colSet, querySet, close})
        b->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &TFrmBaseFind::sbtOKClick);
    connect(colSet, &QPushButton::clicked, this, &TFrmBaseFind::sbtColSetClick);
    connect(querySet, &QPushButton::clicked, this, &TFrmBaseFind::sbtQuerySetClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* bar = new QHBoxLayout(m_buttons);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(colSet);
    bar->addWidget(querySet);
    bar->addStretch();
    bar->addWidget(ok);
    bar->addWidget(close);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("gridFind"));
    m_grid->view()->installEventFilter(this);
    connect(m_grid, &DataGrid::rowActivated, this, &TFrmBaseFind::sbtOKClick);

    auto* root = new QVBoxLayout(this);
    root->addWidget(m_panel);
    root->addWidget(m_grid, 1);
    root->addWidget(m_buttons);
}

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
    m_table = db.checkedTable(s.tableName);
    loadRows();
    ApplyGridDict(m_grid, s.tableName);
    BuildQueryPanel(m_panel, m_id);
    watchPanelFields();
}

void TFrmBaseFind::loadRows()
{
    const SqlCondition where = QueryPanelToWhere(m_panel);
    QString sql = QStringLiteral("SELECT * FROM %1").arg(m_table);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.sql;
    sql += QStringLiteral(" ORDER BY Aut_ID");
    m_grid->setQuery(gridBusinessDb(), sql, where.params);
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
