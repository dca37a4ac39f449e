#include "platform/render/RenderQueue.h"

#include <algorithm>
#include <utility>

namespace eng {

bool UiQuadVisible(const UiQuad& q) {
    if (q.max.x <= q.min.x || q.max.y <= q.min.y || q.color.a <= 0.0f) return false;
    return q.fill == FillMethod::None || q.fillAmount > 0.0f;
}

void RenderQueue::Build(const Frame& frame, int, int) {
    order.clear();
    batches.clear();
    lineOrder.clear();
    lineGroups.clear();
    opaque.clear();
    transparent.clear();
    uiBatches.clear();
    background = frame.background.enabled;

    const glm::mat4& view = frame.camera.view;
    auto depthOf = [&](const glm::vec3& world) { return -(view * glm::vec4(world, 1.0f)).z; };

    // Mesh draws: group by (mesh, material) so each group is one instanced call.
    for (uint32_t i = 0; i < frame.draws.size(); ++i) {
        const DrawItem& d = frame.draws[i];
        if (d.mesh && d.material && d.mesh->TriangleCount() > 0) order.push_back(i);
    }
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const DrawItem &da = frame.draws[a], &db = frame.draws[b];
        if (da.mesh.get() != db.mesh.get()) return da.mesh->Id() < db.mesh->Id();
        if (da.material.get() != db.material.get()) return da.material.get() < db.material.get();
        return a < b;  // keeps submission order inside a batch
    });
    uint32_t instance = 0;
    for (uint32_t i = 0; i < order.size();) {
        const DrawItem& d = frame.draws[order[i]];
        MeshBatch batch{d.mesh.get(), d.material.get(), i, 0, instance};
        glm::vec3 centre(0.0f);
        while (i < order.size() && frame.draws[order[i]].mesh.get() == batch.mesh &&
               frame.draws[order[i]].material.get() == batch.material) {
            centre += glm::vec3(frame.draws[order[i]].model[3]);
            ++batch.count;
            ++i;
        }
        instance += batch.count;
        centre /= static_cast<float>(batch.count);
        Item item{Kind::Mesh, static_cast<uint32_t>(batches.size()), depthOf(centre)};
        (batch.material->IsTransparent() ? transparent : opaque).push_back(item);
        batches.push_back(batch);
    }

    // Lines: group by material.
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
            group.triangles += static_cast<uint32_t>(2 * (strip.points.size() - 1));
            ++group.count;
            ++i;
        }
        centre /= static_cast<float>(points);
        Item item{Kind::Lines, static_cast<uint32_t>(lineGroups.size()), depthOf(centre)};
        bool blended = !group.material || group.material->IsTransparent();
        (blended ? transparent : opaque).push_back(item);
        lineGroups.push_back(group);
    }

    // Particles: one draw per non-empty batch, always blended.
    for (uint32_t i = 0; i < frame.particles.size(); ++i) {
        const ParticleBatch& p = frame.particles[i];
        if (p.billboards.empty()) continue;
        glm::vec3 centre(0.0f);
        for (const auto& b : p.billboards) centre += b.position;
        centre /= static_cast<float>(p.billboards.size());
        transparent.push_back({Kind::Particles, i, depthOf(centre)});
    }

    auto key = [](const Item& i) { return std::pair(static_cast<int>(i.kind), i.index); };
    std::sort(opaque.begin(), opaque.end(),
              [&](const Item& a, const Item& b) { return a.depth != b.depth ? a.depth < b.depth : key(a) < key(b); });
    std::sort(transparent.begin(), transparent.end(),
              [&](const Item& a, const Item& b) { return a.depth != b.depth ? a.depth > b.depth : key(a) < key(b); });

    // UI: consecutive quads with one texture share a draw call; order is kept.
    for (uint32_t i = 0; i < frame.ui.size(); ++i) {
        const UiQuad& q = frame.ui[i];
        if (!UiQuadVisible(q)) continue;
        const Texture* t = q.texture.get();
        // Invisible quads in between do not split a run; the draw skips them.
        if (!uiBatches.empty() && uiBatches.back().texture == t)
            uiBatches.back().count = i - uiBatches.back().first + 1;
        else uiBatches.push_back({t, i, 1});
    }
}

FrameStats RenderQueue::Stats(const Frame& frame) const {
    FrameStats s;
    if (background) {
        ++s.drawCalls;
        s.triangles += 2;
    }
    for (const auto& b : batches) {
        ++s.drawCalls;
        ++s.batches;
        s.instances += static_cast<int>(b.count);
        s.triangles += static_cast<int64_t>(b.mesh->TriangleCount()) * b.count;
    }
    for (const auto& g : lineGroups) {
        ++s.drawCalls;
        s.triangles += g.triangles;
    }
    for (const auto& p : frame.particles) {
        if (p.billboards.empty()) continue;
        ++s.drawCalls;
        s.instances += static_cast<int>(p.billboards.size());
        s.triangles += 2 * static_cast<int64_t>(p.billboards.size());
    }
    for (const auto& u : uiBatches) {
        ++s.drawCalls;
        for (uint32_t i = u.first; i < u.first + u.count; ++i)
            if (UiQuadVisible(frame.ui[i])) {
                ++s.uiQuads;
                s.triangles += 2;
            }
    }
    return s;
}

namespace {
std::string NameOr(const std::string& name, const char* fallback) { return name.empty() ? fallback : name; }
std::string MaterialName(const Material* m, const char* fallback) {
    return m ? NameOr(m->name, "(unnamed material)") : fallback;
}
}  // namespace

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
            case Kind::Particles: {
                const ParticleBatch& p = frame.particles[item.index];
                out.push_back("particles " + MaterialName(p.material.get(), "(default particle)") + " x" +
                              std::to_string(p.billboards.size()));
                break;
            }
        }
    };
    for (const Item& item : opaque) describe(item);
    for (const Item& item : transparent) describe(item);
    for (const UiBatch& u : uiBatches) {
        int quads = 0;
        for (uint32_t i = u.first; i < u.first + u.count; ++i) quads += UiQuadVisible(frame.ui[i]) ? 1 : 0;
        out.push_back("ui " + (u.texture ? NameOr(u.texture->name, "(unnamed texture)") : std::string("(plain)")) +
                      " x" + std::to_string(quads));
    }
}

}  // namespace eng
