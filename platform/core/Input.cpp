/*
 * Folds queued pointer events into per-frame button and position state, and reads and writes those
 * events as text. Events wait in the pending list until BeginFrame applies them; the static Input
 * and Screen calls then read the state that State() picks. PointerScript turns text into events,
 * ScriptedInput queues them when due, and InputRecorder writes the same format. Pump has to run
 * before BeginFrame for its events to count in that frame.
 */
#include "platform/core/Input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "platform/core/World.h"

namespace eng {
namespace {
// With no current world, calls share one static fallback; values set there are not copied into a
// world by this function.
InputState& State() {
    static InputState fallback;
    World* w = World::Current();
    return w ? w->Input() : fallback;
}
}  // namespace

// Emptying thisFrame before the swap leaves pending empty for the next frame. A Down and an Up
// queued together while released end with down and up true but held false.
void InputState::BeginFrame() {
    down = up = false;
    thisFrame.clear();
    thisFrame.swap(pending);
    for (const PointerEvent& e : thisFrame) {
        position = e.position;
        switch (e.type) {
            case PointerEvent::Type::Down:
                if (!held) down = true;
                held = true;
                break;
            case PointerEvent::Type::Up:
                if (held) up = true;
                held = false;
                break;
            case PointerEvent::Type::Move: break;
        }
    }
}

bool Input::GetMouseButton(int button) { return button == 0 && State().held; }
bool Input::GetMouseButtonDown(int button) { return button == 0 && State().down; }
bool Input::GetMouseButtonUp(int button) { return button == 0 && State().up; }
Vector3 Input::MousePosition() { return Vector3(State().position, 0.0f); }
// Reads held alone, so a tap that began and ended within one frame counts as zero touches.
int Input::TouchCount() { return State().held ? 1 : 0; }
bool Input::MultiTouchEnabled() { return State().multiTouchEnabled; }
void Input::SetMultiTouchEnabled(bool enabled) { State().multiTouchEnabled = enabled; }
const std::vector<PointerEvent>& Input::FrameEvents() { return State().thisFrame; }

int Screen::Width() { return State().screenWidth; }
int Screen::Height() { return State().screenHeight; }

namespace {
float Inset(float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; }
// Two opposite insets that leave less than a tenth of the side are shrunk in proportion.
void Fit(float& a, float& b, float side) {
    const float most = side * 0.9f;
    if (a + b > most && a + b > 0.0f) {
        // Insets of 600 and 600 on a side of 1000 exceed 900, so k is 0.75 and each becomes 450,
        // leaving 100.
        const float k = most / (a + b);
        a *= k;
        b *= k;
    }
}
}  // namespace

void Screen::SetSafeAreaInsets(const SafeInsets& insets) {
    State().safeInsets = {Inset(insets.top), Inset(insets.right), Inset(insets.bottom), Inset(insets.left)};
}
SafeInsets Screen::SafeAreaInsets() { return State().safeInsets; }

Rect Screen::SafeAreaFor(int width, int height, const SafeInsets& insets) {
    const float w = static_cast<float>(std::max(width, 0)), h = static_cast<float>(std::max(height, 0));
    float top = Inset(insets.top), bottom = Inset(insets.bottom), left = Inset(insets.left),
          right = Inset(insets.right);
    Fit(left, right, w);
    Fit(top, bottom, h);
    return {left, bottom, w - left - right, h - top - bottom};
}
Rect Screen::SafeArea() { return SafeAreaFor(State().screenWidth, State().screenHeight, State().safeInsets); }

float Screen::Dpi() { return State().dpi; }
void Screen::SetDpi(float dpi) { State().dpi = std::isfinite(dpi) && dpi > 0.0f ? dpi : 0.0f; }

// A bad line gives an empty result and sets the error text; an empty result without error text is
// a valid script with no events.
std::vector<PointerEvent> PointerScript::Parse(std::istream& in, const std::string& fileName, std::string* error) {
    std::vector<PointerEvent> events;
    std::string line;
    int lineNo = 0;
    double lastTime = 0.0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream ls(line);
        std::string kind;
        PointerEvent e;
        if (!(ls >> e.time)) {
            std::string rest;
            // The failed number read blocks further reads until cleared; the second read then
            // tells a blank line from stray text.
            ls.clear();
            if (ls >> rest) {
                if (error) *error = fileName + ":" + std::to_string(lineNo) + ": expected a time in seconds";
                return {};
            }
            continue;  // blank line
        }
        if (!(ls >> kind >> e.position.x >> e.position.y)) {
            if (error) *error = fileName + ":" + std::to_string(lineNo) + ": expected 'TIME down|move|up X Y'";
            return {};
        }
        if (kind == "down") e.type = PointerEvent::Type::Down;
        else if (kind == "move") e.type = PointerEvent::Type::Move;
        else if (kind == "up") e.type = PointerEvent::Type::Up;
        else {
            if (error) *error = fileName + ":" + std::to_string(lineNo) + ": unknown event '" + kind + "'";
            return {};
        }
        // Pump stops at the first event not yet due, so the list must be in time order; equal
        // times pass.
        if (e.time < lastTime) {
            if (error) *error = fileName + ":" + std::to_string(lineNo) + ": times must not go backwards";
            return {};
        }
        lastTime = e.time;
        events.push_back(e);
    }
    return events;
}

bool PointerScript::Load(const std::filesystem::path& file, std::vector<PointerEvent>& out, std::string* error) {
    std::ifstream in(file);
    if (!in) {
        if (error) *error = file.string() + ": cannot open";
        return false;
    }
    // Parse signals failure only through this text, so a local string is needed even when the
    // caller passes no error pointer.
    std::string err;
    out = Parse(in, file.string(), &err);
    if (!err.empty()) {
        if (error) *error = err;
        return false;
    }
    return true;
}

std::string PointerScript::FormatEvent(const PointerEvent& e) {
    const char* kind = e.type == PointerEvent::Type::Down ? "down" : e.type == PointerEvent::Type::Up ? "up" : "move";
    char buf[128];
    // Rounds to 0.1 ms and a tenth of a pixel, so a replay matches the recording only that
    // closely.
    std::snprintf(buf, sizeof buf, "%.4f %s %.1f %.1f", e.time, kind, e.position.x, e.position.y);
    return buf;
}

// The small slack admits an event whose time differs from now only by rounding.
void ScriptedInput::Pump(InputState& input, double now) {
    while (m_next < m_events.size() && m_events[m_next].time <= now + 1e-9) input.Queue(m_events[m_next++]);
}

bool InputRecorder::Open(const std::filesystem::path& file, std::string* error) {
    m_out.open(file, std::ios::trunc);
    if (!m_out) {
        if (error) *error = file.string() + ": cannot write";
        return false;
    }
    // The leading '#' makes Parse skip this line as a comment.
    m_out << "# pointer events: seconds down|move|up x y (pixels, y up from the bottom)\n";
    return true;
}

void InputRecorder::Record(const PointerEvent& e) {
    if (m_out) m_out << PointerScript::FormatEvent(e) << '\n';
}

void InputRecorder::Close() {
    if (m_out.is_open()) m_out.close();
}

}  // namespace eng
