// Every character that any content file holds must be in the baked text atlas: a character the
// atlas lacks draws as '?' (an icon, an arrow, a typographic quote in a label).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/render/Font.h"

namespace fs = std::filesystem;

namespace {

// The environment variable wins when it is set and not empty; otherwise the path compiled in as a
// macro is used. An empty variable counts as unset, so it can't turn the scan root into an empty
// path.
fs::path SourceContent() {
    const char* env = std::getenv("LATHER_CONTENT_DIR");
    return env && *env ? fs::path(env) : fs::path(LATHER_SCREENS_CONTENT_DIR);
}

// %04X pads to four digits but doesn't cut longer values: 0x41 gives U+0041 and 0x1F600 gives
// U+1F600. Even eight hex digits need 11 bytes with the prefix and terminator, so 16 are enough.
std::string CodepointName(int cp) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
    return name;
}

// Every string in `value` (keys too), with its JSON pointer.
void CollectStrings(const nlohmann::json& value, const std::string& where,
                    std::vector<std::pair<std::string, std::string>>& out) {
    if (value.is_string()) {
        out.emplace_back(where, value.get<std::string>());
    } else if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            // A key is filed under the pointer of the object that holds it, while its value gets
            // the longer pointer ending in that key.
            out.emplace_back(where, it.key());
            CollectStrings(it.value(), where + "/" + it.key(), out);
        }
    } else if (value.is_array()) {
        for (size_t i = 0; i < value.size(); ++i) CollectStrings(value[i], where + "/" + std::to_string(i), out);
    }
}

// What a scan finds: "file: pointer: U+XXXX ..." per string with missing characters.
std::vector<std::string> ScanForMissingGlyphs(const eng::Font& font, const fs::path& root, int& filesScanned) {
    std::vector<std::string> problems;
    filesScanned = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        // The last argument turns exceptions off: a malformed file yields a discarded value, so
        // one bad file is reported and the scan goes on to the next.
        const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
        const std::string file = fs::relative(entry.path(), root).string();
        if (doc.is_discarded()) {
            problems.push_back(file + ": does not parse as JSON");
            continue;
        }
        // Counts parsed files, with or without missing characters; a file that fails to parse is a
        // problem but isn't counted.
        ++filesScanned;
        std::vector<std::pair<std::string, std::string>> strings;
        CollectStrings(doc, "", strings);
        for (const auto& [where, text] : strings) {
            const std::vector<int> missing = font.MissingGlyphs(text);
            if (missing.empty()) continue;
            // A document that is itself a string, and the keys of the top-level object, have an
            // empty pointer, printed as "/".
            std::string line =
                file + ": " + (where.empty() ? "/" : where) + ": \"" + text + "\": not in the text atlas:";
            for (int cp : missing) line += " " + CodepointName(cp);
            problems.push_back(line);
        }
    }
    return problems;
}

}  // namespace

TEST(TextGlyphs, EveryCharacterInContentIsInTheAtlas) {
    const std::shared_ptr<eng::Font> font = eng::Font::Default();
    if (!font) GTEST_SKIP() << "DejaVu Sans is not installed";
    int files = 0;
    const std::vector<std::string> problems = ScanForMissingGlyphs(*font, SourceContent(), files);
    // A wrong or nearly empty directory would yield no problems and pass, so the file count has to
    // prove that real content was read.
    EXPECT_GT(files, 50) << "the scan must see the game's content";
    for (const std::string& problem : problems) ADD_FAILURE() << problem;
}

// The scan itself: a file with characters the atlas lacks is named with the place and the
// characters; the icons the game uses are present, the game's text draws no '?'.
TEST(TextGlyphs, TheScanNamesFilePlaceAndCharacter) {
    const std::shared_ptr<eng::Font> font = eng::Font::Default();
    if (!font) GTEST_SKIP() << "DejaVu Sans is not installed";
    // The int{} wrappers keep every element an int; a bare 'A' beside 0x25BC would stop the list's
    // type from being deduced.
    for (int cp :
         {0x25BC, 0x25B2, 0x266A, 0x266B, 0x2699, 0x2713, 0x2715, 0x2605, 0x20AC, int{'A'}, int{'?'}, int{' '}})
        EXPECT_TRUE(font->HasGlyph(cp)) << CodepointName(cp);
    EXPECT_FALSE(font->HasGlyph(0x1F600)) << "an emoji is not baked";
    EXPECT_FALSE(font->HasGlyph(0x4E2D)) << "nor are CJK characters";

    const fs::path dir = fs::path(::testing::TempDir()) / "glyph_scan";
    // Clears what an aborted run may have left, since a failed ASSERT returns before the cleanup
    // at the end and stale files would change the counts.
    fs::remove_all(dir);
    fs::create_directories(dir / "Prefabs");
    std::ofstream(dir / "Prefabs" / "Label.json")
        << R"({"template": {"components": [{"type": "Text", "fields": {"m_text": "GO \u2192 \ud83d\ude00 \u4e2d\u4e2d"}}]}})";
    // The parsed value holds a real line break, which must not be reported as a missing character.
    std::ofstream(dir / "Fine.json") << R"({"asset": "X", "fields": {"a": "plain \u2699 text\nline"}})";
    int files = 0;
    const std::vector<std::string> problems = ScanForMissingGlyphs(*font, dir, files);
    EXPECT_EQ(files, 2);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("Prefabs/Label.json: /template/components/0/fields/m_text:"), std::string::npos)
        << problems[0];
    EXPECT_NE(problems[0].find("U+1F600 U+4E2D"), std::string::npos) << "each missing character once: " << problems[0];
    EXPECT_EQ(problems[0].find("U+2192"), std::string::npos) << "arrows are baked: " << problems[0];
    fs::remove_all(dir);
}
