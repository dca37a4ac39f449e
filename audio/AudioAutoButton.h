#pragma once
// Plays the sound list's AutoButton click, as a one-shot on the effects channel, for every
// press on a selectable UI control: checked after all per-frame updates, on the frame the
// primary pointer went down, while sound effects are on. Controls tagged
// "DontTriggerAutoButtonSound" stay quiet.
#include "platform/core/Component.h"

namespace PLAudio {

class AudioAutoButton : public eng::Component {
    ENG_OBJECT_TYPE(AudioAutoButton)
public:
    static inline const char* const DONT_TRIGGER_AUTO_SOUND_TAG = "DontTriggerAutoButtonSound";

    void LateUpdate() override;
};

}  // namespace PLAudio
