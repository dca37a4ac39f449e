#pragma once
// A backend that remembers every trigger (kind, frame, scaled and real time) instead of
// vibrating: for tests of the manager and of the code that gives feedback.
#include <cstdint>
#include <vector>

#include "haptics/HapticsBase.h"

namespace PLHaptics::Haptics {

class HapticsRecorder : public HapticsBase {
public:
    struct Entry {
        int type = 0;
        std::uint64_t frame = 0;
        double time = 0.0;          // scaled seconds since start
        double unscaledTime = 0.0;  // real seconds since start
    };

    explicit HapticsRecorder(bool supported = true) : m_supported(supported) {}

    bool IsSupported() override { return m_supported; }
    void Trigger(int type) override;

    const std::vector<Entry>& Triggers() const { return m_triggers; }
    void Clear() { m_triggers.clear(); }

private:
    bool m_supported;
    std::vector<Entry> m_triggers;
};

}  // namespace PLHaptics::Haptics
