#pragma once
// The project's own channels after the service package's three (AudioManager::CHANNEL_*): the
// fourth and fifth groups of the project's mixer.
namespace PLAudio {

class ProjectAudioChannels {
public:
    static constexpr int CHANNEL_EXAMPLE = 3;
    static constexpr int CHANNEL_EXAMPLE2 = 4;
};

}  // namespace PLAudio
