/*
 * Declares the components, assets, structs and enums that content tests fill from files, and the
 * helper that owns the files. Types describe themselves through a static Reflect that binds field
 * and method names to members, and the loader works from those names. Mover gathers the field
 * kinds in one place, while Counter and SelfRemover have behaviour whose effects tests can
 * observe. ContentDir must be alive while content is loaded, since its destructor deletes the
 * directory.
 */
#pragma once
// Types the content tests load from their fixture files.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/content/Prefab.h"
#include "platform/content/Reflection.h"
#include "platform/content/Resources.h"
#include "platform/core/Engine.h"

enum class Mode { IDLE, SUDDING, WASHING };
ENG_ENUM(Mode, IDLE, SUDDING, WASHING)

namespace testns {
struct Holder {
    // The values differ from the positions (LARGE is second but equals 4), so a codec that
    // confuses index with value gives a wrong result.
    enum Kind { SMALL = 1, LARGE = 4 };
};
ENG_ENUM(Holder::Kind, SMALL, LARGE)
}  // namespace testns

class TestData : public eng::Asset {
    ENG_OBJECT_TYPE(TestData)
public:
    static void Reflect(eng::TypeBuilder<TestData>& t) {
        t.Field("m_count", &TestData::m_count)
            .Field("m_label", &TestData::m_label)
            .Field("m_mode", &TestData::m_mode)
            .Field("m_next", &TestData::m_next)
            .Field("m_template", &TestData::m_template);
    }
    // Neither -1 nor the label below is a type's natural zero, so a field absent from a file can
    // be told from one stored as 0 or empty.
    int m_count = -1;
    std::string m_label = "default";
    Mode m_mode = Mode::IDLE;
    // Refers to its own type, so one asset can lead to another.
    eng::Ref<TestData> m_next;
    eng::Ref<eng::Prefab> m_template;
};

// A plain value, not an engine object: it has no type macro and describes itself to a
// StructBuilder. Mover holds it both singly and in a list.
struct Clip {
    eng::Ref<TestData> data;
    float volume = 1;
    static void Reflect(eng::StructBuilder<Clip>& s) { s.Field("data", &Clip::data).Field("volume", &Clip::volume); }
};

class Counter : public eng::Component {
    ENG_OBJECT_TYPE(Counter)
public:
    static void Reflect(eng::TypeBuilder<Counter>& t) {
        // The methods are registered by name with differing parameters (an int, none, a string),
        // so a stored event can be bound to each form.
        t.Field("m_value", &Counter::m_value)
            .Field("m_onHit", &Counter::m_onHit)
            .Method("Add", &Counter::Add)
            .Method("Reset", &Counter::Reset)
            .Method("Rename", &Counter::Rename);
    }
    // Records the value as it stands at wake time, which shows whether fields were filled before
    // Awake: a stored 41 must appear as 41, not the default 0.
    void Awake() override { s_awakeValues.push_back(m_value); }
    void Add(int n) { m_value += n; }
    void Reset() { m_value = 0; }
    void Rename(const std::string& name) { GetGameObject().SetName(name); }
    int Value() const { return m_value; }
    eng::Event& OnHit() { return m_onHit; }

    // Shared by all counters and kept between tests; clear it before relying on its contents.
    static std::vector<int> s_awakeValues;

private:
    int m_value = 0;
    eng::Event m_onHit;
};

// Removes itself as it wakes, as a duplicate scene singleton does.
class SelfRemover : public eng::Component {
    ENG_OBJECT_TYPE(SelfRemover)
public:
    static void Reflect(eng::TypeBuilder<SelfRemover>&) {}
    void Awake() override {
        // Must stay the last action here, because this component is removed by the call and its
        // members can't be used afterwards.
        if (eng::World* world = GetWorld()) world->DestroyImmediate(this);
    }
};

// One field of every codec kind.
class Mover : public eng::Component {
    ENG_OBJECT_TYPE(Mover)
public:
    static void Reflect(eng::TypeBuilder<Mover>& t);
    int m_int = 0;
    int64_t m_int64 = 0;
    uint32_t m_uint = 0;
    float m_float = 0;
    double m_double = 0;
    bool m_bool = false;
    std::string m_string;
    Mode m_mode = Mode::IDLE;
    testns::Holder::Kind m_kind = testns::Holder::SMALL;
    eng::Vector2 m_vec2{0};
    eng::Vector3 m_vec3{0};
    eng::Vector4 m_vec4{0};
    eng::Color m_color;
    eng::Quaternion m_rotation{1, 0, 0, 0};
    eng::Rect m_rect;
    std::vector<int> m_ints;
    std::vector<eng::Vector3> m_points;
    // std::vector<bool> packs its elements and can't hand out a bool reference, so a codec can't
    // treat it like the other lists.
    std::vector<bool> m_flags;
    Clip m_clip;
    std::vector<Clip> m_clips;
    eng::AnimationCurve m_curve;
    eng::Event m_onPress;
    eng::Ref<eng::GameObject> m_object;
    eng::Ref<eng::Transform> m_transform;
    eng::Ref<Counter> m_counter;
    eng::Ref<Counter> m_secondCounter;
    eng::Ref<Mover> m_mover;
    eng::Ref<TestData> m_data;
    eng::Ref<eng::Prefab> m_template;
    std::vector<eng::Ref<eng::GameObject>> m_objects;
    eng::Ref<eng::GameObject> m_external;
};

namespace testns {
class Spinner : public eng::Component {
    ENG_OBJECT_TYPE(Spinner)
public:
    float speed = 0;
    static void Reflect(eng::TypeBuilder<Spinner>& t) { t.Field("speed", &Spinner::speed); }
};
// No type record of its own: it reports Spinner's.
class FastSpinner : public Spinner {};
}  // namespace testns

// A binary asset kind for the registered-loader test.
class Blob : public eng::Asset {
    ENG_OBJECT_TYPE(Blob)
public:
    // Raw content, which may include zero bytes; use its size rather than treating it as a C
    // string.
    std::string bytes;
};

// Copies the fixture content to a fresh directory and points the store at it.
class ContentDir {
public:
    // The content root is shared by the process, so the instance built last decides where loads
    // read from.
    ContentDir();
    ~ContentDir();
    const std::filesystem::path& Path() const { return m_dir; }

private:
    std::filesystem::path m_dir;
};
