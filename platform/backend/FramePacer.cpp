#include "platform/backend/FramePacer.h"

#include <algorithm>

namespace eng {

void FramePacer::Configure(int askedRate, bool vsync, int refreshRate) {
    m_samples.clear();
    m_refreshRate = refreshRate;
    m_probing = false;
    if (askedRate > 0) {
        m_rate = askedRate;
    } else if (vsync && refreshRate > 0) {
        // Only watching the swap tells whether the display really holds it back.
        m_probing = true;
        m_rate = 0;
        m_samples.reserve(kProbeFrames);
    } else {
        m_rate = kDefaultRate;
    }
}

double FramePacer::SleepFor(double elapsed) {
    if (m_probing) {
        m_samples.push_back(elapsed);
        if (static_cast<int>(m_samples.size()) < kProbeFrames) return 0.0;
        m_probing = false;
        auto middle = m_samples.begin() + static_cast<long>(m_samples.size() / 2);
        std::nth_element(m_samples.begin(), middle, m_samples.end());
        // Frames that take most of a refresh period are held by the swap; a swap that returns at
        // once leaves them far shorter (a slow frame also reads as held, and needs no sleep).
        const double period = 1.0 / m_refreshRate;
        m_rate = *middle >= 0.85 * period ? 0 : kDefaultRate;
        m_samples.clear();
        return 0.0;
    }
    if (m_rate <= 0) return 0.0;
    const double rest = 1.0 / m_rate - elapsed;
    // Sleeps shorter than this cost more in wake-up lateness than they save.
    return rest > 0.0005 ? rest : 0.0;
}

}  // namespace eng
