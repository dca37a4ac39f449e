/*
 * Holds the out-of-line parts of the test types: Mover's field table, the type definitions for the
 * reflected classes, and the temporary content directory. The field table pairs the names used in
 * content files with members, which is how loaded values reach a component. ContentDir gives each
 * instance its own copy of the fixtures and directs the resource store to it.
 */
#include "tests/platform/content/TestTypes.h"

#include <unistd.h>

std::vector<int> Counter::s_awakeValues;

void Mover::Reflect(eng::TypeBuilder<Mover>& t) {
    t.Field("m_int", &Mover::m_int)
        .Field("m_int64", &Mover::m_int64)
        .Field("m_uint", &Mover::m_uint)
        .Field("m_float", &Mover::m_float)
        .Field("m_double", &Mover::m_double)
        .Field("m_bool", &Mover::m_bool)
        .Field("m_string", &Mover::m_string)
        .Field("m_mode", &Mover::m_mode)
        .Field("m_kind", &Mover::m_kind)
        .Field("m_vec2", &Mover::m_vec2)
        .Field("m_vec3", &Mover::m_vec3)
        .Field("m_vec4", &Mover::m_vec4)
        .Field("m_color", &Mover::m_color)
        .Field("m_rotation", &Mover::m_rotation)
        .Field("m_rect", &Mover::m_rect)
        .Field("m_ints", &Mover::m_ints)
        .Field("m_points", &Mover::m_points)
        .Field("m_flags", &Mover::m_flags)
        .Field("m_clip", &Mover::m_clip)
        .Field("m_clips", &Mover::m_clips)
        .Field("m_curve", &Mover::m_curve)
        .Field("m_onPress", &Mover::m_onPress)
        .Field("m_object", &Mover::m_object)
        .Field("m_transform", &Mover::m_transform)
        .Field("m_counter", &Mover::m_counter)
        .Field("m_secondCounter", &Mover::m_secondCounter)
        .Field("m_mover", &Mover::m_mover)
        .Field("m_data", &Mover::m_data)
        .Field("m_template", &Mover::m_template)
        .Field("m_objects", &Mover::m_objects)
        .Field("m_external", &Mover::m_external);
}

ENG_DEFINE_TYPE(TestData, eng::Asset)
ENG_DEFINE_TYPE(Counter, eng::Component)
ENG_DEFINE_TYPE(SelfRemover, eng::Component)
ENG_DEFINE_TYPE(::Mover, eng::Component)
ENG_DEFINE_TYPE(Blob, eng::Asset)
ENG_DEFINE_TYPE(testns::Spinner, eng::Component)

ContentDir::ContentDir() {
    static int serial = 0;
    // Process id plus a running number, so parallel test processes and successive instances in one
    // process get different directories.
    m_dir = std::filesystem::temp_directory_path() /
            ("lather-content-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    // A leftover directory from an earlier process with the same id would make the copy fail, as
    // it doesn't overwrite existing files.
    std::filesystem::remove_all(m_dir);
    std::filesystem::copy(LATHER_CONTENT_TEST_DATA, m_dir, std::filesystem::copy_options::recursive);
    eng::Resources::SetContentRoot(m_dir);
    // Empties the store so assets loaded from a previous directory aren't served for this one.
    eng::Resources::UnloadAll();
}

ContentDir::~ContentDir() {
    eng::Resources::UnloadAll();
    std::error_code ec;
    // The error_code overload reports failure without throwing; an exception leaving a destructor
    // would end the test process.
    std::filesystem::remove_all(m_dir, ec);
}
