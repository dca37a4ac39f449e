/*
 * Checks the type tables that content loading relies on: fields read from JSON and written back,
 * types and methods looked up by name, and bound calls that convert their argument. The field
 * tests are rows of a table; each row runs on a new Mover, and both the JSON written back and the
 * logged error are compared. Evaluation of animation curves, which are also a field kind, is
 * tested at the end. None of these tests sets a current world; the components sit on detached
 * objects.
 */
#include <gtest/gtest.h>

#include "platform/content/ContentJson.h"
#include "tests/platform/content/TestTypes.h"

namespace {

using eng::Json;

// One row of the table. `expected` and `error` are independent: a list with one bad element logs
// an error and still changes the field, so [1, "x", 3] is written back as [1, 0, 3]. The text
// "null" in `expected` means a JSON null, whereas a null pointer means the field's default.
struct CodecCase {
    const char* field;
    const char* input;     // JSON text
    const char* expected;  // the field written back after reading; nullptr: the default stays
    const char* error;     // the whole logged line, or nullptr for none
};

// Reads `input` into a fresh Mover's field through the type's table and writes the field back.
Json ReadAndWrite(const CodecCase& c, eng::LogCapture& log, Json* defaultValue) {
    // The handle owns the detached object and, through it, the Mover. Both are gone when the
    // function returns, so only JSON leaves it.
    auto object = eng::GameObject::CreateDetached("Root");
    // The cast is valid because the component is created from Mover's own type record.
    auto* mover = static_cast<Mover*>(object->AddComponent(Mover::StaticType()));
    const eng::FieldBase* field = Mover::StaticType().FindField(c.field);
    // gtest's ASSERT macros work only in functions returning void, so a failed lookup is recorded
    // here and the function then returns a JSON null.
    EXPECT_NE(field, nullptr) << c.field;
    if (!field) return nullptr;
    eng::WriteContext w;
    // The writer needs the root to express object references as relative paths; the root itself is
    // written as ".".
    w.root = object.get();
    // The default has to be written before the read changes the field; rows without an expected
    // value are compared with it.
    field->Write(*mover, eng::WriterOf(*defaultValue), w);
    eng::ReadContext ctx;
    // The file and object names form the start of each message, "T.json: Root: ", followed by the
    // field.
    ctx.file = "T.json";
    ctx.object = "Root";
    // Relative mode resolves paths from the root below, which is why "/Root" is refused as
    // absolute while "." is accepted.
    ctx.mode = eng::PathMode::Relative;
    ctx.root = object.get();
    // Drops anything logged during setup, so the count covers only the read and what follows.
    log.Clear();
    // Kept in a named variable because the view refers to it; it has to outlive both the read and
    // the deferred work.
    const Json input = Json::parse(c.input);
    field->Read(eng::ViewOf(input), *mover, ctx);
    // Runs whatever the read put off until later. This must come before the field is written back,
    // or the output could show a value that is not final.
    ctx.RunDeferred();
    Json out;
    field->Write(*mover, eng::WriterOf(out), w);
    return out;
}

TEST(FieldCodecs, ReadWriteAndErrorsForEveryKind) {
    // Rows worth knowing before changing a codec: 4.0 counts as the integer 4, but 2.5 is refused.
    // 3000000000 exceeds 2147483647, so it fits m_uint's range but not m_int's. Enum value 2 is
    // written as its name, while 7 has no name and stays a number. A colour of three numbers gets
    // alpha 1. Curve keys given as [time, value] get zero tangents, and keys out of order are
    // sorted by time, so [[1, 1], [0, 0]] comes back starting with time 0.
    const CodecCase cases[] = {
        {"m_int", "5", "5", nullptr},
        {"m_int", "-7", "-7", nullptr},
        {"m_int", "4.0", "4", nullptr},
        {"m_int", "\"ten\"", nullptr, "T.json: Root: m_int: expected an integer, got \"ten\""},
        {"m_int", "2.5", nullptr, "T.json: Root: m_int: expected an integer, got 2.5"},
        {"m_int", "3000000000", nullptr, "T.json: Root: m_int: 3000000000 is out of range (-2147483648..2147483647)"},
        {"m_int64", "9000000000", "9000000000", nullptr},
        {"m_uint", "4000000000", "4000000000", nullptr},
        {"m_uint", "-1", nullptr, "T.json: Root: m_uint: -1 is out of range (0..4294967295)"},
        {"m_float", "0.1", "0.1", nullptr},
        {"m_float", "3", "3.0", nullptr},
        {"m_float", "true", nullptr, "T.json: Root: m_float: expected a number, got true"},
        {"m_double", "0.125", "0.125", nullptr},
        {"m_bool", "true", "true", nullptr},
        {"m_bool", "1", nullptr, "T.json: Root: m_bool: expected true or false, got 1"},
        {"m_string", "\"hello\"", "\"hello\"", nullptr},
        {"m_string", "12", nullptr, "T.json: Root: m_string: expected a string, got 12"},
        {"m_mode", "\"SUDDING\"", "\"SUDDING\"", nullptr},
        {"m_mode", "2", "\"WASHING\"", nullptr},
        {"m_mode", "7", "7", nullptr},
        {"m_mode", "\"RINSING\"", nullptr,
         "T.json: Root: m_mode: unknown value \"RINSING\" (valid: IDLE, SUDDING, WASHING)"},
        {"m_mode", "[1]", nullptr, "T.json: Root: m_mode: expected a name or an integer, got [1]"},
        {"m_kind", "\"LARGE\"", "\"LARGE\"", nullptr},
        {"m_vec2", "[1, 2]", "[1.0, 2.0]", nullptr},
        {"m_vec3", "[1, 2.5, -3]", "[1.0, 2.5, -3.0]", nullptr},
        {"m_vec3", "[1, 2]", nullptr, "T.json: Root: m_vec3: expected a list of 3 numbers, got [1,2]"},
        {"m_vec3", "[1, \"2\", 3]", nullptr, "T.json: Root: m_vec3: expected a list of 3 numbers, got [1,\"2\",3]"},
        {"m_vec4", "[1, 2, 3, 4]", "[1.0, 2.0, 3.0, 4.0]", nullptr},
        {"m_color", "[0.5, 0.25, 1]", "[0.5, 0.25, 1.0, 1.0]", nullptr},
        {"m_color", "[0, 0, 0, 0.5]", "[0.0, 0.0, 0.0, 0.5]", nullptr},
        {"m_color", "\"#FF0000\"", "[1.0, 0.0, 0.0, 1.0]", nullptr},
        {"m_color", "\"#00FF0000\"", "[0.0, 1.0, 0.0, 0.0]", nullptr},
        {"m_color", "\"#GG0000\"", nullptr,
         "T.json: Root: m_color: expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"#GG0000\""},
        {"m_color", "[1, 1]", nullptr,
         "T.json: Root: m_color: expected a colour [r, g, b] or [r, g, b, a] or \"#RRGGBB\", got [1,1]"},
        {"m_rotation", "[0, 90, 0]", "[0.0, 90.0, 0.0]", nullptr},
        {"m_rotation", "[30, 45, 60]", "[30.0, 45.0, 60.0]", nullptr},
        {"m_rotation", "[0, 90]", nullptr,
         "T.json: Root: m_rotation: expected Euler angles [x, y, z] in degrees, got [0,90]"},
        {"m_rect", "[1, 2, 3, 4]", "[1.0, 2.0, 3.0, 4.0]", nullptr},
        {"m_ints", "[1, 2, 3]", "[1, 2, 3]", nullptr},
        {"m_ints", "[1, \"x\", 3]", "[1, 0, 3]", "T.json: Root: m_ints[1]: expected an integer, got \"x\""},
        {"m_ints", "{\"a\": 1}", nullptr, "T.json: Root: m_ints: expected a list, got {\"a\":1}"},
        {"m_points", "[[0, 0, 0], [1, 2, 3]]", "[[0.0, 0.0, 0.0], [1.0, 2.0, 3.0]]", nullptr},
        {"m_flags", "[true, false, 3]", "[true, false, false]",
         "T.json: Root: m_flags[2]: expected true or false, got 3"},
        {"m_clip", "{\"volume\": 0.5}", "{\"data\": null, \"volume\": 0.5}", nullptr},
        {"m_clip", "{\"volume\": 0.5, \"loud\": true}", "{\"data\": null, \"volume\": 0.5}",
         "T.json: Root: m_clip: unknown field 'loud'"},
        {"m_clip", "[]", nullptr, "T.json: Root: m_clip: expected an object, got []"},
        {"m_clips", "[{\"volume\": 0.5}, {\"volume\": \"loud\"}]",
         "[{\"data\": null, \"volume\": 0.5}, {\"data\": null, \"volume\": 1.0}]",
         "T.json: Root: m_clips[1].volume: expected a number, got \"loud\""},
        {"m_curve", "[[0, 0, 1, 1], [1, 1, 1, 1]]", "[[0.0, 0.0, 1.0, 1.0], [1.0, 1.0, 1.0, 1.0]]", nullptr},
        {"m_curve", "[[1, 1], [0, 0]]", "[[0.0, 0.0, 0.0, 0.0], [1.0, 1.0, 0.0, 0.0]]", nullptr},
        {"m_curve", "{\"keys\": [[0, 0], [2, 1]], \"postWrapMode\": \"Loop\"}",
         "{\"keys\": [[0.0, 0.0, 0.0, 0.0], [2.0, 1.0, 0.0, 0.0]], \"postWrapMode\": \"Loop\", \"preWrapMode\": "
         "\"Clamp\"}",
         nullptr},
        {"m_curve", "5", nullptr, "T.json: Root: m_curve: expected a curve [[t, v, in, out], ...], got 5"},
        {"m_curve", "[[0, 0, 1]]", nullptr,
         "T.json: Root: m_curve[0]: expected a key [time, value] or [time, value, inTangent, outTangent], got [0,0,1]"},
        {"m_object", "\".\"", "\".\"", nullptr},
        {"m_object", "null", "null", nullptr},
        {"m_object", "\"Elsewhere\"", "null", "T.json: Root: m_object: no object at 'Elsewhere' in the template"},
        {"m_object", "\"/Root\"", "null",
         "T.json: Root: m_object: '/Root' is absolute; a template names its objects relative to its root"},
        {"m_object", "3", nullptr, "T.json: Root: m_object: expected a path or null, got 3"},
        {"m_mover", "\".\"", "\".\"", nullptr},
        {"m_mover", "\".#Mover\"", "\".\"", nullptr},
        {"m_counter", "\".\"", "null", "T.json: Root: m_counter: '.' has no Counter component"},
        {"m_mover", "\".#Counter\"", "null", "T.json: Root: m_mover: 'Counter' is not a Mover"},
        {"m_mover", "\".#Mover[1]\"", "null", "T.json: Root: m_mover: '.' has no component 'Mover[1]'"},
        {"m_mover", "\".#Nonesuch\"", "null",
         "T.json: Root: m_mover: unknown component type 'Nonesuch' in '.#Nonesuch'"},
    };
    for (const CodecCase& c : cases) {
        // Names the row in a failure, since all rows share the same checks.
        SCOPED_TRACE(std::string(c.field) + " <- " + c.input);
        eng::LogCapture log;
        Json defaultValue;
        Json out = ReadAndWrite(c, log, &defaultValue);
        // Compares parsed JSON and not text, so spacing in the table does not matter.
        EXPECT_EQ(out, c.expected ? Json::parse(c.expected) : defaultValue);
        if (c.error) {
            // Exactly one error per faulty row: a bad element must not bring further errors with
            // it.
            EXPECT_EQ(log.Count(eng::LogLevel::Error), 1) << log.Text();
            // The message has to end where the table says, either at a newline or at the end of
            // the log. A plain substring search would also accept a longer message.
            EXPECT_TRUE(log.Contains(std::string(c.error) + "\n") || log.Text() == c.error) << log.Text();
        } else {
            EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << log.Text();
        }
    }
}

TEST(FieldCodecs, TypeNamesAreTheSpelledNames) {
    EXPECT_EQ(Mover::StaticType().Name(), "Mover");
    // Compares addresses: the registry has to return the very record that StaticType gives, since
    // records are told apart by identity here.
    EXPECT_EQ(eng::TypeRegistry::Find("Mover"), &Mover::StaticType());
    EXPECT_EQ(eng::TypeRegistry::Find("Prefab"), &eng::Prefab::StaticType());
    EXPECT_EQ(Counter::StaticType().Base(), &eng::Component::StaticType());
    EXPECT_TRUE(Counter::StaticType().CanCreate());
    EXPECT_NE(Counter::StaticType().FindMethod("Add"), nullptr);
    // A leading "::" and the spaces around each "::" are removed, so different spellings in source
    // lead to one name.
    EXPECT_EQ(eng::detail::CleanTypeName(":: PLCore :: Bootstrap"), "PLCore::Bootstrap");
    // Types in a namespace are registered under their qualified name.
    EXPECT_EQ(eng::TypeRegistry::Find("testns::Spinner"), &testns::Spinner::StaticType());
    EXPECT_FALSE(eng::Asset::StaticType().IsComponent());
}

TEST(FieldCodecs, BoundMethodsConvertTheirArgument) {
    auto object = eng::GameObject::CreateDetached("Root");
    auto* counter = static_cast<Counter*>(object->AddComponent(Counter::StaticType()));
    const eng::TypeInfo& type = Counter::StaticType();
    // Looks the method up by name and passes a generic argument, which is converted to the
    // parameter type: 0 + 4 = 4.
    type.FindMethod("Add")->invoke(*counter, eng::MethodArgument(4));
    EXPECT_EQ(counter->Value(), 4);
    type.FindMethod("Rename")->invoke(*counter, eng::MethodArgument(std::string("Renamed")));
    EXPECT_EQ(object->Name(), "Renamed");
    eng::LogCapture log;
    // The text is not an integer, so the call is logged and dropped. The value stays 4, which
    // shows that Add was not run with a made-up argument.
    type.FindMethod("Add")->invoke(*counter, eng::MethodArgument(std::string("three")));
    EXPECT_EQ(counter->Value(), 4);
    EXPECT_TRUE(log.Contains("bound call of Add: the argument is not an integer")) << log.Text();
    // An empty argument suits a method that takes none.
    type.FindMethod("Reset")->invoke(*counter, eng::MethodArgument());
    EXPECT_EQ(counter->Value(), 0);
}

TEST(AnimationCurves, HermiteSegmentsAndWrapModes) {
    // Runs from value 0 at time 0 to value 4 at time 2, a slope of 2, so 0.5 gives 1 and 1.5 gives
    // 3. Outside the keys the nearest end value holds.
    eng::AnimationCurve linear = eng::AnimationCurve::Linear(0, 0, 2, 4);
    EXPECT_FLOAT_EQ(linear.Evaluate(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(linear.Evaluate(1.5f), 3.0f);
    EXPECT_FLOAT_EQ(linear.Evaluate(-1.0f), 0.0f);  // clamped
    EXPECT_FLOAT_EQ(linear.Evaluate(9.0f), 4.0f);

    // Flat tangents at both ends. At 0.25 the formula gives 3 * 0.0625 - 2 * 0.015625 = 0.15625,
    // below the 0.25 of a straight line.
    eng::AnimationCurve ease = eng::AnimationCurve::EaseInOut(0, 0, 1, 1);
    EXPECT_FLOAT_EQ(ease.Evaluate(0.25f), 0.15625f);  // 3t^2 - 2t^3
    EXPECT_FLOAT_EQ(ease.Evaluate(0.5f), 0.5f);

    eng::AnimationCurve loop = eng::AnimationCurve::Linear(0, 0, 1, 1);
    // Different modes on each side show that they are applied separately. Looping takes 2.25 back
    // to 0.25. Ping-pong mirrors -0.25 to 0.25, where looping would give 0.75.
    loop.postWrapMode = eng::WrapMode::Loop;
    loop.preWrapMode = eng::WrapMode::PingPong;
    EXPECT_NEAR(loop.Evaluate(2.25f), 0.25f, 1e-6f);
    EXPECT_NEAR(loop.Evaluate(-0.25f), 0.25f, 1e-6f);

    // With flat tangents the halfway point of a segment is the mean of its ends, so 1.5 gives (10
    // + 0) / 2 = 5.
    eng::AnimationCurve three({{0, 0, 0, 0}, {1, 10, 0, 0}, {2, 0, 0, 0}});
    EXPECT_FLOAT_EQ(three.Evaluate(1.0f), 10.0f);
    EXPECT_FLOAT_EQ(three.Evaluate(1.5f), 5.0f);
    // The new key is placed by time, between 0 and 1, and AddKey returns its index there, which is
    // 1.
    EXPECT_EQ(three.AddKey({0.5f, 3, 0, 0}), 1);
    EXPECT_FLOAT_EQ(three.Evaluate(0.5f), 3.0f);
    // A curve without keys evaluates to 0.
    EXPECT_FLOAT_EQ(eng::AnimationCurve().Evaluate(1.0f), 0.0f);
}

}  // namespace
