// Offscreen render time of the reference scene (540x960, software GL here) and its draw calls.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "platform/render/EglOffscreenContext.h"
#include "platform/render/Renderer.h"
#include "tests/platform/render/RenderTestScene.h"

namespace eng {
namespace {

void BM_RenderTestScene(benchmark::State& state) {
    std::string error;
    auto context = EglOffscreenContext::Create(testscene::kWidth, testscene::kHeight, error);
    if (!context) {
        state.SkipWithError(("offscreen EGL unavailable: " + error).c_str());
        return;
    }
    Frame frame = testscene::Build(Font::Default());
    {
        GlRenderer renderer;
        renderer.Render(frame, context->Target());  // uploads happen here, outside the timing
        context->ReadPixels();
        for (auto _ : state) {
            renderer.Render(frame, context->Target());
            // Readback waits for the frame, so the time is the whole frame, not just submission.
            Image image = context->ReadPixels();
            benchmark::DoNotOptimize(image.pixels.data());
        }
        const FrameStats& s = renderer.Stats();
        state.counters["draw_calls"] = s.drawCalls;
        state.counters["triangles"] = static_cast<double>(s.triangles);
        state.counters["instances"] = s.instances;
        std::printf("render test scene on %s: %d draw calls (goal <= 12), %lld triangles, %d instances\n",
                    context->RendererName().c_str(), s.drawCalls, static_cast<long long>(s.triangles), s.instances);
    }
}
BENCHMARK(BM_RenderTestScene)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_BuildQueueAndStats(benchmark::State& state) {
    Frame frame = testscene::Build(Font::Default());
    NullRenderer renderer;
    for (auto _ : state) {
        renderer.Render(frame, {0, testscene::kWidth, testscene::kHeight});
        benchmark::DoNotOptimize(renderer.Stats().drawCalls);
    }
}
BENCHMARK(BM_BuildQueueAndStats)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace eng
