#include "tests/platform/anim/AnimTestTypes.h"

std::vector<std::string> EventProbe::s_log;

ENG_DEFINE_TYPE(EventProbe, eng::Component)
ENG_DEFINE_TYPE(EventEcho, eng::Component)
ENG_DEFINE_TYPE(Tint, eng::Component)

namespace {
// As the UI module would register its colours: four channels through a setter and a getter.
const bool g_tintRegistered = [] {
    eng::AnimationProperties::Register(
        "Tint", "color", 4,
        [](eng::Component& c, const float* v) {
            static_cast<Tint&>(c).color = {v[0], v[1], v[2], v[3]};
        },
        [](const eng::Component& c, float* v) {
            const eng::Color& k = static_cast<const Tint&>(c).color;
            v[0] = k.r;
            v[1] = k.g;
            v[2] = k.b;
            v[3] = k.a;
        });
    return true;
}();
}  // namespace
