#pragma once
// Text: a TrueType face (and its bold face) baked into one glyph atlas at a few pixel sizes,
// laid out into UI quads. Layout is pure CPU work, so it runs and measures without GL.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Math.h"
#include "platform/render/Frame.h"
#include "platform/render/Texture.h"

namespace eng {

enum class TextAlignH { Left, Center, Right };
enum class TextAlignV { Top, Middle, Bottom };

struct TextStyle {
    float fontSize = 32.0f;  // pixels from descender to ascender
    glm::vec4 color{1.0f};
    TextAlignH horizontal = TextAlignH::Left;
    TextAlignV vertical = TextAlignV::Top;
    // Best fit: the largest whole size from maxSize down to minSize at which the text fits the rect.
    bool bestFit = false;
    float minSize = 10.0f;
    float maxSize = 64.0f;
    bool richText = true;  // <b>, <i>, <color=#rrggbb[aa]> and their closing tags
    bool wrap = true;      // break lines at spaces to stay inside the rect's width
    float lineSpacing = 1.0f;
};

struct TextLayout {
    float fontSize = 0.0f;  // the size used (after best fit)
    glm::vec2 size{0.0f};   // extent of the laid-out lines
    int lineCount = 0;
    bool fits = true;      // everything inside the rect
    size_t quadCount = 0;  // quads appended
};

class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Loads a regular face and, optionally (empty path), a bold face. Null and "path: reason"
    // in `error` when a file is missing or is not a font.
    // With a `cacheDir`, the baked atlas is read from a file there when one matches these font
    // files (their bytes, the sizes, the glyph set) and passes its checks, and is written there
    // after baking otherwise; a cache that cannot be read or written costs only the baking.
    static std::shared_ptr<Font> Load(const std::string& regularPath, const std::string& boldPath, std::string& error,
                                      const std::filesystem::path& cacheDir = {});
    // Where Default keeps its atlas cache (none: it bakes every time). Set before first use.
    static void SetCacheDirectory(const std::filesystem::path& dir);
    // DejaVu Sans and DejaVu Sans Bold from the system fonts, loaded once per process. Null
    // (and an error logged once) when the fonts are not installed.
    static std::shared_ptr<Font> Default(std::string* error = nullptr);

    const std::shared_ptr<Texture>& Atlas() const;
    bool HasBold() const;
    // Height of one line at `size` pixels.
    float LineHeight(float size) const;
    float Ascent(float size) const;
    // Whether the atlas holds `codepoint` (anything else draws as '?').
    bool HasGlyph(int codepoint) const;
    // The codepoints of UTF-8 `text` that would draw as '?', each once, in order of appearance
    // (line breaks and tabs are layout, not glyphs).
    std::vector<int> MissingGlyphs(std::string_view text) const;

    // Width of the widest line and the height of all lines, with no wrapping.
    glm::vec2 Measure(std::string_view text, float size, bool richText = true) const;

    // Lays `text` out inside `rect` (pixels, y up from the bottom) and appends one quad per
    // visible glyph to `out`.
    TextLayout Layout(std::string_view text, const Rect& rect, const TextStyle& style, std::vector<UiQuad>& out) const;

private:
    Font();
    struct Impl;
    std::shared_ptr<Impl> m_impl;  // shared with the atlas while it is not yet read
};

}  // namespace eng
