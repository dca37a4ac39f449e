#pragma once
// Pointer input. Backends (the window, a script file, a replay) push pointer events; the world
// applies them at the start of each frame, so game code sees one consistent state per frame.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace eng {

struct PointerEvent {
    enum class Type { Down, Move, Up };
    double time = 0.0;  // unscaled seconds since start
    Type type = Type::Move;
    Vector2 position{0};  // pixels, y up from the bottom edge
};

// How far the screen's edges are covered (a notch or punch hole, rounded corners, a home
// indicator), in pixels of the screen. Zero on the desktop.
struct SafeInsets {
    float top = 0, right = 0, bottom = 0, left = 0;
    friend bool operator==(const SafeInsets&, const SafeInsets&) = default;
};

struct InputState {
    bool held = false;
    bool down = false;  // went down this frame
    bool up = false;    // went up this frame
    Vector2 position{0};
    int screenWidth = 540;
    int screenHeight = 960;
    bool multiTouchEnabled = true;
    SafeInsets safeInsets;
    float dpi = 0.0f;                     // the display's pixels per inch; 0 where the platform does not say
    std::vector<PointerEvent> pending;    // queued for the next frame
    std::vector<PointerEvent> thisFrame;  // applied at the start of this frame, in order

    void Queue(const PointerEvent& e) { pending.push_back(e); }
    // Moves the queued events into the frame state. Down and up in one frame both read true.
    void BeginFrame();
};

class Input {
public:
    // Only the primary pointer (button 0) exists; other buttons read as not pressed.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static Vector3 MousePosition();
    static int TouchCount();
    static bool MultiTouchEnabled();
    static void SetMultiTouchEnabled(bool enabled);
    static const std::vector<PointerEvent>& FrameEvents();
};

class Screen {
public:
    static int Width();
    static int Height();
    // The platform's insets (the web page's safe-area-inset-*, Android's window insets, or
    // --safe-area), in pixels of the screen. Values that are not finite or below zero read as
    // zero; insets that would leave less than a tenth of the screen are scaled down to leave it.
    static void SetSafeAreaInsets(const SafeInsets& insets);
    static SafeInsets SafeAreaInsets();
    // The part of the screen clear of the insets, in pixels with y up from the bottom edge.
    static Rect SafeArea();
    static Rect SafeAreaFor(int width, int height, const SafeInsets& insets);
    // Pixels per inch of the display (0: unknown).
    static float Dpi();
    static void SetDpi(float dpi);
};

// A file of timed pointer events, one per line: "<seconds> down|move|up <x> <y>"; '#' starts a
// comment. The same format is written by the recorder, so a recorded window session replays.
class PointerScript {
public:
    static std::vector<PointerEvent> Parse(std::istream& in, const std::string& fileName, std::string* error);
    static bool Load(const std::filesystem::path& file, std::vector<PointerEvent>& out, std::string* error);
    static std::string FormatEvent(const PointerEvent& e);
};

// Feeds a script's events into the world's input as their times come due.
class ScriptedInput {
public:
    explicit ScriptedInput(std::vector<PointerEvent> events) : m_events(std::move(events)) {}
    void Pump(InputState& input, double now);
    bool Finished() const { return m_next >= m_events.size(); }

private:
    std::vector<PointerEvent> m_events;
    size_t m_next = 0;
};

class InputRecorder {
public:
    bool Open(const std::filesystem::path& file, std::string* error);
    void Record(const PointerEvent& e);
    void Close();

private:
    std::ofstream m_out;
};

}  // namespace eng
