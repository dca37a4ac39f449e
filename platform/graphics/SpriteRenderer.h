#pragma once
// A flat textured quad facing the transform's -Z (towards a camera looking along +Z), tinted
// by a colour. Sprites with the same texture and no material of their own draw instanced.
#include <vector>

#include "platform/content/Reflection.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/graphics/Assets.h"

namespace eng {

class SpriteRenderer final : public Component {
    ENG_OBJECT_TYPE(SpriteRenderer)
public:
    static void Reflect(TypeBuilder<SpriteRenderer>& t);
    ~SpriteRenderer() override;

    Texture2D* Sprite() const { return m_sprite.Get(); }
    void SetSprite(Texture2D* sprite) { m_sprite = sprite; }
    Color GetColor() const { return m_color; }
    void SetColor(const Color& c) { m_color = c; }
    // Size in world units before the transform's scale.
    Vector2 Size() const { return m_size; }
    void SetSize(const Vector2& s) { m_size = s; }
    // Optional; none draws with the sprite look (unlit, alpha blended).
    MaterialAsset* SharedMaterial() const { return m_material.Get(); }
    void SetSharedMaterial(MaterialAsset* m) { m_material = m; }

    eng::Bounds Bounds() const;

    void OnEnable() override;
    void OnDisable() override;
    static const std::vector<SpriteRenderer*>& ActiveRenderers();

private:
    Ref<Texture2D> m_sprite;
    Color m_color = Color::White();
    Vector2 m_size{1.0f, 1.0f};
    Ref<MaterialAsset> m_material;
    int m_activeSlot = -1;
};

}  // namespace eng
