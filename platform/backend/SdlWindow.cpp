#include "platform/backend/SdlWindow.h"

#include <GLES3/gl3.h>
#include <SDL.h>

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
};

std::unique_ptr<SdlWindow> SdlWindow::Open(const std::string& title, int width, int height, std::string* error,
                                           int samples) {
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
    self->m_impl->context = SDL_GL_CreateContext(self->m_impl->window);
    if (!self->m_impl->context) {
        if (error) *error = std::string("cannot create an OpenGL ES 3.0 context: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_SetSwapInterval(1);
    self->RefreshSize();
    return self;
}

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
    m_pixelScaleX = w > 0 ? static_cast<float>(m_width) / static_cast<float>(w) : 1.0f;
    m_pixelScaleY = h > 0 ? static_cast<float>(m_height) / static_cast<float>(h) : 1.0f;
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
        pe.time = now;
        world.Input().Queue(pe);
        if (recorder) recorder->Record(pe);
    };
    for (const PointerEvent& pe : waiting) queue(pe);
    auto pointer = [&](PointerEvent::Type type, int x, int y) {
        // SDL's y grows downwards; the engine's grows upwards from the bottom edge.
        queue(PointerEvent{now,
                           type,
                           {static_cast<float>(x) * m_pixelScaleX,
                            static_cast<float>(m_height) - static_cast<float>(y) * m_pixelScaleY}});
    };
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: quit = true; break;
            case SDL_KEYDOWN:
                if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) back = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT) pointer(PointerEvent::Type::Down, e.button.x, e.button.y);
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT) pointer(PointerEvent::Type::Up, e.button.x, e.button.y);
                break;
            case SDL_MOUSEMOTION: pointer(PointerEvent::Type::Move, e.motion.x, e.motion.y); break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED: RefreshSize(); break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                    case SDL_WINDOWEVENT_HIDDEN:  // a browser's page hidden
                    case SDL_WINDOWEVENT_MINIMIZED: pauseChange = true; break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_RESTORED: pauseChange = false; break;
                    default: break;
                }
                break;
            case SDL_APP_WILLENTERBACKGROUND: pauseChange = true; break;
            case SDL_APP_DIDENTERFOREGROUND: pauseChange = false; break;
            case SDL_APP_TERMINATING: quit = true; break;
            case SDL_APP_LOWMEMORY: m_lowMemory = true; break;
            default: break;
        }
    }
    world.Input().screenWidth = m_width;
    world.Input().screenHeight = m_height;
}

void SdlWindow::BeginFrame() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, m_width, m_height);
    glClearColor(0.09f, 0.11f, 0.16f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

bool SdlWindow::ReadPixels(std::vector<unsigned char>& rgba) {
    rgba.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 4, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL rows are bottom-up.
    size_t row = static_cast<size_t>(m_width) * 4;
    std::vector<unsigned char> tmp(row);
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
    if (m_keepFrames) ReadPixels(m_lastFrame);
    SDL_GL_SwapWindow(m_impl->window);
}

bool SdlWindow::WritePng(const std::string& path, std::string& error) {
    m_keepFrames = true;
    if (m_lastFrame.empty()) ReadPixels(m_lastFrame);
    Image image;
    image.width = m_width;
    image.height = m_height;
    image.pixels.assign(m_lastFrame.begin(), m_lastFrame.end());
    if (image.pixels.size() != static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 4) {
        error = "the window changed size since its last frame";
        return false;
    }
    return image.WritePng(path, &error);
}

}  // namespace eng
