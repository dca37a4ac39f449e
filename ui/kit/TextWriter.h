#pragma once
// Types a message into a text letter by letter, m_letterPause seconds of game time apart, with a
// talk sound on every second step. A one-letter rich-text tag ("<b>bold</b>", "<i>…</i>") is
// written in one step with its content and closing tag, so the text never shows half a tag;
// longer tags are typed like any other letters. Letters are whole UTF-8 characters.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"

namespace eng {
class Text;
template <class C>
class TypeBuilder;
}  // namespace eng

namespace PLGameplay {

class TextWriter : public eng::Component {
    ENG_OBJECT_TYPE(TextWriter)
public:
    static void Reflect(eng::TypeBuilder<TextWriter>& t);

    void Awake() override;

    // Starts writing `text` from an empty label; `callback` runs after the last letter.
    void SetText(const std::string& text, std::function<void()> callback);
    // Shows the whole message at once; the interrupted writing's callback is not called.
    void FinishMessage();
    // Empties the label (a writing in progress goes on appending).
    void ClearMessage();

    const std::string& Message() const { return m_message; }
    bool IsWriting() const { return m_writing; }
    void SetTextComponent(eng::Text* text);
    void SetLetterPause(float seconds) { m_letterPause = seconds; }
    void SetSoundPhase(bool sound) { m_sound = sound; }

    // The steps a message is written in: the text shown after each step.
    static std::vector<std::string> Steps(const std::string& message, bool richText);

private:
    // Content binding: SetText without a callback.
    void Write(std::string text) { SetText(text, nullptr); }
    eng::Routine WriteRoutine(std::vector<std::string> steps, std::function<void()> callback);
    void PlayTalk();

    float m_letterPause = 0.015f;
    std::string m_message;
    eng::Ref<eng::Text> m_textComp;
    bool m_sound = false;
    bool m_writing = false;
};

}  // namespace PLGameplay
