/*
 * Enrols one of three fingers through a fingerprint reader that is shared and outlives the dialog.
 * Opening a person starts the reader and swaps in this dialog's callbacks, after saving the
 * previous ones; closing or destroying the dialog puts them back. The register button starts or
 * cancels an enrolment, the reader then reports progress to featureInfo and the result to
 * enrolled, which stores the template and reloads the person.
 */
#include "stock/screens/UBaseOperatorHand.h"

#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/ULogin.h"   // TLoginPicture
#include "ui_UBaseOperatorHand.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>

namespace stock {

namespace {

// The button's caption doubles as the state: sbtRegisterClick compares it with kCancel to tell
// whether a click cancels or starts.
const QString kStart = QStringLiteral("开始登记");
const QString kCancel = QStringLiteral("取消");

} // namespace

TFrmBaseOperatorHand::TFrmBaseOperatorHand(QWidget* parent)
    : StaffRegistrationScreen(parent), ui(std::make_unique<Ui::TFrmBaseOperatorHand>()),
      m_reader(platform::fingerprintReader())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseOperatorHand"));
    rbFinger1 = ui->rbFinger1;
    rbFinger2 = ui->rbFinger2;
    rbFinger3 = ui->rbFinger3;
    sbtRegister = ui->sbtRegister;
    sbtExit = ui->sbtExit;
    imgFinger = ui->imgFinger;
    sbStatus = ui->sbStatus;
    lblSensorSN = ui->lblSensorSN;
    connect(sbtRegister, &QPushButton::clicked, this, &TFrmBaseOperatorHand::sbtRegisterClick);
    connect(sbtExit, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmBaseOperatorHand::~TFrmBaseOperatorHand()
{
    // Covers destruction without a prior done(); after a normal close m_hooked is false and this
    // does nothing.
    unhookReader();
}

int TFrmBaseOperatorHand::chosenFinger() const
{
    return rbFinger2->isChecked() ? 2 : rbFinger3->isChecked() ? 3 : 1;
}

void TFrmBaseOperatorHand::personOpened()
{
    if (!m_reader.initialise()) {
        // Without a reader no hooks are installed either, so the later unhookReader has nothing to
        // restore.
        sbtRegister->setEnabled(false);
        core::showInfo(QStringLiteral("没有指纹设备，不可以操作"));
        return;
    }
    lblSensorSN->setText(m_reader.sensorSN());
    hookReader();
}

void TFrmBaseOperatorHand::hookReader()
{
    // A second pass would save this dialog's own callbacks as the old ones, and the previous
    // user's would be lost.
    if (m_hooked)
        return;
    m_hooked = true;
    m_oldImage = m_reader.onImage;
    m_oldCapture = m_reader.onCapture;
    m_oldTouching = m_reader.onFingerTouching;
    m_oldLeaving = m_reader.onFingerLeaving;
    m_oldFeature = m_reader.onFeatureInfo;
    m_oldEnroll = m_reader.onEnroll;
    // The callbacks live in the reader, not in the dialog, so each checks this guarded pointer
    // before touching a member.
    QPointer<TFrmBaseOperatorHand> self(this);
    m_reader.onImage = [self](const QByteArray& pixels, int w, int h) {
        // One byte per pixel is expected: a 200 by 300 image needs at least 60000 bytes, and a
        // shorter buffer would be read past its end.
        if (!self || w <= 0 || h <= 0 || pixels.size() < w * h)
            return;
        const QImage img(reinterpret_cast<const uchar*>(pixels.constData()), w, h, w, QImage::Format_Grayscale8);
        // The QImage only wraps the reader's bytes; the copy gives the picture its own pixels once
        // the buffer is gone.
        self->imgFinger->setImage(img.copy());
    };
    // A finger placed outside an enrolment identifies nobody here.
    m_reader.onCapture = nullptr;
    m_reader.onFingerTouching = [self] {
        // During an enrolment the status bar belongs to featureInfo, whose count of remaining
        // presses would be overwritten here.
        if (self && !self->m_reader.isRegister())
            self->sbStatus->showMessage(QStringLiteral("手指接触指纹仪"));
    };
    m_reader.onFingerLeaving = [self] {
        if (self && !self->m_reader.isRegister())
            self->sbStatus->showMessage(QStringLiteral("手指离开指纹仪"));
    };
    m_reader.onFeatureInfo = [self](int quality) {
        if (self)
            self->featureInfo(quality);
    };
    m_reader.onEnroll = [self](bool ok, const QString& t) {
        if (self)
            self->enrolled(ok, t);
    };
}

void TFrmBaseOperatorHand::unhookReader()
{
    if (!m_hooked)
        return;
    m_hooked = false;
    // Cancelled while this dialog's hooks are still in place, so that nothing the cancelling
    // reports reaches the previous user's hooks.
    if (m_reader.isRegister())
        m_reader.cancelEnroll();
    m_reader.onImage = m_oldImage;
    m_reader.onCapture = m_oldCapture;
    m_reader.onFingerTouching = m_oldTouching;
    m_reader.onFingerLeaving = m_oldLeaving;
    m_reader.onFeatureInfo = m_oldFeature;
    m_reader.onEnroll = m_oldEnroll;
}

void TFrmBaseOperatorHand::done(int r)
{
    unhookReader();
    StaffRegistrationScreen::done(r);
}

void TFrmBaseOperatorHand::sbtRegisterClick()
{
    core::guarded([&] {
        if (!m_person)
            return;
        if (sbtRegister->text() == kCancel) {
            m_reader.cancelEnroll();
            sbtRegister->setText(kStart);
            return;
        }
        const int n = chosenFinger();
        // Fingers count from 1, the flags from 0: finger 2 is isHand[1]. A finger already enrolled
        // needs a confirmation.
        if (m_person->isHand[n - 1] && !core::ShowMsg(1129, true))
            return;
        // The finger is fixed at the start, since the radio buttons can be changed while the
        // enrolment runs.
        m_finger = n;
        sbtRegister->setText(kCancel);
        core::showInfo(QStringLiteral("请把手指%1按在指纹器里，操作过程见状态栏提示！").arg(n));
        if (!m_reader.beginEnroll()) {
            sbtRegister->setText(kStart);
            core::showWarning(QStringLiteral("登记失败"));
        }
    });
}

void TFrmBaseOperatorHand::featureInfo(int quality)
{
    if (!m_reader.isRegister())
        return;
    // The remaining count is one less than the reader's index: an index of 3 shows 2. A quality of
    // 0 counts as good, any other value as poor.
    sbStatus->showMessage(QStringLiteral("还需要按指纹器：【%1】 次!").arg(m_reader.enrollIndex() - 1)
                          + QStringLiteral(" 上次指纹质量：")
                          + (quality != 0 ? QStringLiteral(" 不好，请放好手指位置") : QStringLiteral(" 合格")));
}

void TFrmBaseOperatorHand::enrolled(bool ok, const QString& enrolledTemplate)
{
    // The enrolment is over either way: the button starts the next one.
    sbtRegister->setText(kStart);
    if (!ok) {
        core::showWarning(QStringLiteral("登记失败"));
        return;
    }
    const int n = m_finger;
    core::guarded([&] {
        if (!m_person)
            return;
        storeFinger(core::golPub().db(), m_reader, *m_person, n, enrolledTemplate);
        // Brings the isHand flags up to date, so enrolling the same finger again asks first.
        reloadPerson();
        core::showInfo(QStringLiteral("手指%1登记成功！").arg(n));
    });
}

} // namespace stock
