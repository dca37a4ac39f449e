#pragma once
// What the application loop needs from a display: events in, frames out, and the frame as a
// picture. A window, an offscreen target and a plain headless run each answer for themselves.
#include <optional>
#include <string>

namespace eng {

class World;
class InputRecorder;

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;
    virtual bool IsWindow() const = 0;
    // Pumps platform events into the world; sets quit when the platform asks to close, and
    // pauseChange when the app goes to the background (a window hidden or minimised) or returns.
    virtual void PumpEvents(World& world, InputRecorder* recorder, bool& quit, bool& back,
                            std::optional<bool>& pauseChange) = 0;
    // Before the world steps: prepares the frame (a window clears to the backdrop colour, which
    // the renderer, when present, draws over with its cameras' clear colours).
    virtual void BeginFrame() {}
    virtual void Present() = 0;
    // Tells the player that progress could not be saved (a window shows it; headless runs
    // report it through their exit status instead).
    virtual void ShowSaveFailure(const std::string& /*text*/) {}
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // The GL framebuffer frames are drawn into (0: a window's own), or -1 when nothing is drawn.
    virtual int Framebuffer() const { return -1; }
    // From now on every presented frame stays readable for WritePng (a window's back buffer is
    // gone after the swap).
    virtual void KeepFrames() {}
    // Writes the last drawn frame as a PNG. False with the reason in `error`.
    virtual bool WritePng(const std::string& path, std::string& error) {
        (void)path;
        error = "this run draws nothing (headless without --offscreen)";
        return false;
    }
    // True once after the platform warned that memory is low.
    virtual bool TakeLowMemoryWarning() { return false; }
    // The keyboard focus gained (true) or lost since the last call, if it changed.
    virtual std::optional<bool> TakeFocusChange() { return std::nullopt; }
    // The fullscreen state the player switched to since the last call, if they did.
    virtual std::optional<bool> TakeFullscreenChange() { return std::nullopt; }
    // Waits until a platform event arrives or `timeoutMs` has passed (a window in the
    // background waits here instead of drawing). Returns at once where nothing can arrive.
    virtual void WaitForEvents(int /*timeoutMs*/) {}
    // Whether the buffer swap was asked to wait for the display, and the display's refresh
    // rate (0: unknown).
    virtual bool VsyncRequested() const { return false; }
    virtual int RefreshRate() const { return 0; }
};

}  // namespace eng
