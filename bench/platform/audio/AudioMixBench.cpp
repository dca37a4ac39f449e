// Cost of one device buffer (1024 frames) of mix with many voices, the audio thread's work.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/audio/AudioEngine.h"

namespace {

void BM_MixVoices(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    eng::AudioEngine engine(eng::AudioBackendKind::Null);
    auto& mixer = engine.Mixer();
    mixer.AddGroup("Music");
    mixer.AddGroup("SFX");
    auto* fade = mixer.AddSnapshot("Fade");
    fade->SetGain(2, 0.25f);
    std::vector<float> samples(44100 * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i % 200) / 400.0f - 0.25f;
    auto clip = eng::AudioClip::Create("bench", samples, 2);
    for (int i = 0; i < voices; ++i) {
        eng::AudioVoice* source = engine.CreateVoice();
        source->SetClip(clip);
        source->SetLoop(true);
        source->SetPitch(0.75f + 0.01f * static_cast<float>(i));
        source->SetVolume(0.05f);
        source->SetOutputAudioMixerGroup(mixer.Group(i % 3));
        source->Play();
    }
    std::vector<float> out(1024 * 2);
    int block = 0;
    for (auto _ : state) {
        // Keep a transition running half of the time: the per-frame gain path.
        if (++block % 64 == 0) mixer.TransitionTo(fade, 0.5f);
        mixer.Render(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_MixVoices)->Arg(1)->Arg(8)->Arg(32)->Arg(128);

}  // namespace
