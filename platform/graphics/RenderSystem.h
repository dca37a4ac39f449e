#pragma once
// Draws the world once per frame (in OnRender): for each enabled camera, in depth order, it fills
// one reused Frame from the enabled renderers, lights, background gradient, particles and lines
// (plus the overlays' quads on the last camera) and hands it to the renderer: the GL renderer on
// the current GL context (a window's or an offscreen target's) or, by default, the null
// renderer, which draws nothing and needs no GPU but counts what would be drawn.
//
// With no camera the screen is cleared to black and only the overlays are drawn.
//
// Renderers sharing one mesh and one material are drawn instanced: a thousand suds are one
// draw call. A steady frame allocates nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/render/RenderTypes.h"

namespace eng {

class Overlay;

class RenderSystem final : public System {
public:
    RenderSystem();
    ~RenderSystem() override;
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    // The most recently made render system that still exists.
    static RenderSystem* Current();

    // Draw nothing (statistics only). The default.
    void UseNull();
    // Draw with GL ES 3 into `framebuffer` (0: the window's) of the context current at render
    // time. GL objects are made on first use; ReleaseGl() or destruction frees them, so do either
    // while that context is still current.
    void UseGl(uint32_t framebuffer = 0);
    bool UsesGl() const;
    void ReleaseGl();

    // Overlays are not owned; remove one before it goes.
    void AddOverlay(Overlay* overlay);
    void RemoveOverlay(Overlay* overlay);

    // Summed over the cameras of the last rendered frame.
    const FrameStats& Stats() const { return m_stats; }
    int CamerasRendered() const { return m_camerasRendered; }
    // When on, DrawList() names every draw call of the last rendered frame, camera after camera
    // (for diagnostics: recording allocates).
    void RecordDrawList(bool on) { m_recordDrawList = on; }
    const std::vector<std::string>& DrawList() const { return m_drawList; }
    int FramesRendered() const { return m_framesRendered; }

    // Renders `world` now (OnRender does this every frame).
    void Render(World& world);
    void OnRender(World& world) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::vector<Overlay*> m_overlays;
    FrameStats m_stats;
    int m_camerasRendered = 0;
    int m_framesRendered = 0;
    bool m_recordDrawList = false;
    std::vector<std::string> m_drawList;
};

}  // namespace eng
