/*
 * Turns one Frame into the ordered draw lists for a renderer: instanced mesh batches, merged
 * calls, line groups, particle runs and UI batches. Build runs the passes in a fixed order,
 * because each works on lists that earlier ones filled. Opaque items end up near to far,
 * transparent ones far to near, and UI batches are kept apart in their own order. The results hold
 * raw pointers and indices into the frame, so the frame must stay alive and unchanged while they
 * are used. Stats and Describe only read these lists.
 */
#include "platform/render/RenderQueue.h"

#include <algorithm>
#include <utility>

namespace eng {

// An empty or inverted rectangle, a fully transparent colour or a partial fill of zero draws
// nothing. fillAmount is ignored when the quad has no fill method.
bool UiQuadVisible(const UiQuad& q) {
    if (q.max.x <= q.min.x || q.max.y <= q.min.y || q.color.a <= 0.0f) return false;
    return q.fill == FillMethod::None || q.fillAmount > 0.0f;
}

namespace {
// The camera looks down negative z in view space, so the sign is turned to make depth grow with
// distance: z = -5 gives 5, and points behind the camera are negative.
float ViewDepth(const glm::mat4& view, const glm::vec3& world) { return -(view * glm::vec4(world, 1.0f)).z; }

// Compares what one merged call cannot vary between slots. Colour, rim, specular and shininess are
// left out because the merged shaders read them per slot, and blend because only opaque batches
// get here.
bool SameSurface(const Material& a, const Material& b) {
    return a.shader == b.shader && a.mainTexture == b.mainTexture && a.doubleSided == b.doubleSided;
}
// Must order by the same fields as SameSurface, so that equal surfaces end up next to each other
// after sorting. Which surface comes first does not matter, so comparing texture addresses is
// enough.
bool SurfaceLess(const Material& a, const Material& b) {
    if (a.shader != b.shader) return a.shader < b.shader;
    if (a.mainTexture != b.mainTexture) return a.mainTexture.get() < b.mainTexture.get();
    return a.doubleSided < b.doubleSided;
}
}  // namespace

// Merging must come before QueueMeshItems, which skips the batches it absorbed, and sorting before
// JoinParticleRuns, which needs the final neighbours.
void RenderQueue::Build(const Frame& frame, int, int) {
    Clear();
    background = frame.background.enabled;
    GroupMeshDraws(frame);
    MergeSmallBatches();
    QueueMeshItems(frame);
    GroupLines(frame);
    QueueParticles(frame);
    SortItems();
    JoinParticleRuns(frame);
    BatchUi(frame);
}

// The passes append to these lists, so one left out here would carry indices of the previous frame
// into the next.
void RenderQueue::Clear() {
    order.clear();
    batches.clear();
    slots.clear();
    merged.clear();
    mergeCandidates.clear();
    batchDepth.clear();
    lineOrder.clear();
    lineGroups.clear();
    particleOrder.clear();
    particleRuns.clear();
    opaque.clear();
    transparent.clear();
    uiBatches.clear();
    uiOrder.clear();
    uiBounds.clear();
    uiNext.clear();
}

void RenderQueue::GroupMeshDraws(const Frame& frame) {
    // Group by (mesh, material) so each group is one instanced call.
    for (uint32_t i = 0; i < frame.draws.size(); ++i) {
        const DrawItem& d = frame.draws[i];
        // Later passes dereference mesh and material without a check and rely on this filter.
        if (d.mesh && d.material && d.mesh->TriangleCount() > 0) order.push_back(i);
    }
    // Grouping relies on different meshes having different Ids; with a shared Id their draws could
    // interleave and split into more batches.
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const DrawItem &da = frame.draws[a], &db = frame.draws[b];
        if (da.mesh.get() != db.mesh.get()) return da.mesh->Id() < db.mesh->Id();
        if (da.material.get() != db.material.get()) return da.material.get() < db.material.get();
        return a < b;  // keeps submission order inside a batch
    });
    // Running start of each batch in the instance data: batches of 3, 2 and 4 draws start at 0, 3
    // and 5.
    uint32_t instance = 0;
    for (uint32_t i = 0; i < order.size();) {
        const DrawItem& d = frame.draws[order[i]];
        MeshBatch batch{d.mesh.get(), d.material.get(), i, 0, instance};
        while (i < order.size() && frame.draws[order[i]].mesh.get() == batch.mesh &&
               frame.draws[order[i]].material.get() == batch.material)
            ++batch.count, ++i;
        instance += batch.count;
        batches.push_back(batch);
    }
    // Fills batchDepth in step with batches, so one index serves both. The depth comes from the
    // mean of the model origins, not from the geometry's bounds. A batch has at least one draw, so
    // the division is sound.
    for (const MeshBatch& b : batches) {
        glm::vec3 centre(0.0f);
        for (uint32_t k = b.first; k < b.first + b.count; ++k) centre += glm::vec3(frame.draws[order[k]].model[3]);
        batchDepth.push_back(ViewDepth(frame.camera.view, centre / static_cast<float>(b.count)));
    }
}

void RenderQueue::MergeSmallBatches() {
    // Small opaque batches of the same kind of surface merge into calls of up to kMergedSlots
    // slots, front to back as separate calls would go (where two surfaces meet at equal depth,
    // the same one wins). The renderer keeps the merged geometry while the meshes in the slots
    // stay the same.
    for (uint32_t b = 0; b < batches.size(); ++b) {
        const MeshBatch& batch = batches[b];
        const Material& m = *batch.material;
        // Blended batches need their own place in the far to near order, and only Lit and Unlit
        // have merged shader variants.
        if (m.IsTransparent() || (m.shader != ShaderKind::Lit && m.shader != ShaderKind::Unlit)) continue;
        // The vertex limit counts the mesh once per instance, because each instance takes a slot
        // of its own and a vertex can name just one slot.
        if (batch.count > kMergeMaxInstances || batch.mesh->VertexCount() * batch.count > kMergeMaxVertices) continue;
        mergeCandidates.push_back(b);
    }
    // Within a surface the nearest batch comes first, and the index settles equal depths so that
    // the same frame gives the same calls.
    std::sort(mergeCandidates.begin(), mergeCandidates.end(), [&](uint32_t a, uint32_t b) {
        const Material &ma = *batches[a].material, &mb = *batches[b].material;
        if (!SameSurface(ma, mb)) return SurfaceLess(ma, mb);
        return batchDepth[a] != batchDepth[b] ? batchDepth[a] < batchDepth[b] : a < b;
    });
    for (size_t c = 0; c < mergeCandidates.size();) {
        // One run of candidates with the same surface; alone, a batch stays as it is.
        size_t end = c + 1;
        while (end < mergeCandidates.size() &&
               SameSurface(*batches[mergeCandidates[c]].material, *batches[mergeCandidates[end]].material))
            ++end;
        // A lone batch is already a single instanced call, so merging would save nothing.
        if (end - c < 2) {
            c = end;
            continue;
        }
        for (; c < end; ++c) {
            MeshBatch& batch = batches[mergeCandidates[c]];
            // A batch is not split between calls. Counts of 10, 12 and 15 give one call of 22
            // slots and a second of 15, since 37 would exceed 32. kMergeMaxInstances must
            // therefore not exceed kMergedSlots, the size of the shader's uniform arrays. The
            // surface test keeps a new run from continuing the last call of the previous one.
            if (merged.empty() || merged.back().slotCount + batch.count > kMergedSlots ||
                !SameSurface(*merged.back().material, *batch.material))
                merged.push_back({batch.material, static_cast<uint32_t>(slots.size()), 0, 0});
            // Taken after the push_back above, which may move the elements.
            MergedBatch& call = merged.back();
            // Only the last call ever grows, so its slots stay one contiguous range from
            // firstSlot.
            for (uint32_t k = batch.first; k < batch.first + batch.count; ++k) slots.push_back(order[k]);
            call.slotCount += batch.count;
            call.triangles += static_cast<int64_t>(batch.mesh->TriangleCount()) * batch.count;
            // Keeps QueueMeshItems from drawing the batch a second time and Stats from counting a
            // separate call for it.
            batch.merged = true;
        }
    }
}

void RenderQueue::QueueMeshItems(const Frame& frame) {
    for (uint32_t b = 0; b < batches.size(); ++b) {
        const MeshBatch& batch = batches[b];
        if (batch.merged) continue;
        Item item{Kind::Mesh, b, batchDepth[b]};
        (batch.material->IsTransparent() ? transparent : opaque).push_back(item);
    }
    for (uint32_t g = 0; g < merged.size(); ++g) {
        const MergedBatch& call = merged[g];
        // Averages over slots rather than batches, so a batch with more instances pulls the depth
        // further towards itself. Merged calls go straight to the opaque list, as their candidates
        // are all opaque.
        glm::vec3 centre(0.0f);
        for (uint32_t k = call.firstSlot; k < call.firstSlot + call.slotCount; ++k)
            centre += glm::vec3(frame.draws[slots[k]].model[3]);
        opaque.push_back({Kind::Merged, g, ViewDepth(frame.camera.view, centre / static_cast<float>(call.slotCount))});
    }
}

void RenderQueue::GroupLines(const Frame& frame) {
    // A strip needs two points to have a segment. This also keeps the point count of a group above
    // zero for the division below.
    for (uint32_t i = 0; i < frame.lines.size(); ++i)
        if (frame.lines[i].points.size() >= 2) lineOrder.push_back(i);
    // std::sort with an index tie-break: stable without stable_sort's temporary buffer.
    std::sort(lineOrder.begin(), lineOrder.end(), [&](uint32_t a, uint32_t b) {
        const Material *ma = frame.lines[a].material.get(), *mb = frame.lines[b].material.get();
        return ma != mb ? ma < mb : a < b;
    });
    for (uint32_t i = 0; i < lineOrder.size();) {
        LineGroup group{frame.lines[lineOrder[i]].material.get(), i, 0, 0};
        glm::vec3 centre(0.0f);
        size_t points = 0;
        while (i < lineOrder.size() && frame.lines[lineOrder[i]].material.get() == group.material) {
            const LineStrip& strip = frame.lines[lineOrder[i]];
            for (const auto& p : strip.points) centre += p;
            points += strip.points.size();
            // Each segment is a quad of two triangles, so 5 points give 8.
            group.triangles += static_cast<uint32_t>(2 * (strip.points.size() - 1));
            ++group.count;
            ++i;
        }
        centre /= static_cast<float>(points);
        Item item{Kind::Lines, static_cast<uint32_t>(lineGroups.size()), ViewDepth(frame.camera.view, centre)};
        // Lines without a material form a group of their own and are treated as blended.
        bool blended = !group.material || group.material->IsTransparent();
        (blended ? transparent : opaque).push_back(item);
        lineGroups.push_back(group);
    }
}

void RenderQueue::QueueParticles(const Frame& frame) {
    // One draw per non-empty batch, always blended.
    for (uint32_t i = 0; i < frame.particles.size(); ++i) {
        const ParticleBatch& p = frame.particles[i];
        // Skipping empty batches also avoids dividing by zero below.
        if (p.billboards.empty()) continue;
        glm::vec3 centre(0.0f);
        for (const auto& b : p.billboards) centre += b.position;
        centre /= static_cast<float>(p.billboards.size());
        transparent.push_back({Kind::Particles, i, ViewDepth(frame.camera.view, centre)});
    }
}

// Near to far lets the depth test reject hidden opaque pixels early; far to near is what blending
// needs. Kind and index break ties, because std::sort does not keep equal items in order and the
// result could otherwise differ.
void RenderQueue::SortItems() {
    auto key = [](const Item& i) { return std::pair(static_cast<int>(i.kind), i.index); };
    std::sort(opaque.begin(), opaque.end(),
              [&](const Item& a, const Item& b) { return a.depth != b.depth ? a.depth < b.depth : key(a) < key(b); });
    std::sort(transparent.begin(), transparent.end(),
              [&](const Item& a, const Item& b) { return a.depth != b.depth ? a.depth > b.depth : key(a) < key(b); });
}

// Compacts the list in place: kept never passes i, so no unread item is overwritten. With one
// material, particles, particles, mesh, particles become a run of two, the mesh and a run of one.
// Afterwards the index of a Particles item refers to particleRuns, no longer to frame.particles.
void RenderQueue::JoinParticleRuns(const Frame& frame) {
    // Neighbouring particle batches of one material become one run; nothing else is drawn
    // between them, so the picture is the same.
    size_t kept = 0;
    for (size_t i = 0; i < transparent.size(); ++i) {
        Item item = transparent[i];
        if (item.kind == Kind::Particles) {
            const ParticleBatch& batch = frame.particles[item.index];
            const Material* material = batch.material.get();
            const auto billboards = static_cast<uint32_t>(batch.billboards.size());
            particleOrder.push_back(item.index);
            // Looks at the last item kept, not just the last run, so a mesh or line group in
            // between ends the run. If it matches, that item's run is also particleRuns.back(), as
            // runs are appended in the same order.
            if (kept > 0 && transparent[kept - 1].kind == Kind::Particles &&
                particleRuns[transparent[kept - 1].index].material == material) {
                ++particleRuns.back().count;
                particleRuns.back().billboards += billboards;
                continue;
            }
            item.index = static_cast<uint32_t>(particleRuns.size());
            particleRuns.push_back({material, static_cast<uint32_t>(particleOrder.size() - 1), 1, billboards});
        }
        transparent[kept++] = item;
    }
    transparent.resize(kept);
}

void RenderQueue::BatchUi(const Frame& frame) {
    // Quads with one texture share a draw call. Plain quads join a texture with a white block
    // (the glyph atlas), so text on plates is one call. A quad may be drawn earlier than submitted,
    // with an earlier batch of its texture, when nothing submitted between covers any pixel of it:
    // pixels see the same quads in the same order, so the picture is unchanged.
    auto joins = [](const Texture* batch, const Texture* t) {
        // The first test covers two null textures, so in the other two the pointer that is
        // dereferenced cannot be null.
        return batch == t || (!t && batch->HasSolidWhite()) || (!batch && t->HasSolidWhite());
    };
    auto overlaps = [](const glm::vec4& a, const glm::vec4& b) {
        // Boxes are (min x, min y, max x, max y). Strict comparisons mean that boxes which merely
        // touch do not overlap.
        return a.x < b.z && b.x < a.z && a.y < b.w && b.y < a.w;
    };
    constexpr uint32_t kNone = ~0u;
    uiBounds.resize(frame.ui.size());
    // Each batch is a linked list through uiNext while it grows, since quads of different batches
    // arrive interleaved; kNone ends a list.
    uiNext.assign(frame.ui.size(), kNone);
    for (uint32_t i = 0; i < frame.ui.size(); ++i) {
        const UiQuad& q = frame.ui[i];
        if (!UiQuadVisible(q)) continue;
        const Texture* t = q.texture.get();
        // A pixel's margin for the rasteriser and multisampling; italic quads lean at the top.
        const float skew = q.shear * (q.max.y - q.min.y);
        // Only the side the quad leans to is widened by the skew: shear 0.2 at height 50 moves the
        // right edge by 10 + 1 and the left by just 1.
        const glm::vec4 box{q.min.x + std::min(skew, 0.0f) - 1.0f, q.min.y - 1.0f,
                            q.max.x + std::max(skew, 0.0f) + 1.0f, q.max.y + 1.0f};
        uiBounds[i] = box;
        uint32_t target = kNone;
        // Bounds the search per quad to the newest kUiLookBack batches. With 10 batches and a
        // look-back of 4, b would run from 9 down to 6.
        const uint32_t stop =
            uiBatches.size() > kUiLookBack ? static_cast<uint32_t>(uiBatches.size()) - kUiLookBack : 0;
        for (uint32_t b = static_cast<uint32_t>(uiBatches.size()); b-- > stop;) {
            const UiBatch& batch = uiBatches[b];
            // Tested before the overlap, because a quad joining this batch is drawn after the
            // quads already in it, so covering them is harmless.
            if (joins(batch.texture, t)) {
                target = b;
                break;
            }
            // The batch bounds are a cheap first test. They also span the gaps between quads, so a
            // hit is confirmed against each quad before it counts.
            if (!overlaps(batch.bounds, box)) continue;
            bool covered = false;
            for (uint32_t k = batch.head; k != kNone && !covered; k = uiNext[k]) covered = overlaps(uiBounds[k], box);
            // This quad must be drawn after the batch it covers, so no earlier batch can take it.
            if (covered) break;
        }
        if (target == kNone) {
            UiBatch batch;
            batch.texture = t;
            batch.bounds = box;
            batch.head = batch.tail = i;
            uiBatches.push_back(batch);
            continue;
        }
        UiBatch& batch = uiBatches[target];
        // A batch of plain quads takes on the first texture that joins it. joins allows this only
        // for a texture with a solid white block, which the plain quads can then sample.
        if (!batch.texture) batch.texture = t;
        batch.bounds = {std::min(batch.bounds.x, box.x), std::min(batch.bounds.y, box.y),
                        std::max(batch.bounds.z, box.z), std::max(batch.bounds.w, box.w)};
        // Appending at the tail keeps submission order within the batch.
        uiNext[batch.tail] = i;
        batch.tail = i;
    }
    // Flattens the lists into contiguous ranges of uiOrder. If quads 0 and 2 share a texture and
    // quad 1 lies clear of 2, the batches are {0, 2} and {1} and uiOrder is 0, 2, 1.
    for (UiBatch& batch : uiBatches) {
        batch.first = static_cast<uint32_t>(uiOrder.size());
        for (uint32_t k = batch.head; k != kNone; k = uiNext[k]) uiOrder.push_back(k);
        batch.count = static_cast<uint32_t>(uiOrder.size()) - batch.first;
    }
}

FrameStats RenderQueue::Stats(const Frame&) const {
    FrameStats s;
    if (background) {
        ++s.drawCalls;
        s.triangles += 2;
    }
    // Merged batches still add their instances and triangles here, while their calls are counted
    // from merged below. Adding the triangles of MergedBatch as well would count them twice. Three
    // batches of which two share a merged call make 2 draw calls.
    for (const auto& b : batches) {
        if (!b.merged) {
            ++s.drawCalls;
            ++s.batches;
        }
        s.instances += static_cast<int>(b.count);
        s.triangles += static_cast<int64_t>(b.mesh->TriangleCount()) * b.count;
    }
    s.drawCalls += static_cast<int>(merged.size());
    s.batches += static_cast<int>(merged.size());
    for (const auto& g : lineGroups) {
        ++s.drawCalls;
        s.triangles += g.triangles;
    }
    for (const auto& run : particleRuns) {
        ++s.drawCalls;
        s.instances += static_cast<int>(run.billboards);
        s.triangles += 2 * static_cast<int64_t>(run.billboards);
    }
    for (const auto& u : uiBatches) {
        ++s.drawCalls;
        s.uiQuads += static_cast<int>(u.count);
        s.triangles += 2 * static_cast<int64_t>(u.count);
    }
    return s;
}

namespace {
std::string NameOr(const std::string& name, const char* fallback) { return name.empty() ? fallback : name; }
// Separates a missing material, which gets the caller's fallback, from one that merely has no
// name.
std::string MaterialName(const Material* m, const char* fallback) {
    return m ? NameOr(m->name, "(unnamed material)") : fallback;
}
}  // namespace

// Writes one line per draw call in list order: background, opaque, transparent, then UI. It needs
// the frame that Build was given, since the slots of merged calls are indices into its draws.
void RenderQueue::Describe(const Frame& frame, std::vector<std::string>& out) const {
    if (background) out.push_back("background gradient");
    auto describe = [&](const Item& item) {
        switch (item.kind) {
            case Kind::Mesh: {
                const MeshBatch& b = batches[item.index];
                out.push_back("mesh " + NameOr(b.mesh->name, "(unnamed mesh)") + " / " + MaterialName(b.material, "") +
                              " x" + std::to_string(b.count));
                break;
            }
            case Kind::Lines: {
                const LineGroup& g = lineGroups[item.index];
                out.push_back("lines " + MaterialName(g.material, "(default line)") + " x" + std::to_string(g.count));
                break;
            }
            case Kind::Merged: {
                const MergedBatch& m = merged[item.index];
                std::string what = "merged";
                for (uint32_t k = m.firstSlot; k < m.firstSlot + m.slotCount; ++k) {
                    const DrawItem& d = frame.draws[slots[k]];
                    what += (k == m.firstSlot ? " " : ", ") + NameOr(d.mesh->name, "(unnamed mesh)") + " / " +
                            MaterialName(d.material.get(), "");
                }
                out.push_back(what);
                break;
            }
            case Kind::Particles: {
                const ParticleRun& run = particleRuns[item.index];
                out.push_back("particles " + MaterialName(run.material, "(default particle)") + " x" +
                              std::to_string(run.billboards) +
                              (run.count > 1 ? " (" + std::to_string(run.count) + " systems)" : std::string()));
                break;
            }
        }
    };
    for (const Item& item : opaque) describe(item);
    for (const Item& item : transparent) describe(item);
    for (const UiBatch& u : uiBatches) {
        out.push_back("ui " + (u.texture ? NameOr(u.texture->name, "(unnamed texture)") : std::string("(plain)")) +
                      " x" + std::to_string(u.count));
    }
}

}  // namespace eng
