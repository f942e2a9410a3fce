/*
 * Collects a delivery's telephone, address and name with touch keys that write into whichever
 * field last had the focus. The constructor builds the letter keys, loads the stock addresses and
 * prefills the fields from the number's last delivery. After that the event filter keeps m_field
 * and the visible key page in step with the focus, and leaving the telephone field may look the
 * number up again. The result stays in the line edits: the caller checks confirmed() and then
 * takes fields().
 */
#include "counter/screens/UBaseSongCan.h"
#include "ui_UBaseSongCan.h"

#include "core/logic/Guard.h"
#include "core/screens/Keypad.h"
#include "counter/logic/CounterSettings.h"
#include "frontdesk/screens/TouchKit.h"
#include "tableservice/screens/USoftKeypad.h"

#include <QKeyEvent>
#include <QPushButton>

namespace counter {

namespace {

constexpr int kAddressColumns = 6;
constexpr int kAddressRows = 6;
// 36 buttons a view; both the paging arithmetic and the record offset in showAddressButtons() rest
// on this product.
constexpr int kAddressView = kAddressColumns * kAddressRows;

core::KeypadLayout letterDigitKeys()
{
    QList<core::KeypadKey> keys;
    for (char c = 'a'; c <= 'z'; ++c) {
        const QString small(QLatin1Char{c});
        // For 'a' the arguments are key_a, a and A: the name and the caption stay small while the
        // typed text is the capital.
        keys << core::KeypadKey::character(QStringLiteral("key_") + small, small, small.toUpper());
    }
    keys << core::KeypadKey::character(QStringLiteral("key_space"), QStringLiteral("空格"), QStringLiteral(" "));
    for (const char* d : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"})
        keys << core::KeypadKey::character(QStringLiteral("key_") + QLatin1String(d), QLatin1String(d));
    keys << core::KeypadKey::character(QStringLiteral("key_dot"), QStringLiteral("."));
    core::KeypadLayout layout;
    layout.pages = {core::KeypadPage({}, keys)};
    // 26 letters, the space, ten digits and the dot make 38 keys, so ten columns need four rows.
    layout.columns = 10;
    return layout;
}

} // namespace

TFrmBaseSongCan::TFrmBaseSongCan(core::Db& db, const QString& tel, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmBaseSongCan>()), m_db(db)
{
    ui->setupUi(this);
    frontdesk::applyTouchFont(this, 12);
    frontdesk::SetButtonColor(this);
    // A public member rather than a direct call, so it can be replaced after construction;
    // btnSurnameClick() uses whatever it holds at that moment.
    chooseSurname = [this] { return tableservice::SelectSurname(m_db, tableservice::SurnameVariant::FrontDesk, this); };

    m_pad = new core::TKeypad(letterDigitKeys(), ui->tsKeys);
    m_pad->setObjectName(QStringLiteral("padKeys"));
    ui->vlKeys->addWidget(m_pad);
    connect(m_pad, &core::TKeypad::typed, this, [this](const QString& t) {
        // The target is looked up at each key press, so one keypad serves all three fields. The
        // focus is then handed back to the field so that typing can go on there.
        QLineEdit* field = typingField();
        core::typeIntoField(field, t, false);
        field->setFocus();
    });

    connect(ui->btnOK, &QPushButton::clicked, this, &TFrmBaseSongCan::btnOKClick);
    connect(ui->btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnBack, &QPushButton::clicked, this, &TFrmBaseSongCan::btnBackClick);
    connect(ui->btnSurname, &QPushButton::clicked, this, &TFrmBaseSongCan::btnSurnameClick);
    connect(ui->btnPageUp, &QPushButton::clicked, this, [this] { pageAddresses(-1); });
    connect(ui->btnPageDown, &QPushButton::clicked, this, [this] { pageAddresses(1); });
    for (QLineEdit* f : {ui->edtTel, ui->edtAddress, ui->edtName})
        f->installEventFilter(this);

    // Opening: the keys page, the stock addresses, and the number's last delivery.
    ui->pcPages->setCurrentWidget(ui->tsKeys);
    core::guarded([&] {
        // Loaded before the test for an empty number, so the address buttons are there even when
        // no telephone was passed in.
        m_addresses = stockAddresses(m_db);
        showAddressButtons();
        if (tel.isEmpty())
            return;
        ui->edtTel->setText(tel);
        if (const auto last = lastDelivery(m_db, tel)) {
            ui->edtTel->setText(last->Tel);
            ui->edtAddress->setText(last->Address);
            ui->edtName->setText(last->CName);
        }
    });
    // The dialog is not shown yet, so setFocus() brings no FocusIn event at this point; m_field is
    // set by hand to give the keys a target from the start.
    m_field = ui->edtTel;
    ui->edtTel->setFocus();
}

TFrmBaseSongCan::~TFrmBaseSongCan() = default;

void TFrmBaseSongCan::setFields(const DeliveryFields& fields)
{
    // Setting the text moves no focus, so no lookup by telephone runs here and the three values
    // stay as given.
    ui->edtTel->setText(fields.tel);
    ui->edtAddress->setText(fields.address);
    ui->edtName->setText(fields.name);
}

DeliveryFields TFrmBaseSongCan::fields() const
{
    return {ui->edtTel->text(), ui->edtAddress->text(), ui->edtName->text()};
}

QLineEdit* TFrmBaseSongCan::typingField() const
{
    return m_field ? m_field : ui->edtTel;
}

void TFrmBaseSongCan::showAddressButtons()
{
    // The buttons are deleted at once, which also frees their grid cells. This must not run from
    // an address button's own click, or the button would be destroyed inside its signal; the
    // callers are the constructor and pageAddresses().
    for (QPushButton* b : ui->tsAddress->findChildren<QPushButton*>())
        delete b;
    const CounterSettings s = readCounterSettings();
    // Panel is counted from 0: indexes 10 and 11 are the station's Panel11 and Panel12.
    const QColor back = frontdesk::colorFromWin(s.Panel[10]), font = frontdesk::colorFromWin(s.Panel[11]);
    for (int i = 0; i < kAddressView; ++i) {
        // With 40 addresses, view 1 starts at record 36 and the loop stops after four buttons.
        const int at = m_page * kAddressView + i;
        if (at >= m_addresses.size())
            break;
        const core::Row& r = m_addresses[at];
        auto* b = new frontdesk::TSkinButton(ui->tsAddress);
        const QString text = r.text(QStringLiteral("CAddress"));
        b->setObjectName(QStringLiteral("addr_%1").arg(r.value(QStringLiteral("Aut_ID")).toLongLong()));
        b->setText(text);
        // Without a focus policy, touching a button does not itself take the focus from the field
        // being edited.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setColours(back, font);
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        // The text is captured by value because the click comes long after this loop has ended.
        connect(b, &QPushButton::clicked, this, [this, text] {
            m_field = ui->edtAddress;
            ui->edtAddress->setFocus();
            core::typeIntoField(ui->edtAddress, text, false);
        });
        // Filled row by row: i = 8 lands in row 1, column 2.
        ui->glAddress->addWidget(b, i / kAddressColumns, i % kAddressColumns);
    }
    // Each key a sixth of the page's width and height, however few there are.
    for (int n = 0; n < kAddressColumns; ++n) {
        // One loop sets both directions because columns and rows are equally many; different
        // counts would need a loop each.
        ui->glAddress->setColumnStretch(n, 1);
        ui->glAddress->setRowStretch(n, 1);
    }
}

void TFrmBaseSongCan::pageAddresses(int step)
{
    // Rounds up: 73 addresses give (73 + 35) / 36 = 3 pages. An empty list still counts as one
    // page, which keeps the upper bound below from falling to -1.
    const int pages = qMax(1, int((m_addresses.size() + kAddressView - 1) / kAddressView));
    const int page = qBound(0, m_page + step, pages - 1);
    if (page == m_page)
        return;
    m_page = page;
    showAddressButtons();
}

bool TFrmBaseSongCan::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // The constructor installs this filter on the three line edits only, which is what makes
        // the cast valid. The name field has no page of its own and leaves the current one
        // showing.
        m_field = static_cast<QLineEdit*>(watched);
        if (watched == ui->edtTel)
            ui->pcPages->setCurrentWidget(ui->tsKeys);
        else if (watched == ui->edtAddress)
            ui->pcPages->setCurrentWidget(ui->tsAddress);
    } else if (event->type() == QEvent::FocusOut && watched == ui->edtTel) {
        // Qt sends FocusOut before the next field's FocusIn, so the address is already filled in
        // when its field is entered. It also comes when the window loses activation.
        telephoneLeft();
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmBaseSongCan::telephoneLeft()
{
    // An address already present, typed or loaded, is never overwritten, and the name beside it
    // stays too.
    if (!ui->edtAddress->text().isEmpty())
        return;
    core::guarded([&] {
        const DeliveryFields f = fillFromTelephone(m_db, fields());
        ui->edtAddress->setText(f.address);
        ui->edtName->setText(f.name);
    });
}

void TFrmBaseSongCan::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter leaves a field for the next one, as Tab does; it never places the order.
        focusNextChild();
        return;
    case Qt::Key_Escape:
        reject();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

void TFrmBaseSongCan::btnOKClick()
{
    // Set only here, so closing by Escape or btnExit leaves confirmed() false.
    m_confirmed = true;
    accept();
}

void TFrmBaseSongCan::btnBackClick()
{
    QLineEdit* field = typingField();
    core::backspaceField(field);
    field->setFocus();
}

void TFrmBaseSongCan::btnSurnameClick()
{
    // Calling an empty std::function would throw, so a cleared picker counts as no choice. No
    // choice keeps the name already entered.
    const QString chosen = chooseSurname ? chooseSurname() : QString();
    if (!chosen.isEmpty())
        ui->edtName->setText(chosen);
    m_field = ui->edtName;
    ui->edtName->setFocus();
}

} // namespace counter
