/*
 * Loads the stored-value card settings into boxes and writes them back, either all together or the
 * card key alone. m_settings holds the values last read or saved; both save paths start from a
 * copy of it and end in save. There keyChangeAccepted may ask about a new key before anything is
 * written, and m_settings follows only when the write succeeded.
 */
#include "stock/screens/UBaseVIPMoneySet.h"

#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/logic/Rights.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"
#include "ui_UBaseVIPMoneySet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

namespace stock {

TFrmBaseVIPMoneySet::TFrmBaseVIPMoneySet(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseVIPMoneySet>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseVIPMoneySet"));
    setFunctionTag(kTagVIPMoneySet);
    cbCarType = ui->cbCarType;
    cbUseState = ui->cbUseState;
    chkFDSelf = ui->chkFDSelf;
    chkCZCard = ui->chkCZCard;
    chkFindCard = ui->chkFindCard;
    chkNotNet = ui->chkNotNet;
    chkUMIMa = ui->chkUMIMa;
    chkPrint = ui->chkPrint;
    edtCardPWD = ui->edtCardPWD;
    btnSaveKey = ui->btnSaveKey;
    edtDServer = ui->edtDServer;
    edtDUser = ui->edtDUser;
    edtDPwd = ui->edtDPwd;
    edtDPort = ui->edtDPort;
    sbtSave = ui->sbtSave;
    sbtClose = ui->sbtClose;
    cbCarType->addItems({QStringLiteral("磁卡"), QStringLiteral("IC卡")});
    cbUseState->addItems({QStringLiteral("各店通用"), QStringLiteral("自营店可用")});

    connect(sbtSave, &QPushButton::clicked, this, &TFrmBaseVIPMoneySet::sbtSaveClick);
    connect(btnSaveKey, &QPushButton::clicked, this, &TFrmBaseVIPMoneySet::btnSaveKeyClick);
    connect(sbtClose, &QPushButton::clicked, this, &QDialog::reject);
    // F4 runs the same slot as the save button, so the rights check and the key question apply to
    // both.
    auto* f4 = new QShortcut(QKeySequence(Qt::Key_F4), this);
    connect(f4, &QShortcut::activated, this, &TFrmBaseVIPMoneySet::sbtSaveClick);
}

TFrmBaseVIPMoneySet::~TFrmBaseVIPMoneySet() = default;

void TFrmBaseVIPMoneySet::FormShow()
{
    // Boxes are filled on the first show only; a later show keeps what was typed since.
    if (m_opened)
        return;
    m_opened = true;
    core::guarded([&] {
        m_settings = loadVIPSettings(core::golPub().db());
        showSettings();
    });
}

void TFrmBaseVIPMoneySet::showSettings()
{
    const VIPSettings& s = m_settings;
    // A stored text missing from the list gives -1 and leaves the box on its current item; typed
    // would then put that item's text into the next full save.
    if (const int at = cbCarType->findText(s.CarType); at >= 0)
        cbCarType->setCurrentIndex(at);
    if (const int at = cbUseState->findText(s.UseState); at >= 0)
        cbUseState->setCurrentIndex(at);
    chkFDSelf->setChecked(s.isFDSelf);
    chkCZCard->setChecked(s.isCZCard);
    chkFindCard->setChecked(s.isFindCard);
    chkNotNet->setChecked(s.isNotNet);
    chkUMIMa->setChecked(s.isUMIMa);
    chkPrint->setChecked(s.isPrint);
    edtCardPWD->setText(s.CardPWD);
    edtDServer->setText(s.DServer);
    edtDUser->setText(s.DUser);
    edtDPwd->setText(s.DPwd);
    edtDPort->setText(s.DPort);
}

VIPSettings TFrmBaseVIPMoneySet::typed() const
{
    // Starting from m_settings carries over any field that has no box here, so a full save does
    // not reset it.
    VIPSettings s = m_settings;
    s.CarType = cbCarType->currentText();
    s.UseState = cbUseState->currentText();
    s.isFDSelf = chkFDSelf->isChecked();
    s.isCZCard = chkCZCard->isChecked();
    s.isFindCard = chkFindCard->isChecked();
    s.isNotNet = chkNotNet->isChecked();
    s.isUMIMa = chkUMIMa->isChecked();
    s.isPrint = chkPrint->isChecked();
    s.CardPWD = edtCardPWD->text();
    s.DServer = edtDServer->text();
    s.DUser = edtDUser->text();
    s.DPwd = edtDPwd->text();
    s.DPort = edtDPort->text();
    return s;
}

bool TFrmBaseVIPMoneySet::keyChangeAccepted(const VIPSettings& s)
{
    // No question is asked when the key is unchanged, when there was no key before, or when no
    // member cards are linked. The order matters: the database is asked only when a non-empty key
    // really changes, for example from "A" to "B".
    if (s.CardPWD == m_settings.CardPWD || m_settings.CardPWD.isEmpty() || !memberCardsLinked(core::golPub().db()))
        return true;
    return core::askConfirm(QStringLiteral("已经制作的会员卡仍使用原来的读写卡密码，新密码只用于以后制作的卡。确定要修改读写卡密码吗？"));
}

void TFrmBaseVIPMoneySet::save(VIPSettings s)
{
    // A refused question leaves the row and m_settings as they were, and the typed key stays in
    // its box.
    if (!keyChangeAccepted(s))
        return;
    // After any other outcome m_settings keeps the old values, so the next save compares the key
    // with the old one again.
    if (core::guardedSave([&] { saveVIPSettings(core::golPub().db(), s); }) == core::SaveOutcome::Saved)
        m_settings = s;
}

void TFrmBaseVIPMoneySet::sbtSaveClick()
{
    // Declared outside the first guarded call because the second one uses it. If the rights check
    // throws, typed is not reached and the slot ends before anything is asked or saved.
    VIPSettings s;
    if (!core::guarded([&] {
            core::CheckRight(core::kRightSave, rightsMask(), true);
            s = typed();
        }))
        return;
    core::guarded([&] { save(s); });
}

void TFrmBaseVIPMoneySet::btnSaveKeyClick()
{
    core::guarded([&] {
        // An empty key box does nothing here, without a message.
        if (edtCardPWD->text().isEmpty())
            return;
        // The key's own save changes the key only; the other boxes keep what was read.
        VIPSettings s = m_settings;
        // Edits waiting in the other boxes are neither saved nor lost; they stay on the screen for
        // sbtSaveClick.
        s.CardPWD = edtCardPWD->text();
        save(s);
    });
}

} // namespace stock
