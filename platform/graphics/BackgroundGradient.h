#pragma once
// A full-screen vertical gradient drawn behind the scene of every camera (after its clear). The
// first enabled one of the world is used; palettes recolour it through SetTopColor/SetBottomColor.
#include "platform/content/Reflection.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace eng {

class BackgroundGradient final : public Component {
    ENG_OBJECT_TYPE(BackgroundGradient)
public:
    static void Reflect(TypeBuilder<BackgroundGradient>& t);
    static BackgroundGradient* Active();

    Color TopColor() const { return m_top; }
    void SetTopColor(const Color& c) { m_top = c; }
    Color BottomColor() const { return m_bottom; }
    void SetBottomColor(const Color& c) { m_bottom = c; }
    // Darkening towards the corners, 0 = none.
    float Vignette() const { return m_vignette; }
    void SetVignette(float v) { m_vignette = v; }

    void OnEnable() override;
    void OnDisable() override;

private:
    Color m_top{0.55f, 0.80f, 1.0f, 1.0f};
    Color m_bottom{0.25f, 0.50f, 0.88f, 1.0f};
    float m_vignette = 0.25f;
    int m_activeSlot = -1;
};

}  // namespace eng
