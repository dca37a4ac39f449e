/*
 * Checks content values from two sides: the lookup rules of views over parsed JSON, and a value
 * type whose text form is set by its own codec. The fields that Spanner reflects lead to that
 * codec directly, through the records of Band and through nested lists. The table test parses a
 * text, reads it into one field of a fresh Spanner, writes the field out again and compares the
 * two forms along with the logged error.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/content/ContentJson.h"
#include "tests/platform/content/TestTypes.h"

namespace {

// A value type with a codec of its own, written as 2 or [lo, hi].
struct Span {
    // These zeros are what remains after a failed read, which is why the error rows below expect
    // 0.0.
    float lo = 0, hi = 0;
};

struct Band {
    Span span;
    std::string name;
    static void Reflect(eng::StructBuilder<Band>& s) { s.Field("span", &Band::span).Field("name", &Band::name); }
};

}  // namespace

namespace eng {
// A specialization has to be declared in a namespace that encloses its template, so the unnamed
// namespace is closed before this and reopened after it.
template <>
struct Codec<Span> {
    // On failure it logs the reason, returns false and leaves the output untouched, so the
    // caller's value survives.
    static bool Read(ContentValue j, Span& out, ReadContext& ctx) {
        // A single number fills both ends: 2.5 becomes lo = hi = 2.5.
        if (j.IsNumber()) {
            out = {j.Float(), j.Float()};
            return true;
        }
        // The size is tested before the elements, and it must be exactly two; [1] falls through to
        // the error.
        if (j.IsArray() && j.Size() == 2 && j[0].IsNumber() && j[1].IsNumber()) {
            out = {j[0].Float(), j[1].Float()};
            return true;
        }
        ctx.Error("expected a number or [lo, hi], got " + j.Describe());
        return false;
    }
    static void Write(const Span& s, ContentWriter out, WriteContext&) {
        // Equal ends take the short form, so [4, 4] would be written as 4.0. Nothing is lost,
        // since reading one number sets both ends again.
        if (s.lo == s.hi) return out.SetFloat(s.lo);
        // The target may already hold some other value, as the string in the test below does, so
        // it is made an array before anything is appended.
        out.MakeArray();
        out.Append().SetFloat(s.lo);
        out.Append().SetFloat(s.hi);
    }
    // Plain assignment is enough because a Span holds two floats and nothing that refers to other
    // objects; the clone context goes unused.
    static void Copy(const Span& src, Span& dst, const CloneContext&) { dst = src; }
};
}  // namespace eng

namespace {

class Spanner : public eng::Component {
    ENG_OBJECT_TYPE(Spanner)
public:
    static void Reflect(eng::TypeBuilder<Spanner>& t) {
        t.Field("m_span", &Spanner::m_span).Field("m_bands", &Spanner::m_bands).Field("m_grid", &Spanner::m_grid);
    }
    Span m_span;
    std::vector<Band> m_bands;
    std::vector<std::vector<Span>> m_grid;
};

}  // namespace

ENG_DEFINE_TYPE(Spanner, eng::Component)

namespace {

TEST(ContentValue, ViewsTellAMissingValueFromNullAndNeverReachOutsideTheDocument) {
    const eng::Json doc = eng::Json::parse(R"({"b": null, "a": [1, "x"], "n": 3})");
    const eng::ContentValue v = eng::ViewOf(doc);
    // A key holding null exists and is null, while an absent key is neither. Describe() gives
    // "null" for the absent one too, so it cannot tell them apart.
    EXPECT_TRUE(v.Find("b").Exists());
    EXPECT_TRUE(v.Find("b").IsNull());
    EXPECT_FALSE(v.Find("zz").Exists());
    EXPECT_FALSE(v.Find("zz").IsNull());
    EXPECT_EQ(v.Find("zz").Describe(), "null");
    const eng::ContentValue a = v.Find("a");
    EXPECT_EQ(a.Size(), 2u);
    EXPECT_EQ(a[1].String(), "x");
    EXPECT_FALSE(a[2].Exists());
    EXPECT_FALSE(a.Find("0").Exists());     // an array has no members
    EXPECT_FALSE(v.Find("n")[0].Exists());  // a number has no elements
    EXPECT_FALSE(v.Find("n").Find("n").Exists());
    EXPECT_EQ(v.Find("n").Size(), 0u);
    EXPECT_TRUE(v.Find("n").IsInteger());
    EXPECT_FALSE(v.Find("n").IsFloat());
    std::vector<std::string> keys;
    v.ForEachMember([&](const std::string& key, eng::ContentValue) { keys.push_back(key); });
    // Members arrive in key order, not in the order b, a, n of the text.
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "n"}));
}

// A codec specialised outside the content module, alone, inside records and inside nested lists:
// what it reads comes back as the same text, and its errors carry the whole field path.
TEST(ContentValue, ACodecOfOurOwnReadsAndWritesThroughTheViews) {
    struct Case {
        const char* field;
        const char* input;
        const char* written;  // dump of the field after reading
        const char* error;    // the logged line, or nullptr
    };
    // A bad element keeps its place in the list with default values: [[1], [true]] is written back
    // as [[1.0],[0.0]]. The 0.1 row also checks that a float is not written as its widened double,
    // 0.10000000149011612.
    const Case cases[] = {
        {"m_span", "2.5", "2.5", nullptr},
        {"m_span", "[0.1, 3]", "[0.1,3.0]", nullptr},
        {"m_span", "\"wide\"", "0.0", "S.json: Root: m_span: expected a number or [lo, hi], got \"wide\""},
        {"m_bands", R"([{"name": "low", "span": [1, 2]}, {"span": 4}])",
         R"([{"name":"low","span":[1.0,2.0]},{"name":"","span":4.0}])", nullptr},
        {"m_bands", R"([{"span": [1]}])", R"([{"name":"","span":0.0}])",
         "S.json: Root: m_bands[0].span: expected a number or [lo, hi], got [1]"},
        {"m_grid", "[[1, [2, 3]], [], [4]]", "[[1.0,[2.0,3.0]],[],[4.0]]", nullptr},
        {"m_grid", "[[1], [true]]", "[[1.0],[0.0]]",
         "S.json: Root: m_grid[1][0]: expected a number or [lo, hi], got true"},
    };
    eng::LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.input);
        auto root = eng::GameObject::CreateDetached("Root");
        auto* spanner = static_cast<Spanner*>(root->AddComponent(Spanner::StaticType()));
        const eng::FieldBase* field = Spanner::StaticType().FindField(c.field);
        ASSERT_NE(field, nullptr);
        eng::ReadContext ctx;
        // File and object form the start of the logged line, "S.json: Root: "; the field path
        // follows, down to the index and member, as in m_bands[0].span.
        ctx.file = "S.json";
        ctx.object = "Root";
        log.Clear();
        const eng::Json input = eng::Json::parse(c.input);
        field->Read(eng::ViewOf(input), *spanner, ctx);
        // Starting from an unrelated string shows that Write replaces the old value completely,
        // even for an empty or failed field.
        eng::Json out = "something written before";
        eng::WriteContext w;
        field->Write(*spanner, eng::WriterOf(out), w);
        EXPECT_EQ(out.dump(), c.written);
        if (c.error) EXPECT_TRUE(log.Contains(c.error)) << log.Text();
        else EXPECT_EQ(ctx.errors, 0) << log.Text();
    }
}

}  // namespace
