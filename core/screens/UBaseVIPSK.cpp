/*
 * Takes a member card from the card waiter or from the text box and decides whether to accept it.
 * Both inputs meet in handle, which checks the card, lets decideSwipe turn the outcome into label,
 * box and result changes, and closes the dialog on acceptance. The waiter runs from the first show
 * until done, and SwipeVIPCard hands the final m_result to its caller.
 */
#include "core/screens/UBaseVIPSK.h"
#include "core/logic/CardServerLink.h"
#include "core/logic/DataModule.h"
#include "core/logic/Guard.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/CardWaiter.h"
#include "core/screens/UVIPPWD.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace core {

MemberCardPlace memberCardPlace(TZuzOvoPublic& pub, TDM* dm, bool LocalOnly)
{
    MemberCardPlace place;
    place.chain = memberCardsOnServer(pub.programKind(), pub.option, LocalOnly);
    // Without chain mode or a data module, connect stays empty. The lambda connects only when it
    // is called and keeps pub by reference and dm by pointer, so both must outlive the returned
    // place.
    if (place.chain && dm) {
        place.connect = [&pub, dm]() -> Db* {
            return ConnectCardServer(*dm, cardServerSettingsOf(pub.option), pub.cardServerAddress)
                       ? dm->SocketCon.get()
                       : nullptr;
        };
    }
    return place;
}

TFrmBaseVIPSK::TFrmBaseVIPSK(TZuzOvoPublic& pub, MemberCardPlace place, SwipeRules rules,
                             QWidget* parent)
    : QDialog(parent), m_pub(pub), m_place(std::move(place)), m_rules(rules)
{
    setObjectName(QStringLiteral("FrmBaseVIPSK"));
    setWindowTitle(QStringLiteral("刷卡"));

    lblSK = new QLabel(swipePrompt(), this);
    lblSK->setObjectName(QStringLiteral("lblSK"));
    QFont big = lblSK->font();
    big.setPointSize(18);
    lblSK->setFont(big);
    edtCard = new QLineEdit(this);
    edtCard->setObjectName(QStringLiteral("edtCard"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // A push button in a dialog is auto-default, so the Enter that ends a typed card number would
    // also press it and cancel the swipe.
    btnClose->setAutoDefault(false);

    auto* row = new QHBoxLayout;
    row->addWidget(edtCard, 1);
    row->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSK);
    layout->addLayout(row);

    m_waiter = new CardWaiter(cardNoticesOf(pub.programKind()), this);
    m_waiter->setPrompt(lblSK);
    connect(m_waiter, &CardWaiter::cardRead, this, &TFrmBaseVIPSK::cardRead);
    connect(edtCard, &QLineEdit::returnPressed, this, &TFrmBaseVIPSK::edtCardEnter);
    connect(btnClose, &QPushButton::clicked, this, &TFrmBaseVIPSK::btnCloseClick);
}

TFrmBaseVIPSK::~TFrmBaseVIPSK() = default;

void TFrmBaseVIPSK::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    m_result.clear();
    guarded([&] {
        // The key text must reach the waiter before it starts reading. If loading the settings
        // throws, the waiter is not started.
        m_settings = loadVIPCardSettings(m_pub.db());
        m_waiter->setKeyText(m_settings.CardPWD);
        m_waiter->start();
    });
    edtCard->setFocus();
}

// accept, reject and the window's close box all end here, so the waiter is stopped however the
// dialog closes.
void TFrmBaseVIPSK::done(int r)
{
    m_waiter->stop();
    QDialog::done(r);
}

void TFrmBaseVIPSK::edtCardEnter()
{
    const QString text = edtCard->text();
    if (!text.isEmpty())
        handle(text, true);
}

void TFrmBaseVIPSK::cardRead(const QString& text)
{
    handle(text, false);
}

// Runs the check for one card; typed tells text from edtCard apart from text read by the waiter.
// m_result holds the raw text during the check, then what decideSwipe returns, and is emptied if
// the check throws, so an unchecked card is not left as the result.
void TFrmBaseVIPSK::handle(const QString& text, bool typed)
{
    m_result = text;
    const bool ran = guarded([&] {
        const CardCheck check = checkMemberCard(
            m_pub.db(), m_place, text, m_settings.isUMIMa, m_rules.AskPin,
            [this](const PinCheck& pin) { return TFrmVIPPWD::ask(pin, this); });
        const SwipeDecision d = decideSwipe(check, m_rules.MustExist, text);
        if (!d.label.isEmpty())
            lblSK->setText(d.label);
        if (d.alreadyIssued) {
            ShowMsg(1183, false, m_pub.programKind());
            // After message 1183 typed text stays in the box unless d.clearBox removes it, while a
            // card from the waiter empties the box.
            if (!typed)
                edtCard->clear();
        }
        if (d.clearBox)
            edtCard->clear();
        m_result = d.result;
        if (d.close)
            accept();
    });
    if (!ran)
        m_result.clear();
}

void TFrmBaseVIPSK::btnCloseClick()
{
    m_result.clear();
    reject();
}

void SwipeVIPCard(TZuzOvoPublic& pub, TDM* dm, bool MustExist, bool LocalOnly, bool AskPin,
                  QString& CardText, QWidget* parent)
{
    // LocalOnly takes effect through memberCardPlace, which settles where cards are looked up
    // before the dialog exists.
    TFrmBaseVIPSK dlg(pub, memberCardPlace(pub, dm, LocalOnly), {MustExist, LocalOnly, AskPin},
                      parent);
    dlg.exec();
    CardText = dlg.result();
}

} // namespace core
