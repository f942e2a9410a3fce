#include "frontdesk/screens/UBaseSelYXSet.h"

#include "core/logic/Guard.h"
#include "core/screens/ShowMessage.h"
#include "frontdesk/screens/PickerKit.h"
#include "tableservice/logic/TableRoutines.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace frontdesk {

TFrmBaseSelYXSet::TFrmBaseSelYXSet(core::Db& db, const QString& BNo, const QString& lineNote, QWidget* parent)
    : QDialog(parent), m_split(BanquetSplit::fromNote(lineNote))
{
    setObjectName(QStringLiteral("FrmBaseSelYXSet"));
    setWindowTitle(QStringLiteral("宴席"));
    resize(800, 560);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("pages"));

    auto* first = new QWidget(m_pages);
    auto* whole = pickerKey(QStringLiteral("宴席席数"), QStringLiteral("sbtWhole"), first);
    auto* single = pickerKey(QStringLiteral("单品上席"), QStringLiteral("sbtSingle"), first);
    auto* exit = pickerKey(QStringLiteral("退出"), QStringLiteral("sbtExit"), first);
    for (auto* b : {whole, single, exit})
        b->setMinimumSize(200, 80);
    auto* fl = new QHBoxLayout(first);
    fl->addWidget(whole);
    fl->addWidget(single);
    fl->addWidget(exit);
    connect(whole, &QPushButton::clicked, this, &TFrmBaseSelYXSet::sbtWholeClick);
    connect(single, &QPushButton::clicked, this, &TFrmBaseSelYXSet::sbtSingleClick);
    connect(exit, &QPushButton::clicked, this, &TFrmBaseSelYXSet::sbtExitClick);

    auto* second = new QWidget(m_pages);
    m_edit = new QLineEdit(second);
    m_edit->setObjectName(QStringLiteral("edtTables"));
    m_edit->setReadOnly(true);
    auto* erase = pickerKey(QStringLiteral("←"), QStringLiteral("sbtErase"), second);
    auto* back = pickerKey(QStringLiteral("取消"), QStringLiteral("sbtBack"), second);
    auto* ok = pickerKey(QStringLiteral("确定"), QStringLiteral("sbtOK"), second);
    auto* exit2 = pickerKey(QStringLiteral("退出"), QStringLiteral("sbtExitTables"), second);
    m_tables = pickerPanel(QStringLiteral("pnlTables"), QSize(110, 60), core::ProgramKind::Mesaro, true, second);
    auto* bar = new QHBoxLayout;
    bar->addWidget(m_edit, 1);
    bar->addWidget(erase);
    bar->addWidget(back);
    auto* keys = new QHBoxLayout;
    keys->addStretch();
    keys->addWidget(ok);
    keys->addWidget(exit2);
    auto* sl = new QVBoxLayout(second);
    sl->addLayout(bar);
    sl->addWidget(m_tables, 1);
    sl->addLayout(keys);
    connect(erase, &QPushButton::clicked, this, &TFrmBaseSelYXSet::sbtEraseClick);
    connect(back, &QPushButton::clicked, this, &TFrmBaseSelYXSet::sbtBackClick);
    connect(ok, &QPushButton::clicked, this, &TFrmBaseSelYXSet::sbtOKClick);
    connect(exit2, &QPushButton::clicked, this, &TFrmBaseSelYXSet::sbtExitClick);
    connect(m_tables, &TButtonPanel::clicked, this, [this](const QVariant&, const QString& caption) { tableClick(caption); });

    m_pages->addWidget(first);
    m_pages->addWidget(second);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_pages);

    colourPickerKeys(this);
    core::guarded([&] {
        QList<TButtonPanel::Item> items;
        for (const core::Row& r : tableservice::loadBanquetTables(db, BNo))
            items.append({r.text(QStringLiteral("R_ID")), r.integer(QStringLiteral("Aut_ID"))});
        m_tables->setItems(items);
    });
    m_edit->setText(m_split.picked);
}

QString TFrmBaseSelYXSet::pickedTables() const
{
    return m_split.picked;
}

int TFrmBaseSelYXSet::pickedCount() const
{
    return m_split.count();
}

void TFrmBaseSelYXSet::sbtWholeClick()
{
    m_whole = true;
    accept();
}

void TFrmBaseSelYXSet::sbtSingleClick()
{
    m_pages->setCurrentIndex(1);
}

void TFrmBaseSelYXSet::sbtBackClick()
{
    m_pages->setCurrentIndex(0);
}

void TFrmBaseSelYXSet::sbtOKClick()
{
    accept();
}

void TFrmBaseSelYXSet::sbtExitClick()
{
    reject();
}

void TFrmBaseSelYXSet::reject()
{
    m_cancelled = true;
    QDialog::reject();
}

void TFrmBaseSelYXSet::tableClick(const QString& tableCode)
{
    if (m_split.holds(tableCode) &&
        !core::ShowDlg(QLatin1Char('[') + tableCode + QStringLiteral("] 已经选择，是否需要重复选择？"), true))
        return;
    m_split.add(tableCode);
    m_edit->setText(m_split.picked);
}

void TFrmBaseSelYXSet::sbtEraseClick()
{
    m_split.eraseLast();
    m_edit->setText(m_split.picked);
    m_edit->setCursorPosition(int(m_edit->text().size()));
}

} // namespace frontdesk
