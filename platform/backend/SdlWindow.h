#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/Display.h"
#include "platform/core/Math.h"

namespace eng {

// A resizable SDL2 window with an OpenGL ES 3.0 context. Mouse and touch arrive as one pointer
// stream (SDL turns touches into mouse events; finger events themselves are ignored). It draws at
// its drawable size, which a high-DPI display makes larger than the window's size in points;
// pointer positions are mapped to the drawable's pixels. F11 and Alt+Enter switch desktop
// fullscreen on and off.
class SdlWindow final : public DisplayBackend {
public:
    // `samples` > 1 asks for a multisampled framebuffer (dropped if the driver refuses).
    static std::unique_ptr<SdlWindow> Open(const std::string& title, int width, int height, std::string* error,
                                           int samples = 4, bool fullscreen = false);

    // A pointer position from SDL (points, y down from the top) in the engine's terms: pixels of
    // the drawable, y up from the bottom edge.
    struct Mapping {
        int windowWidth, windowHeight;      // points
        int drawableWidth, drawableHeight;  // pixels
    };
    static Vector2 PointerPixels(const Mapping& mapping, int x, int y);
    ~SdlWindow() override;

    bool IsWindow() const override { return true; }
    void PumpEvents(World& world, InputRecorder* recorder, bool& quit, bool& back,
                    std::optional<bool>& pauseChange) override;
    // Clears to the backdrop colour.
    void BeginFrame() override;
    void Present() override;
    // A message box over the window (it waits for the player's OK).
    void ShowSaveFailure(const std::string& text) override;
    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    int Framebuffer() const override { return 0; }
    void KeepFrames() override { m_keepFrames = true; }
    // The last kept frame; before the first one is kept, the back buffer as it is now.
    bool WritePng(const std::string& path, std::string& error) override;
    bool TakeLowMemoryWarning() override {
        bool warned = m_lowMemory;
        m_lowMemory = false;
        return warned;
    }
    std::optional<bool> TakeFocusChange() override {
        auto change = m_focusChange;
        m_focusChange.reset();
        return change;
    }
    std::optional<bool> TakeFullscreenChange() override {
        auto change = m_fullscreenChange;
        m_fullscreenChange.reset();
        return change;
    }
    void WaitForEvents(int timeoutMs) override;
    bool VsyncRequested() const override { return m_vsync; }
    int RefreshRate() const override;
    // Reads the back buffer's pixels (RGBA, top row first).
    bool ReadPixels(std::vector<unsigned char>& rgba);

    bool Fullscreen() const;
    // Desktop fullscreen (the display's own mode, no mode switch) or the window as it was.
    bool SetFullscreen(bool on);
    // Hidden or minimised (or the app sent to the background by the system).
    bool InBackground() const { return m_inBackground; }

private:
    SdlWindow() = default;
    void RefreshSize();
    // Lets go of a held pointer where it is: its release would go to another window.
    void ReleasePointer(World& world, InputRecorder* recorder);
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    int m_width = 0;
    int m_height = 0;
    float m_dpi = 0.0f;
    Mapping m_mapping{1, 1, 1, 1};
    bool m_vsync = false;
    bool m_inBackground = false;
    bool m_appInBackground = false;
    bool m_hidden = false;
    bool m_minimised = false;
    bool m_pointerHeld = false;
    Vector2 m_pointerPosition{0};
    std::optional<bool> m_focusChange;
    std::optional<bool> m_fullscreenChange;
    bool m_lowMemory = false;
    bool m_keepFrames = false;
    std::vector<unsigned char> m_lastFrame;
};

// A headless run that draws nothing (no GPU needed).
class HeadlessDisplay final : public DisplayBackend {
public:
    HeadlessDisplay(int width, int height) : m_width(width), m_height(height) {}
    bool IsWindow() const override { return false; }
    void PumpEvents(World&, InputRecorder*, bool&, bool&, std::optional<bool>&) override {}
    void Present() override {}
    int Width() const override { return m_width; }
    int Height() const override { return m_height; }

private:
    int m_width;
    int m_height;
};

}  // namespace eng
