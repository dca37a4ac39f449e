// The game's sound cues, heard through a recording audio service.
#include "FlowFixture.h"

#include <vector>

#include "audio/AudioManager.h"
#include "gameplay/cleaning/CleaningTarget.h"
#include "gameplay/flow/GameSoundCues.h"
#include "gameplay/root/LocalGameSettings.h"

namespace {

// Each cue is told apart by the volume its reference carries.
constexpr float kMusic = 0.4f, kBurst = 0.1f, kCoin = 0.2f, kJingle = 0.3f;

class RecordingAudio : public PLCore::IAudioService {
public:
    struct Call {
        float volume;
        int channel;
        bool looping;
    };
    std::vector<Call> calls;
    void Play(const PLAudio::AudioClipReference& clip, int channel, std::uint64_t, bool, bool looping,
              std::function<void()>, float) override {
        calls.push_back({clip.volume, channel, looping});
    }
    void PlayOneShot(const PLAudio::AudioClipReference& clip, int channel, float, float) override {
        calls.push_back({clip.volume, channel, false});
    }
    void Stop(int) override {}
    const PLAudio::AudioSoundList* AudioSoundList() const override { return nullptr; }
    bool SFXEnabled() const override { return true; }
    void SetSFXEnabled(bool) override {}
    bool MusicEnabled() const override { return true; }
    void SetMusicEnabled(bool) override {}
    int Count(float volume) const {
        int n = 0;
        for (const Call& c : calls) n += c.volume == volume ? 1 : 0;
        return n;
    }
};

TEST_F(FlowTest, SoundCuesPlayMusicPacePopsChimeForCoinsAndSoundTheLevelEnd) {
    (void)GameSoundCues::StaticType();
    SceneObject("GameRoot")["components"].push_back({{"type", "GameSoundCues"},
                                                     {"fields",
                                                      {{"m_music", {{"volume", kMusic}}},
                                                       {"m_burst", {{"volume", kBurst}}},
                                                       {"m_coin", {{"volume", kCoin}}},
                                                       {"m_levelComplete", {{"volume", kJingle}}},
                                                       {"m_burstInterval", 0.5}}}});
    RecordingAudio audio;
    PLCore::Umbrella::Instance().InitialiseAudioUmbrella(&audio);
    LoadScene();
    Frame();
    ASSERT_FALSE(audio.calls.empty());
    EXPECT_EQ(audio.calls.front().volume, kMusic);
    EXPECT_EQ(audio.calls.front().channel, PLAudio::AudioManager::CHANNEL_MUSIC);
    EXPECT_TRUE(audio.calls.front().looping);

    CleaningTarget* target = LevelManager::Instance()->ActiveCleaningTarget();
    ASSERT_NE(target, nullptr);
    const std::int64_t every = GameManager::Instance()->GetLocalGameSettings()->GiveCoinEveryX;
    ASSERT_GE(every, 2);
    ASSERT_LE(every, 20);  // all bursts fall within one pop interval
    // Washing: suds that go now are bursts (while soaping they only grow).
    GameplayEvents::SendFinisedSoapingEvent();
    ASSERT_FALSE(target->IsSoaping());
    // Stand-ins for suds on the object: the cues only count what sits under the suds parent.
    std::vector<eng::GameObject*> suds;
    for (std::int64_t i = 0; i < every; ++i) suds.push_back(world->CreateGameObject("Sud", target->SudsParent()));
    Frame();
    EXPECT_EQ(audio.Count(kBurst), 0);  // suds arriving are no bursts
    // One burst a frame: pops are at least half a second apart; the every-th burst chimes.
    for (eng::GameObject* sud : suds) {
        world->Destroy(sud);
        Frame();
    }
    Frame();
    EXPECT_EQ(audio.Count(kCoin), 1);
    EXPECT_EQ(audio.Count(kBurst), 1);

    EXPECT_EQ(audio.Count(kJingle), 0);
    GameplayEvents::SendLevelCompleteEvent();
    EXPECT_EQ(audio.Count(kJingle), 1);
}

}  // namespace
