/*
 * Prepares a member's Mifare card in two independent steps: one changes the card's key to the
 * member key, the other writes the member's row key as text and records that text in the database.
 * The opener must set C_ID before the dialog is shown, because FormShow turns it into m_member and
 * loads m_key, and both buttons depend on these.
 */
#include "stock/screens/UBaseOpeVIPCard.h"

#include "core/logic/Guard.h"
#include "core/logic/MemberCardCheck.h"
#include "core/logic/MifareCard.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"
#include "platform/logic/CardReader.h"
#include "stock/logic/Clients.h"
#include "ui_UBaseOpeVIPCard.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace stock {

TFrmBaseOpeVIPCard::TFrmBaseOpeVIPCard(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseOpeVIPCard>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseOpeVIPCard"));
    edtOldPwd = ui->edtOldPwd;
    edtCardPwd = ui->edtCardPwd;
    sbtInit = ui->sbtInit;
    sbtMake = ui->sbtMake;
    sbtExit = ui->sbtExit;
    connect(sbtInit, &QPushButton::clicked, this, &TFrmBaseOpeVIPCard::sbtInitClick);
    connect(sbtMake, &QPushButton::clicked, this, &TFrmBaseOpeVIPCard::sbtMakeClick);
    connect(sbtExit, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmBaseOpeVIPCard::~TFrmBaseOpeVIPCard() = default;

void TFrmBaseOpeVIPCard::FormShow()
{
    // A repeated show must not load again, as the card number would be appended to the window
    // title a second time.
    if (m_opened)
        return;
    m_opened = true;
    const bool ok = core::guarded([&] {
        core::Db& db = core::golPub().db();
        // Both buttons use m_key; edtCardPwd only displays it, so text typed there would not
        // change the key used.
        m_key = core::loadVIPCardSettings(db).CardPWD;
        edtCardPwd->setText(m_key);
        const std::optional<core::Row> member = memberByCardNumber(db, C_ID);
        if (!member) {
            core::ShowMsg(1196);
            // Leaving the lambda early is no failure to the guard, so this path schedules its own
            // close. The zero timer lets showing finish before the dialog is rejected.
            QTimer::singleShot(0, this, &QDialog::reject);
            return;
        }
        m_member = member->integer(QStringLiteral("Aut_ID"));
        setWindowTitle(windowTitle() + QStringLiteral(" 卡号【") + C_ID + QStringLiteral("】"));
    });
    if (!ok)
        QTimer::singleShot(0, this, &QDialog::reject);
}

void TFrmBaseOpeVIPCard::sbtInitClick()
{
    core::guarded([&] {
        // Member cards are keyed with the empty kind.
        if (core::ChangeCardKey(core::golPub().db(), platform::cardReader(), edtOldPwd->text(), m_key, kMemberCardKind))
            core::ShowMsg(1123);
    });
}

void TFrmBaseOpeVIPCard::sbtMakeClick()
{
    core::guarded([&] {
        // m_member stays 0 until FormShow has found the member, so nothing is written while the
        // dialog waits to close.
        if (m_member <= 0)
            return;
        core::Db& db = core::golPub().db();
        const QString text = QString::number(m_member);
        // A card written for a text another customer holds could never find its member.
        if (cardTextHolder(db, text, m_member))
            throw core::UserError::numbered(1173);
        // The card is written before the database is touched: if writing fails, the member keeps
        // the card text stored so far.
        if (!core::WriteCard(platform::cardReader(), m_key, text))
            return;
        linkCardText(db, m_member, text);
        core::ShowMsg(1125);
    });
}

} // namespace stock
