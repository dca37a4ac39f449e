/*
 * Starts OpenGL ES 3 with no window or display server and gives callers a framebuffer object to
 * draw into and read back. Create brings up the display, the context and the framebuffers in that
 * order, and every early return hands the half-built object to the destructor, which releases what
 * exists so far. Multisampled drawing goes to one framebuffer, and ReadPixels resolves it into a
 * second, single-sampled one before copying. All GL calls act on the thread's current context:
 * ReadPixels and the destructor make this one current themselves, while Finish and RendererName
 * use whatever is current.
 */
#include "platform/render/EglOffscreenContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>

namespace eng {

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

// The empty initial values tell the destructor how far Create got, so they must stay the "none"
// values of EGL and GL.
struct EglOffscreenContext::Impl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    int width = 0, height = 0, samples = 0;
    GLuint fbo = 0, color = 0, depth = 0;
    GLuint resolveFbo = 0, resolveColor = 0;  // only when multisampled
};

EglOffscreenContext::EglOffscreenContext() : m_impl(std::make_unique<Impl>()) {}

namespace {
// eglGetError also resets the stored error, so this has to run straight after the failed call,
// before any other EGL call on the thread.
std::string EglError(const char* what) {
    char buffer[96];
    std::snprintf(buffer, sizeof(buffer), "%s failed (EGL error 0x%04x)", what, static_cast<unsigned>(eglGetError()));
    return buffer;
}
}  // namespace

std::unique_ptr<EglOffscreenContext> EglOffscreenContext::Create(int width, int height, std::string& error,
                                                                 int samples) {
    if (width <= 0 || height <= 0) {
        error = "offscreen target needs a positive size";
        return nullptr;
    }
    std::unique_ptr<EglOffscreenContext> ctx(new EglOffscreenContext());
    Impl& m = *ctx->m_impl;
    m.width = width;
    m.height = height;

    // Asking with no display returns the client extensions, which are known before any display
    // exists. The result is null where EGL cannot answer that query.
    const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!extensions || !std::strstr(extensions, "EGL_MESA_platform_surfaceless")) {
        error = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless missing)";
        return nullptr;
    }
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        error = "eglGetPlatformDisplayEXT is not available";
        return nullptr;
    }
    m.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (m.display == EGL_NO_DISPLAY) {
        error = EglError("eglGetPlatformDisplayEXT(surfaceless)");
        return nullptr;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(m.display, &major, &minor)) {
        error = EglError("eglInitialize");
        // With no display set, the destructor returns at once instead of making EGL calls on a
        // display that never initialized.
        m.display = EGL_NO_DISPLAY;
        return nullptr;
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        error = EglError("eglBindAPI(GLES)");
        return nullptr;
    }
    // The surface type has to be named, because EGL otherwise asks for window support, which a
    // surfaceless platform does not offer. No pbuffer is created. Depth and sample counts are left
    // out since drawing goes to the framebuffer object, which brings its own.
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_ES3_BIT,
                                    EGL_SURFACE_TYPE,
                                    EGL_PBUFFER_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_ALPHA_SIZE,
                                    8,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches, so the count has to be checked as well.
    if (!eglChooseConfig(m.display, configAttribs, &config, 1, &count) || count == 0) {
        error = "no EGL config with GL ES 3 support";
        return nullptr;
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    m.context = eglCreateContext(m.display, config, EGL_NO_CONTEXT, contextAttribs);
    if (m.context == EGL_NO_CONTEXT) {
        error = EglError("eglCreateContext(GL ES 3.0)");
        return nullptr;
    }
    if (!ctx->MakeCurrent()) {
        error = EglError("eglMakeCurrent(surfaceless)");
        return nullptr;
    }

    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // A request for 8 samples on a driver limited to 4 gives 4, while 1, 0 or a negative number
    // gives 0. Nonzero m.samples therefore means at least 2, and the rest of the class reads it as
    // "a resolve framebuffer exists".
    m.samples = samples > 1 ? std::min(samples, static_cast<int>(maxSamples)) : 0;
    if (m.samples < 2) m.samples = 0;

    glGenFramebuffers(1, &m.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m.fbo);
    glGenRenderbuffers(1, &m.color);
    glBindRenderbuffer(GL_RENDERBUFFER, m.color);
    // Zero samples makes this ordinary single-sampled storage, so one path serves both cases.
    // Colour and depth need the same sample count or the framebuffer is incomplete.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, m.samples, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m.color);
    glGenRenderbuffers(1, &m.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, m.depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, m.samples, GL_DEPTH24_STENCIL8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m.depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "offscreen framebuffer is incomplete";
        return nullptr;
    }
    // glReadPixels cannot read a multisampled framebuffer, hence this second target. It has no
    // depth because only colour is resolved.
    if (m.samples) {
        glGenFramebuffers(1, &m.resolveFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m.resolveFbo);
        glGenRenderbuffers(1, &m.resolveColor);
        glBindRenderbuffer(GL_RENDERBUFFER, m.resolveColor);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m.resolveColor);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            error = "offscreen resolve framebuffer is incomplete";
            return nullptr;
        }
    }
    // Callers start with the drawing framebuffer bound, not the resolve one. The viewport must be
    // set because a context first made current without a surface starts with an empty one.
    glBindFramebuffer(GL_FRAMEBUFFER, m.fbo);
    glViewport(0, 0, width, height);
    error.clear();
    return ctx;
}

EglOffscreenContext::~EglOffscreenContext() {
    Impl& m = *m_impl;
    if (m.display == EGL_NO_DISPLAY) return;
    // Object names belong to a context, so deleting them with another one current could hit that
    // context's objects. Names still 0 after a partial Create are ignored by GL.
    if (m.context != EGL_NO_CONTEXT && MakeCurrent()) {
        GLuint fbos[] = {m.fbo, m.resolveFbo};
        GLuint rbs[] = {m.color, m.depth, m.resolveColor};
        glDeleteFramebuffers(2, fbos);
        glDeleteRenderbuffers(3, rbs);
    }
    // Unbinding first lets eglDestroyContext free the context now rather than when it stops being
    // current. The calling thread is left with no current context, so any other context used there
    // must be made current again.
    eglMakeCurrent(m.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m.context != EGL_NO_CONTEXT) eglDestroyContext(m.display, m.context);
    // The display stays initialized: EGL displays are per process and another context may
    // still use it.
}

bool EglOffscreenContext::MakeCurrent() {
    return eglMakeCurrent(m_impl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_impl->context) == EGL_TRUE;
}

RenderTarget EglOffscreenContext::Target() const { return {m_impl->fbo, m_impl->width, m_impl->height}; }
int EglOffscreenContext::Width() const { return m_impl->width; }
int EglOffscreenContext::Height() const { return m_impl->height; }

Image EglOffscreenContext::ReadPixels() {
    Impl& m = *m_impl;
    MakeCurrent();
    GLuint source = m.fbo;
    // A resolve needs identical source and destination rectangles, so it covers the whole target.
    if (m.samples) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m.resolveFbo);
        glBlitFramebuffer(0, 0, m.width, m.height, 0, 0, m.width, m.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        source = m.resolveFbo;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, source);
    Image image;
    image.width = m.width;
    image.height = m.height;
    // The cast comes first so the product is computed in size_t and not in int. A 4 by 2 image
    // takes 32 bytes.
    std::vector<uint8_t> raw(static_cast<size_t>(m.width) * m.height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m.width, m.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // Rebinds the drawing framebuffer so rendering can go on after a readback.
    glBindFramebuffer(GL_FRAMEBUFFER, m.fbo);
    // GL's first row is the bottom one.
    image.pixels.resize(raw.size());
    const size_t row = static_cast<size_t>(m.width) * 4;
    // With height 3, output row 0 comes from raw row 2 and output row 2 from raw row 0.
    for (int y = 0; y < m.height; ++y)
        std::memcpy(&image.pixels[static_cast<size_t>(y) * row], &raw[static_cast<size_t>(m.height - 1 - y) * row],
                    row);
    return image;
}

void EglOffscreenContext::Finish() { glFinish(); }

bool EglOffscreenContext::WritePng(const std::string& path, std::string* error) {
    return ReadPixels().WritePng(path, error);
}

std::string EglOffscreenContext::RendererName() const {
    const GLubyte* name = glGetString(GL_RENDERER);
    return name ? reinterpret_cast<const char*>(name) : "";
}

}  // namespace eng
