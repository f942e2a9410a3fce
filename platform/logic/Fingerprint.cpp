/*
 * Plays a fingerprint reader in memory and keeps the one reader that callers share. A placed
 * finger runs straight through the callbacks on the calling thread: during an enrolment its press
 * is judged and counted, otherwise its template goes to onCapture. The shared reader is chosen at
 * its first use unless one was installed before, and a mutex guards that choice and any exchange.
 */
#include "platform/logic/Fingerprint.h"

#include <mutex>

namespace platform {

namespace {

std::mutex g_fpMutex;
std::shared_ptr<FingerprintReader> g_fp;

} // namespace

bool SimulatedFingerprintReader::initialise()
{
    ++initialisations;
    return ready;
}

int SimulatedFingerprintReader::identify(const FingerprintCache& cache, const QString& captured)
{
    if (!ready || captured.isEmpty())
        return -1;
    for (const auto& [number, stored] : cache)
        if (stored == captured)
            return number;
    return -1;
}

bool SimulatedFingerprintReader::verify(const QString& stored, const QString& captured)
{
    return ready && !captured.isEmpty() && stored == captured;
}

bool SimulatedFingerprintReader::beginEnroll()
{
    if (!ready)
        return false;
    m_enrolling = true;
    m_presses = 0;
    m_enrolled.clear();
    return true;
}

void SimulatedFingerprintReader::cancelEnroll()
{
    m_enrolling = false;
    m_presses = 0;
    m_enrolled.clear();
}

void SimulatedFingerprintReader::placeFinger(const QString& capturedTemplate, int quality)
{
    if (onFingerTouching)
        onFingerTouching();
    if (onImage) {
        // A plain grey square stands for the finger's image.
        constexpr int side = 16;
        onImage(QByteArray(side * side, char(0x80)), side, side);
    }
    if (!m_enrolling) {
        if (onCapture)
            onCapture(capturedTemplate);
    } else {
        bool failed = false;
        // A bad or empty press changes neither the count nor the outcome. The first good one sets
        // the template that later ones must equal: with pressesNeeded 3, the presses A, A, A
        // succeed on the third, while A, B fail on the second.
        if (quality == 0 && !capturedTemplate.isEmpty()) {
            if (m_presses == 0)
                m_enrolled = capturedTemplate;
            if (capturedTemplate == m_enrolled)
                ++m_presses;
            else
                failed = true;
        }
        if (onFeatureInfo)
            onFeatureInfo(quality);
        if (failed || m_presses >= pressesNeeded) {
            // Copied first, since cancelEnroll clears m_enrolled. The enrolment ends before the
            // callback, so onEnroll finds none running and may begin another.
            const QString result = failed ? QString() : m_enrolled;
            cancelEnroll();
            if (onEnroll)
                onEnroll(!failed, result);
        }
    }
    if (onFingerLeaving)
        onFingerLeaving();
}

FingerprintReader& fingerprintReader()
{
    std::lock_guard<std::mutex> lock(g_fpMutex);
    if (!g_fp) {
        if (qEnvironmentVariable("KALO_FINGERPRINT").compare(QLatin1String("sim"), Qt::CaseInsensitive) == 0)
            g_fp = std::make_shared<SimulatedFingerprintReader>();
        else
            g_fp = std::make_shared<NoFingerprintReader>();
    }
    return *g_fp;
}

std::shared_ptr<FingerprintReader> installFingerprintReader(std::shared_ptr<FingerprintReader> reader)
{
    std::lock_guard<std::mutex> lock(g_fpMutex);
    // After the swap `reader` holds the previous one, which the caller can install again later.
    // Installing null makes the next fingerprintReader() choose by the environment.
    std::swap(g_fp, reader);
    return reader;
}

} // namespace platform
