/*
 * Runs the engine on the Device backend, with the SDL driver chosen through an environment
 * variable. The variable must be set before the engine is built and is restored after the engine
 * is gone, which the declaration order in each test ensures. The log capture also precedes the
 * engine, since the fallback message comes from its construction. Both outcomes are covered: a
 * device that pulls the mix itself, and a fallback that mixes only as Update is given time.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "AudioTestUtil.h"
#include "platform/audio/AudioEngine.h"
#include "platform/core/Log.h"

namespace {

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        // Copies the old value before setenv, which may invalidate the pointer from getenv. The
        // flag tells a variable that was set to an empty string from one that was not set.
        if (const char* old = std::getenv(name)) m_old = old, m_had = true;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (m_had) setenv(m_name.c_str(), m_old.c_str(), 1);
        else unsetenv(m_name.c_str());
    }

private:
    std::string m_name, m_old;
    bool m_had = false;
};

TEST(AudioDeviceTest, DummyDriverOpensOrFallsBackAndKeepsMixing) {
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    eng::LogCapture log;
    eng::AudioEngine engine(eng::AudioBackendKind::Device);
    eng::AudioVoice* source = engine.CreateVoice();
    source->SetClip(audio_test::ConstantClip(0.5f, 44100));
    // Looping keeps the one-second clip playing however long the wait below takes.
    source->SetLoop(true);
    source->Play();
    if (engine.HasDevice()) {
        EXPECT_EQ(engine.OfflineBackend(), nullptr);
        EXPECT_NE(engine.Backend().Name().find("dummy"), std::string_view::npos);
        // The device thread pulls the mix on its own; wait (bounded) until it has.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (engine.MixPosition() < 4096 && std::chrono::steady_clock::now() < deadline) {
            engine.Update(0.01f);  // main-thread work while the device renders
            source->SetVolume(0.5f);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_GE(engine.MixPosition(), 4096u);
        EXPECT_TRUE(source->IsPlaying());
        EXPECT_EQ(log.Count(eng::LogLevel::Warning), 0) << log.Text();
    } else {
        EXPECT_EQ(log.Count(eng::LogLevel::Warning), 1) << log.Text();
        ASSERT_NE(engine.OfflineBackend(), nullptr);
        engine.Update(0.1f);
        // Without a device, time comes from the caller: 0.1 s * 44100 = 4410 frames.
        EXPECT_EQ(engine.MixPosition(), 4410u);
    }
}

TEST(AudioDeviceTest, UnusableDriverFallsBackToNullWithOneLogLine) {
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    eng::LogCapture log;
    eng::AudioEngine engine(eng::AudioBackendKind::Device);
    EXPECT_FALSE(engine.HasDevice());
    EXPECT_EQ(engine.Backend().Name(), "null");
    // Adds both levels, so the fallback may log one line in total, not one of each.
    EXPECT_EQ(log.Count(eng::LogLevel::Warning) + log.Count(eng::LogLevel::Error), 1) << log.Text();
    EXPECT_TRUE(log.Contains("running without sound"));
    eng::AudioVoice* source = engine.CreateVoice();
    source->SetClip(audio_test::ConstantClip(0.5f, 441));
    source->Play();
    // Mixes 882 frames, twice the clip's length, so playback ends even without a device.
    engine.Update(0.02f);
    EXPECT_FALSE(source->IsPlaying());
}

}  // namespace
