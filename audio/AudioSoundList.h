#pragma once
// The project's named sounds (content/Resources/Audio/SoundList.json). AutoButton is the UI
// click, ButtonPositive/ButtonNegative the settings and popup buttons, Talk the typewriter,
// NewRecord the score widget; Example, MusicMain and MusicMenu are there for the project.
#include "audio/AudioClipReference.h"
#include "platform/content/Asset.h"

namespace PLAudio {

class AudioSoundList : public eng::Asset {
    ENG_OBJECT_TYPE(AudioSoundList)
public:
    static void Reflect(eng::TypeBuilder<AudioSoundList>& t);

    AudioClipReference Example;
    AudioClipReference ButtonPositive;
    AudioClipReference ButtonNegative;
    AudioClipReference AutoButton;
    AudioClipReference Talk;
    AudioClipReference NewRecord;
    AudioClipReference MusicMain;
    AudioClipReference MusicMenu;
};

}  // namespace PLAudio
