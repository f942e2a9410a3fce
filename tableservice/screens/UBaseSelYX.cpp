/*
 * Shows the banquet tables of one bill as a checkable list and returns the checked ones as text.
 * The constructor loads the tables for BNo and ticks those already flagged; btnOKClick collects
 * the table codes, has banquetTablesText join them into m_result and marks the dialog confirmed.
 * Closing it otherwise leaves m_confirmed false and m_result empty.
 */
#include "tableservice/screens/UBaseSelYX.h"

#include "core/logic/Guard.h"
#include "tableservice/logic/TableRoutines.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tableservice {

TFrmBaseSelYX::TFrmBaseSelYX(core::Db& db, const QString& BNo, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmBaseSelYX"));
    setWindowTitle(QStringLiteral("宴会房间"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstRoom"));
    auto* ok = new QPushButton(QStringLiteral("确定(F4)"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    // The shortcut triggers the button's clicked signal, so F4 needs no key handler here.
    ok->setShortcut(Qt::Key_F4);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(close);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_list, 1);
    lay->addLayout(buttons);
    resize(360, 420);
    connect(ok, &QPushButton::clicked, this, &TFrmBaseSelYX::btnOKClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    core::guarded([&] {
        for (const core::Row& r : loadBanquetTables(db, BNo)) {
            auto* item = new QListWidgetItem(QStringLiteral("%1  %2").arg(r.text(QStringLiteral("R_ID")),
                                                                           r.text(QStringLiteral("R_Name"))),
                                             m_list);
            // The code is stored apart from the displayed "code  name" text, so btnOKClick need
            // not take that text apart.
            item->setData(Qt::UserRole, r.text(QStringLiteral("R_ID")));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(r.flag(QStringLiteral("isSel")) ? Qt::Checked : Qt::Unchecked);
        }
    });
}

void TFrmBaseSelYX::btnOKClick()
{
    // Codes are gathered in list order, not in the order of ticking. With nothing checked the
    // dialog is still confirmed, so a caller must tell that case from a cancelled one by
    // confirmed().
    QStringList checked;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked)
            checked << m_list->item(i)->data(Qt::UserRole).toString();
    m_result = banquetTablesText(checked);
    m_confirmed = true;
    accept();
}

} // namespace tableservice
