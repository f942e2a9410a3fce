#include "frontdesk/screens/UBasePosBillRemark.h"

#include "core/logic/Guard.h"
#include "frontdesk/logic/LinePickers.h"
#include "frontdesk/screens/PickerKit.h"
#include "tableservice/logic/TableRoutines.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace frontdesk {

TFrmBasePosBillRemark::TFrmBasePosBillRemark(core::Db& db, const QString& remark, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmBasePosBillRemark"));
    setWindowTitle(QStringLiteral("单注内容"));
    resize(900, 600);

    auto* ok = pickerKey(QStringLiteral("确定"), QStringLiteral("sbtOK"), this);
    auto* exit = pickerKey(QStringLiteral("退出"), QStringLiteral("sbtExit"), this);
    connect(ok, &QPushButton::clicked, this, &TFrmBasePosBillRemark::sbtOKClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(ok);
    top->addWidget(exit);

    // Only Mesaro's table bills carry a note; the keys take its station's colours.
    m_panel = pickerPanel(QStringLiteral("pnlRemark"), QSize(80, 50), core::ProgramKind::Mesaro, true, this);
    connect(m_panel, &TButtonPanel::clicked, this, [this](const QVariant&, const QString& caption) {
        m_edit->setText(tableservice::appendPhrase(m_edit->text(), caption));
        m_edit->setCursorPosition(int(m_edit->text().size()));
    });

    m_edit = new QLineEdit(remark, this);
    m_edit->setObjectName(QStringLiteral("edtRemark"));
    auto* erase = pickerKey(QStringLiteral("←"), QStringLiteral("sbtErase"), this);
    connect(erase, &QPushButton::clicked, this, &TFrmBasePosBillRemark::sbtEraseClick);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_edit, 1);
    bottom->addWidget(erase);

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(m_panel, 1);
    lay->addLayout(bottom);

    colourPickerKeys(this);
    core::guarded([&] {
        QList<TButtonPanel::Item> items;
        for (const core::Row& r : tableservice::loadBillRemarks(db))
            items.append({r.text(QStringLiteral("BRWay")), r.money(QStringLiteral("JPrice")).toVariant()});
        m_panel->setItems(items);
    });
}

QString TFrmBasePosBillRemark::remark() const
{
    return m_edit->text();
}

void TFrmBasePosBillRemark::sbtEraseClick()
{
    m_edit->setText(eraseLastCharacter(m_edit->text()));
    m_edit->setCursorPosition(int(m_edit->text().size()));
}

void TFrmBasePosBillRemark::sbtOKClick()
{
    m_confirmed = true;
    accept();
}

} // namespace frontdesk
