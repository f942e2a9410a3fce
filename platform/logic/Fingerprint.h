// The fingerprint reader's interface and its simulated device.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

namespace platform {

// Numbered templates to identify a captured finger in, built afresh for every capture.
using FingerprintCache = QList<std::pair<int, QString>>;

// A fingerprint reader as the programs use it: templates are texts (as kept in
// B_User.Hand1 to Hand3); a placed finger arrives as an image and then as a template.
class FingerprintReader
{
public:
    virtual ~FingerprintReader() = default;
    // True when the engine is ready to capture.
    virtual bool initialise() = 0;
    // The number of the cached template that the captured one matches, -1 for none.
    virtual int identify(const FingerprintCache& cache, const QString& captured) = 0;
    // Whether a captured template is the finger of one stored template.
    virtual bool verify(const QString& stored, const QString& captured) = 0;

    // Enrolment: one finger pressed several times becomes one template. While it runs the
    // presses go to onFeatureInfo and, at the end, onEnroll; onCapture gets none of them,
    // so a login waiting on the same reader is not fed an enrolment's presses.
    // False when the engine is not ready.
    virtual bool beginEnroll() = 0;
    // Stops an enrolment without a result; nothing when none runs.
    virtual void cancelEnroll() = 0;
    // An enrolment is in progress.
    virtual bool isRegister() const = 0;
    // Good presses the running enrolment still needs, plus one.
    virtual int enrollIndex() const = 0;
    // The reader's serial number; empty without a reader.
    virtual QString sensorSN() const = 0;

    // Called on the user-interface thread for every finger placed: the grey image (one
    // byte per pixel, row by row) and then the template.
    std::function<void(const QByteArray& pixels, int width, int height)> onImage;
    std::function<void(const QString& capturedTemplate)> onCapture;
    // A finger came onto the reader, and left it.
    std::function<void()> onFingerTouching;
    std::function<void()> onFingerLeaving;
    // During an enrolment, after each press: its quality, 0 for a good one.
    std::function<void(int quality)> onFeatureInfo;
    // The end of an enrolment: whether it succeeded and, when it did, the template text.
    std::function<void(bool ok, const QString& enrolledTemplate)> onEnroll;
};

// A workstation without a reader: the engine never initialises.
class NoFingerprintReader : public FingerprintReader
{
public:
    bool initialise() override { return false; }
    int identify(const FingerprintCache&, const QString&) override { return -1; }
    bool verify(const QString&, const QString&) override { return false; }
    bool beginEnroll() override { return false; }
    void cancelEnroll() override {}
    bool isRegister() const override { return false; }
    int enrollIndex() const override { return 0; }
    QString sensorSN() const override { return {}; }
};

// A reader in memory: a template is the text it was enrolled as, and a placed finger
// matches a stored template with the same text. An enrolment takes `pressesNeeded` good
// presses of one finger (the same text); a bad press (quality not 0) does not count, and a
// good press of another finger fails the enrolment.
class SimulatedFingerprintReader : public FingerprintReader
{
public:
    bool ready = true;
    int initialisations = 0;
    int pressesNeeded = 3;
    QString serial = QStringLiteral("SIM-FP-0001");

    bool initialise() override;
    int identify(const FingerprintCache& cache, const QString& captured) override;
    bool verify(const QString& stored, const QString& captured) override;
    bool beginEnroll() override;
    void cancelEnroll() override;
    bool isRegister() const override { return m_enrolling; }
    int enrollIndex() const override { return m_enrolling ? pressesNeeded - m_presses + 1 : 0; }
    QString sensorSN() const override { return ready ? serial : QString(); }

    // A finger on the reader: touching, the image, then the capture (outside an
    // enrolment) or the press's quality and perhaps the enrolment's end, then leaving.
    void placeFinger(const QString& capturedTemplate, int quality = 0);

private:
    bool m_enrolling = false;
    int m_presses = 0;
    QString m_enrolled;
};

// The workstation's reader: installed by a program or a test, else chosen by the setting
// KALO_FINGERPRINT ("sim": a simulated reader; anything else: none).
FingerprintReader& fingerprintReader();
std::shared_ptr<FingerprintReader> installFingerprintReader(std::shared_ptr<FingerprintReader> reader);

} // namespace platform
