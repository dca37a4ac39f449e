// Builds the renderer's Frame from the components. This file sees the renderer's records
// (including its camera record), never the camera component: cameras arrive as CameraViews.
#include "platform/graphics/RenderSystem.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/graphics/Assets.h"
#include "platform/graphics/BackgroundGradient.h"
#include "platform/graphics/CameraView.h"
#include "platform/graphics/Light.h"
#include "platform/graphics/LineRenderer.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/Overlay.h"
#include "platform/graphics/ParticleSystem.h"
#include "platform/graphics/SpriteRenderer.h"
#include "platform/render/Frame.h"
#include "platform/render/Renderer.h"

namespace eng {

void RegisterGraphicsAnimationProperties();

namespace {
// Built on first call, so a render system constructed during static initialisation still finds a
// usable list. Newest is last, which Current() relies on.
std::vector<RenderSystem*>& Instances() {
    static std::vector<RenderSystem*> all;
    return all;
}

bool Visible(const Component& c, const World& world, int cullingMask) {
    if (c.GetWorld() != &world) return false;
    const int layer = c.GetGameObject().Layer();
    return layer < 0 || layer > 31 || (cullingMask & (1 << layer)) != 0;
}

glm::vec3 Rgb(const Color& c) { return glm::vec3(ToLinear(c)); }
}  // namespace

// State kept between frames so that vectors keep their capacity. The one Frame is refilled for
// each camera, so whatever a camera may leave unset has to be reset in Fill.
struct RenderSystem::Impl {
    Frame frame;
    NullRenderer null;
    std::unique_ptr<GlRenderer> gl;
    bool useGl = false;
    uint32_t framebuffer = 0;
    std::vector<CameraView> cameras;
    // Line strips and particle batches keep their point lists between frames.
    std::vector<LineStrip> spareLines;
    std::vector<ParticleBatch> spareBatches;
    std::shared_ptr<Mesh> quad = Mesh::Quad(1.0f, 1.0f);
    std::shared_ptr<Material> particleMaterial = Material::Create(ShaderKind::Particle);
    // One sprite material per texture (by texture id), so sprites of one texture batch.
    std::unordered_map<uint64_t, std::shared_ptr<Material>> spriteMaterials;
    std::shared_ptr<Material> plainSprite = Material::Create(ShaderKind::Sprite);

    // The returned reference stays good while other sprites add entries, because unordered_map
    // does not move its elements. Each entry keeps its texture alive; the sweep in Render, run
    // when the frame count is 255, 511 and so on, drops an entry once its material holds the last
    // reference. The material takes its name from the first sprite that used the texture.
    const std::shared_ptr<Material>& SpriteMaterial(Texture2D* sprite) {
        if (!sprite || !sprite->RenderTexture()) return plainSprite;
        auto& slot = spriteMaterials[sprite->RenderTexture()->Id()];
        if (!slot) {
            slot = Material::Create(ShaderKind::Sprite);
            slot->mainTexture = sprite->RenderTexture();
            slot->name = sprite->Name();
        }
        return slot;
    }

    // Moves the lists' buffers to the spares before the frame is cleared. With batches A, B, C the
    // spares end as C, B, A, and since NewBatch takes from the back, the first system gets A
    // again.
    void Recycle() {
        for (auto& l : frame.lines) spareLines.push_back(std::move(l));
        // Back to front, so the next frame hands each system the batch it had this frame.
        for (auto it = frame.particles.rbegin(); it != frame.particles.rend(); ++it)
            spareBatches.push_back(std::move(*it));
        frame.ClearLists();
    }
    // A recycled strip still carries its previous contents, so the caller must overwrite every
    // field it relies on. The reference lasts only until the next strip is added.
    LineStrip& NewLine() {
        if (spareLines.empty()) {
            frame.lines.emplace_back();
        } else {
            frame.lines.push_back(std::move(spareLines.back()));
            spareLines.pop_back();
        }
        return frame.lines.back();
    }
    // `room`: the most billboards any visible system may bring, reserved once per batch so a
    // batch that moves to a bigger system never grows in a steady frame.
    ParticleBatch& NewBatch(size_t room) {
        if (spareBatches.empty()) {
            frame.particles.emplace_back();
        } else {
            frame.particles.push_back(std::move(spareBatches.back()));
            spareBatches.pop_back();
        }
        ParticleBatch& b = frame.particles.back();
        // clear() keeps the capacity, so the reserve below does work only for a new batch or after
        // the largest particle cap has grown.
        b.billboards.clear();
        if (b.billboards.capacity() < room) b.billboards.reserve(room);
        return b;
    }

    void Fill(World& world, const CameraView& view, bool last, const std::vector<Overlay*>& overlays, int w, int h);
};

// Rebuilds the whole frame for one camera. Every list is gathered again because the culling mask
// can differ from camera to camera.
void RenderSystem::Impl::Fill(World& world, const CameraView& view, bool last, const std::vector<Overlay*>& overlays,
                              int w, int h) {
    Recycle();
    CameraData& cam = frame.camera;
    cam.view = CameraData::FromTransform(view.position, view.rotation);
    cam.fieldOfView = view.fieldOfView;
    cam.nearClip = view.nearClip;
    cam.farClip = view.farClip;
    cam.orthographic = view.orthographic;
    cam.orthographicSize = view.orthographicSize;
    cam.clearColor = ToLinear(view.backgroundColor);
    cam.clearFlags = view.clearFlags == CameraClearFlags::SolidColor ? ClearFlags::Color
                     : view.clearFlags == CameraClearFlags::Depth    ? ClearFlags::DepthOnly
                                                                     : ClearFlags::Nothing;
    cam.viewport = view.viewport;
    cam.lensShift = view.lensShift;
    cam.aspect = 0.0f;

    // Back to defaults first, so a scene without an active light does not inherit values from an
    // earlier fill.
    frame.lighting = Lighting{};
    if (Light* light = Light::Active()) {
        frame.lighting.sun.direction = light->GetTransform().Forward();
        frame.lighting.sun.color = Rgb(light->GetColor());
        frame.lighting.sun.intensity = light->Intensity();
        frame.lighting.skyColor = Rgb(light->AmbientSkyColor());
        frame.lighting.groundColor = Rgb(light->AmbientGroundColor());
    }
    frame.background = Background{};
    // The gradient takes the place of a solid clear, so cameras that clear only depth, or nothing,
    // leave it disabled.
    if (BackgroundGradient* g = BackgroundGradient::Active(); g && view.clearFlags == CameraClearFlags::SolidColor) {
        frame.background.enabled = true;
        frame.background.topColor = ToLinear(g->TopColor());
        frame.background.bottomColor = ToLinear(g->BottomColor());
        frame.background.vignette = g->Vignette();
    }

    for (MeshRenderer* r : MeshRenderer::ActiveRenderers()) {
        if (!Visible(*r, world, view.cullingMask)) continue;
        MeshAsset* meshAsset = r->GetMesh();
        if (!meshAsset) continue;
        const std::shared_ptr<Mesh>& mesh = meshAsset->GetMesh();
        if (!mesh) continue;
        const Matrix4& model = r->GetTransform().LocalToWorldMatrix();
        const int count = r->MaterialCount();
        // One draw per assigned material, each with the whole mesh: three slots with one empty
        // give two draws.
        for (int i = 0; i < count; ++i) {
            MaterialAsset* m = r->SharedMaterialAt(i);
            if (!m) continue;
            frame.draws.push_back({mesh, m->RenderMaterial(), model, glm::vec4(1.0f)});
        }
    }
    for (SpriteRenderer* s : SpriteRenderer::ActiveRenderers()) {
        if (!Visible(*s, world, view.cullingMask)) continue;
        const Vector2 size = s->Size();
        // glm::scale multiplies on the right, so the size applies in local space before the
        // transform. A 2 x 3 sprite on an object scaled by 2 covers 4 x 6 units.
        glm::mat4 model = glm::scale(s->GetTransform().LocalToWorldMatrix(), glm::vec3(size.x, size.y, 1.0f));
        MaterialAsset* own = s->SharedMaterial();
        const std::shared_ptr<Material>& material = own ? own->RenderMaterial() : SpriteMaterial(s->Sprite());
        // The tint goes in the draw record, not the material, so sprites of different colours can
        // share one material.
        frame.draws.push_back({quad, material, model, ToLinear(s->GetColor())});
    }
    for (LineRenderer* l : LineRenderer::ActiveRenderers()) {
        // Fewer than two points span no segment. Testing before NewLine() avoids using up a spare
        // strip.
        if (!Visible(*l, world, view.cullingMask) || l->PositionCount() < 2) continue;
        LineStrip& strip = NewLine();
        l->BuildStrip(strip.points, strip.widths, strip.colors);
        strip.width = l->WidthMultiplier();
        strip.color = glm::vec4(1.0f);
        MaterialAsset* m = l->SharedMaterial();
        // Assigned even when null, since a recycled strip may still hold another line's material.
        strip.material = m ? m->RenderMaterial() : nullptr;
    }
    // The largest cap over all active systems, visible or not: caps of 200 and 1000 reserve 1000
    // for each batch. A negative cap counts as 0, as it would become huge when cast to size_t.
    size_t room = 0;
    for (ParticleSystem* p : ParticleSystem::ActiveSystems())
        room = std::max(room, static_cast<size_t>(std::max(p->MaxParticles(), 0)));
    for (ParticleSystem* p : ParticleSystem::ActiveSystems()) {
        if (!Visible(*p, world, view.cullingMask) || p->ParticleCount() == 0) continue;
        ParticleBatch& batch = NewBatch(room);
        MaterialAsset* m = p->SharedMaterial();
        batch.material = m ? m->RenderMaterial() : particleMaterial;
        p->AppendBillboards(batch.billboards);
    }
    // Overlays are asked once per rendered frame, on the last camera, so their quads are not
    // repeated for each view.
    if (last)
        for (Overlay* o : overlays) o->DrawOverlay(frame.ui, w, h);
}

RenderSystem::RenderSystem() : m_impl(std::make_unique<Impl>()) {
    Instances().push_back(this);
    RegisterGraphicsAnimationProperties();
}

// Removes by value, so systems may be destroyed in any order; Current() then falls back to the
// newest one left.
RenderSystem::~RenderSystem() {
    auto& all = Instances();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

RenderSystem* RenderSystem::Current() { return Instances().empty() ? nullptr : Instances().back(); }

void RenderSystem::UseNull() { m_impl->useGl = false; }
// Only records the choice. Render creates the GL renderer when first needed, so no context has to
// be current here.
void RenderSystem::UseGl(uint32_t framebuffer) {
    m_impl->useGl = true;
    m_impl->framebuffer = framebuffer;
}
bool RenderSystem::UsesGl() const { return m_impl->useGl; }
// If GL is still selected, the next Render makes a new renderer.
void RenderSystem::ReleaseGl() { m_impl->gl.reset(); }

// Null and repeated overlays are ignored, so adding one twice does not draw it twice.
void RenderSystem::AddOverlay(Overlay* overlay) {
    if (overlay && std::find(m_overlays.begin(), m_overlays.end(), overlay) == m_overlays.end())
        m_overlays.push_back(overlay);
}
void RenderSystem::RemoveOverlay(Overlay* overlay) {
    m_overlays.erase(std::remove(m_overlays.begin(), m_overlays.end(), overlay), m_overlays.end());
}

void RenderSystem::OnRender(World& world) { Render(world); }

void RenderSystem::Render(World& world) {
    Impl& m = *m_impl;
    const int w = world.Input().screenWidth, h = world.Input().screenHeight;
    Renderer* renderer = &m.null;
    if (m.useGl) {
        if (!m.gl) m.gl = std::make_unique<GlRenderer>();
        renderer = m.gl.get();
    }
    const RenderTarget target{m.framebuffer, w, h};
    // Now and then, let go of sprite materials whose texture nothing else holds any more.
    if ((m_framesRendered & 255) == 255)
        for (auto it = m.spriteMaterials.begin(); it != m.spriteMaterials.end();)
            it = it->second->mainTexture.use_count() == 1 ? m.spriteMaterials.erase(it) : std::next(it);
    CollectCameraViews(world, m.cameras);
    m_stats = FrameStats{};
    m_camerasRendered = 0;
    m_drawList.clear();
    if (m.cameras.empty()) {
        // No camera: the screen is black, with the overlays still on top (a screen-space UI
        // needs no camera).
        m.Recycle();
        // The reused frame still holds the last camera's settings, so they are replaced before the
        // black clear.
        m.frame.camera = CameraData{};
        m.frame.camera.clearColor = glm::vec4(0, 0, 0, 1);
        m.frame.background = Background{};
        for (Overlay* o : m_overlays) o->DrawOverlay(m.frame.ui, w, h);
        renderer->Render(m.frame, target);
        m_stats = renderer->Stats();
        if (m_recordDrawList) renderer->Queue().Describe(m.frame, m_drawList);
        ++m_framesRendered;
        return;
    }
    for (size_t i = 0; i < m.cameras.size(); ++i) {
        m.Fill(world, m.cameras[i], i + 1 == m.cameras.size(), m_overlays, w, h);
        renderer->Render(m.frame, target);
        // A reference to the renderer's own figures, so they are added up before the next camera
        // renders. A field added to FrameStats needs its own line below to be summed.
        const FrameStats& s = renderer->Stats();
        if (m_recordDrawList) renderer->Queue().Describe(m.frame, m_drawList);
        m_stats.drawCalls += s.drawCalls;
        m_stats.triangles += s.triangles;
        m_stats.instances += s.instances;
        m_stats.batches += s.batches;
        m_stats.uiQuads += s.uiQuads;
        ++m_camerasRendered;
    }
    // Counts calls to Render, not cameras; the sprite material sweep is timed by it.
    ++m_framesRendered;
}

}  // namespace eng
