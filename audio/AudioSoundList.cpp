/*
 * Registers the sound list as an asset type and ties each clip reference to its key in the
 * content.
 */
#include "audio/AudioSoundList.h"

#include "platform/content/Reflection.h"

ENG_DEFINE_TYPE(PLAudio::AudioSoundList, eng::Asset)

namespace PLAudio {

// The strings are the keys authored content uses: changing one cuts existing lists off from that
// field.
void AudioSoundList::Reflect(eng::TypeBuilder<AudioSoundList>& t) {
    t.Field("Example", &AudioSoundList::Example)
        .Field("ButtonPositive", &AudioSoundList::ButtonPositive)
        .Field("ButtonNegative", &AudioSoundList::ButtonNegative)
        .Field("AutoButton", &AudioSoundList::AutoButton)
        .Field("Talk", &AudioSoundList::Talk)
        .Field("NewRecord", &AudioSoundList::NewRecord)
        .Field("MusicMain", &AudioSoundList::MusicMain)
        .Field("MusicMenu", &AudioSoundList::MusicMenu);
}

}  // namespace PLAudio
