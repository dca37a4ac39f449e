#pragma once
// Components, services and fixtures shared by the UI tests.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioSoundList.h"
#include "core/savedata/Services.h"
#include "core/savedata/Umbrella.h"
#include "core/singletons/SceneSingleton.h"
#include "core/startup/DeviceSettings.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/content/Resources.h"
#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "ui/PopUpBase.h"
#include "ui/ScreenManager.h"

namespace uitest {

// A game screen that records, in one list for all instances, the order screens are destroyed.
class RecordingScreen : public UI::Screen {
    ENG_OBJECT_TYPE(RecordingScreen)
public:
    // Static so that the entries outlive the screens they describe.
    static std::vector<std::string> s_destroyed;
    // An empty label falls back to the object's name.
    void OnDestroy() override { s_destroyed.push_back(m_label.empty() ? Name() : m_label); }
    void SetLabel(std::string label) { m_label = std::move(label); }
    PLCore::UIAnimator* Animator() const { return m_uiAnimator.Get(); }

private:
    std::string m_label;
};

// A popup whose close and back-button rule tests drive directly.
class TestPopup : public PLCore::PopUpBase {
    ENG_OBJECT_TYPE(TestPopup)
public:
    using PopUpBase::Close;
    bool AllowHardBackButtonPress() override { return allowBack; }
    PLCore::UIAnimator* Animator() const { return m_uiAnimator.Get(); }
    // Set to false to make the popup refuse the back button.
    bool allowBack = true;
};

// Records what reaches the audio manager.
class RecordingAudio final : public PLCore::IAudioService {
public:
    struct PlayCall {
        // The address of the caller's reference, not a copy, so tests can compare it with an entry
        // of the sound list.
        const PLAudio::AudioClipReference* clip;
        int channel;
        std::uint64_t delay;
        // Notes only that a callback was passed; the callback itself is dropped and never run.
        bool force, looping, hasCallback;
        float pitch;
    };
    void Play(const PLAudio::AudioClipReference& clipRef, int channel, std::uint64_t delay, bool force, bool looping,
              std::function<void()> callback, float pitch) override {
        plays.push_back({&clipRef, channel, delay, force, looping, static_cast<bool>(callback), pitch});
    }
    void PlayOneShot(const PLAudio::AudioClipReference&, int, float, float) override {}
    void Stop(int) override {}
    const PLAudio::AudioSoundList* AudioSoundList() const override { return &sounds; }
    bool SFXEnabled() const override { return true; }
    void SetSFXEnabled(bool) override {}
    bool MusicEnabled() const override { return true; }
    void SetMusicEnabled(bool) override {}

    PLAudio::AudioSoundList sounds;
    std::vector<PlayCall> plays;
};

// A 1080 x 1920 screen, the animation system, content from tests/ui/data and fresh singletons.
class UiWorldFixture : public ::testing::Test {
protected:
    UiWorldFixture() {
        PLCore::ResetAllSingletonsForTests();
        PLCore::Umbrella::Reset();
        RecordingScreen::s_destroyed.clear();
        eng::Resources::SetContentRoot(LATHER_UI_TEST_DATA);
        m_world.Input().screenWidth = 1080;
        m_world.Input().screenHeight = 1920;
        m_world.AddSystem(&m_animation);
        eng::World::SetCurrent(&m_world);
    }
    ~UiWorldFixture() override {
        // Detached before the members go. The world is declared last and so is destroyed first,
        // while the animation system still exists.
        m_world.RemoveSystem(&m_animation);
        PLCore::Umbrella::Reset();
        PLCore::ResetAllSingletonsForTests();
    }

    // A root canvas (with a scaler when asked) on its own object.
    eng::Canvas* MakeCanvas(const std::string& name, bool withScaler) {
        eng::GameObject* o = m_world.CreateGameObject(name);
        o->AddComponent<eng::RectTransform>();
        auto* canvas = o->AddComponent<eng::Canvas>();
        if (withScaler) {
            auto* scaler = o->AddComponent<eng::CanvasScaler>();
            scaler->SetUiScaleMode(eng::CanvasScaler::ScaleMode::ScaleWithScreenSize);
            // Half of the 1080 x 1920 screen on both axes, so the scale is 2 whichever axis
            // decides.
            scaler->SetReferenceResolution({540.0f, 960.0f});
        }
        return canvas;
    }

    void Frame(float dt = 0.1f) { m_world.Step(dt); }
    void Frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) m_world.Step(dt);
    }

    eng::AnimationSystem m_animation;
    eng::World m_world;
};

}  // namespace uitest
