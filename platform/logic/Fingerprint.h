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

    // Called on the user-interface thread for every finger placed: the grey image (one
    // byte per pixel, row by row) and then the template.
    std::function<void(const QByteArray& pixels, int width, int height)> onImage;
    std::function<void(const QString& capturedTemplate)> onCapture;
};

// A workstation without a reader: the engine never initialises.
class NoFingerprintReader : public FingerprintReader
{
public:
    bool initialise() override { return false; }
    int identify(const FingerprintCache&, const QString&) override { return -1; }
    bool verify(const QString&, const QString&) override { return false; }
};

// A reader in memory: a template is the text it was enrolled as, and a placed finger
// matches a stored template with the same text.
class SimulatedFingerprintReader : public FingerprintReader
{
public:
    bool ready = true;
    int initialisations = 0;

    bool initialise() override;
    int identify(const FingerprintCache& cache, const QString& captured) override;
    bool verify(const QString& stored, const QString& captured) override;
    // A finger on the reader: the image event, then the capture event.
    void placeFinger(const QString& capturedTemplate);
};

// The workstation's reader: installed by a program or a test, else chosen by the setting
// KALO_FINGERPRINT ("sim": a simulated reader; anything else: none).
FingerprintReader& fingerprintReader();
std::shared_ptr<FingerprintReader> installFingerprintReader(std::shared_ptr<FingerprintReader> reader);

} // namespace platform
