#include "platform/backend/SdlWindow.h"

#include <GLES3/gl3.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/render/RenderTypes.h"

namespace eng {

struct SdlWindow::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // Pointer events held back for the next frame (see PumpEvents).
    std::vector<PointerEvent> deferred;
    // An event taken off the queue while waiting in the background, handled at the next pump.
    std::optional<SDL_Event> waited;
};

Vector2 SdlWindow::PointerPixels(const Mapping& m, int x, int y) {
    const float sx = m.windowWidth > 0 ? static_cast<float>(m.drawableWidth) / static_cast<float>(m.windowWidth) : 1.0f;
    const float sy =
        m.windowHeight > 0 ? static_cast<float>(m.drawableHeight) / static_cast<float>(m.windowHeight) : 1.0f;
    return {static_cast<float>(x) * sx, static_cast<float>(m.drawableHeight) - static_cast<float>(y) * sy};
}

std::unique_ptr<SdlWindow> SdlWindow::Open(const std::string& title, int width, int height, std::string* error,
                                           int samples, bool fullscreen) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error) *error = std::string("cannot start SDL video: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 1 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 1 ? samples : 0);
    auto self = std::unique_ptr<SdlWindow>(new SdlWindow());
    self->m_impl = std::make_unique<Impl>();
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    self->m_impl->window =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!self->m_impl->window && samples > 1) {
        // Some drivers refuse multisampling; try once more without it.
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
        self->m_impl->window =
            SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    }
    if (!self->m_impl->window) {
        if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    // Smaller, a phone-shaped layout could keep its texts legible only by overlapping them.
    SDL_SetWindowMinimumSize(self->m_impl->window, std::min(width, 240), std::min(height, 400));
    self->m_impl->context = SDL_GL_CreateContext(self->m_impl->window);
    if (!self->m_impl->context) {
        if (error) *error = std::string("cannot create an OpenGL ES 3.0 context: ") + SDL_GetError();
        return nullptr;
    }
    self->m_vsync = SDL_GL_SetSwapInterval(1) == 0;
    self->RefreshSize();
    const Uint32 state = SDL_GetWindowFlags(self->m_impl->window);
    self->m_hidden = (state & SDL_WINDOW_HIDDEN) != 0;
    self->m_minimised = (state & SDL_WINDOW_MINIMIZED) != 0;  // the first pump reports it
    return self;
}

bool SdlWindow::Fullscreen() const {
    return (SDL_GetWindowFlags(m_impl->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

bool SdlWindow::SetFullscreen(bool on) {
    if (SDL_SetWindowFullscreen(m_impl->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning(std::string("cannot switch fullscreen ") + (on ? "on" : "off") + ": " + SDL_GetError());
        return false;
    }
    RefreshSize();
    return true;
}

int SdlWindow::RefreshRate() const {
    SDL_DisplayMode mode{};
    if (SDL_GetWindowDisplayMode(m_impl->window, &mode) != 0) return 0;
    return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
}

void SdlWindow::WaitForEvents(int timeoutMs) {
#ifndef __EMSCRIPTEN__
    // Taken, not peeked: a peek leaves SDL's end-of-poll marker ahead of the event, and the
    // next pump would stop there without seeing it.
    if (m_impl->waited) return;
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, timeoutMs) == 1) m_impl->waited = e;
#else
    (void)timeoutMs;  // the browser runs the loop; blocking would stall the page
#endif
}

void SdlWindow::ReleasePointer(World& world, InputRecorder* recorder) {
    if (!m_pointerHeld) return;
    m_pointerHeld = false;
    PointerEvent pe{world.Time().unscaledTime, PointerEvent::Type::Up, m_pointerPosition};
    if (!m_impl->deferred.empty()) {
        m_impl->deferred.push_back(pe);
        return;
    }
    world.Input().Queue(pe);
    if (recorder) recorder->Record(pe);
}

// Runs for half-opened windows too, so each handle is tested. The context goes before the window
// it was made for, and the subsystems last, balancing the SDL_InitSubSystem in Open.
SdlWindow::~SdlWindow() {
    if (!m_impl) return;
    if (m_impl->context) SDL_GL_DeleteContext(m_impl->context);
    if (m_impl->window) SDL_DestroyWindow(m_impl->window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void SdlWindow::RefreshSize() {
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(m_impl->window, &w, &h);
    SDL_GL_GetDrawableSize(m_impl->window, &pw, &ph);
    m_width = pw > 0 ? pw : w;
    m_height = ph > 0 ? ph : h;
    m_mapping = {w, h, m_width, m_height};
    // SDL reports the display's density in window points; the drawable may hold more pixels. In a
    // browser it is already per drawable pixel: 96 a CSS pixel times devicePixelRatio.
    float ddpi = 0.0f;
#ifdef __EMSCRIPTEN__
    const float pixelsPerPoint = 1.0f;
#else
    const float pixelsPerPoint = std::max(w > 0 ? static_cast<float>(m_width) / static_cast<float>(w) : 1.0f,
                                          h > 0 ? static_cast<float>(m_height) / static_cast<float>(h) : 1.0f);
#endif
    const int display = SDL_GetWindowDisplayIndex(m_impl->window);
    if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && std::isfinite(ddpi) &&
        ddpi >= 50.0f && ddpi <= 1500.0f)
        m_dpi = ddpi * pixelsPerPoint;
    else m_dpi = 0.0f;
}

void SdlWindow::PumpEvents(World& world, InputRecorder* recorder, bool& quit, bool& back,
                           std::optional<bool>& pauseChange) {
    SDL_Event e;
    double now = world.Time().unscaledTime;
    // A fast click brings its press and its release in one frame; the frame would then see the
    // pointer already up, and whatever waits for a held pointer would miss the click. So a
    // release that follows a press of the same frame, and everything after it, waits for the
    // next frame: every press is held for at least one frame, as a finger's is.
    bool pressedThisFrame = false;
    std::vector<PointerEvent> waiting;
    waiting.swap(m_impl->deferred);
    auto queue = [&](PointerEvent pe) {
        if (!m_impl->deferred.empty() || (pe.type == PointerEvent::Type::Up && pressedThisFrame)) {
            m_impl->deferred.push_back(pe);
            return;
        }
        if (pe.type == PointerEvent::Type::Down) pressedThisFrame = true;
        if (pe.type == PointerEvent::Type::Up) m_pointerHeld = false;
        pe.time = now;
        world.Input().Queue(pe);
        if (recorder) recorder->Record(pe);
    };
    for (const PointerEvent& pe : waiting) queue(pe);
    // The drawable can change size without a size event of the window (moved to a display of
    // another pixel density), so the mapping is read afresh every frame.
    RefreshSize();
    auto pointer = [&](PointerEvent::Type type, int x, int y) {
        const Vector2 at = PointerPixels(m_mapping, x, y);
        if (type == PointerEvent::Type::Down) m_pointerHeld = true;
        m_pointerPosition = at;
        queue(PointerEvent{now, type, at});
    };
    auto toggleFullscreen = [&] {
        const bool on = !Fullscreen();
        if (SetFullscreen(on)) m_fullscreenChange = on;
    };
    auto next = [&] {
        if (m_impl->waited) {
            e = *m_impl->waited;
            m_impl->waited.reset();
            return true;
        }
        return SDL_PollEvent(&e) == 1;
    };
    while (next()) {
        switch (e.type) {
            case SDL_QUIT: quit = true; break;
            case SDL_KEYDOWN: {
                const SDL_Keycode key = e.key.keysym.sym;
                const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
                if (key == SDLK_ESCAPE || key == SDLK_AC_BACK) back = true;
                if (!e.key.repeat && (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))))
                    toggleFullscreen();
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT) pointer(PointerEvent::Type::Down, e.button.x, e.button.y);
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT) pointer(PointerEvent::Type::Up, e.button.x, e.button.y);
                break;
            case SDL_MOUSEMOTION: pointer(PointerEvent::Type::Move, e.motion.x, e.motion.y); break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_DISPLAY_CHANGED: RefreshSize(); break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        ReleasePointer(world, recorder);
                        m_focusChange = false;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: m_focusChange = true; break;
                    case SDL_WINDOWEVENT_HIDDEN: m_hidden = true; break;
                    case SDL_WINDOWEVENT_MINIMIZED: m_minimised = true; break;
                    // A window shown again is in sight, whether or not its restore was reported.
                    case SDL_WINDOWEVENT_SHOWN: m_hidden = m_minimised = false; break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED: m_minimised = false; break;
                    default: break;
                }
                break;
            case SDL_APP_WILLENTERBACKGROUND: m_appInBackground = true; break;
            case SDL_APP_DIDENTERFOREGROUND: m_appInBackground = false; break;
            case SDL_APP_TERMINATING: quit = true; break;
            case SDL_APP_LOWMEMORY: m_lowMemory = true; break;
            default: break;
        }
    }
    // Decided once the queue is empty, so a frame that saw both hide and show changes nothing.
    const bool background = m_appInBackground || m_hidden || m_minimised;
    if (background != m_inBackground) {
        m_inBackground = background;
        pauseChange = background;
        if (background) ReleasePointer(world, recorder);
    }
    world.Input().screenWidth = m_width;
    world.Input().screenHeight = m_height;
    world.Input().dpi = m_dpi;
}

void SdlWindow::BeginFrame() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, m_width, m_height);
    glClearColor(0.09f, 0.11f, 0.16f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

bool SdlWindow::ReadPixels(std::vector<unsigned char>& rgba) {
    // RGBA rows are a multiple of four bytes, so GL's default pack alignment adds no padding and
    // the buffer size is exact.
    rgba.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 4, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL rows are bottom-up.
    size_t row = static_cast<size_t>(m_width) * 4;
    std::vector<unsigned char> tmp(row);
    // Swaps rows from the outside in; with an odd height the middle row stays put. For 5 rows, 0
    // swaps with 4 and 1 with 3.
    for (int y = 0; y < m_height / 2; ++y) {
        unsigned char* a = rgba.data() + static_cast<size_t>(y) * row;
        unsigned char* b = rgba.data() + static_cast<size_t>(m_height - 1 - y) * row;
        std::copy(a, a + row, tmp.data());
        std::copy(b, b + row, a);
        std::copy(tmp.data(), tmp.data() + row, b);
    }
    return glGetError() == GL_NO_ERROR;
}

void SdlWindow::ShowSaveFailure(const std::string& text) {
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Lather: progress not saved", text.c_str(), m_impl->window) != 0)
        Log::Error(std::string("cannot show the save failure to the player: ") + SDL_GetError());
}

void SdlWindow::Present() {
    // The read must come before the swap, since the back buffer's contents are undefined
    // afterwards.
    if (m_keepFrames) ReadPixels(m_lastFrame);
    SDL_GL_SwapWindow(m_impl->window);
}

// Also turns frame keeping on, so later calls get the frame of the latest Present.
bool SdlWindow::WritePng(const std::string& path, std::string& error) {
    m_keepFrames = true;
    if (m_lastFrame.empty()) ReadPixels(m_lastFrame);
    Image image;
    image.width = m_width;
    image.height = m_height;
    image.pixels.assign(m_lastFrame.begin(), m_lastFrame.end());
    // The kept frame has the size it was drawn at, while m_width and m_height follow resizes. An
    // 800x600 frame holds 1,920,000 bytes; after a resize to 1024x768 the image would need
    // 3,145,728, so it is refused.
    if (image.pixels.size() != static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 4) {
        error = "the window changed size since its last frame";
        return false;
    }
    return image.WritePng(path, &error);
}

}  // namespace eng
