/*
 * Lets the user build a bill remark by picking stored phrases or typing freely. The constructor
 * fills the grid from loadBillRemarks and makes the first row current; activating a row sends its
 * phrase through appendCurrent into the text box. OK closes the dialog with confirmed() true, and
 * the caller then reads remark().
 */
#include "tableservice/screens/USelBillRemark.h"

#include "core/logic/Guard.h"
#include "core/screens/DataGrid.h"
#include "tableservice/logic/TableRoutines.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tableservice {

TFrmSelBillRemark::TFrmSelBillRemark(core::Db& db, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSelBillRemark"));
    setWindowTitle(QStringLiteral("单注"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edtRemark"));
    m_grid = new core::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("grdRemark"));
    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // Keeps Enter in the text box from clicking btnOK, which QDialog would otherwise take as
        // its default button.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* ok = button("btnOK", "确定");
    QPushButton* cancel = button("btnCancel", "取消");
    QPushButton* close = button("btnClose", "关闭");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(close);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_edit);
    lay->addWidget(m_grid, 1);
    lay->addLayout(buttons);
    resize(420, 420);
    connect(ok, &QPushButton::clicked, this, &TFrmSelBillRemark::btnOKClick);
    connect(cancel, &QPushButton::clicked, this, &TFrmSelBillRemark::btnCancelClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &core::DataGrid::rowActivated, this, &TFrmSelBillRemark::appendCurrent);

    core::guarded([&] {
        QList<QVariantList> values;
        for (const core::Row& r : loadBillRemarks(db))
            values.append({r.value(QStringLiteral("BRWay"))});
        m_grid->setRows({QStringLiteral("BRWay")}, values);
        // The column keeps its key BRWay; only the title shown is replaced, by changing the states
        // and handing them back.
        QList<core::GridColumnState> cols = m_grid->columnStates();
        if (!cols.isEmpty())
            cols[0].title = QStringLiteral("单注");
        m_grid->setColumnStates(cols);
        // A current row from the start means OK on an empty box has a phrase to take.
        if (!values.isEmpty())
            m_grid->view()->setCurrentIndex(m_grid->model()->index(0, 0));
    });
}

QString TFrmSelBillRemark::currentPhrase() const
{
    const int row = m_grid->currentRow();
    return row < 0 ? QString() : m_grid->model()->value(row, 0).toString();
}

QString TFrmSelBillRemark::remark() const
{
    return m_edit->text();
}

void TFrmSelBillRemark::appendCurrent()
{
    const QString phrase = currentPhrase();
    if (!phrase.isEmpty())
        m_edit->setText(appendPhrase(m_edit->text(), phrase));
}

void TFrmSelBillRemark::btnOKClick()
{
    // Typed or appended text wins; with no current row the box stays empty and the dialog still
    // confirms an empty remark.
    if (m_edit->text().isEmpty())
        m_edit->setText(currentPhrase());
    m_confirmed = true;
    accept();
}

void TFrmSelBillRemark::btnCancelClick()
{
    // The dialog stays open, and OK pressed right after this puts the current phrase back in the
    // box.
    m_edit->clear();
}

} // namespace tableservice
