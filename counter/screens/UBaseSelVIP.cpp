/*
 * Finds a customer by number, telephone or card and keeps the matching row for the caller. Typed
 * input and card input both end in btnOKClick, which does the lookup, stores the row and accepts
 * the dialog. The on-screen keypad has no field of its own: m_telLast, kept up to date by the
 * event filter, decides which field receives its keys and which one the cancel key clears.
 */
#include "counter/screens/UBaseSelVIP.h"
#include "ui_UBaseSelVIP.h"

#include "core/logic/Guard.h"
#include "core/screens/GolPub.h"
#include "core/screens/Keypad.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UBaseVIPSK.h"
#include "counter/logic/CounterLines.h"
#include "counter/logic/CounterSettings.h"
#include "frontdesk/screens/TouchKit.h"

#include <QKeyEvent>
#include <QPushButton>

namespace counter {

TFrmBaseSelVIP::TFrmBaseSelVIP(core::Db& db, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmBaseSelVIP>()), m_db(db)
{
    ui->setupUi(this);
    frontdesk::applyTouchFont(this, 12);
    // The reader is held as a callable that btnCardClick invokes. Without a GolPub it returns an
    // empty text instead of trying to swipe.
    readCard = [this] {
        QString text;
        if (core::hasGolPub())
            core::SwipeVIPCard(core::golPub(), nullptr, false, true, false, text, this);
        return text;
    };

    core::KeypadLayout layout;
    layout.pages = {core::KeypadPage({}, core::digitPadKeys())};
    m_pad = new core::TKeypad(layout, ui->pnlKeys);
    m_pad->setObjectName(QStringLiteral("padDigits"));
    ui->vlKeys->addWidget(m_pad);
    connect(m_pad, &core::TKeypad::typed, this, [this](const QString& t) { core::typeIntoField(typingField(), t, true); });

    // The keypad takes the order keys' colours of the station, the other keys its function
    // keys' colours.
    frontdesk::SetButtonColor(this);
    const CounterSettings s = readCounterSettings();
    // Indexes 8 and 9 are the colours edited as Panel9 and Panel10 in the station settings dialog,
    // since that array counts from 0.
    const QColor back = frontdesk::colorFromWin(s.Panel[8]), font = frontdesk::colorFromWin(s.Panel[9]);
    for (QPushButton* key : m_pad->findChildren<QPushButton*>())
        key->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; }").arg(back.name(), font.name()));

    connect(ui->btnOK, &QPushButton::clicked, this, &TFrmBaseSelVIP::btnOKClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TFrmBaseSelVIP::btnCancelClick);
    connect(ui->btnCard, &QPushButton::clicked, this, &TFrmBaseSelVIP::btnCardClick);
    connect(ui->btnExit, &QPushButton::clicked, this, &QDialog::reject);
    for (QLineEdit* field : {ui->edtNo, ui->edtTel})
        field->installEventFilter(this);
    ui->edtNo->setFocus();
}

TFrmBaseSelVIP::~TFrmBaseSelVIP() = default;

QLineEdit* TFrmBaseSelVIP::typingField() const
{
    return m_telLast ? ui->edtTel : ui->edtNo;
}

bool TFrmBaseSelVIP::eventFilter(QObject* watched, QEvent* event)
{
    // One criterion at a time: a click in a field empties the other.
    if (event->type() == QEvent::MouseButtonPress) {
        // A press in edtTel clears edtNo, and a press in edtNo clears edtTel. Moving by Tab raises
        // only FocusIn, which switches the keypad's target but clears nothing, so both fields can
        // hold text at lookup.
        QLineEdit* other = watched == ui->edtTel ? ui->edtNo : ui->edtTel;
        other->clear();
    }
    // The field last clicked or entered is the one the keypad types into.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn)
        m_telLast = watched == ui->edtTel;
    return QDialog::eventFilter(watched, event);
}

void TFrmBaseSelVIP::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Handled here rather than by QDialog, whose own Enter handling would click the default
        // button.
        btnOKClick();
        return;
    case Qt::Key_Escape:
        reject();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

void TFrmBaseSelVIP::btnCancelClick()
{
    typingField()->clear();
}

void TFrmBaseSelVIP::btnOKClick()
{
    if (ui->edtNo->text().isEmpty() && ui->edtTel->text().isEmpty())
        return;
    core::guarded([&] {
        const std::optional<core::Row> client = lookupClient(m_db, ui->edtNo->text(), ui->edtTel->text());
        // No match shows the message and returns with the dialog still open and the typed text
        // kept for correction.
        if (!client) {
            core::ShowDlg(kWrongNumber, false);
            return;
        }
        // The row is stored before accept(), so it is in place when the caller regains control.
        m_client = *client;
        m_found = true;
        accept();
    });
}

void TFrmBaseSelVIP::btnCardClick()
{
    core::guarded([&] {
        const std::optional<QString> number = clientNumberOfCard(m_db, readCard());
        if (!number)
            return;
        // Setting text from code raises no mouse press, so the event filter will not empty the
        // telephone; it is cleared here to make the card's number the sole criterion.
        ui->edtTel->clear();
        ui->edtNo->setText(*number);
        btnOKClick();
    });
}

} // namespace counter
