/*
 * Draws a frame with OpenGL ES 3: the render queue sorts and batches the frame, and the code here
 * turns those batches into buffers, uniforms and draw calls. Each target goes through clear,
 * background, packing and upload of the dynamic geometry, opaque items, transparent items and
 * finally UI. Meshes and textures are copied to the GPU on first use, keyed by id and refreshed
 * when their version changes, and copies left idle are released periodically. GL state carries
 * over from step to step, so the order of the steps matters. A second renderer does only the queue
 * work and issues no GL calls.
 */
#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <glm/gtc/matrix_access.hpp>

#include "platform/core/Log.h"
#include "platform/render/GlShaders.h"
#include "platform/render/Renderer.h"

namespace eng {

// Builds the same queue and statistics as the GL renderer but stops there, so batching can be
// examined without a GL context.
void NullRenderer::Render(const Frame& frame, const RenderTarget& target) {
    m_queue.Build(frame, target.width, target.height);
    m_stats = m_queue.Stats(frame);
    ++m_frames;
}

namespace {

// The strides must agree with both the code that packs the floats and the attribute pointers that
// read them. Here 20 floats make 80 bytes: the matrix takes bytes 0 to 63 and the tint 64 to 79.
constexpr GLuint kInstanceStride = 20 * sizeof(float);  // mat4 model + vec4 tint
constexpr GLuint kMeshStride = 12 * sizeof(float);      // position, normal, uv, colour
constexpr GLuint kParticleStride = 9 * sizeof(float);   // centre+size, colour, rotation
constexpr GLuint kLineStride = 9 * sizeof(float);       // position, uv, colour
constexpr GLuint kUiStride = 8 * sizeof(float);         // position, uv, colour
constexpr GLuint kMergedStride = 13 * sizeof(float);    // a mesh vertex and its slot

// One linked program with its uniform locations. GL ignores a write to location -1, so the shared
// uniform setters can run on a program that lacks some of these uniforms.
struct Program {
    GLuint id = 0;
    GLint viewProj = -1, cameraPos = -1, lightDir = -1, lightColor = -1, sky = -1, ground = -1;
    GLint color = -1, texture = -1, useTexture = -1, rimPower = -1, rimIntensity = -1, specular = -1;
    GLint shininess = -1, iridescence = -1, cameraRight = -1, cameraUp = -1, additive = -1;
    GLint screenSize = -1, topColor = -1, bottomColor = -1, vignette = -1;
    GLint models = -1, tints = -1, matColors = -1, matParams = -1;
};

// Returns a shader the caller must delete, or 0 with the stage name and the driver's log in
// `error`. The failed shader object is already deleted in that case.
GLuint Compile(GLenum type, const char* source, std::string& error) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Compiles both stages, links them and looks up the uniforms. On failure it returns false with the
// reason in `error`, and `p.id` is 0 if it started that way.
bool Link(Program& p, const char* vs, const char* fs, std::string& error) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return false;
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return false;
    }
    p.id = glCreateProgram();
    glAttachShader(p.id, v);
    glAttachShader(p.id, f);
    glLinkProgram(p.id);
    // Deleting an attached shader only marks it; GL frees it together with the program. Doing it
    // before the status check covers the success and failure paths alike.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = GL_FALSE;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p.id, sizeof(log), nullptr, log);
        error = std::string("program link: ") + log;
        glDeleteProgram(p.id);
        p.id = 0;
        return false;
    }
    // A uniform the program does not use comes back as -1, which is why one list of names can
    // serve all the programs.
    auto loc = [&](const char* name) { return glGetUniformLocation(p.id, name); };
    p.viewProj = loc("uViewProj");
    p.cameraPos = loc("uCameraPos");
    p.lightDir = loc("uLightDir");
    p.lightColor = loc("uLightColor");
    p.sky = loc("uSkyColor");
    p.ground = loc("uGroundColor");
    p.color = loc("uColor");
    p.texture = loc("uTexture");
    p.useTexture = loc("uUseTexture");
    p.rimPower = loc("uRimPower");
    p.rimIntensity = loc("uRimIntensity");
    p.specular = loc("uSpecular");
    p.shininess = loc("uShininess");
    p.iridescence = loc("uIridescence");
    p.cameraRight = loc("uCameraRight");
    p.cameraUp = loc("uCameraUp");
    p.additive = loc("uAdditive");
    p.screenSize = loc("uScreenSize");
    p.topColor = loc("uTopColor");
    p.bottomColor = loc("uBottomColor");
    p.vignette = loc("uVignette");
    p.models = loc("uModels");
    p.tints = loc("uTints");
    p.matColors = loc("uMatColors");
    p.matParams = loc("uMatParams");
    return true;
}

// The GPU copy of one mesh. `version` tells whether the buffers still match the mesh, `used`
// records a request since the last sweep, and `owner` lets Prune notice that the mesh itself is
// gone. An index count of 0 means there is nothing to draw.
struct MeshGpu {
    std::weak_ptr<const Mesh> owner;  // not used for lookup; keeps no mesh alive
    const Mesh* raw = nullptr;
    uint64_t version = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    bool used = false;
};

struct TextureGpu {
    const Texture* raw = nullptr;
    uint64_t version = 0;
    GLuint id = 0;
    bool used = false;
};

// Grows a buffer when needed and uploads `bytes`.
void Upload(GLenum target, GLuint buffer, GLsizeiptr& capacity, const void* data, GLsizeiptr bytes) {
    // The binding stays in place afterwards. For an index buffer it is stored in the bound vertex
    // array, so the caller must bind the intended vertex array before uploading indices.
    glBindBuffer(target, buffer);
    if (bytes > capacity) {
        // Growing to at least double keeps reallocations rare as a scene grows. With a capacity of
        // 100 bytes, a request for 120 allocates 200 and a request for 500 allocates 500.
        capacity = std::max<GLsizeiptr>(bytes, capacity * 2);
        // This replaces the storage and drops the old contents, which is fine because the whole
        // payload is then written from offset 0.
        glBufferData(target, capacity, nullptr, GL_STREAM_DRAW);
    }
    if (bytes > 0) glBufferSubData(target, 0, bytes, data);
}

}  // namespace

// All GL objects and per-frame working memory of the renderer. `initialized` and `failed` record
// the outcome of the one setup attempt. The queue must be built for the same frame before Draw
// runs, since the queue holds indices into that frame's lists.
struct GlRenderer::Impl {
    bool initialized = false;
    bool failed = false;
    Program lit, unlit, bubble, particle, line, ui, gradient, litMerged, unlitMerged;
    GLuint instanceVbo = 0, particleVbo = 0, quadVbo = 0, lineVbo = 0, lineIbo = 0, uiVbo = 0, uiIbo = 0;
    GLsizeiptr instanceCap = 0, particleCap = 0, lineCap = 0, lineIndexCap = 0, uiCap = 0, uiIndexCap = 0;
    GLuint particleVao = 0, lineVao = 0, uiVao = 0, gradientVao = 0;
    // The merged calls' geometry, rebuilt only when the meshes in their slots change.
    GLuint mergedVao = 0, mergedVbo = 0, mergedIbo = 0;
    // The meshes the merged buffers were built from, and the same list for the current frame.
    // Comparing the two decides whether BuildMerged has work to do.
    std::vector<uint64_t> mergedKey, mergedKeyNow;
    std::vector<uint32_t> mergedIndexOffsets, mergedIndexCounts;  // per merged call
    std::vector<float> mergedVertices, slotData;
    std::vector<uint32_t> mergedIndices;
    std::unordered_map<uint64_t, MeshGpu> meshes;       // by Mesh::Id
    std::unordered_map<uint64_t, TextureGpu> textures;  // by Texture::Id
    // Per-frame staging, kept between frames so steady state does not allocate.
    RenderQueue queue;
    std::vector<float> instanceData, particleData, lineVertices, uiVertices, meshStaging;
    std::vector<uint32_t> lineIndices, uiIndices;
    std::vector<uint32_t> lineIndexOffsets, lineIndexCounts;
    std::vector<uint32_t> particleOffsets;
    std::vector<uint32_t> sortedInstances;
    std::vector<float> instanceDepth;
    std::vector<uint64_t> stale;
    std::vector<uint8_t> flipped;
    int frameCounter = 0;
    int drawCalls = 0;  // issued in the last Draw

    bool Init(std::string& error);
    void Destroy();
    MeshGpu* MeshFor(const std::shared_ptr<Mesh>& mesh);
    GLuint TextureFor(const Texture* texture);
    void Prune();
    void SetFrameUniforms(const Program& p, const Frame& f, const glm::mat4& viewProj);
    void SetMaterialUniforms(const Program& p, const Material& m);
    void ApplyBlend(const Material* m, bool transparentPass);
    // Picks the program for an instanced mesh. A kind other than Lit or Bubble, Particle included,
    // is drawn as unlit.
    const Program& ProgramFor(ShaderKind kind) const {
        switch (kind) {
            case ShaderKind::Lit: return lit;
            case ShaderKind::Bubble: return bubble;
            default: return unlit;
        }
    }
    // What every scene draw of a frame needs from the camera.
    struct SceneView {
        glm::mat4 viewProj;
        glm::vec3 right, up;  // for billboards
    };
    // One frame, step by step in the order they run.
    void Draw(const Frame& frame, const RenderTarget& target);
    void BeginTarget(const CameraData& cam, const RenderTarget& target);  // viewport, clear
    void DrawBackground(const Frame& frame);
    void PackInstances(const Frame& frame);  // every instanced batch's transforms and tints
    void PackParticles(const Frame& frame);
    void BuildMerged(const Frame& frame);  // the merged calls' geometry, when it changed
    void BuildLines(const Frame& frame, const glm::vec3& cameraPos, const glm::vec3& cameraForward, bool ortho);
    void UploadLines();
    void BeginScene(const CameraData& cam);  // depth and winding
    void DrawQueued(const Frame& frame, const SceneView& view, const RenderQueue::Item& item, bool transparentPass);
    void DrawMeshBatch(const Frame& frame, const SceneView& view, uint32_t index, bool transparentPass);
    void DrawMergedBatch(const Frame& frame, const SceneView& view, uint32_t index, bool transparentPass);
    void SetSlotUniforms(const Program& p, const Frame& frame, const RenderQueue::MergedBatch& call);
    void DrawLineGroup(const Frame& frame, const SceneView& view, uint32_t index, bool transparentPass);
    void DrawParticleRun(const Frame& frame, const SceneView& view, uint32_t index);
    void BuildUiQuads(const Frame& frame);
    void DrawUi(const Frame& frame, const RenderTarget& target);
    void EndTarget();  // the GL state the next target starts from
};

// Links the programs, then creates the buffers and vertex arrays that live as long as the
// renderer. Linking stops at the first failure, leaving that program's message in `error` before a
// buffer has been created.
bool GlRenderer::Impl::Init(std::string& error) {
    if (!Link(lit, shaders::kMeshVertex, shaders::kLitFragment, error) ||
        !Link(unlit, shaders::kMeshVertex, shaders::kUnlitFragment, error) ||
        !Link(bubble, shaders::kMeshVertex, shaders::kBubbleFragment, error) ||
        !Link(particle, shaders::kParticleVertex, shaders::kParticleFragment, error) ||
        !Link(line, shaders::kLineVertex, shaders::kUnlitFragment, error) ||
        !Link(ui, shaders::kUiVertex, shaders::kUiFragment, error) ||
        !Link(gradient, shaders::kGradientVertex, shaders::kGradientFragment, error) ||
        !Link(litMerged, shaders::kMergedMeshVertex, shaders::kLitMergedFragment, error) ||
        !Link(unlitMerged, shaders::kMergedMeshVertex, shaders::kUnlitMergedFragment, error))
        return false;
    // SetSlotUniforms uploads one array element per slot, so the queue's slot limit and the
    // shaders' constant have to be the same number.
    static_assert(RenderQueue::kMergedSlots == static_cast<uint32_t>(shaders::kMergedSlots));

    GLuint buffers[7];
    glGenBuffers(7, buffers);
    instanceVbo = buffers[0];
    particleVbo = buffers[1];
    quadVbo = buffers[2];
    lineVbo = buffers[3];
    lineIbo = buffers[4];
    uiVbo = buffers[5];
    uiIbo = buffers[6];
    GLuint vaos[4];
    glGenVertexArrays(4, vaos);
    particleVao = vaos[0];
    lineVao = vaos[1];
    uiVao = vaos[2];
    gradientVao = vaos[3];

    // Corners run bottom-left, bottom-right, top-left, top-right, the order a four-vertex triangle
    // strip needs. The first set is a unit square for billboards and the second covers clip space
    // for the background. Both share one buffer, with the second starting at byte 32.
    const float quad[] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    const float fullScreen[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad) + sizeof(fullScreen), nullptr, GL_STATIC_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(quad), quad);
    glBufferSubData(GL_ARRAY_BUFFER, sizeof(quad), sizeof(fullScreen), fullScreen);

    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    // Attributes 1 to 3 advance once per billboard instead of once per corner. Their pointers are
    // left to DrawParticleRun because the start offset differs for each run.
    for (GLuint a = 1; a <= 3; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }

    glBindVertexArray(gradientVao);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(sizeof(quad)));

    glBindVertexArray(lineVao);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
    // The index buffer binding is recorded in the bound vertex array, so draws that bind `lineVao`
    // later find their indices without binding them again.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, lineIbo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kLineStride, nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kLineStride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, kLineStride, reinterpret_cast<const void*>(5 * sizeof(float)));

    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, kUiStride, nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kUiStride, reinterpret_cast<const void*>(2 * sizeof(float)));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, kUiStride, reinterpret_cast<const void*>(4 * sizeof(float)));

    glGenVertexArrays(1, &mergedVao);
    glGenBuffers(1, &mergedVbo);
    glGenBuffers(1, &mergedIbo);
    glBindVertexArray(mergedVao);
    glBindBuffer(GL_ARRAY_BUFFER, mergedVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mergedIbo);
    // Component counts of position, normal, uv, colour and slot. Accumulating them gives byte
    // offsets 0, 12, 24, 32 and 48 in the 52-byte vertex.
    const GLint sizes[5] = {3, 3, 2, 4, 1};
    size_t offset = 0;
    for (GLuint a = 0; a < 5; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, kMergedStride, reinterpret_cast<const void*>(offset));
        offset += sizes[a] * sizeof(float);
    }
    // Leaves no vertex array bound, so a later index buffer bind cannot change one of these by
    // accident.
    glBindVertexArray(0);
    return true;
}

// Deletes the GL objects, so the context that created them must be current. Without a successful
// setup it returns at once, which also makes a repeated call harmless.
void GlRenderer::Impl::Destroy() {
    if (!initialized) return;
    for (Program* p : {&lit, &unlit, &bubble, &particle, &line, &ui, &gradient, &litMerged, &unlitMerged})
        if (p->id) glDeleteProgram(p->id);
    glDeleteVertexArrays(1, &mergedVao);
    glDeleteBuffers(1, &mergedVbo);
    glDeleteBuffers(1, &mergedIbo);
    // The key describes the contents of the buffers just deleted, so it has to go with them.
    mergedKey.clear();
    GLuint buffers[] = {instanceVbo, particleVbo, quadVbo, lineVbo, lineIbo, uiVbo, uiIbo};
    glDeleteBuffers(7, buffers);
    GLuint vaos[] = {particleVao, lineVao, uiVao, gradientVao};
    glDeleteVertexArrays(4, vaos);
    for (auto& [id, m] : meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [id, t] : textures) glDeleteTextures(1, &t.id);
    meshes.clear();
    textures.clear();
    initialized = false;
}

// Returns the GPU copy of a mesh, uploading it when it is new or its version has changed. The
// pointer stays good while other meshes are added, because the map does not move its elements, but
// Prune may erase the entry.
MeshGpu* GlRenderer::Impl::MeshFor(const std::shared_ptr<Mesh>& mesh) {
    MeshGpu& gpu = meshes[mesh->Id()];
    gpu.used = true;
    if (gpu.vao && gpu.version == mesh->Version()) return &gpu;
    if (std::string problem = mesh->Validate(); !problem.empty()) {
        Log::Error("mesh '" + mesh->name + "': " + problem + "; not drawn");
        // Storing the version with a zero index count makes DrawMeshBatch skip the mesh. Buffers
        // from an earlier valid version are kept and filled again once the mesh has changed and
        // passes validation.
        gpu.version = mesh->Version();
        gpu.indexCount = 0;
        return &gpu;
    }
    if (!gpu.vao) {
        glGenVertexArrays(1, &gpu.vao);
        glGenBuffers(1, &gpu.vbo);
        glGenBuffers(1, &gpu.ibo);
    }
    gpu.owner = mesh;
    gpu.raw = mesh.get();
    gpu.version = mesh->Version();
    const size_t n = mesh->VertexCount();
    meshStaging.resize(n * 12);
    const auto& pos = mesh->Positions();
    const auto& nor = mesh->Normals();
    const auto& uvs = mesh->Uvs();
    const auto& col = mesh->Colors();
    for (size_t i = 0; i < n; ++i) {
        float* v = &meshStaging[i * 12];
        // Missing streams get neutral values (normal up, uv zero, white), so one vertex layout
        // fits all meshes. BuildMerged uses the same defaults and must stay in step, or a mesh
        // would look different when merged.
        glm::vec3 nn = nor.empty() ? glm::vec3(0, 1, 0) : nor[i];
        glm::vec2 uv = uvs.empty() ? glm::vec2(0.0f) : uvs[i];
        glm::vec4 c = col.empty() ? glm::vec4(1.0f) : col[i];
        const float values[12] = {pos[i].x, pos[i].y, pos[i].z, nn.x, nn.y, nn.z, uv.x, uv.y, c.r, c.g, c.b, c.a};
        std::copy(values, values + 12, v);
    }
    // The vertex array is bound first so that it records both the index buffer and the attribute
    // pointers set below.
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(meshStaging.size() * sizeof(float)), meshStaging.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->Indices().size() * sizeof(uint32_t)),
                 mesh->Indices().data(), GL_STATIC_DRAW);
    gpu.indexCount = static_cast<GLsizei>(mesh->Indices().size());
    const GLint sizes[4] = {3, 3, 2, 4};
    size_t offset = 0;
    for (GLuint a = 0; a < 4; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, kMeshStride, reinterpret_cast<const void*>(offset));
        offset += sizes[a] * sizeof(float);
    }
    // Attributes 4 to 7 are the four columns of the model matrix and 8 is the tint, each advancing
    // once per instance. DrawMeshBatch sets their pointers, since each batch starts elsewhere in
    // the instance buffer.
    for (GLuint a = 4; a <= 8; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    return &gpu;
}

// Returns the GL texture for `texture`, with null standing for plain white. An unchanged texture
// returns early without being bound, so callers bind the result themselves. An upload binds to the
// active unit, so callers select unit 0 first. Format, filter and wrap settings are read only
// during an upload.
GLuint GlRenderer::Impl::TextureFor(const Texture* texture) {
    if (!texture) texture = Texture::White().get();
    TextureGpu& gpu = textures[texture->Id()];
    gpu.used = true;
    if (gpu.id && gpu.version == texture->Version()) return gpu.id;
    if (!gpu.id) glGenTextures(1, &gpu.id);
    gpu.raw = texture;
    gpu.version = texture->Version();
    glBindTexture(GL_TEXTURE_2D, gpu.id);
    const bool alpha = texture->PixelFormat() == Texture::Format::Alpha8;
    const int w = texture->Width(), h = texture->Height();
    const size_t row = static_cast<size_t>(w) * (alpha ? 1 : 4);
    // Rows are stored top first; GL's first row is v = 0, the bottom. An alpha texture goes up as
    // white with that alpha: WebGL 2 has no texture swizzles to read one channel as (1, 1, 1, a).
    flipped.resize(static_cast<size_t>(w) * 4 * h);
    for (int y = 0; y < h; ++y) {
        // Reverses the row order while copying. With four rows, target row 0 takes source row 3
        // and target row 3 takes source row 0.
        const unsigned char* source = texture->Pixels().data() + static_cast<size_t>(h - 1 - y) * row;
        unsigned char* target = flipped.data() + static_cast<size_t>(y) * w * 4;
        if (!alpha) {
            std::copy_n(source, row, target);
            continue;
        }
        for (int x = 0; x < w; ++x) {
            target[4 * x] = target[4 * x + 1] = target[4 * x + 2] = 255;
            target[4 * x + 3] = source[x];
        }
    }
    // The staging rows are tightly packed with no padding. The GL default of 4 is restored after
    // the upload so that other code finds the usual setting.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (alpha) {
        // Alpha masks use the plain format whatever the `srgb` flag says. For colour textures the
        // sRGB format makes the hardware convert to linear when sampling.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, texture->srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     flipped.data());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const bool mips = texture->filter == Texture::Filter::Trilinear;
    if (mips) glGenerateMipmap(GL_TEXTURE_2D);
    GLint mag = texture->filter == Texture::Filter::Point ? GL_NEAREST : GL_LINEAR;
    // Only a texture that has mipmaps may use a mipmap filter; with one set and no mip levels GL
    // treats the texture as incomplete. Magnification has no mipmap modes, so trilinear textures
    // magnify with plain linear filtering.
    GLint min = mips ? GL_LINEAR_MIPMAP_LINEAR : mag;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    GLint wrap = texture->wrap == Texture::Wrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return gpu.id;
}

// GPU copies of resources not drawn for a while are released; a resource drawn again is
// simply uploaded again.
void GlRenderer::Impl::Prune() {
    // Sweeps on every 120th call. An entry whose `used` flag is still clear was not requested
    // since the previous sweep and is released; the others have the flag cleared and must be
    // requested again to survive the next one.
    if (++frameCounter % 120 != 0) return;
    // Ids are collected first and erased afterwards, because erasing inside the range loop would
    // invalidate its iterator.
    stale.clear();
    for (auto& [id, m] : meshes) {
        // A destroyed mesh goes even if it was drawn recently, since no one can ask for it again.
        // An entry that never passed validation has no owner set and goes here too.
        if (!m.used || m.owner.expired()) stale.push_back(id);
        m.used = false;
    }
    for (uint64_t id : stale) {
        MeshGpu& m = meshes[id];
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        meshes.erase(id);
    }
    stale.clear();
    for (auto& [id, t] : textures) {
        if (!t.used) stale.push_back(id);
        t.used = false;
    }
    for (uint64_t id : stale) {
        glDeleteTextures(1, &textures[id].id);
        textures.erase(id);
    }
}

// Selects the program and sets the camera and light values. Uniform writes go to the program in
// use, so this must come before SetMaterialUniforms or SetSlotUniforms.
void GlRenderer::Impl::SetFrameUniforms(const Program& p, const Frame& f, const glm::mat4& viewProj) {
    glUseProgram(p.id);
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, &viewProj[0][0]);
    glm::vec3 camPos = f.camera.Position();
    glUniform3fv(p.cameraPos, 1, &camPos[0]);
    // Normalizing a zero vector would give NaN, so a sun without a direction shines straight down.
    glm::vec3 dir =
        glm::length(f.lighting.sun.direction) > 1e-6f ? glm::normalize(f.lighting.sun.direction) : glm::vec3(0, -1, 0);
    glUniform3fv(p.lightDir, 1, &dir[0]);
    glm::vec3 light = f.lighting.sun.color * f.lighting.sun.intensity;
    glUniform3fv(p.lightColor, 1, &light[0]);
    glUniform3fv(p.sky, 1, &f.lighting.skyColor[0]);
    glUniform3fv(p.ground, 1, &f.lighting.groundColor[0]);
    glUniform1i(p.texture, 0);
}

void GlRenderer::Impl::SetMaterialUniforms(const Program& p, const Material& m) {
    glUniform4fv(p.color, 1, &m.color[0]);
    glUniform1f(p.useTexture, m.mainTexture ? 1.0f : 0.0f);
    // SetSlotUniforms applies the same floors to rim power and shininess. Keep them equal, or a
    // material would change its look when its mesh moves between instanced and merged drawing.
    glUniform1f(p.rimPower, std::max(m.rimPower, 0.01f));
    glUniform1f(p.rimIntensity, m.rimIntensity);
    glUniform1f(p.specular, m.specular);
    glUniform1f(p.shininess, std::max(m.shininess, 1.0f));
    glUniform1f(p.iridescence, m.iridescence);
    glUniform1f(p.additive, m.blend == BlendMode::Additive ? 1.0f : 0.0f);
    glActiveTexture(GL_TEXTURE0);
    // TextureFor may upload, which binds on the active unit, so unit 0 is selected before the
    // call.
    glBindTexture(GL_TEXTURE_2D, TextureFor(m.mainTexture.get()));
}

// Sets blending, depth writes and face culling for one draw. A null material counts as alpha
// blended and double sided.
void GlRenderer::Impl::ApplyBlend(const Material* m, bool transparentPass) {
    if (!transparentPass) {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    } else {
        glEnable(GL_BLEND);
        // Blended surfaces are still tested against the opaque depth but do not write their own,
        // so one does not cut out another drawn after it.
        glDepthMask(GL_FALSE);
        // Additive colour is summed and the target's alpha left untouched. Otherwise colour is
        // mixed by source alpha, and alpha builds up as coverage: 0.5 over 0.5 gives 0.5 + 0.5 *
        // 0.5 = 0.75.
        if (m && m->blend == BlendMode::Additive)
            glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);  // the shader premultiplies
        else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    if (m && !m->doubleSided) glEnable(GL_CULL_FACE);
    else glDisable(GL_CULL_FACE);
}

// Expands each strip into a ribbon with two vertices per point, pushed sideways at right angles to
// both the line and the direction to the camera. It depends on the camera, so it is redone on
// every draw. Each group gets a contiguous index range that DrawLineGroup reads by the same group
// index.
void GlRenderer::Impl::BuildLines(const Frame& frame, const glm::vec3& cameraPos, const glm::vec3& cameraForward,
                                  bool ortho) {
    lineVertices.clear();
    lineIndices.clear();
    lineIndexOffsets.clear();
    lineIndexCounts.clear();
    for (const auto& group : queue.lineGroups) {
        lineIndexOffsets.push_back(static_cast<uint32_t>(lineIndices.size()));
        for (uint32_t k = group.first; k < group.first + group.count; ++k) {
            const LineStrip& strip = frame.lines[queue.lineOrder[k]];
            const size_t n = strip.points.size();
            float length = 0.0f;
            for (size_t i = 1; i < n; ++i) length += glm::distance(strip.points[i - 1], strip.points[i]);
            const uint32_t base = static_cast<uint32_t>(lineVertices.size() / 9);
            float along = 0.0f;
            glm::vec3 lastSide(1, 0, 0);
            for (size_t i = 0; i < n; ++i) {
                const glm::vec3& p = strip.points[i];
                if (i > 0) along += glm::distance(strip.points[i - 1], p);
                // Inner points take the direction from the previous to the next point, which
                // smooths the corners; the two ends use their single neighbour.
                glm::vec3 tangent = strip.points[std::min(i + 1, n - 1)] - strip.points[i > 0 ? i - 1 : 0];
                // Under an orthographic camera the view direction is the same everywhere, so the
                // camera's position plays no part.
                glm::vec3 toCamera = ortho ? -cameraForward : cameraPos - p;
                glm::vec3 side = glm::cross(tangent, toCamera);
                float len = glm::length(side);
                // The cross product vanishes when points coincide or the line runs straight at the
                // camera. Reusing the last side keeps the ribbon from collapsing; the first point
                // falls back to world X.
                side = len > 1e-9f ? side / len : lastSide;
                lastSide = side;
                // Halved because the ribbon extends to both sides: a width of 0.1 moves each edge
                // by 0.05. A per-point list shorter than the points is completed from the strip's
                // own value, and colours follow the same rule.
                float w = (i < strip.widths.size() ? strip.widths[i] : strip.width) * 0.5f;
                glm::vec4 c = (i < strip.colors.size() ? strip.colors[i] : strip.color);
                // u follows distance rather than point number. Points at distances 0, 1 and 4 get
                // u of 0, 0.25 and 1, so a texture does not stretch where points are far apart.
                float u = length > 0.0f ? along / length : 0.0f;
                for (float s : {-1.0f, 1.0f}) {
                    glm::vec3 v = p + side * (w * s);
                    const float vertex[9] = {v.x, v.y, v.z, u, s < 0 ? 0.0f : 1.0f, c.r, c.g, c.b, c.a};
                    lineVertices.insert(lineVertices.end(), vertex, vertex + 9);
                }
            }
            // Written as `i + 1 < n` so an empty strip cannot wrap below zero; strips of zero or
            // one point add no indices. With base 0 the first segment uses vertices 0, 1, 3 and 0,
            // 3, 2.
            for (uint32_t i = 0; i + 1 < n; ++i) {
                uint32_t a = base + 2 * i;
                lineIndices.insert(lineIndices.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
            }
        }
        lineIndexCounts.push_back(static_cast<uint32_t>(lineIndices.size()) - lineIndexOffsets.back());
    }
}

// Joins the meshes of each merged call into shared vertex and index buffers. Only mesh ids and
// versions enter the key: transforms, tints and material values arrive through SetSlotUniforms on
// each draw, so moving objects do not cause a rebuild.
void GlRenderer::Impl::BuildMerged(const Frame& frame) {
    constexpr uint64_t kCallEnd = ~uint64_t{0};
    mergedKeyNow.clear();
    for (const auto& call : queue.merged) {
        for (uint32_t k = call.firstSlot; k < call.firstSlot + call.slotCount; ++k) {
            const Mesh& mesh = *frame.draws[queue.slots[k]].mesh;
            mergedKeyNow.push_back(mesh.Id());
            mergedKeyNow.push_back(mesh.Version());
        }
        // The marker closes a call. Without it, one call holding meshes A and B would have the
        // same key as two calls holding one each, though their index ranges differ.
        mergedKeyNow.push_back(kCallEnd);
    }
    // An equal key means the same meshes in the same slots and calls, so the buffers and the index
    // ranges from the earlier build still apply.
    if (mergedKeyNow == mergedKey) return;
    mergedKey = mergedKeyNow;
    mergedVertices.clear();
    mergedIndices.clear();
    mergedIndexOffsets.clear();
    mergedIndexCounts.clear();
    for (const auto& call : queue.merged) {
        mergedIndexOffsets.push_back(static_cast<uint32_t>(mergedIndices.size()));
        for (uint32_t k = call.firstSlot; k < call.firstSlot + call.slotCount; ++k) {
            const Mesh& mesh = *frame.draws[queue.slots[k]].mesh;
            if (std::string problem = mesh.Validate(); !problem.empty()) {
                Log::Error("mesh '" + mesh.name + "': " + problem + "; not drawn");
                // The slot number comes from `k`, so skipping a bad mesh leaves the others matched
                // to their uniforms. If a call has no valid mesh, its index count is 0 and
                // DrawMergedBatch leaves it out.
                continue;
            }
            // Mesh indices start at 0 within each mesh, so they are shifted by the vertices
            // already stored. After a 24-vertex mesh, index 0 of the next one becomes 24.
            const auto base = static_cast<uint32_t>(mergedVertices.size() / 13);
            // Counted from the start of the call, matching the order in which SetSlotUniforms
            // fills its arrays.
            const float slot = static_cast<float>(k - call.firstSlot);
            const auto& pos = mesh.Positions();
            const auto& nor = mesh.Normals();
            const auto& uvs = mesh.Uvs();
            const auto& col = mesh.Colors();
            for (size_t i = 0; i < pos.size(); ++i) {
                glm::vec3 nn = nor.empty() ? glm::vec3(0, 1, 0) : nor[i];
                glm::vec2 uv = uvs.empty() ? glm::vec2(0.0f) : uvs[i];
                glm::vec4 c = col.empty() ? glm::vec4(1.0f) : col[i];
                const float v[13] = {pos[i].x, pos[i].y, pos[i].z, nn.x, nn.y, nn.z, uv.x,
                                     uv.y,     c.r,      c.g,      c.b,  c.a,  slot};
                mergedVertices.insert(mergedVertices.end(), v, v + 13);
            }
            for (uint32_t index : mesh.Indices()) mergedIndices.push_back(base + index);
        }
        mergedIndexCounts.push_back(static_cast<uint32_t>(mergedIndices.size()) - mergedIndexOffsets.back());
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, mergedVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mergedVertices.size() * sizeof(float)), mergedVertices.data(),
                 GL_DYNAMIC_DRAW);
    // Binding the vertex array brings back its own index buffer, so the upload below reaches
    // `mergedIbo`.
    glBindVertexArray(mergedVao);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mergedIndices.size() * sizeof(uint32_t)),
                 mergedIndices.data(), GL_DYNAMIC_DRAW);
    glBindVertexArray(0);
}

// Binds the target, restricts drawing to the camera's viewport and clears as the camera asks. With
// ClearFlags::Nothing both colour and depth keep their contents.
void GlRenderer::Impl::BeginTarget(const CameraData& cam, const RenderTarget& target) {
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    const Rect px = cam.PixelRect(target.width, target.height);
    const GLint vx = static_cast<GLint>(px.x), vy = static_cast<GLint>(px.y);
    const GLsizei vw = static_cast<GLsizei>(px.width), vh = static_cast<GLsizei>(px.height);
    glViewport(vx, vy, vw, vh);
    // A clear ignores the viewport but obeys the scissor, so this keeps one camera from wiping
    // another camera's part of the target.
    glScissor(vx, vy, vw, vh);
    glEnable(GL_SCISSOR_TEST);
    // Clears obey the write masks too, and transparent draws turn depth writes off. Without this
    // reset the depth clear could do nothing.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (cam.clearFlags == ClearFlags::Color) {
        // A clear runs no shader, so the colour is converted here on the CPU.
        glm::vec4 c = LinearToSrgb(cam.clearColor);
        glClearColor(c.r, c.g, c.b, c.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (cam.clearFlags == ClearFlags::DepthOnly) {
        glClear(GL_DEPTH_BUFFER_BIT);
    }
}

void GlRenderer::Impl::DrawBackground(const Frame& frame) {
    if (!queue.background) return;
    // With the depth test off GL writes no depth either, so the gradient cannot hide anything
    // drawn after it.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(gradient.id);
    glUniform4fv(gradient.bottomColor, 1, &frame.background.bottomColor[0]);
    glUniform4fv(gradient.topColor, 1, &frame.background.topColor[0]);
    glUniform1f(gradient.vignette, frame.background.vignette);
    glBindVertexArray(gradientVao);
    ++drawCalls;
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void GlRenderer::Impl::PackInstances(const Frame& frame) {
    // Every batch's instances in one stream. Instances of a blended batch go far to near so
    // overlapping suds blend in the right order.
    instanceData.resize(static_cast<size_t>(queue.order.size()) * 20);
    // Projecting a position on this row gives its view-space z without the camera's translation.
    // That constant is the same for every instance, so the order is unaffected.
    const glm::vec3 viewAxis = glm::vec3(glm::row(frame.camera.view, 2));
    for (const auto& batch : queue.batches) {
        sortedInstances.assign(queue.order.begin() + batch.first, queue.order.begin() + batch.first + batch.count);
        if (batch.material->IsTransparent()) {
            // Indexed by draw number, so it needs room for the whole frame's draws although only
            // this batch's entries are written.
            instanceDepth.resize(frame.draws.size());
            for (uint32_t i : sortedInstances)
                instanceDepth[i] = glm::dot(viewAxis, glm::vec3(frame.draws[i].model[3]));
            std::sort(sortedInstances.begin(), sortedInstances.end(), [&](uint32_t a, uint32_t b) {
                // View space looks down -Z, so ascending order is far to near: an instance at -10
                // comes before one at -2. Equal depths fall back to the draw index, which keeps
                // the order from flickering between frames.
                return instanceDepth[a] != instanceDepth[b] ? instanceDepth[a] < instanceDepth[b] : a < b;
            });
        }
        for (uint32_t k = 0; k < batch.count; ++k) {
            const DrawItem& d = frame.draws[sortedInstances[k]];
            // `firstInstance` is the batch's place in the shared stream; DrawMeshBatch derives its
            // byte offset from the same value.
            float* dst = &instanceData[static_cast<size_t>(batch.firstInstance + k) * 20];
            std::copy_n(&d.model[0][0], 16, dst);
            std::copy_n(&d.tint[0], 4, dst + 16);
        }
    }
    Upload(GL_ARRAY_BUFFER, instanceVbo, instanceCap, instanceData.data(),
           static_cast<GLsizeiptr>(instanceData.size() * sizeof(float)));
}

// Lays the billboards of all runs end to end in a single buffer, remembering where each run
// begins. Billboards keep the order the queue and the batches give them.
void GlRenderer::Impl::PackParticles(const Frame& frame) {
    particleData.clear();
    particleOffsets.assign(queue.particleRuns.size(), 0);
    for (size_t r = 0; r < queue.particleRuns.size(); ++r) {
        const auto& run = queue.particleRuns[r];
        // Counted in billboards, not floats: 90 floats already stored means this run starts at
        // billboard 10.
        particleOffsets[r] = static_cast<uint32_t>(particleData.size() / 9);
        for (uint32_t k = run.first; k < run.first + run.count; ++k)
            for (const Billboard& b : frame.particles[queue.particleOrder[k]].billboards) {
                const float v[9] = {b.position.x, b.position.y, b.position.z, b.size,    b.color.r,
                                    b.color.g,    b.color.b,    b.color.a,    b.rotation};
                particleData.insert(particleData.end(), v, v + 9);
            }
    }
    if (!particleData.empty())
        Upload(GL_ARRAY_BUFFER, particleVbo, particleCap, particleData.data(),
               static_cast<GLsizeiptr>(particleData.size() * sizeof(float)));
}

void GlRenderer::Impl::UploadLines() {
    if (lineIndices.empty()) return;
    // Vertices need no vertex array, but the index upload changes the bound one, so `lineVao` is
    // bound just before it. BuildLines must already have filled both lists.
    glBindVertexArray(0);
    Upload(GL_ARRAY_BUFFER, lineVbo, lineCap, lineVertices.data(),
           static_cast<GLsizeiptr>(lineVertices.size() * sizeof(float)));
    glBindVertexArray(lineVao);
    Upload(GL_ELEMENT_ARRAY_BUFFER, lineIbo, lineIndexCap, lineIndices.data(),
           static_cast<GLsizeiptr>(lineIndices.size() * sizeof(uint32_t)));
}

void GlRenderer::Impl::BeginScene(const CameraData& cam) {
    // DrawBackground may have switched the depth test off, so it is turned on again before any
    // scene draw.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glCullFace(GL_BACK);
    // A view made from an engine transform mirrors Z (its cameras look along +Z), which turns
    // counter-clockwise triangles clockwise on screen.
    glFrontFace(glm::determinant(glm::mat3(cam.view)) < 0.0f ? GL_CW : GL_CCW);
}

// Draws all instances of one batch in one call. It relies on PackInstances having filled the
// instance buffer, while the mesh itself is uploaded here if needed.
void GlRenderer::Impl::DrawMeshBatch(const Frame& frame, const SceneView& view, uint32_t index, bool transparentPass) {
    const auto& batch = queue.batches[index];
    // The first instance stands for the whole batch when choosing the mesh.
    const DrawItem& first = frame.draws[queue.order[batch.first]];
    MeshGpu* gpu = MeshFor(first.mesh);
    if (!gpu || gpu->indexCount == 0) return;
    const Program& p = ProgramFor(batch.material->shader);
    SetFrameUniforms(p, frame, view.viewProj);
    SetMaterialUniforms(p, *batch.material);
    ApplyBlend(batch.material, transparentPass);
    glBindVertexArray(gpu->vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // ES 3.0 has no base-instance draw, so the attribute pointers are moved instead. A batch
    // starting at instance 10 begins at byte 800, with its first tint at byte 864. The pointers
    // capture the array buffer bound at that moment, so `instanceVbo` must be bound first.
    const size_t base = static_cast<size_t>(batch.firstInstance) * kInstanceStride;
    for (GLuint a = 0; a < 5; ++a)
        glVertexAttribPointer(4 + a, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                              reinterpret_cast<const void*>(base + a * 4 * sizeof(float)));
    ++drawCalls;
    glDrawElementsInstanced(GL_TRIANGLES, gpu->indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(batch.count));
}

void GlRenderer::Impl::SetSlotUniforms(const Program& p, const Frame& frame, const RenderQueue::MergedBatch& call) {
    // Per slot: model, tint, material colour, material values (as the uniforms of a single draw
    // would hold them).
    const uint32_t n = call.slotCount;
    // Each slot takes 16 + 4 + 4 + 4 = 28 floats, but the values are grouped by kind because each
    // uniform array is uploaded in one call. With two slots, tints start at float 32, colours at
    // 40 and parameters at 48.
    slotData.resize(static_cast<size_t>(n) * 28);
    float* models = slotData.data();
    float* tints = models + n * 16;
    float* colors = tints + n * 4;
    float* params = colors + n * 4;
    for (uint32_t j = 0; j < n; ++j) {
        const DrawItem& d = frame.draws[queue.slots[call.firstSlot + j]];
        const Material& m = *d.material;
        std::copy_n(&d.model[0][0], 16, models + j * 16);
        std::copy_n(&d.tint[0], 4, tints + j * 4);
        std::copy_n(&m.color[0], 4, colors + j * 4);
        const float values[4] = {std::max(m.rimPower, 0.01f), m.rimIntensity, m.specular, std::max(m.shininess, 1.0f)};
        std::copy_n(values, 4, params + j * 4);
    }
    const auto count = static_cast<GLsizei>(n);
    glUniformMatrix4fv(p.models, count, GL_FALSE, models);
    glUniform4fv(p.tints, count, tints);
    glUniform4fv(p.matColors, count, colors);
    glUniform4fv(p.matParams, count, params);
}

// Draws one range of the merged buffers. The call's material supplies what the whole draw shares:
// program, texture, blending and culling. Colour and shading values differ per slot, so they come
// from SetSlotUniforms instead of SetMaterialUniforms.
void GlRenderer::Impl::DrawMergedBatch(const Frame& frame, const SceneView& view, uint32_t index,
                                       bool transparentPass) {
    const auto& call = queue.merged[index];
    if (mergedIndexCounts[index] == 0) return;
    const Material& surface = *call.material;
    const Program& p = surface.shader == ShaderKind::Lit ? litMerged : unlitMerged;
    SetFrameUniforms(p, frame, view.viewProj);
    glUniform1f(p.useTexture, surface.mainTexture ? 1.0f : 0.0f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, TextureFor(surface.mainTexture.get()));
    SetSlotUniforms(p, frame, call);
    ApplyBlend(&surface, transparentPass);
    glBindVertexArray(mergedVao);
    ++drawCalls;
    // With an index buffer bound the last argument is a byte offset, hence the stored index offset
    // times four.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mergedIndexCounts[index]), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(mergedIndexOffsets[index] * sizeof(uint32_t)));
}

void GlRenderer::Impl::DrawLineGroup(const Frame& frame, const SceneView& view, uint32_t index, bool transparentPass) {
    // Built on first use and then shared by all groups that have no material of their own.
    static const Material defaultLine = [] {
        Material m(ShaderKind::Unlit);
        m.blend = BlendMode::Alpha;
        m.doubleSided = true;
        return m;
    }();
    const auto& group = queue.lineGroups[index];
    const Material& m = group.material ? *group.material : defaultLine;
    SetFrameUniforms(line, frame, view.viewProj);
    SetMaterialUniforms(line, m);
    ApplyBlend(&m, transparentPass);
    // This has to follow ApplyBlend, which turns culling on for a single-sided material.
    glDisable(GL_CULL_FACE);  // ribbons can be seen from either side
    glBindVertexArray(lineVao);
    ++drawCalls;
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(lineIndexCounts[index]), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(lineIndexOffsets[index] * sizeof(uint32_t)));
}

// Draws one run as instanced four-corner strips, using the camera's right and up axes to face the
// viewer. It passes true to ApplyBlend whatever the pass, so particles are blended and never write
// depth.
void GlRenderer::Impl::DrawParticleRun(const Frame& frame, const SceneView& view, uint32_t index) {
    static const Material defaultParticle(ShaderKind::Particle);
    const auto& run = queue.particleRuns[index];
    const Material& m = run.material ? *run.material : defaultParticle;
    SetFrameUniforms(particle, frame, view.viewProj);
    glUniform3fv(particle.cameraRight, 1, &view.right[0]);
    glUniform3fv(particle.cameraUp, 1, &view.up[0]);
    SetMaterialUniforms(particle, m);
    ApplyBlend(&m, true);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    const size_t base = static_cast<size_t>(particleOffsets[index]) * kParticleStride;
    // Splits the nine floats of a billboard into centre with size, colour at byte 16 and rotation
    // at byte 32, counted from the start of the run.
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, kParticleStride, reinterpret_cast<const void*>(base));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, kParticleStride,
                          reinterpret_cast<const void*>(base + 4 * sizeof(float)));
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, kParticleStride,
                          reinterpret_cast<const void*>(base + 8 * sizeof(float)));
    ++drawCalls;
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(run.billboards));
}

// Sends a queue entry to its drawing method. `index` counts within the list for that kind, so the
// same number means different things for different kinds.
void GlRenderer::Impl::DrawQueued(const Frame& frame, const SceneView& view, const RenderQueue::Item& item,
                                  bool transparentPass) {
    switch (item.kind) {
        case RenderQueue::Kind::Mesh: DrawMeshBatch(frame, view, item.index, transparentPass); break;
        case RenderQueue::Kind::Merged: DrawMergedBatch(frame, view, item.index, transparentPass); break;
        case RenderQueue::Kind::Lines: DrawLineGroup(frame, view, item.index, transparentPass); break;
        case RenderQueue::Kind::Particles: DrawParticleRun(frame, view, item.index); break;
    }
}

// Turns the frame's UI quads into vertices and indices in batch order. Each quad adds exactly four
// vertices and six indices, even when its fill leaves no area, because DrawUi finds its ranges by
// counting quads.
void GlRenderer::Impl::BuildUiQuads(const Frame& frame) {
    uiVertices.clear();
    uiIndices.clear();
    for (const auto& batch : queue.uiBatches)
        for (uint32_t k = batch.first; k < batch.first + batch.count; ++k) {
            const UiQuad& q = frame.ui[queue.uiOrder[k]];
            glm::vec2 mn = q.min, mx = q.max, uv0 = q.uvMin, uv1 = q.uvMax;
            // A plain quad placed in a textured batch samples that texture's solid white spot, so
            // it keeps its own colour without needing a separate draw call.
            if (!q.texture && batch.texture) uv0 = uv1 = batch.texture->solidWhiteUv;
            const float f = std::clamp(q.fillAmount, 0.0f, 1.0f);
            const int axis = q.fill == FillMethod::Vertical ? 1 : 0;
            // Crops position and uv together, so the image is cut off rather than squeezed. For x
            // from 100 to 300, u from 0 to 1 and a fill of 0.25, the left origin keeps 100 to 150
            // with u 0 to 0.25, and the right origin keeps 250 to 300 with u 0.75 to 1.
            if (q.fill != FillMethod::None) {
                if (q.fillOrigin == FillOrigin::LeftOrBottom) {
                    mx[axis] = mn[axis] + (mx[axis] - mn[axis]) * f;
                    uv1[axis] = uv0[axis] + (uv1[axis] - uv0[axis]) * f;
                } else {
                    mn[axis] = mx[axis] - (mx[axis] - mn[axis]) * f;
                    uv0[axis] = uv1[axis] - (uv1[axis] - uv0[axis]) * f;
                }
            }
            // Uses the height left after the fill, which preserves the slant. A shear of 0.2 on a
            // height of 50 moves the top edge 10 pixels.
            const float skew = q.shear * (mx.y - mn.y);
            const uint32_t base = static_cast<uint32_t>(uiVertices.size() / 8);
            const float v[32] = {
                mn.x,        mn.y, uv0.x, uv0.y, q.color.r, q.color.g, q.color.b, q.color.a,
                mx.x,        mn.y, uv1.x, uv0.y, q.color.r, q.color.g, q.color.b, q.color.a,
                mn.x + skew, mx.y, uv0.x, uv1.y, q.color.r, q.color.g, q.color.b, q.color.a,
                mx.x + skew, mx.y, uv1.x, uv1.y, q.color.r, q.color.g, q.color.b, q.color.a,
            };
            uiVertices.insert(uiVertices.end(), v, v + 32);
            uiIndices.insert(uiIndices.end(), {base, base + 1, base + 3, base, base + 3, base + 2});
        }
}

void GlRenderer::Impl::DrawUi(const Frame& frame, const RenderTarget& target) {
    // Screen-space UI over the whole target, in submission order.
    if (queue.uiBatches.empty()) return;
    // The UI covers the whole target, so the camera's viewport and scissor are dropped here. This
    // is why it must come after all scene draws.
    glViewport(0, 0, target.width, target.height);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    BuildUiQuads(frame);
    // No vertex array is bound for the vertex upload; `uiVao` follows before the index upload,
    // because that binding is stored in it.
    glBindVertexArray(0);
    Upload(GL_ARRAY_BUFFER, uiVbo, uiCap, uiVertices.data(),
           static_cast<GLsizeiptr>(uiVertices.size() * sizeof(float)));
    glBindVertexArray(uiVao);
    Upload(GL_ELEMENT_ARRAY_BUFFER, uiIbo, uiIndexCap, uiIndices.data(),
           static_cast<GLsizeiptr>(uiIndices.size() * sizeof(uint32_t)));
    glUseProgram(ui.id);
    glUniform2f(ui.screenSize, static_cast<float>(target.width), static_cast<float>(target.height));
    glUniform1i(ui.texture, 0);
    glActiveTexture(GL_TEXTURE0);
    // Batches lie in the buffer in the order BuildUiQuads wrote them. If the first holds 3 quads,
    // the second starts at index 18, byte 72.
    uint32_t quadOffset = 0;
    for (const auto& batch : queue.uiBatches) {
        const uint32_t quads = batch.count;
        glBindTexture(GL_TEXTURE_2D, TextureFor(batch.texture));
        ++drawCalls;
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<size_t>(quadOffset) * 6 * sizeof(uint32_t)));
        quadOffset += quads;
    }
}

// Undoes the state this target changed. Leaving depth writes off or the winding flipped would
// affect whatever is drawn next.
void GlRenderer::Impl::EndTarget() {
    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glFrontFace(GL_CCW);
}

// Renders the queued frame into one target. All dynamic buffers are filled before the scene loops
// because those loops may mix meshes, lines and particles in any order. Opaque items go first so
// that their depth hides the transparent ones behind them.
void GlRenderer::Impl::Draw(const Frame& frame, const RenderTarget& target) {
    drawCalls = 0;
    const CameraData& cam = frame.camera;
    const glm::mat4 invView = glm::inverse(cam.view);
    // The first two columns of the inverse view are the camera's right and up axes in world space.
    const SceneView view{cam.Projection(target.width, target.height) * cam.view, glm::normalize(glm::vec3(invView[0])),
                         glm::normalize(glm::vec3(invView[1]))};
    BeginTarget(cam, target);
    DrawBackground(frame);
    PackInstances(frame);
    PackParticles(frame);
    BuildMerged(frame);
    BuildLines(frame, cam.Position(), cam.Forward(), cam.orthographic);
    UploadLines();
    BeginScene(cam);
    for (const auto& item : queue.opaque) DrawQueued(frame, view, item, false);
    for (const auto& item : queue.transparent) DrawQueued(frame, view, item, true);
    DrawUi(frame, target);
    EndTarget();
}

// Makes no GL calls, so a renderer can be constructed before a context exists.
GlRenderer::GlRenderer() : m_impl(std::make_unique<Impl>()) {}

GlRenderer::~GlRenderer() { m_impl->Destroy(); }

// Sets up the GL objects once; calls after a success return true immediately. A failure is
// remembered, so the shaders are not compiled again and the error is not logged again on each
// frame.
bool GlRenderer::Initialize(std::string& error) {
    if (m_impl->initialized) return true;
    if (m_impl->failed) {
        error = "renderer failed to initialize earlier";
        return false;
    }
    if (!m_impl->Init(error)) {
        m_impl->failed = true;
        Log::Error("renderer: " + error);
        return false;
    }
    m_impl->initialized = true;
    return true;
}

// Queue, statistics and frame count are updated even when the target has no area or setup fails,
// so they still describe the frame. After a real draw, the queue's draw-call figure is replaced by
// the number actually issued. Pruning waits until drawing is done, since it may erase cached
// entries.
void GlRenderer::Render(const Frame& frame, const RenderTarget& target) {
    m_impl->queue.Build(frame, target.width, target.height);
    m_stats = m_impl->queue.Stats(frame);
    ++m_frames;
    std::string error;
    if (target.width <= 0 || target.height <= 0 || !Initialize(error)) return;
    m_impl->Draw(frame, target);
    m_stats.drawCalls = m_impl->drawCalls;
    m_impl->Prune();
}

const RenderQueue& GlRenderer::Queue() const { return m_impl->queue; }

// Counts the entries made by MeshFor. Meshes drawn only through merged calls live in the shared
// buffers and do not appear here.
size_t GlRenderer::CachedMeshCount() const { return m_impl->meshes.size(); }
size_t GlRenderer::CachedTextureCount() const { return m_impl->textures.size(); }

}  // namespace eng
