// Instantiating a 50-object template and destroying it again (goal: under 200 us a round), and
// loading that template from its file (parse, build, read every field, take the save baselines).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/content/Prefab.h"
#include "platform/content/Reflection.h"
#include "platform/content/Resources.h"
#include "platform/core/Engine.h"

namespace {

// Mixes field kinds (numbers, vector, colour, text, object and component references, a list) so
// that loading and copying a node covers more than plain numbers.
class BenchPart : public eng::Component {
    ENG_OBJECT_TYPE(BenchPart)
public:
    static void Reflect(eng::TypeBuilder<BenchPart>& t) {
        // These names are also the keys Node writes under "fields". Rename one here and the
        // template has to change with it, or the benchmark no longer fills that field.
        t.Field("m_health", &BenchPart::m_health)
            .Field("m_size", &BenchPart::m_size)
            .Field("m_offset", &BenchPart::m_offset)
            .Field("m_tint", &BenchPart::m_tint)
            .Field("m_label", &BenchPart::m_label)
            .Field("m_root", &BenchPart::m_root)
            .Field("m_anchor", &BenchPart::m_anchor)
            .Field("m_weights", &BenchPart::m_weights);
    }
    int m_health = 0;
    float m_size = 0;
    eng::Vector3 m_offset{0};
    eng::Color m_tint;
    std::string m_label;
    eng::Ref<eng::GameObject> m_root;
    eng::Ref<eng::Transform> m_anchor;
    std::vector<float> m_weights;
};

class BenchSpin : public eng::Component {
    ENG_OBJECT_TYPE(BenchSpin)
public:
    static void Reflect(eng::TypeBuilder<BenchSpin>& t) {
        t.Field("m_speed", &BenchSpin::m_speed).Field("m_axis", &BenchSpin::m_axis).Field("m_part", &BenchSpin::m_part);
    }
    float m_speed = 0;
    eng::Quaternion m_axis{1, 0, 0, 0};
    // Node stores the object's own path here, so each spin refers to the BenchPart on the same
    // object.
    eng::Ref<BenchPart> m_part;
};

}  // namespace

ENG_DEFINE_TYPE(BenchPart, eng::Component)
ENG_DEFINE_TYPE(BenchSpin, eng::Component)

namespace {

// Builds one object with both components and no children; the caller hangs children on the result.
// The path is the object's route down from the root and the anchor is the route of the object
// whose Transform m_anchor names, as in Node("Leaf2", "Group3/Leaf2", "Group3").
nlohmann::json Node(const std::string& name, const std::string& path, const std::string& anchor) {
    // The JSON library turns a braced list into an object when every element is a pair starting
    // with a string, and into an array otherwise. So the "fields" pairs become an object, while
    // {1, 2, 3} stays an array.
    nlohmann::json part = {{"type", "BenchPart"},
                           {"fields",
                            {{"m_health", 100},
                             {"m_size", 0.5},
                             {"m_offset", {1, 2, 3}},
                             {"m_tint", "#80C0FF"},
                             {"m_label", name},
                             {"m_root", "."},
                             {"m_anchor", anchor},
                             {"m_weights", {0.1, 0.2, 0.3}}}}};
    nlohmann::json spin = {{"type", "BenchSpin"},
                           {"fields", {{"m_speed", 90}, {"m_axis", {0, 45, 0}}, {"m_part", path}}}};
    // part and spin are objects already, not pairs, so the "components" list stays an array.
    return {{"name", name}, {"transform", {{"position", {0, 1, 0}}}}, {"components", {part, spin}}};
}

// 1 root + 7 groups of 1 + 6 leaves = 50 objects.
std::filesystem::path WriteTemplate() {
    // The process id keeps two runs at the same time apart. Both benchmarks here share the
    // directory within a process, one after the other, and each writes the template anew.
    auto dir = std::filesystem::temp_directory_path() / ("lather-content-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Resources" / "Prefabs");
    nlohmann::json root = Node("Root", ".", ".");
    for (int g = 0; g < 7; ++g) {
        std::string group = "Group" + std::to_string(g);
        // A group sits directly under the root, so its name is also its path, and it anchors to
        // itself.
        nlohmann::json node = Node(group, group, group);
        for (int l = 0; l < 6; ++l) {
            std::string leaf = "Leaf" + std::to_string(l);
            // The first push_back creates the "children" array, since the key starts out null.
            // Leaves never get one.
            node["children"].push_back(Node(leaf, group + "/" + leaf, group));
        }
        // This copies the node, so it has to come after the leaf loop; leaves added later would be
        // missing from the file.
        root["children"].push_back(node);
    }
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the path is returned. The callers load it as "Prefabs/Big", without the Resources
    // directory or the extension.
    std::ofstream(dir / "Resources" / "Prefabs" / "Big.json") << nlohmann::json{{"template", root}}.dump(1);
    return dir;
}

void BM_InstantiateAndDestroy50(benchmark::State& state) {
    auto dir = WriteTemplate();
    eng::Resources::SetContentRoot(dir);
    eng::World world;
    // Instantiate is given no world, while the copy is destroyed through this one, so this has to
    // be the current world before the loop.
    eng::World::SetCurrent(&world);
    eng::Prefab* prefab = eng::Resources::Load<eng::Prefab>("Prefabs/Big");
    if (!prefab) {
        state.SkipWithError("template did not load");
        return;
    }
    for (auto _ : state) {
        eng::GameObject* copy = eng::Instantiate(*prefab);
        benchmark::DoNotOptimize(copy);
        world.Destroy(copy);
        // The step is timed as well, so any clean-up that Destroy leaves for the next frame is
        // charged to the round that caused it.
        world.Step(0.016f);
    }
    // A label for the report, not a measurement: change it when WriteTemplate builds a different
    // number of objects.
    state.counters["objects"] = 50;
    eng::Resources::UnloadAll();
    eng::World::SetCurrent(nullptr);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_InstantiateAndDestroy50)->Unit(benchmark::kMicrosecond);

void BM_LoadTemplate50(benchmark::State& state) {
    auto dir = WriteTemplate();
    eng::Resources::SetContentRoot(dir);
    for (auto _ : state) {
        eng::Prefab* prefab = eng::Resources::Load<eng::Prefab>("Prefabs/Big");
        if (!prefab) {
            // SkipWithError only marks the run as failed; leaving the loop is up to the benchmark.
            state.SkipWithError("template did not load");
            break;
        }
        benchmark::DoNotOptimize(prefab);
        // Unloading inside the loop makes the next round start without the prefab, so the reported
        // time covers a load and its unload.
        eng::Resources::UnloadAll();
    }
    state.counters["objects"] = 50;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadTemplate50)->Unit(benchmark::kMicrosecond);

}  // namespace
