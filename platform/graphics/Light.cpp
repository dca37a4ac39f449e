/*
 * Keeps the enabled lights and the enabled background gradients in two process-wide sets, one for
 * each type. Components join on enable and leave on disable, and Active searches the set on every
 * call, so nothing has to be updated when the current world changes.
 */
#include "platform/graphics/Light.h"

#include "platform/core/World.h"
#include "platform/graphics/ActiveSet.h"
#include "platform/graphics/BackgroundGradient.h"

namespace eng {

ENG_DEFINE_TYPE(Light, Component)
ENG_DEFINE_TYPE(BackgroundGradient, Component)
namespace {
ActiveSet<Light>& Lights() {
    static ActiveSet<Light> set;
    return set;
}
ActiveSet<BackgroundGradient>& Gradients() {
    static ActiveSet<BackgroundGradient> set;
    return set;
}
// Takes the first match in the set's order. With no current world the first item of any world is
// returned. When nothing matches the result is null, so callers of both Active methods must handle
// that.
template <class T>
T* FirstInWorld(const std::vector<T*>& items) {
    const World* world = World::Current();
    for (T* item : items)
        if (!world || item->GetWorld() == world) return item;
    return nullptr;
}
}  // namespace

void Light::Reflect(TypeBuilder<Light>& t) {
    t.Field("type", &Light::m_type)
        .Field("color", &Light::m_color)
        .Field("intensity", &Light::m_intensity)
        .Field("ambientSkyColor", &Light::m_ambientSky)
        .Field("ambientGroundColor", &Light::m_ambientGround);
}
void Light::OnEnable() { Lights().Add(this, m_activeSlot); }
void Light::OnDisable() { Lights().Remove(m_activeSlot); }
Light* Light::Active() { return FirstInWorld(Lights().Items()); }

void BackgroundGradient::Reflect(TypeBuilder<BackgroundGradient>& t) {
    t.Field("topColor", &BackgroundGradient::m_top)
        .Field("bottomColor", &BackgroundGradient::m_bottom)
        .Field("vignette", &BackgroundGradient::m_vignette);
}
void BackgroundGradient::OnEnable() { Gradients().Add(this, m_activeSlot); }
void BackgroundGradient::OnDisable() { Gradients().Remove(m_activeSlot); }
BackgroundGradient* BackgroundGradient::Active() { return FirstInWorld(Gradients().Items()); }

}  // namespace eng
