#include "stock/screens/UBaseVIPMoneySet.h"

#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/logic/Rights.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace stock {

namespace {

QLineEdit* lineEdit(QWidget* parent, const char* name, bool masked = false)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (masked)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const char* text)
{
    auto* c = new QCheckBox(QString::fromUtf8(text), parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

} // namespace

TFrmBaseVIPMoneySet::TFrmBaseVIPMoneySet(QWidget* parent) : core::TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmBaseVIPMoneySet"));
    setWindowTitle(QStringLiteral("储值卡设置"));
    setFunctionTag(kTagVIPMoneySet);
    auto* group = new QGroupBox(QStringLiteral("储值卡设置"), this);
    group->setObjectName(QStringLiteral("gbSet"));
    auto* form = new QFormLayout(group);
    cbCarType = new QComboBox(group);
    cbCarType->setObjectName(QStringLiteral("cbCarType"));
    cbCarType->addItems({QStringLiteral("磁卡"), QStringLiteral("IC卡")});
    form->addRow(QStringLiteral("储值卡类型"), cbCarType);
    cbUseState = new QComboBox(group);
    cbUseState->setObjectName(QStringLiteral("cbUseState"));
    cbUseState->addItems({QStringLiteral("各店通用"), QStringLiteral("自营店可用")});
    form->addRow(QStringLiteral("储值卡共享店使用类别"), cbUseState);
    chkFDSelf = checkBox(group, "chkFDSelf", "储值卡不共享，各店单独是使用");
    chkCZCard = checkBox(group, "chkCZCard", "充值需要储值卡");
    chkFindCard = checkBox(group, "chkFindCard", "查询需要储值卡");
    chkNotNet = checkBox(group, "chkNotNet", "");
    chkNotNet->hide();
    chkUMIMa = checkBox(group, "chkUMIMa", "储值卡消费需输入密码（初始密码为卡号）");
    chkPrint = checkBox(group, "chkPrint", "打印充值单");
    for (QCheckBox* c : {chkFDSelf, chkCZCard, chkFindCard, chkUMIMa, chkPrint})
        form->addRow(c);
    edtCardPWD = lineEdit(group, "edtCardPWD", true);
    btnSaveKey = new QPushButton(QStringLiteral("保存"), group);
    btnSaveKey->setObjectName(QStringLiteral("btnSaveKey"));
    auto* key = new QHBoxLayout;
    key->addWidget(edtCardPWD);
    key->addWidget(btnSaveKey);
    form->addRow(QStringLiteral("读写卡密码"), key);

    auto* server = new QGroupBox(QStringLiteral("总服务器账号"), this);
    auto* sform = new QFormLayout(server);
    edtDServer = lineEdit(server, "edtDServer");
    edtDUser = lineEdit(server, "edtDUser");
    edtDPwd = lineEdit(server, "edtDPwd", true);
    edtDPort = lineEdit(server, "edtDPort");
    sform->addRow(QStringLiteral("公司名称"), edtDServer);
    sform->addRow(QStringLiteral("账户名称"), edtDUser);
    sform->addRow(QStringLiteral("账号密码"), edtDPwd);
    sform->addRow(QStringLiteral("端口号"), edtDPort);

    sbtSave = new QPushButton(QStringLiteral("保存(F4)"), this);
    sbtSave->setObjectName(QStringLiteral("sbtSave"));
    sbtClose = new QPushButton(QStringLiteral("关闭"), this);
    sbtClose->setObjectName(QStringLiteral("sbtClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btnSaveKey, sbtSave, sbtClose})
        b->setAutoDefault(false);
    buttons->addWidget(sbtSave);
    buttons->addWidget(sbtClose);
    auto* all = new QVBoxLayout(this);
    all->addWidget(group);
    all->addWidget(server);
    all->addLayout(buttons);

    connect(sbtSave, &QPushButton::clicked, this, &TFrmBaseVIPMoneySet::sbtSaveClick);
    connect(btnSaveKey, &QPushButton::clicked, this, &TFrmBaseVIPMoneySet::btnSaveKeyClick);
    connect(sbtClose, &QPushButton::clicked, this, &QDialog::reject);
    auto* f4 = new QShortcut(QKeySequence(Qt::Key_F4), this);
    connect(f4, &QShortcut::activated, this, &TFrmBaseVIPMoneySet::sbtSaveClick);
}

void TFrmBaseVIPMoneySet::FormShow()
{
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
    if (s.CardPWD == m_settings.CardPWD || m_settings.CardPWD.isEmpty() || !memberCardsLinked(core::golPub().db()))
        return true;
    return core::askConfirm(QStringLiteral("已经制作的会员卡仍使用原来的读写卡密码，新密码只用于以后制作的卡。确定要修改读写卡密码吗？"));
}

void TFrmBaseVIPMoneySet::save(VIPSettings s)
{
    if (!keyChangeAccepted(s))
        return;
    if (core::guardedSave([&] { saveVIPSettings(core::golPub().db(), s); }) == core::SaveOutcome::Saved)
        m_settings = s;
}

void TFrmBaseVIPMoneySet::sbtSaveClick()
{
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
        if (edtCardPWD->text().isEmpty())
            return;
        // The key's own save changes the key only; the other boxes keep what was read.
        VIPSettings s = m_settings;
        s.CardPWD = edtCardPWD->text();
        save(s);
    });
}

} // namespace stock
