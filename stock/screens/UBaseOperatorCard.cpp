/*
 * Re-keys a staff card and registers it for the person the base screen has opened. Making a card
 * runs in one of two directions depending on employeeMode: the person's code goes onto the card,
 * or the card's text is read and stored for the person. Both directions use the staff key from the
 * options and end by reloading the person.
 */
#include "stock/screens/UBaseOperatorCard.h"

#include "core/logic/Guard.h"
#include "core/logic/MifareCard.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"
#include "platform/logic/CardReader.h"
#include "ui_UBaseOperatorCard.h"

#include <QLineEdit>
#include <QPushButton>

namespace stock {

TFrmBaseOperatorCard::TFrmBaseOperatorCard(QWidget* parent)
    : StaffRegistrationScreen(parent), ui(std::make_unique<Ui::TFrmBaseOperatorCard>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseOperatorCard"));
    edtOldPwd = ui->edtOldPwd;
    edtNewPwd = ui->edtNewPwd;
    sbtInit = ui->sbtInit;
    sbtMake = ui->sbtMake;
    sbtExit = ui->sbtExit;
    connect(sbtInit, &QPushButton::clicked, this, &TFrmBaseOperatorCard::sbtInitClick);
    connect(sbtMake, &QPushButton::clicked, this, &TFrmBaseOperatorCard::sbtMakeClick);
    connect(sbtExit, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmBaseOperatorCard::~TFrmBaseOperatorCard() = default;

void TFrmBaseOperatorCard::personOpened()
{
    // The key is only shown masked, never as a tooltip or in a message.
    edtNewPwd->setText(core::golPub().option.empCardPWD);
}

void TFrmBaseOperatorCard::sbtInitClick()
{
    core::guarded([&] {
        if (!m_person)
            return;
        // The old key is what the user typed, the new one comes from the options and not from the
        // masked box, so editing that box has no effect.
        if (core::ChangeCardKey(core::golPub().db(), platform::cardReader(), edtOldPwd->text(),
                                core::golPub().option.empCardPWD, QString()))
            core::ShowMsg(1123);
    });
}

void TFrmBaseOperatorCard::sbtMakeClick()
{
    core::guarded([&] {
        if (!m_person)
            return;
        // A person who already has a card is asked about first; declining leaves both card and
        // database as they are.
        if (m_person->isCard && !core::ShowMsg(1124, true))
            return;
        core::Db& db = core::golPub().db();
        const QString key = core::golPub().option.empCardPWD;
        if (!employeeMode) {
            // Marking follows a successful write, so a failed write never leaves the person
            // flagged as having a card.
            if (!core::WriteCard(platform::cardReader(), key, m_person->code))
                return;
            markCardWritten(db, *m_person);
        } else {
            const QString text = core::ReadCard(platform::cardReader(), key);
            if (text.isEmpty())
                return;
            storeReadCard(db, *m_person, text, true);
        }
        // Refreshes m_person, so that another click sees the new isCard and asks before replacing
        // the card.
        reloadPerson();
        core::ShowMsg(1125);
    });
}

} // namespace stock
