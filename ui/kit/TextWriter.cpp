/*
 * Writes a message into a label step by step, as a routine that waits between steps. SetText cuts
 * the message into cumulative texts with Steps and hands them to WriteRoutine, which appends what
 * each one adds. A new SetText or FinishMessage stops the running routine, whose callback is then
 * dropped.
 */
#include "ui/kit/TextWriter.h"

#include "audio/AudioManager.h"
#include "audio/AudioSoundList.h"
#include "core/savedata/Umbrella.h"
#include "platform/content/Reflection.h"
#include "platform/core/GameObject.h"
#include "platform/core/Utf8.h"
#include "platform/ui/Graphic.h"

ENG_DEFINE_TYPE(PLGameplay::TextWriter, eng::Component)

namespace PLGameplay {

void TextWriter::Reflect(eng::TypeBuilder<TextWriter>& t) {
    t.Field("m_letterPause", &TextWriter::m_letterPause)
        .Field("m_textComp", &TextWriter::m_textComp)
        .Field("m_sound", &TextWriter::m_sound)
        .Method("SetText", &TextWriter::Write)
        .Method("FinishMessage", &TextWriter::FinishMessage)
        .Method("ClearMessage", &TextWriter::ClearMessage);
}

void TextWriter::SetTextComponent(eng::Text* text) { m_textComp = text; }

void TextWriter::Awake() {
    // A label already set is kept; the search only fills an empty reference.
    if (!m_textComp) m_textComp = GetGameObject().GetComponent<eng::Text>();
}

namespace {
// The message as characters: each a whole UTF-8 sequence (a broken one stands alone).
std::vector<std::string> Characters(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        // Next moves i past the character it reads; the loop has no increment of its own.
        eng::utf8::Next(text, i);
        out.push_back(text.substr(start, i - start));
    }
    return out;
}
}  // namespace

std::vector<std::string> TextWriter::Steps(const std::string& message, bool richText) {
    const std::vector<std::string> c = Characters(message);
    std::vector<std::string> steps;
    std::string shown;
    for (size_t i = 0; i < c.size(); ++i) {
        shown += c[i];
        // With rich text, "a<b>hi</b>!" gives "a", "a<b>hi</b>", "a<b>hi</b>!". Without a matching
        // close, the tag is typed letter by letter.
        if (c[i] == "<" && richText && i + 2 < c.size() && c[i + 2] == ">") {
            // "<x>" opens a one-letter tag: find "</x" with one character after it.
            const std::string& tag = c[i + 1];
            for (size_t j = i + 2; j + 3 < c.size(); ++j) {
                if (c[j] == "<" && c[j + 1] == "/" && c[j + 2] == tag) {
                    for (size_t k = i + 1; k <= j + 3; ++k) shown += c[k];
                    i = j + 3;
                    break;
                }
            }
        }
        steps.push_back(shown);
    }
    return steps;
}

void TextWriter::SetText(const std::string& text, std::function<void()> callback) {
    StopAllRoutines();
    m_writing = false;
    eng::Text* label = m_textComp.Get();
    if (label) label->SetText("");
    m_message = text;
    // Without a label the steps are still made, so the callback still runs.
    std::vector<std::string> steps = Steps(text, label ? label->SupportRichText() : false);
    m_writing = true;
    StartRoutine(WriteRoutine(std::move(steps), std::move(callback)));
}

eng::Routine TextWriter::WriteRoutine(std::vector<std::string> steps, std::function<void()> callback) {
    // Each step appends what it adds to whatever the label holds (ClearMessage empties it).
    size_t written = 0;
    for (const std::string& step : steps) {
        // The label is looked up at each step because it may go away during a wait.
        if (eng::Text* label = m_textComp.Get()) label->SetText(label->GetText() + step.substr(written));
        written = step.size();
        if (m_sound) PlayTalk();
        // The phase carries over between messages: five steps from false sound on the second and
        // fourth, and the next message starts with a sound.
        m_sound = !m_sound;
        // The last step waits too, so the callback comes one pause after the last letter.
        co_await eng::WaitForSeconds{m_letterPause};
    }
    // Cleared first, so the callback sees IsWriting() as false.
    m_writing = false;
    if (callback) callback();
}

void TextWriter::FinishMessage() {
    StopAllRoutines();
    m_writing = false;
    // Replaces the label's text rather than appending, so it doesn't matter how much was written
    // or cleared.
    if (eng::Text* label = m_textComp.Get()) label->SetText(m_message);
}

void TextWriter::ClearMessage() {
    if (eng::Text* label = m_textComp.Get()) label->SetText("");
}

void TextWriter::PlayTalk() {
    PLCore::Umbrella::AudioAccess* audio = PLCore::Umbrella::Instance().Audio();
    if (!audio || !audio->GetAudioManager()) return;  // the game runs silent
    const PLAudio::AudioSoundList* sounds = audio->AudioSoundList();
    if (!sounds) return;
    audio->PlaySFX(sounds->Talk, 0, true, false, nullptr, PLAudio::AudioManager::CHANNEL_SFX, 1.0f);
}

}  // namespace PLGameplay
