#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/Display.h"

namespace eng {

// A resizable SDL2 window with an OpenGL ES 3.0 context. Mouse and touch arrive as one pointer
// stream (SDL turns touches into mouse events; finger events themselves are ignored).
class SdlWindow final : public DisplayBackend {
public:
    // `samples` > 1 asks for a multisampled framebuffer (dropped if the driver refuses).
    static std::unique_ptr<SdlWindow> Open(const std::string& title, int width, int height, std::string* error,
                                           int samples = 4);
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
    // Reads the back buffer's pixels (RGBA, top row first).
    bool ReadPixels(std::vector<unsigned char>& rgba);

private:
    SdlWindow() = default;
    void RefreshSize();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    int m_width = 0;
    int m_height = 0;
    float m_pixelScaleX = 1.0f;
    float m_pixelScaleY = 1.0f;
    float m_dpi = 0.0f;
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
