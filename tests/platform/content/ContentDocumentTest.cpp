// Tools edit content files through the document: the first component of a type is found in a
// scene's objects (children included) or a template's root, and what they write reads back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/content/ContentDocument.h"

namespace {
namespace fs = std::filesystem;

// Writes the text to a file in the test temp directory and returns its path. The process id in the
// name keeps parallel test processes apart, but within one process a repeated name replaces the
// earlier file. The unnamed stream closes at the end of its statement, so the text is on disk
// before the path is returned.
fs::path WriteFile(const std::string& name, const std::string& text) {
    fs::path p = fs::path(::testing::TempDir()) / ("lather-doc-" + std::to_string(::getpid()) + "-" + name);
    std::ofstream(p) << text;
    return p;
}

TEST(ContentDocument, FindsTheFirstComponentOfATypeInScenesAndTemplates) {
    struct Case {
        const char* label;
        const char* text;
        bool has;
        std::vector<std::string> list;
        // Counts elements of any kind, while the list keeps only strings: ["x",3,"y"] gives the
        // list x, y and the length 3. An empty array has length 0; a missing or non-array field
        // has no length at all.
        std::optional<size_t> length;
    } cases[] = {
        {"scene, nested child",
         R"({"objects":[{"name":"A","components":[{"type":"Other"}]},
                        {"name":"B","children":[{"name":"C","components":[
                          {"type":"Flow","fields":{"m_list":["x",3,"y"]}}]}]}]})",
         true,
         {"x", "y"},
         3},
        {"template root", R"({"template":{"components":[{"type":"Flow","fields":{"m_list":[]}}]}})", true, {}, 0},
        {"first of two wins",
         R"({"objects":[{"components":[{"type":"Flow","fields":{"m_list":["a"]}}]},
                        {"components":[{"type":"Flow","fields":{"m_list":["b","c"]}}]}]})",
         true,
         {"a"},
         1},
        {"field not an array",
         R"({"objects":[{"components":[{"type":"Flow","fields":{"m_list":"x"}}]}]})",
         true,
         {},
         std::nullopt},
        {"no fields", R"({"objects":[{"components":[{"type":"Flow"}]}]})", true, {}, std::nullopt},
        {"no such component", R"({"objects":[{"components":[{"type":"Other"}]}]})", false, {}, std::nullopt},
        {"malformed entries", R"({"objects":[3,{"components":7},{"children":"x"}]})", false, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::string error;
        // The rows share case.json, so a row must be loaded before the next one overwrites it.
        auto doc = eng::ContentDocument::Load(WriteFile("case.json", c.text), error);
        ASSERT_TRUE(doc) << c.label << ": " << error;
        EXPECT_EQ(doc->HasComponent("Flow"), c.has) << c.label;
        EXPECT_EQ(doc->StringList("Flow", "m_list"), c.list) << c.label;
        EXPECT_EQ(doc->ArrayLength("Flow", "m_list"), c.length) << c.label;
    }
}

TEST(ContentDocument, WritesFieldsThatReadBack) {
    std::string error;
    const fs::path file = WriteFile("write.json", R"({"objects":[{"components":[{"type":"Flow"}]}]})");
    auto doc = eng::ContentDocument::Load(file, error);
    ASSERT_TRUE(doc) << error;
    // The component starts without a "fields" object, so this write has to bring one into being
    // for the value to read back.
    EXPECT_TRUE(doc->SetStringList("Flow", "m_list", {"Levels/L1"}));
    EXPECT_TRUE(doc->SetInteger("Flow", "m_count", 1));
    // Writing to a type that no component has is reported through the return value.
    EXPECT_FALSE(doc->SetInteger("Missing", "m_count", 1));
    // Going through a second file checks the serialised text and not just the state held in
    // memory.
    const fs::path again = WriteFile("again.json", doc->Text());
    auto reread = eng::ContentDocument::Load(again, error);
    ASSERT_TRUE(reread) << error;
    EXPECT_EQ(reread->StringList("Flow", "m_list"), std::vector<std::string>{"Levels/L1"});
    // The match includes the space after the colon, so it depends on the layout of Text() as well
    // as on the value.
    EXPECT_NE(doc->Text().find("\"m_count\": 1"), std::string::npos);
}

TEST(ContentDocument, RefusesWhatIsNotADocumentNamingTheFile) {
    // Valid JSON such as [1,2] or 42 is refused with the same message as empty or truncated text,
    // because the top level has to be an object.
    for (const char* text : {"", "[1,2]", "{\"objects\": [", "42"}) {
        const fs::path file = WriteFile("bad.json", text);
        std::string error;
        EXPECT_FALSE(eng::ContentDocument::Load(file, error)) << text;
        EXPECT_EQ(error, file.string() + ": not a JSON object") << text;
    }
    std::string error;
    // A file that cannot be opened gets a message of its own, distinct from the one for bad
    // content.
    EXPECT_FALSE(eng::ContentDocument::Load("/nonexistent/lather.json", error));
    EXPECT_EQ(error, "/nonexistent/lather.json: cannot read the file");
}

}  // namespace
