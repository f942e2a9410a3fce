#include "frontdesk/screens/UBasePosBillKW.h"

#include "core/logic/Guard.h"
#include "frontdesk/screens/PickerKit.h"
#include "tableservice/logic/TableRoutines.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSplitter>
#include <QVBoxLayout>

namespace frontdesk {

TFrmBasePosBillKW::TFrmBasePosBillKW(core::Db& db, qint64 dishKey, const QString& note, core::ProgramKind program,
                                     QWidget* parent)
    : QDialog(parent), m_db(db), m_dish(dishKey),
      m_erase(program == core::ProgramKind::Quillet ? NoteErase::Last : NoteErase::BeforeCursor)
{
    setObjectName(QStringLiteral("FrmBasePosBillKW"));
    setWindowTitle(QStringLiteral("品注内容"));
    resize(900, 600);

    m_default = new QCheckBox(QStringLiteral("出品默认"), this);
    m_default->setObjectName(QStringLiteral("chkDefault"));
    auto* ok = pickerKey(QStringLiteral("确定"), QStringLiteral("sbtOK"), this);
    auto* exit = pickerKey(QStringLiteral("退出"), QStringLiteral("sbtExit"), this);
    connect(ok, &QPushButton::clicked, this, &TFrmBasePosBillKW::sbtOKClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    auto* top = new QHBoxLayout;
    top->addWidget(m_default);
    top->addStretch();
    top->addWidget(ok);
    top->addWidget(exit);

    m_split = new QSplitter(this);
    m_split->setObjectName(QStringLiteral("splMain"));
    m_groups = pickerPanel(QStringLiteral("pnlGroup"), QSize(80, 50), program, true, m_split);
    m_ways = pickerPanel(QStringLiteral("pnlWay"), QSize(80, 50), program, true, m_split);
    m_split->addWidget(m_groups);
    m_split->addWidget(m_ways);
    m_split->setStretchFactor(1, 3);

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edtNote"));
    // The charge counts only the ways added here; what the line held before is its own.
    m_note.text = note;
    m_edit->setText(note);
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& t) { m_note.text = t; });
    auto* erase = pickerKey(QStringLiteral("←"), QStringLiteral("sbtErase"), this);
    connect(erase, &QPushButton::clicked, this, &TFrmBasePosBillKW::sbtEraseClick);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_edit, 1);
    bottom->addWidget(erase);

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(m_split, 1);
    lay->addLayout(bottom);

    connect(m_groups, &TButtonPanel::clicked, this, [this](const QVariant& v) {
        m_group = v.toLongLong();
        showWays();
    });
    connect(m_ways, &TButtonPanel::clicked, this, [this](const QVariant& v, const QString& caption) {
        addWay(caption, core::Money::fromVariant(v));
    });
    connect(m_default, &QCheckBox::toggled, this, &TFrmBasePosBillKW::showWays);

    colourPickerKeys(this);
    core::guarded([&] {
        QList<TButtonPanel::Item> groups;
        for (const core::Row& g : tableservice::loadNoteGroups(m_db))
            groups.append({g.text(QStringLiteral("JGTYPE")), g.integer(QStringLiteral("Aut_ID"))});
        m_groups->setItems(groups);
        const QSignalBlocker quiet(m_default);
        m_default->setChecked(dishHasOwnWays(m_db, m_dish));
    });
    showWays();
}

void TFrmBasePosBillKW::showWays()
{
    core::guarded([&] {
        const bool own = m_default->isChecked() && m_dish != 0;
        m_groups->setVisible(!own);
        m_split->handle(1)->setVisible(!own);
        const core::Rows ways = own ? tableservice::loadDishNotes(m_db, m_dish) : tableservice::loadAllNotes(m_db, m_group);
        QList<TButtonPanel::Item> items;
        for (const core::Row& w : ways)
            items.append({w.text(QStringLiteral("JGWay")), w.money(QStringLiteral("JPrice")).toVariant()});
        m_ways->setItems(items);
    });
}

void TFrmBasePosBillKW::addWay(const QString& way, const core::Money& price)
{
    if (m_note.add(way, price))
        m_edit->setText(m_note.text);
}

void TFrmBasePosBillKW::sbtEraseClick()
{
    const int cursor = m_note.erase(m_erase, m_edit->cursorPosition());
    m_edit->setText(m_note.text);
    m_edit->setCursorPosition(cursor);
}

void TFrmBasePosBillKW::sbtOKClick()
{
    m_confirmedNote = m_note.confirmed();
    m_confirmed = true;
    accept();
}

} // namespace frontdesk
