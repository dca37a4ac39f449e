#pragma once
// A sound as data assets name it: a clip and its own volume factor. A reference without a clip
// plays nothing.
//
//   {"audioClip": "Audio/Click", "volume": 0.8}
#include "platform/audio/AudioClip.h"
#include "platform/content/Reflection.h"

namespace PLAudio {

struct AudioClipReference {
    eng::Ref<eng::AudioClip> audioClip;
    float volume = 1.0f;

    static void Reflect(eng::StructBuilder<AudioClipReference>& s) {
        s.Field("audioClip", &AudioClipReference::audioClip).Field("volume", &AudioClipReference::volume);
    }
};

}  // namespace PLAudio
