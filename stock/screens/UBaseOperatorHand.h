// "操作员登记指纹": enrolling up to three fingers of an operator or an employee on the workstation's reader (layout in UBaseOperatorHand.ui).
#pragma once
#include "platform/logic/Fingerprint.h"
#include "stock/screens/StaffRegistrationScreen.h"

#include <memory>

class QLabel;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace Ui {
class TFrmBaseOperatorHand;
}

namespace core {
class TLoginPicture;
}

namespace stock {

// The reader's events reach this dialog while it is open; the hooks it found are given
// back when it closes, and an enrolment still running is cancelled.
class TFrmBaseOperatorHand : public StaffRegistrationScreen
{
    Q_OBJECT
public:
    explicit TFrmBaseOperatorHand(QWidget* parent = nullptr);
    ~TFrmBaseOperatorHand() override;

    // The finger chosen by the radios: 1 to 3.
    int chosenFinger() const;

    QRadioButton* rbFinger1;
    QRadioButton* rbFinger2;
    QRadioButton* rbFinger3;
    QPushButton* sbtRegister;
    QPushButton* sbtExit;
    core::TLoginPicture* imgFinger;
    QStatusBar* sbStatus;
    QLabel* lblSensorSN;

public slots:
    void sbtRegisterClick();

protected:
    void personOpened() override;
    void done(int r) override;

private:
    void hookReader();
    void unhookReader();
    void featureInfo(int quality);
    void enrolled(bool ok, const QString& enrolledTemplate);

    std::unique_ptr<Ui::TFrmBaseOperatorHand> ui;
    platform::FingerprintReader& m_reader;
    bool m_hooked = false;
    int m_finger = 0;   // the finger of the running enrolment
    // The hooks of whoever used the reader before.
    decltype(platform::FingerprintReader::onImage) m_oldImage;
    decltype(platform::FingerprintReader::onCapture) m_oldCapture;
    decltype(platform::FingerprintReader::onFingerTouching) m_oldTouching;
    decltype(platform::FingerprintReader::onFingerLeaving) m_oldLeaving;
    decltype(platform::FingerprintReader::onFeatureInfo) m_oldFeature;
    decltype(platform::FingerprintReader::onEnroll) m_oldEnroll;
};

} // namespace stock
