#pragma once
#include <memory>
#include <string>

#include "platform/backend/Application.h"

namespace eng {

// A resizable SDL2 window with an OpenGL ES 3.0 context. Mouse and touch arrive as one pointer
// stream (SDL turns touches into mouse events; finger events themselves are ignored).
class SdlWindow final : public DisplayBackend {
public:
    static std::unique_ptr<SdlWindow> Open(const std::string& title, int width, int height, std::string* error);
    ~SdlWindow() override;

    bool IsWindow() const override { return true; }
    void PumpEvents(World& world, InputRecorder* recorder, bool& quit, bool& back,
                    std::optional<bool>& pauseChange) override;
    void Present() override;
    // A message box over the window (it waits for the player's OK).
    void ShowSaveFailure(const std::string& text) override;
    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    // Clears the default framebuffer (used when nothing else draws).
    void Clear(float r, float g, float b);
    // Reads the last presented frame's pixels (RGBA, top row first).
    bool ReadPixels(std::vector<unsigned char>& rgba);
    // True once after the platform warned that memory is low.
    bool TakeLowMemoryWarning() {
        bool warned = m_lowMemory;
        m_lowMemory = false;
        return warned;
    }

private:
    SdlWindow() = default;
    void RefreshSize();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    int m_width = 0;
    int m_height = 0;
    float m_pixelScaleX = 1.0f;
    float m_pixelScaleY = 1.0f;
    bool m_lowMemory = false;
};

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
