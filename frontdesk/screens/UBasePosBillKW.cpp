/*
 * Edits an order line's note and totals the charge for the ways added while the dialog is open.
 * m_note holds the working text and charge: typing flows from the field into it, while way keys
 * and the erase key change it first and then rewrite the field. The way panel is filled again when
 * a group key or the default box changes the choice. The caller reads note() after a confirmed
 * close, since the text is handed over only by sbtOKClick.
 */
#include "frontdesk/screens/UBasePosBillKW.h"

#include "core/logic/Guard.h"
#include "frontdesk/screens/PickerKit.h"
#include "tableservice/logic/TableRoutines.h"
#include "ui_UBasePosBillKW.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSplitter>

namespace frontdesk {

TFrmBasePosBillKW::TFrmBasePosBillKW(core::Db& db, qint64 dishKey, const QString& note, core::ProgramKind program,
                                     QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBasePosBillKW>()), m_db(db), m_dish(dishKey),
      m_erase(program == core::ProgramKind::Quillet ? NoteErase::Last : NoteErase::BeforeCursor)
{
    ui->setupUi(this);
    m_default = ui->chkDefault;
    m_groups = ui->pnlGroup;
    m_ways = ui->pnlWay;
    m_split = ui->splMain;
    m_edit = ui->edtNote;
    m_split->setStretchFactor(1, 3);
    setUpPickerPanel(m_groups, QSize(80, 50), program, true, ui->sbtGroupUp, ui->sbtGroupDown);
    setUpPickerPanel(m_ways, QSize(80, 50), program, true, ui->sbtWayUp, ui->sbtWayDown);
    connect(ui->sbtOK, &QPushButton::clicked, this, &TFrmBasePosBillKW::sbtOKClick);
    connect(ui->sbtExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->sbtErase, &QPushButton::clicked, this, &TFrmBasePosBillKW::sbtEraseClick);

    // The charge counts only the ways added here; what the line held before is its own.
    m_note.text = note;
    m_edit->setText(note);
    // textEdited reports only the user's own typing, so the setText calls in addWay and
    // sbtEraseClick do not come back through here.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& t) { m_note.text = t; });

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
        // Blocked because toggled is already connected to showWays; the single call after this
        // block fills the panel once.
        const QSignalBlocker quiet(m_default);
        m_default->setChecked(dishHasOwnWays(m_db, m_dish));
    });
    showWays();
}

TFrmBasePosBillKW::~TFrmBasePosBillKW() = default;

// The dish's own ways need the box ticked and a dish; with key 0 the box has no effect and the
// ways of m_group are listed. The group keys and the splitter handle are hidden together, as a
// group does not narrow a dish's own list.
void TFrmBasePosBillKW::showWays()
{
    core::guarded([&] {
        const bool own = m_default->isChecked() && m_dish != 0;
        m_groups->setVisible(!own);
        ui->sbtGroupUp->setVisible(!own);
        ui->sbtGroupDown->setVisible(!own);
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
    // The cursor is read before setText, which moves it to the end of the field.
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
