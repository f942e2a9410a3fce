/*
 * Lets the operator pick a salesperson, or clear the one set, and closes on the first answer.
 * Keypad and keyboard both only change the search text; its textChanged signal reloads the
 * employee keys, so the list follows the field whichever way it was altered. The answer fields are
 * filled just before accept(), and callers must check confirmed() because m_key is still 0 after
 * the exit key.
 */
#include "frontdesk/screens/UBasePosBillYWY.h"

#include "core/logic/Guard.h"
#include "frontdesk/logic/LinePickers.h"
#include "frontdesk/screens/PickerKit.h"
#include "ui_UBasePosBillYWY.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace frontdesk {

TFrmBasePosBillYWY::TFrmBasePosBillYWY(core::Db& db, core::ProgramKind program, QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBasePosBillYWY>()), m_db(db)
{
    ui->setupUi(this);
    m_panel = ui->pnlEmployee;
    m_search = ui->edtSearch;
    setUpPickerPanel(m_panel, QSize(100, 60), program, program != core::ProgramKind::Quillet, ui->sbtUp, ui->sbtDown);
    connect(ui->sbtOK, &QPushButton::clicked, this, &TFrmBasePosBillYWY::sbtOKClick);
    connect(ui->sbtExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->sbtErase, &QPushButton::clicked, this, &TFrmBasePosBillYWY::sbtEraseClick);
    // textChanged and not textEdited: the keys change the field by setText, for which textEdited
    // is not sent.
    connect(m_search, &QLineEdit::textChanged, this, &TFrmBasePosBillYWY::showEmployees);
    // Each key types its own caption, so a new key placed in gbKeys works without further wiring;
    // the erase key is left out as it has its own slot.
    for (TSkinButton* b : ui->gbKeys->findChildren<TSkinButton*>()) {
        if (b == ui->sbtErase)
            continue;
        connect(b, &QPushButton::clicked, this, [this, b] { keyClick(b->text()); });
    }
    connect(m_panel, &TButtonPanel::clicked, this, [this](const QVariant& value, const QString& caption) {
        // The value is the pair built in showEmployees, Aut_ID first and E_Name second; the two
        // orders must match.
        m_key = value.toList().value(0).toLongLong();
        m_name = value.toList().value(1).toString();
        m_caption = caption;
        m_confirmed = true;
        accept();
    });

    colourPickerKeys(this);
    showEmployees();
}

TFrmBasePosBillYWY::~TFrmBasePosBillYWY() = default;

void TFrmBasePosBillYWY::showEmployees()
{
    core::guarded([&] {
        QList<TButtonPanel::Item> items;
        for (const core::Row& e : loadSalespeople(m_db, m_search->text()))
            items.append({salespersonCaption(e),
                          QVariantList{e.integer(QStringLiteral("Aut_ID")), e.text(QStringLiteral("E_Name"))}});
        m_panel->setItems(items);
    });
}

void TFrmBasePosBillYWY::keyClick(const QString& keyText)
{
    m_search->setText(m_search->text() + keyText);
    m_search->setCursorPosition(int(m_search->text().size()));
}

void TFrmBasePosBillYWY::sbtEraseClick()
{
    m_search->setText(eraseLastCharacter(m_search->text()));
    m_search->setCursorPosition(int(m_search->text().size()));
}

void TFrmBasePosBillYWY::sbtOKClick()
{
    m_confirmed = true;
    m_key = kClearSalesperson;
    m_name.clear();
    m_caption.clear();
    accept();
}

void TFrmBasePosBillYWY::keyPressEvent(QKeyEvent* e)
{
    const QString t = e->text();
    // Keys without text, such as Shift, fail the size test and go on to the base class.
    if (t.size() == 1 && (t.at(0).isDigit() || t == QStringLiteral("."))) {
        keyClick(t);
        return;
    }
    if (e->key() == Qt::Key_Backspace) {
        sbtEraseClick();
        return;
    }
    core::TFrmBase::keyPressEvent(e);
}

} // namespace frontdesk
