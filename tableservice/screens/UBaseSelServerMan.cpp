/*
 * Lets the user pick one employee from a list that is read once and then narrowed in memory. The
 * constructor loads the employees into m_all and fills the department box; applyFilter derives
 * m_shown from m_all and hands it to the grid, so a filter starts from the full list and not from
 * the previous result. btnOKClick, reached by the button, F4 or a row activation, copies the entry
 * of m_shown at the grid's current row to m_chosen and accepts. Closing without a choice leaves
 * m_chosen empty, which is what confirmed() reports.
 */
#include "tableservice/screens/UBaseSelServerMan.h"

#include "core/logic/Guard.h"
#include "core/screens/DataGrid.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tableservice {

TFrmBaseSelServerMan::TFrmBaseSelServerMan(core::Db& db, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmBaseSelServerMan"));
    setWindowTitle(QStringLiteral("选择员工"));
    m_depart = new QComboBox(this);
    m_depart->setObjectName(QStringLiteral("cbDepart"));
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("edtCode"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edtName"));
    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a QDialog are auto-default unless told otherwise; with this off, Enter
        // on a focused button does not press it.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* all = button("sbtAll", "全部");
    QPushButton* managers = button("sbtManger", "经理");
    QPushButton* waiters = button("sbtServer", "服务员");
    QPushButton* ok = button("btnOK", "确定(F4)");
    QPushButton* close = button("btnClose", "关闭");
    m_grid = new core::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("grdEmployee"));

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("部门"), this));
    filters->addWidget(m_depart);
    filters->addWidget(all);
    filters->addWidget(managers);
    filters->addWidget(waiters);
    filters->addWidget(new QLabel(QStringLiteral("编号"), this));
    filters->addWidget(m_code);
    filters->addWidget(new QLabel(QStringLiteral("姓名"), this));
    filters->addWidget(m_name);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(close);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(filters);
    lay->addWidget(m_grid, 1);
    lay->addLayout(buttons);
    resize(720, 480);

    // The employees are read before the departments, so a failure in the second query still leaves
    // m_all filled for the applyFilter call below.
    core::guarded([&] {
        m_all = loadServerMen(db);
        m_depart->addItem(QStringLiteral("全部部门"));
        for (const core::Row& d : loadDepartments(db))
            m_depart->addItem(d.text(QStringLiteral("DepName")));
    });
    applyFilter({});

    // Entry 0 is the "全部部门" line and clears the filter; index 2, for example, filters by the text
    // of the second department.
    connect(m_depart, &QComboBox::activated, this, [this](int index) {
        applyFilter(index <= 0 ? ServerManFilter{}
                               : ServerManFilter{ServerManFilter::Kind::Department, m_depart->itemText(index)});
    });
    connect(all, &QPushButton::clicked, this, [this] { applyFilter({}); });
    connect(managers, &QPushButton::clicked, this, [this] { applyFilter({ServerManFilter::Kind::Managers, {}}); });
    connect(waiters, &QPushButton::clicked, this, [this] { applyFilter({ServerManFilter::Kind::Waiters, {}}); });
    connect(m_code, &QLineEdit::textEdited, this,
            [this](const QString& t) { applyFilter({ServerManFilter::Kind::Code, t}); });
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString& t) { applyFilter({ServerManFilter::Kind::Name, t}); });
    connect(m_grid, &core::DataGrid::rowActivated, this, &TFrmBaseSelServerMan::btnOKClick);
    connect(ok, &QPushButton::clicked, this, &TFrmBaseSelServerMan::btnOKClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmBaseSelServerMan::applyFilter(const ServerManFilter& filter)
{
    // The grid receives its rows in the order of m_shown; btnOKClick relies on this to turn a row
    // number into an employee.
    m_shown = filterServerMen(m_all, filter);
    const QStringList fields{QStringLiteral("E_ID"), QStringLiteral("E_Name"), QStringLiteral("DepName")};
    QList<QVariantList> values;
    for (const core::Row& r : std::as_const(m_shown))
        values.append({r.value(fields[0]), r.value(fields[1]), r.value(fields[2])});
    // Must be read before setRows, which gives the empty model its columns. Titles are then set on
    // the first fill only, and later filters leave the column states alone.
    const bool first = m_grid->model()->columnCount() == 0;
    m_grid->setRows(fields, values);
    if (first) {
        QList<core::GridColumnState> cols = m_grid->columnStates();
        const QStringList titles{QStringLiteral("编号"), QStringLiteral("姓名"), QStringLiteral("部门")};
        for (int i = 0; i < cols.size() && i < titles.size(); ++i)
            cols[i].title = titles[i];
        m_grid->setColumnStates(cols);
    }
    // Selecting the first row gives F4 or the OK button an employee to confirm right after
    // filtering.
    if (!values.isEmpty())
        m_grid->view()->setCurrentIndex(m_grid->model()->index(0, 0));
}

void TFrmBaseSelServerMan::btnOKClick()
{
    const int row = m_grid->currentRow();
    // With an empty list or no current row there is nothing to choose, so the dialog stays open.
    if (row < 0 || row >= m_shown.size())
        return;
    m_chosen = m_shown[row];
    accept();
}

void TFrmBaseSelServerMan::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F4) {
        btnOKClick();
        return;
    }
    // Enter that reaches the dialog is swallowed before QDialog can act on it; other keys go on,
    // so Esc still rejects.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(e);
}

} // namespace tableservice
