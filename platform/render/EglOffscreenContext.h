#pragma once
// A headless GL ES 3.0 context (EGL surfaceless platform, no display server) with a colour and
// depth framebuffer object to render into, and readback of what was drawn.
#include <memory>
#include <string>

#include "platform/render/RenderTypes.h"

namespace eng {

class EglOffscreenContext {
public:
    // Null, with the reason in `error`, when EGL or GL ES 3 cannot start here. `samples` > 1
    // renders multisampled and resolves on readback.
    static std::unique_ptr<EglOffscreenContext> Create(int width, int height, std::string& error, int samples = 0);
    ~EglOffscreenContext();
    EglOffscreenContext(const EglOffscreenContext&) = delete;
    EglOffscreenContext& operator=(const EglOffscreenContext&) = delete;

    bool MakeCurrent();
    // The framebuffer to hand to a renderer.
    RenderTarget Target() const;
    int Width() const;
    int Height() const;
    // Waits for drawing to finish and returns the pixels, top row first.
    Image ReadPixels();
    // Waits (on the current context) until everything drawn so far is done, so a loop that never
    // reads pixels cannot pile up frames in the driver's queue.
    void Finish();
    bool WritePng(const std::string& path, std::string* error = nullptr);
    // GL_RENDERER of the context, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)".
    std::string RendererName() const;

private:
    EglOffscreenContext();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace eng
