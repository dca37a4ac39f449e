#pragma once
// Renderers draw a Frame into a RenderTarget. The GL renderer works with whatever GL ES 3
// context is current (an offscreen EGL context or a window's), creates its GL objects on first
// use and must be destroyed while that context is still current; its draw-call count is the
// calls it actually issued. The null renderer draws nothing but reports the statistics the
// frame would have.
#include <memory>
#include <string>

#include "platform/render/Frame.h"
#include "platform/render/RenderQueue.h"
#include "platform/render/RenderTypes.h"

namespace eng {

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void Render(const Frame& frame, const RenderTarget& target) = 0;
    // Statistics of the last Render call.
    const FrameStats& Stats() const { return m_stats; }
    int FramesRendered() const { return m_frames; }
    // The draw calls of the last Render call, as queued.
    virtual const RenderQueue& Queue() const = 0;

protected:
    FrameStats m_stats;
    int m_frames = 0;
};

class NullRenderer final : public Renderer {
public:
    void Render(const Frame& frame, const RenderTarget& target) override;
    const RenderQueue& Queue() const override { return m_queue; }

private:
    RenderQueue m_queue;
};

class GlRenderer final : public Renderer {
public:
    GlRenderer();
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    void Render(const Frame& frame, const RenderTarget& target) override;
    const RenderQueue& Queue() const override;
    // False (with the reason in `error`) when the shaders do not build on the current context.
    bool Initialize(std::string& error);
    // GPU copies of meshes and textures currently held.
    size_t CachedMeshCount() const;
    size_t CachedTextureCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace eng
