#pragma once
// The game's audio interface as its scene authors it: the main mixer, its four snapshots and
// the sound list (the content under content/Resources/Audio).
#include <string>

#include "audio/AudioInterface.h"
#include "platform/core/World.h"
#include "tests/support/Fields.h"

namespace testkit {

// A new object "Audio Interface" in `world` carrying it; `why` says what failed (then none).
inline PLAudio::Interface::AudioInterface* MakeAudioInterface(eng::World& world, std::string& why) {
    auto* made = world.CreateGameObject("Audio Interface")->AddComponent<PLAudio::Interface::AudioInterface>();
    why = SetFields(*made, {{"m_audioMixer", "Audio/MainMixer"},
                            {"m_allSnapshot", {{"mixer", "Audio/MainMixer"}, {"snapshot", "All"}}},
                            {"m_noneSnapshot", {{"mixer", "Audio/MainMixer"}, {"snapshot", "None"}}},
                            {"m_musicSnapshot", {{"mixer", "Audio/MainMixer"}, {"snapshot", "Music"}}},
                            {"m_sfxSnapshot", {{"mixer", "Audio/MainMixer"}, {"snapshot", "SFX"}}},
                            {"m_audioSoundList", "Audio/SoundList"}});
    return why.empty() ? made : nullptr;
}

}  // namespace testkit
