#pragma once
// Turns a Frame into the ordered list of draw calls. Both the GL renderer and the null renderer
// use it, so the null renderer's statistics are the ones a real frame would have.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/Frame.h"
#include "platform/render/RenderTypes.h"

namespace eng {

struct RenderQueue {
    // Draws sharing one mesh and one material: one instanced draw call.
    struct MeshBatch {
        const Mesh* mesh = nullptr;
        const Material* material = nullptr;
        uint32_t first = 0;  // into `order`
        uint32_t count = 0;
        uint32_t firstInstance = 0;  // into the packed instance data of the frame
        bool merged = false;         // drawn as part of a MergedBatch
    };
    // Opaque batches of small meshes that one call carries whatever their meshes and material
    // values: every instance is a slot whose transform, tint and material values the shader
    // reads from arrays. Batches merge when their materials share shader, texture and sidedness.
    struct MergedBatch {
        const Material* material = nullptr;  // the first slot's (its shader, texture and sidedness)
        uint32_t firstSlot = 0;              // into `slots`
        uint32_t slotCount = 0;
        int64_t triangles = 0;
    };
    static constexpr uint32_t kMergedSlots = 32;       // slots per merged call
    static constexpr uint32_t kMergeMaxInstances = 8;  // a batch with more stays instanced
    static constexpr size_t kMergeMaxVertices = 4096;  // per batch (mesh vertices x instances)
    // Line strips sharing a material (nullptr = the default line look): one draw call.
    struct LineGroup {
        const Material* material = nullptr;
        uint32_t first = 0;  // into `lineOrder`
        uint32_t count = 0;
        uint32_t triangles = 0;
    };
    // Particle batches with one material that come one after another in the blended order:
    // one draw call, drawing their billboards in the same order separate calls would.
    struct ParticleRun {
        const Material* material = nullptr;  // nullptr = the default particle look
        uint32_t first = 0;                  // into `particleOrder`
        uint32_t count = 0;
        uint32_t billboards = 0;
    };
    enum class Kind : uint8_t { Mesh, Lines, Particles, Merged };
    struct Item {
        Kind kind;
        uint32_t index;  // batch, line group, particle run or merged batch
        float depth;     // view-space distance of the item's centre
    };
    // UI quads sharing a texture: one draw call. A quad joins the latest batch of its texture
    // when no quad of the batches after that one overlaps it, so only order that shows is kept.
    struct UiBatch {
        const Texture* texture = nullptr;  // nullptr = plain colour
        uint32_t first = 0;                // into `uiOrder`
        uint32_t count = 0;
        glm::vec4 bounds{0.0f};       // min x, min y, max x, max y of its quads, in pixels (scratch)
        uint32_t head = 0, tail = 0;  // its quads while building (scratch)
    };
    static constexpr uint32_t kUiLookBack = 16;  // batches a quad may move back past

    std::vector<uint32_t> order;  // draw indices grouped by batch
    std::vector<MeshBatch> batches;
    std::vector<uint32_t> slots;  // draw indices of merged batches, slot by slot
    std::vector<MergedBatch> merged;
    std::vector<uint32_t> mergeCandidates;  // batch indices (scratch)
    std::vector<float> batchDepth;          // per batch (scratch)
    std::vector<uint32_t> lineOrder;        // line indices grouped by material
    std::vector<LineGroup> lineGroups;
    std::vector<uint32_t> particleOrder;  // particle batch indices, run by run
    std::vector<ParticleRun> particleRuns;
    std::vector<Item> opaque;       // front to back
    std::vector<Item> transparent;  // back to front
    std::vector<UiBatch> uiBatches;
    std::vector<uint32_t> uiOrder;    // UI quad indices grouped by batch, each batch in submission order
    std::vector<glm::vec4> uiBounds;  // per UI quad (scratch)
    std::vector<uint32_t> uiNext;     // next quad of the same batch (scratch)
    bool background = false;

    // Rebuilds the queue for `frame`, reusing this object's memory.
    void Build(const Frame& frame, int targetWidth, int targetHeight);
    // Build's steps, in the order it runs them.
    void Clear();
    void GroupMeshDraws(const Frame& frame);  // mesh draws into instanced batches, with depths
    void MergeSmallBatches();                 // small opaque batches into merged calls
    void QueueMeshItems(const Frame& frame);  // the batches and merged calls as items
    void GroupLines(const Frame& frame);      // line strips by material
    void QueueParticles(const Frame& frame);
    void SortItems();                           // opaque front to back, blended back to front
    void JoinParticleRuns(const Frame& frame);  // neighbouring particle batches of one material
    void BatchUi(const Frame& frame);           // UI quads into runs of one texture
    FrameStats Stats(const Frame& frame) const;
    // One line per draw call, in the order they are issued (what each draw is and how much it
    // carries), appended to `out`. For diagnostics: it allocates.
    void Describe(const Frame& frame, std::vector<std::string>& out) const;
};

// Whether a UI quad covers any area once its fill is applied.
bool UiQuadVisible(const UiQuad& q);

}  // namespace eng
