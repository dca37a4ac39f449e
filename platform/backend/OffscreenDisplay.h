#pragma once
// The display of a headless run that still draws: an offscreen GL ES 3 target (EGL surfaceless,
// no display server) the render system draws into, with its pixels available as a PNG.
#include <memory>
#include <string>

#include "platform/backend/Display.h"
#include "platform/render/EglOffscreenContext.h"
#include "platform/render/RenderTypes.h"

namespace eng {

class OffscreenDisplay final : public DisplayBackend {
public:
    // Null with the reason in `error` when EGL or GL ES 3 cannot start here. The context is
    // current afterwards. `samples` > 1 smooths edges (resolved on readback).
    static std::unique_ptr<OffscreenDisplay> Create(int width, int height, std::string* error, int samples = 4);

    bool IsWindow() const override { return false; }
    void PumpEvents(World&, InputRecorder*, bool&, bool&, std::optional<bool>&) override {}
    void Present() override;
    int Width() const override { return m_context->Width(); }
    int Height() const override { return m_context->Height(); }
    // The framebuffer to give RenderSystem::UseGl.
    int Framebuffer() const override { return static_cast<int>(m_context->Target().framebuffer); }
    bool MakeCurrent() { return m_context->MakeCurrent(); }
    // What was last drawn, top row first.
    Image ReadPixels() { return m_context->ReadPixels(); }
    bool WritePng(const std::string& path, std::string& error) override;

private:
    explicit OffscreenDisplay(std::unique_ptr<EglOffscreenContext> context) : m_context(std::move(context)) {}
    std::unique_ptr<EglOffscreenContext> m_context;
};

}  // namespace eng
