// Authoring tool: samples the surface of a cleaning target's meshes and stores that many sud
// placements into the target's template, replacing the stored list.
//
//   lather_sud_placer Prefabs/Targets/RubberDuck 300 [--seed N] [--size MIN MAX] [--content DIR]
//
// Points are spread over the renderers listed in the target's m_meshRenderers, weighted by
// triangle area, and lifted off the surface along the face normal by a fifth of the sud's size
// so each sud sits half sunk into the object. Placements are in the suds parent's space.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gameplay/cleaning/CleaningTarget.h"
#include "platform/content/Prefab.h"
#include "platform/content/Resources.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Random.h"
#include "platform/core/Transform.h"
#include "platform/graphics/Assets.h"
#include "platform/graphics/MeshRenderer.h"

namespace {

struct Triangle {
    eng::Vector3 a, b, c, normal;
    float area;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: lather_sud_placer TEMPLATE COUNT [--seed N] [--size MIN MAX] [--content DIR]\n"
                 "  TEMPLATE  resource path of a cleaning target's template (Prefabs/Targets/RubberDuck)\n"
                 "  COUNT     number of suds to place (1 to 5000)\n");
    return 2;
}

bool ParseFloat(const char* text, float& out) {
    char* end = nullptr;
    out = std::strtof(text, &end);
    return end && *end == '\0' && end != text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string path = argv[1];
    char* end = nullptr;
    const long count = std::strtol(argv[2], &end, 10);
    if (!end || *end != '\0' || count < 1 || count > 5000) return Usage();
    unsigned long seed = 1;
    float minSize = 0.3f, maxSize = 0.45f;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seed" && i + 1 < argc) {
            seed = std::strtoul(argv[++i], nullptr, 10);
        } else if (arg == "--size" && i + 2 < argc) {
            if (!ParseFloat(argv[i + 1], minSize) || !ParseFloat(argv[i + 2], maxSize) || minSize <= 0 ||
                maxSize < minSize)
                return Usage();
            i += 2;
        } else if (arg == "--content" && i + 1 < argc) {
            eng::Resources::SetContentRoot(argv[++i]);
        } else {
            return Usage();
        }
    }

    // Templates name the project's tags and layers.
    eng::ProjectSettings::Load(eng::Resources::ContentRoot() / "ProjectSettings.json");
    eng::Prefab* prefab = eng::Resources::Load<eng::Prefab>(path);
    if (!prefab || !prefab->Root()) return 1;
    CleaningTarget* target = prefab->Root()->GetComponent<CleaningTarget>();
    if (!target) {
        std::fprintf(stderr, "%s: the template's root has no CleaningTarget\n", path.c_str());
        return 1;
    }
    eng::Transform* sudsParent = target->SudsParent();
    if (!sudsParent) {
        std::fprintf(stderr, "%s: m_sudsParent names no object\n", path.c_str());
        return 1;
    }

    // Every listed renderer's triangles, in the suds parent's space.
    const eng::Matrix4 toSuds = sudsParent->WorldToLocalMatrix();
    std::vector<Triangle> triangles;
    float totalArea = 0.0f;
    for (const auto& ref : target->MeshRenderers()) {
        eng::MeshRenderer* renderer = ref.Get();
        eng::MeshAsset* asset = renderer ? renderer->GetMesh() : nullptr;
        const std::shared_ptr<eng::Mesh> mesh = asset ? asset->GetMesh() : nullptr;
        if (!mesh) continue;
        const eng::Matrix4 m = toSuds * renderer->GetTransform().LocalToWorldMatrix();
        const auto& p = mesh->Positions();
        const auto& idx = mesh->Indices();
        for (size_t i = 0; i + 2 < idx.size(); i += 3) {
            Triangle t;
            t.a = eng::Vector3(m * eng::Vector4(p[idx[i]], 1.0f));
            t.b = eng::Vector3(m * eng::Vector4(p[idx[i + 1]], 1.0f));
            t.c = eng::Vector3(m * eng::Vector4(p[idx[i + 2]], 1.0f));
            const eng::Vector3 cross = glm::cross(t.b - t.a, t.c - t.a);
            t.area = 0.5f * glm::length(cross);
            if (!(t.area > 0.0f)) continue;
            t.normal = cross / (2.0f * t.area);
            totalArea += t.area;
            triangles.push_back(t);
        }
    }
    if (triangles.empty()) {
        std::fprintf(stderr, "%s: the target lists no renderer with a mesh to place suds on\n", path.c_str());
        return 1;
    }

    eng::RandomGenerator rng(seed);
    std::vector<CleaningTarget::SoapBubblePosData> placements;
    placements.reserve(static_cast<size_t>(count));
    for (long n = 0; n < count; ++n) {
        // Area-weighted choice of a triangle, then a uniform point on it.
        float pick = rng.Range(0.0f, totalArea);
        const Triangle* t = &triangles.back();
        for (const Triangle& candidate : triangles) {
            if (pick <= candidate.area) {
                t = &candidate;
                break;
            }
            pick -= candidate.area;
        }
        float u = rng.Value(), v = rng.Value();
        if (u + v > 1.0f) {
            u = 1.0f - u;
            v = 1.0f - v;
        }
        const float size = rng.Range(minSize, maxSize);
        const eng::Vector3 normal = t->normal;
        const eng::Vector3 point = t->a + (t->b - t->a) * u + (t->c - t->a) * v;
        placements.emplace_back(point + normal * (0.2f * size), eng::Vector3(size));
    }
    target->SoapBubbleData() = std::move(placements);
    if (!prefab->Save()) return 1;
    std::printf("%s: %ld suds placed\n", path.c_str(), count);
    return 0;
}
