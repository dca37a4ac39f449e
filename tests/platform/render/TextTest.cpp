// Text layout against the default face; no GL needed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/core/Log.h"
#include "platform/render/Font.h"

namespace eng {
namespace {

// Loads the default font before a test body runs. A skip raised in SetUp keeps the body from
// running at all, so the tests below use font without a null check.
class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        font = Font::Default(&error);
        if (!font) GTEST_SKIP() << error;
    }
    // True when the quad lies in the rect with one unit of slack on each side: a rect from x = 100
    // to 400 accepts a quad from 99 to 401. The slack absorbs glyph edges that stick out slightly.
    static bool Inside(const UiQuad& q, const Rect& r) {
        const float slack = 1.0f;
        return q.min.x >= r.x - slack && q.max.x <= r.x + r.width + slack && q.min.y >= r.y - slack &&
               q.max.y <= r.y + r.height + slack;
    }
    std::shared_ptr<Font> font;
};

TEST_F(TextTest, MeasureGrowsWithTextSizeAndLines) {
    glm::vec2 one = font->Measure("Soap", 32);
    glm::vec2 two = font->Measure("Soap Soap", 32);
    EXPECT_GT(one.x, 40.0f);
    // The longer string holds the word twice plus a space, so it must be wider than two words
    // alone.
    EXPECT_GT(two.x, one.x * 2.0f);
    // Doubling the font size doubles the width, give or take 2 units, so small deviations per
    // glyph do not fail the test.
    EXPECT_NEAR(font->Measure("Soap", 64).x, one.x * 2.0f, 2.0f);
    EXPECT_FLOAT_EQ(one.y, font->LineHeight(32));
    // Two newlines make three lines, and the block height is exactly the line height times the
    // line count, with nothing added between lines.
    EXPECT_FLOAT_EQ(font->Measure("a\nb\nc", 32).y, 3.0f * font->LineHeight(32));
    // The next comparison needs a real bold face, so the test stops here when the font has none.
    ASSERT_TRUE(font->HasBold());
    EXPECT_GT(font->Measure("<b>Soap</b>", 32).x, one.x);
    EXPECT_FLOAT_EQ(font->Measure("<b>Soap</b>", 32, false).x, font->Measure("<b>Soap</b>", 32, false).x);
    // With the last argument false the tags are not parsed, and their seven characters add to the
    // width.
    EXPECT_GT(font->Measure("<b>Soap</b>", 32, false).x, font->Measure("<b>Soap</b>", 32).x);  // tags shown as text
}

// One horizontal and one vertical alignment with the offsets they should give. Both offsets are
// measured from the rect's bottom-left corner, with y growing upwards.
struct AlignCase {
    TextAlignH h;
    TextAlignV v;
    float expectLeft;    // x of the text's left edge, from the rect's left
    float expectBottom;  // of the block, from the rect's bottom (approximate)
};

TEST_F(TextTest, AlignmentPlacesTheBlockInsideTheRect) {
    const Rect rect{100, 50, 300, 200};
    TextStyle style;
    style.fontSize = 32;
    const glm::vec2 size = font->Measure("Rinse", 32);
    const float free = rect.width - size.x;
    const AlignCase cases[] = {
        {TextAlignH::Left, TextAlignV::Top, 0.0f, rect.height - size.y},
        {TextAlignH::Center, TextAlignV::Middle, free * 0.5f, (rect.height - size.y) * 0.5f},
        {TextAlignH::Right, TextAlignV::Bottom, free, 0.0f},
    };
    for (const auto& c : cases) {
        // The three cases use different horizontal values, so this number in a failure message
        // tells which case failed.
        SCOPED_TRACE(static_cast<int>(c.h));
        style.horizontal = c.h;
        style.vertical = c.v;
        std::vector<UiQuad> quads;
        TextLayout layout = font->Layout("Rinse", rect, style, quads);
        // Five letters give five quads. This must be fatal, because front() below is undefined on
        // an empty vector.
        ASSERT_EQ(quads.size(), 5u);
        EXPECT_EQ(layout.quadCount, 5u);
        EXPECT_TRUE(layout.fits);
        // The first quad starts where the glyph's box starts, which need not be the measured left
        // edge of the text, hence the tolerance of 4 units.
        EXPECT_NEAR(quads.front().min.x - rect.x, c.expectLeft, 4.0f);
        // Both start beyond any real coordinate, on the wrong side, so the first quad replaces
        // them and the loop ends with the extent of the whole word.
        float bottom = 1e9f, top = -1e9f;
        for (const auto& q : quads) {
            EXPECT_TRUE(Inside(q, rect));
            EXPECT_EQ(q.texture, font->Atlas());
            bottom = std::min(bottom, q.min.y);
            top = std::max(top, q.max.y);
        }
        // Capitals sit between the baseline and the ascender: the ink is inside the line box.
        EXPECT_GE(bottom - rect.y, c.expectBottom - 1.0f);
        EXPECT_LE(top - rect.y, c.expectBottom + size.y + 1.0f);
    }
}

TEST_F(TextTest, BestFitShrinksLongTextAndKeepsShortTextAtMaximum) {
    const Rect rect{0, 0, 200, 50};
    TextStyle style;
    style.bestFit = true;
    style.minSize = 8;
    style.maxSize = 40;
    style.wrap = false;
    std::vector<UiQuad> quads;
    TextLayout shortText = font->Layout("Go", rect, style, quads);
    // The short text fits at the upper limit, so best fit must not go below it.
    EXPECT_EQ(shortText.fontSize, 40.0f);
    // Emptied so that the containment loop below sees only the long text's quads.
    quads.clear();
    TextLayout longText = font->Layout("Collect your reward and wash the next one", rect, style, quads);
    EXPECT_LT(longText.fontSize, 20.0f);
    EXPECT_GE(longText.fontSize, 8.0f);
    EXPECT_TRUE(longText.fits);
    EXPECT_LE(longText.size.x, rect.width);
    for (const auto& q : quads) EXPECT_TRUE(Inside(q, rect));
    // One size up would not have fitted.
    EXPECT_GT(font->Measure("Collect your reward and wash the next one", longText.fontSize + 1).x, rect.width);

    quads.clear();
    // The long text needed less than 20 to fit, so a minimum of 30 cannot be met. The size stops
    // at the minimum and the layout reports that it does not fit, rather than shrinking further.
    style.minSize = 30;
    TextLayout clamped = font->Layout("Collect your reward and wash the next one", rect, style, quads);
    EXPECT_EQ(clamped.fontSize, 30.0f);
    EXPECT_FALSE(clamped.fits);
}

TEST_F(TextTest, WrapBreaksAtSpacesWithinTheWidth) {
    const Rect rect{0, 0, 150, 400};
    TextStyle style;
    style.fontSize = 24;
    std::vector<UiQuad> quads;
    TextLayout layout = font->Layout("hold to soap then drag to rinse it all off", rect, style, quads);
    EXPECT_GE(layout.lineCount, 3);
    EXPECT_TRUE(layout.fits);
    for (const auto& q : quads) EXPECT_TRUE(Inside(q, rect));
    // Spaces produce no quads, whether they stay inside a line or become a break, so the count
    // equals the 33 letters and no letter is lost at a wrap.
    EXPECT_EQ(quads.size(), std::string("holdtosoapthendragtorinseitalloff").size());
    // With wrapping off the same text stays on one line, even though it needs at least three lines
    // at this width.
    style.wrap = false;
    quads.clear();
    EXPECT_EQ(font->Layout("hold to soap then drag to rinse it all off", rect, style, quads).lineCount, 1);
}

TEST_F(TextTest, RichTextTagsStyleGlyphsAndUnknownTagsStayText) {
    const Rect rect{0, 0, 600, 60};
    TextStyle style;
    style.fontSize = 32;
    // The half-transparent base colour lets the test tell apart a colour tag that replaces the
    // whole colour and one that replaces only red, green and blue.
    style.color = {1, 1, 1, 0.5f};
    std::vector<UiQuad> quads;
    font->Layout("a<b>b</b><i>c</i><color=#ff0000>d</color><q>", rect, style, quads);
    ASSERT_EQ(quads.size(), 7u);  // a b c d < q >
    EXPECT_EQ(quads[0].shear, 0.0f);
    // Italic is drawn by slanting the quad; the plain letter at index 0 has no shear.
    EXPECT_GT(quads[2].shear, 0.0f);
    // The tag sets the colour to red but keeps the style's alpha of 0.5.
    EXPECT_EQ(quads[3].color, glm::vec4(1, 0, 0, 0.5f));
    EXPECT_EQ(quads[0].color, style.color);
    // Bold glyphs come from the bold face: a different place in the atlas than regular ones.
    std::vector<UiQuad> regular, bold;
    font->Layout("b", rect, style, regular);
    font->Layout("<b>b</b>", rect, style, bold);
    ASSERT_EQ(regular.size(), 1u);
    ASSERT_EQ(bold.size(), 1u);
    EXPECT_NE(regular[0].uvMin, bold[0].uvMin);
    EXPECT_GT(bold[0].max.x - bold[0].min.x, regular[0].max.x - regular[0].min.x);
}

TEST_F(TextTest, MissingGlyphsAndBrokenUtf8StillLayOut) {
    std::vector<UiQuad> quads;
    TextStyle style;
    // The first three bytes are one valid character that the font lacks, and 0xff can never occur
    // in UTF-8. Each becomes one replacement glyph; the spaces add no quads.
    TextLayout layout = font->Layout("\xe4\xb8\xad x \xff", {0, 0, 400, 60}, style, quads);
    EXPECT_EQ(quads.size(), 3u);  // shown as '?', x, '?'
    EXPECT_EQ(layout.lineCount, 1);
    quads.clear();
    // Multi-byte characters count once: é takes two bytes and € three, so c, a, f, é and € give
    // five quads.
    font->Layout("caf\xc3\xa9 \xe2\x82\xac", {0, 0, 400, 60}, style, quads);
    EXPECT_EQ(quads.size(), 5u);
}

TEST(TextFont, LoadingAMissingOrInvalidFileFailsWithItsPath) {
    std::string error;
    EXPECT_EQ(Font::Load("/nonexistent/font.ttf", "", error), nullptr);
    EXPECT_EQ(error, "/nonexistent/font.ttf: cannot read font file");
    // The picture exists and can be read, so loading gets past the file access and fails on the
    // format instead, with a different message.
    const std::string notAFont = std::string(LATHER_RENDER_TEST_DIR) + "/golden/scene_540x960.png";
    EXPECT_EQ(Font::Load(notAFont, "", error), nullptr);
    EXPECT_EQ(error, notAFont + ": not a TrueType font");
}

// The atlas cache lives in the player's data directory, so it is outside input: whatever is in
// it, a font loads with the very atlas and glyph boxes that baking gives, and a bad file is
// replaced by a good one.
TEST(TextFont, TheAtlasCacheGivesTheBakedAtlasAndABadCacheIsBakedAgain) {
    const std::string dir = "/usr/share/fonts/truetype/dejavu/";
    const std::string regular = dir + "DejaVuSans.ttf", bold = dir + "DejaVuSans-Bold.ttf";
    std::string error;
    // Loaded without a cache directory, this font is the reference for the comparisons below.
    const std::shared_ptr<Font> baked = Font::Load(regular, bold, error);
    if (!baked) GTEST_SKIP() << error;
    // mkdtemp replaces the X characters in place, so this must be a writable array; afterwards it
    // holds the path of the new directory.
    char pattern[] = "/tmp/lather-glyph-cache-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path cache = pattern;
    // Removes the directory on scope exit, including when a fatal assertion returns from the test
    // early.
    struct Cleanup {
        std::filesystem::path p;
        ~Cleanup() { std::filesystem::remove_all(p); }
    } cleanup{cache};

    // What a font draws: its atlas and the quads of a text with every style and size band.
    auto drawn = [](const Font& font) {
        std::vector<UiQuad> quads;
        TextStyle style;
        for (float size : {14.0f, 30.0f, 70.0f}) {
            style.fontSize = size;
            font.Layout("Wash <b>$1,234</b> <i>suds</i> \xe2\x98\x85 caf\xc3\xa9", {0, 0, 2000, 200}, style, quads);
        }
        // Flattens positions and atlas coordinates into plain floats so that two fonts can be
        // compared with ==. The match is exact: a glyph box that is off by the smallest amount
        // counts as different.
        std::vector<float> numbers;
        for (const UiQuad& q : quads)
            for (float v : {q.min.x, q.min.y, q.max.x, q.max.y, q.uvMin.x, q.uvMin.y, q.uvMax.x, q.uvMax.y})
                numbers.push_back(v);
        return numbers;
    };
    // The fatal assertion leaves only this lambda, not the test, so the dereferences below it are
    // protected while the remaining cases still run. The load happens before the call, so error
    // already holds that load's message.
    auto same = [&](const std::shared_ptr<Font>& font, const std::string& what) {
        ASSERT_TRUE(font) << what << ": " << error;
        EXPECT_EQ(font->Atlas()->Pixels(), baked->Atlas()->Pixels()) << what;
        EXPECT_EQ(font->Atlas()->Height(), baked->Atlas()->Height()) << what;
        EXPECT_EQ(font->Atlas()->solidWhiteUv, baked->Atlas()->solidWhiteUv) << what;
        EXPECT_EQ(drawn(*font), drawn(*baked)) << what;
    };
    // Directory order is unspecified, so front() on the result is meaningful only while the cache
    // holds one file.
    auto cacheFiles = [&] {
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::directory_iterator(cache)) files.push_back(e.path());
        return files;
    };

    same(Font::Load(regular, bold, error, cache), "first load, which writes the cache");
    ASSERT_EQ(cacheFiles().size(), 1u);
    const std::filesystem::path file = cacheFiles().front();
    const auto good = std::filesystem::file_size(file);
    same(Font::Load(regular, bold, error, cache), "read from the cache");

    // Reads the file afresh on each call, so it shows what the latest load left on disk.
    auto bytes = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string original = bytes();
    // Each entry damages a copy of the good file in its own way. The box that is moved starts at
    // 48 + (87 - 32) * 28 = 1588, 'W' being 87. Byte 49 lies in the first glyph's record and byte
    // 29 in the header.
    const std::vector<std::pair<std::string, std::function<void(std::string&)>>> faults = {
        {"empty", [](std::string& b) { b.clear(); }},
        {"cut short", [](std::string& b) { b.resize(b.size() / 2); }},
        {"one bit of a pixel flipped", [](std::string& b) { b[b.size() - 1000] ^= 0x10; }},
        // The header is 48 bytes, then 28 bytes a glyph: the regular W at 24 px.
        {"a glyph box moved", [](std::string& b) { b[48 + ('W' - 32) * 28] ^= 0x01; }},
        {"a glyph box far outside the atlas", [](std::string& b) { b[49] = '\x7f'; }},
        {"atlas height doubled", [](std::string& b) { b[29] = 0x10; }},
        {"longer", [](std::string& b) { b += "trailing"; }},
        {"not a cache at all", [](std::string& b) { b = std::string(b.size(), 'x'); }},
    };
    for (const auto& [what, damage] : faults) {
        // Starts from the good bytes each time, so faults do not add up.
        std::string damaged = original;
        damage(damaged);
        // The temporary stream closes at the end of the statement, so the damaged bytes are on
        // disk before the font is loaded.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
        same(Font::Load(regular, bold, error, cache), what);
        EXPECT_EQ(bytes(), original) << what << ": the cache is written again";
        EXPECT_EQ(std::filesystem::file_size(file), good) << what;
    }

    // Another face set is another atlas, cached beside the first.
    const std::shared_ptr<Font> regularOnly = Font::Load(regular, "", error, cache);
    ASSERT_TRUE(regularOnly) << error;
    EXPECT_FALSE(regularOnly->HasBold());
    EXPECT_EQ(cacheFiles().size(), 2u);
    // A cache directory that cannot be made costs only the baking.
    same(Font::Load(regular, bold, error, file / "below-a-file"), "unusable cache directory");
}

// Plain UI quads share the text's draw call by sampling this block: every bilinear tap there
// must be full white, or plates and bars would change colour.
TEST_F(TextTest, TheGlyphAtlasCarriesAWhiteBlockThatSamplesAsFullWhite) {
    const Texture& atlas = *font->Atlas();
    ASSERT_TRUE(atlas.HasSolidWhite());
    // One byte per pixel is what makes the index y * width + x below correct.
    ASSERT_EQ(atlas.PixelFormat(), Texture::Format::Alpha8);
    // uv (0,0) is the bottom-left; pixel rows are stored top first.
    const float px = atlas.solidWhiteUv.x * atlas.Width();
    // Turns v, which grows upwards, into a row counted from the top: v = 0.25 in an atlas 1,000
    // rows high is row 750.
    const float py = (1.0f - atlas.solidWhiteUv.y) * atlas.Height();
    for (int dy : {-1, 0})
        for (int dx : {-1, 0}) {
            // A bilinear tap at a pixel corner blends the four pixels that meet there. With px =
            // 10 these are columns 9 and 10, and rows work the same way.
            const int x = static_cast<int>(std::floor(px)) + dx, y = static_cast<int>(std::floor(py)) + dy;
            // Fatal, so a bad coordinate never reaches the pixel array.
            ASSERT_TRUE(x >= 0 && y >= 0 && x < atlas.Width() && y < atlas.Height());
            EXPECT_EQ(atlas.Pixels()[static_cast<size_t>(y) * atlas.Width() + x], 255) << x << "," << y;
        }
    // Glyph quads never reach into it.
    std::vector<UiQuad> quads;
    font->Layout("The quick brown fox, 0123456789 $%&?!", {0, 0, 4000, 200}, TextStyle{}, quads);
    // The comparisons are strict: a glyph box may touch the white sample point with its edge but
    // not contain it.
    for (const UiQuad& q : quads)
        EXPECT_FALSE(atlas.solidWhiteUv.x > q.uvMin.x && atlas.solidWhiteUv.x < q.uvMax.x &&
                     atlas.solidWhiteUv.y > q.uvMin.y && atlas.solidWhiteUv.y < q.uvMax.y);
}

}  // namespace
}  // namespace eng
