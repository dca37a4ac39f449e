#pragma once
// The sun of the scene: a directional light shining along its transform's forward axis, plus
// the ambient light from the sky above and the ground below (hemispheric, for a soft look).
#include "platform/content/Reflection.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace eng {

enum class LightType { Directional };
ENG_ENUM(LightType, Directional)

class Light final : public Component {
    ENG_OBJECT_TYPE(Light)
public:
    static void Reflect(TypeBuilder<Light>& t);

    // The light the frame uses: the first enabled light of the current world (none: a default sun).
    static Light* Active();

    LightType Type() const { return m_type; }
    Color GetColor() const { return m_color; }
    void SetColor(const Color& c) { m_color = c; }
    float Intensity() const { return m_intensity; }
    void SetIntensity(float i) { m_intensity = i; }
    Color AmbientSkyColor() const { return m_ambientSky; }
    void SetAmbientSkyColor(const Color& c) { m_ambientSky = c; }
    Color AmbientGroundColor() const { return m_ambientGround; }
    void SetAmbientGroundColor(const Color& c) { m_ambientGround = c; }

    void OnEnable() override;
    void OnDisable() override;

private:
    LightType m_type = LightType::Directional;
    Color m_color{1.0f, 0.98f, 0.95f, 1.0f};
    float m_intensity = 1.0f;
    Color m_ambientSky{0.64f, 0.67f, 0.73f, 1.0f};
    Color m_ambientGround{0.49f, 0.46f, 0.45f, 1.0f};
    int m_activeSlot = -1;
};

}  // namespace eng
