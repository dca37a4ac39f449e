#pragma once
// The description of one frame for one camera: what the renderer draws, in plain values. The
// engine's rendering components fill it each frame; a Frame can be cleared and refilled without
// giving its memory back.
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Math.h"  // Ray, Rect
#include "platform/geometry/Mesh.h"
#include "platform/render/Material.h"
#include "platform/render/Texture.h"

namespace eng {

enum class ClearFlags { Color, DepthOnly, Nothing };

struct CameraData {
    glm::mat4 view{1.0f};       // world to view (the camera looks down -Z of its view space)
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float aspect = 0.0f;  // 0: taken from the viewport in pixels
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the view height
    glm::vec4 clearColor{0.19f, 0.30f, 0.47f, 1.0f};
    ClearFlags clearFlags = ClearFlags::Color;
    Rect viewport{0.0f, 0.0f, 1.0f, 1.0f};  // normalized, origin bottom-left
    // Moves the image of the view's axis off the viewport's centre, in viewport widths and
    // heights (0.25, 0: a quarter of the width to the right); the view itself does not turn.
    glm::vec2 lensShift{0.0f};

    // A view matrix for a camera at `eye` looking at `target`.
    static glm::mat4 LookAt(const glm::vec3& eye, const glm::vec3& target, const glm::vec3& up = {0, 1, 0});
    // A view matrix from a world position and rotation (the camera looks along the rotation's +Z).
    static glm::mat4 FromTransform(const glm::vec3& position, const glm::quat& rotation);

    glm::vec3 Position() const;
    glm::vec3 Forward() const;  // world direction the camera looks along
    // The viewport in pixels of a screen of the given size.
    Rect PixelRect(int screenWidth, int screenHeight) const;
    float AspectFor(int screenWidth, int screenHeight) const;
    glm::mat4 Projection(int screenWidth, int screenHeight) const;

    // Screen points are pixels with y up from the bottom edge; z is the distance from the
    // camera along its forward axis.
    glm::vec3 WorldToScreenPoint(const glm::vec3& world, int screenWidth, int screenHeight) const;
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screen, int screenWidth, int screenHeight) const;
    Ray ScreenPointToRay(const glm::vec2& screen, int screenWidth, int screenHeight) const;
    // Viewport points are 0..1 across the camera's own viewport.
    glm::vec3 WorldToViewportPoint(const glm::vec3& world, int screenWidth, int screenHeight) const;
    glm::vec3 ViewportToWorldPoint(const glm::vec3& viewport, int screenWidth, int screenHeight) const;
};

struct DirectionalLight {
    glm::vec3 direction{-0.3f, -1.0f, -0.5f};  // the way the light travels
    glm::vec3 color{1.0f, 0.96f, 0.9f};
    float intensity = 1.0f;
};

struct Lighting {
    DirectionalLight sun;
    glm::vec3 skyColor{0.36f, 0.40f, 0.50f};     // ambient from above
    glm::vec3 groundColor{0.20f, 0.18f, 0.17f};  // ambient from below
};

// A full-screen vertical gradient behind everything (drawn right after the clear).
struct Background {
    bool enabled = false;
    glm::vec4 bottomColor{0.2f, 0.3f, 0.5f, 1.0f};
    glm::vec4 topColor{0.6f, 0.75f, 0.95f, 1.0f};
    float vignette = 0.25f;  // 0 = none
};

struct DrawItem {
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> material;
    glm::mat4 model{1.0f};
    glm::vec4 tint{1.0f};  // multiplies the material colour for this draw only
};

// A polyline drawn as a ribbon that faces the camera.
struct LineStrip {
    std::vector<glm::vec3> points;
    std::vector<float> widths;      // per point; empty = `width` everywhere
    std::vector<glm::vec4> colors;  // per point; empty = `color` everywhere
    float width = 0.1f;
    glm::vec4 color{1.0f};
    std::shared_ptr<Material> material;  // nullptr = unlit with alpha blending
};

struct Billboard {
    glm::vec3 position{0.0f};
    float size = 1.0f;
    glm::vec4 color{1.0f};
    float rotation = 0.0f;  // radians around the view axis
};

struct ParticleBatch {
    std::shared_ptr<Material> material;  // Particle kind; blend chooses alpha or additive
    std::vector<Billboard> billboards;
};

enum class FillMethod { None, Horizontal, Vertical };
enum class FillOrigin { LeftOrBottom, RightOrTop };

// One screen-space quad in pixels, y up from the bottom edge. Glyphs are quads too.
struct UiQuad {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    glm::vec4 color{1.0f};
    std::shared_ptr<Texture> texture;  // nullptr = plain colour
    glm::vec2 uvMin{0.0f, 0.0f};       // uv (0,0) is the texture's bottom-left
    glm::vec2 uvMax{1.0f, 1.0f};
    FillMethod fill = FillMethod::None;
    FillOrigin fillOrigin = FillOrigin::LeftOrBottom;
    float fillAmount = 1.0f;
    float shear = 0.0f;  // top edge shifted right by shear * height (italic glyphs)
};

struct Frame {
    CameraData camera;
    Lighting lighting;
    Background background;
    std::vector<DrawItem> draws;
    std::vector<LineStrip> lines;
    std::vector<ParticleBatch> particles;
    std::vector<UiQuad> ui;  // drawn last, in order

    // Empties the lists but keeps their memory.
    void ClearLists() {
        draws.clear();
        lines.clear();
        particles.clear();
        ui.clear();
    }
};

}  // namespace eng
