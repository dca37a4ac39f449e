#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/render/EglOffscreenContext.h"
#include "platform/render/Renderer.h"

namespace eng::rendertest {

// An offscreen context plus a renderer drawing into it; skips the test when EGL cannot start.
struct GlHarness {
    std::unique_ptr<EglOffscreenContext> context;
    std::unique_ptr<GlRenderer> renderer;

    bool Start(int width, int height, int samples = 0) {
        std::string error;
        context = EglOffscreenContext::Create(width, height, error, samples);
        if (!context) {
            skipReason = "offscreen EGL/GLES3 unavailable: " + error;
            return false;
        }
        renderer = std::make_unique<GlRenderer>();
        return true;
    }
    Image Render(const Frame& frame) {
        renderer->Render(frame, context->Target());
        return context->ReadPixels();
    }
    ~GlHarness() {
        if (context) context->MakeCurrent();
        renderer.reset();  // GL objects go while the context is still alive
    }
    std::string skipReason;
};

#define LATHER_START_GL(harness, w, h)                                        \
    do {                                                                      \
        if (!(harness).Start((w), (h))) GTEST_SKIP() << (harness).skipReason; \
    } while (0)

inline glm::ivec4 Pixel(const Image& image, int x, int y) {
    const uint8_t* p = image.At(x, y);
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace eng::rendertest
