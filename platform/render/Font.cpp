/*
 * Turns TrueType files into one glyph atlas and lays text out as quads that sample it. Load opens
 * the faces, then takes the glyph boxes from a cache file or bakes them, and after a cache hit the
 * atlas pixels are read later, on demand. Measure and Layout share one path: Parse turns UTF-8 and
 * its tags into styled characters, and BreakLines cuts those into lines using Advance. Glyph
 * tables are indexed by position in the sorted codepoint list, so that list must be final before
 * the cache key is computed or anything is baked or looked up.
 */
#include "platform/render/Font.h"

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/core/Utf8.h"
#include "platform/render/RenderTypes.h"

namespace eng {

namespace {

// Baked pixel sizes; a requested size uses the smallest baked one at least as large, so glyphs
// are only ever scaled down (by at most half), which keeps them crisp.
constexpr float kBakedSizes[] = {24.0f, 48.0f, 96.0f};
// Must equal the number of entries in kBakedSizes, and those must stay ascending: SizeIndex takes
// the first one that is large enough.
constexpr int kSizeCount = 3;
// No italic face is loaded; Layout slants the upright glyph sideways by this much per unit of
// height. A bottom edge 5 below the baseline moves 1 to the left.
constexpr float kItalicShear = 0.2f;
constexpr int kSolidBlock = 4;  // texels of the white block

// Gives 95 + 96 + 10 + 16 = 217 codepoints, not in ascending order; Load sorts them. The set must
// keep '?', which GlyphSlot draws in place of anything else. Changing the set changes the cache
// key, so older cache files no longer match.
std::vector<int> Codepoints() {
    std::vector<int> cps;
    for (int c = 32; c <= 126; ++c) cps.push_back(c);
    // Starts at 160 because 128 to 159 are control codes with nothing to draw.
    for (int c = 160; c <= 255; ++c) cps.push_back(c);
    for (int c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC, 0x2122}) cps.push_back(c);
    // Icons: arrows ← ↑ → ↓, triangles ▲ ► ▼ ◄, ● ★ ☝ ⚙ ♪ ♫ ✓ ✕.
    for (int c : {0x2190, 0x2191, 0x2192, 0x2193, 0x25B2, 0x25BA, 0x25BC, 0x25C4, 0x25CF, 0x2605, 0x261D, 0x2699,
                  0x266A, 0x266B, 0x2713, 0x2715})
        cps.push_back(c);
    return cps;
}

bool ReadFile(const std::string& path, std::vector<unsigned char>& out) {
    // Opened at its end, so that tellg gives the size before anything is allocated.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    // A font is a few hundred KiB; anything past this is not one, and is not read into memory.
    constexpr std::streamoff kMaxFontBytes = 64 << 20;
    if (size <= 0 || size > kMaxFontBytes) return false;
    out.resize(static_cast<size_t>(size));
    in.seekg(0);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), size));
}

// Decodes one UTF-8 sequence at `i`; a malformed one reads as U+FFFD.
int NextCodepoint(std::string_view s, size_t& i) {
    const char32_t cp = utf8::Next(s, i);
    // U+FFFD is not in the baked set, so a malformed sequence ends up drawn as '?' through
    // GlyphSlot.
    return cp == utf8::kInvalid ? 0xFFFD : static_cast<int>(cp);
}

// Takes #RRGGBB or #RRGGBBAA, with alpha 1 when it is not given. On failure `out` is left as it
// was. "#FF8000" gives 1, 0.502, 0, 1 before the conversion to linear.
bool ParseHexColor(std::string_view hex, glm::vec4& out) {
    if (hex.empty() || hex[0] != '#' || (hex.size() != 7 && hex.size() != 9)) return false;
    float v[4] = {1, 1, 1, 1};
    // Each step reads the two digits at k + 1 and k + 2, past the '#', into channel k / 2. Seven
    // characters end after k = 4 and nine after k = 6.
    for (size_t k = 0; k + 1 < hex.size(); k += 2) {
        int value = 0;
        for (size_t j = 1 + k; j < 3 + k; ++j) {
            char ch = hex[j];
            int d = ch >= '0' && ch <= '9'   ? ch - '0'
                    : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                    : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                             : -1;
            if (d < 0) return false;
            value = value * 16 + d;
        }
        v[k / 2] = static_cast<float>(value) / 255.0f;
    }
    // Authored hex colours are sRGB; the renderer works in linear.
    out = SrgbToLinear(glm::vec4(v[0], v[1], v[2], v[3]));
    return true;
}

// A 64-bit hash of bytes, eight at a time: it tells a changed font file or a damaged cache from
// the one written, nothing more.
uint64_t HashBytes(const void* data, size_t size, uint64_t h) {
    const auto* p = static_cast<const unsigned char*>(data);
    auto mix = [&h](uint64_t w) {
        // The multiplication pushes differences towards the high bits; the rotation brings them
        // down again so that the next multiplication can spread them further.
        h = (h ^ w) * 0x9E3779B97F4A7C15ull;
        h = (h << 31) | (h >> 33);
    };
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t w;
        // Copied rather than read through a cast pointer, because p + i need not be aligned for a
        // 64-bit load.
        std::memcpy(&w, p + i, 8);
        mix(w);
    }
    uint64_t tail = 0;
    std::memcpy(&tail, p + i, size - i);
    // The size keeps inputs apart that differ only in trailing zeros: one zero byte and two zero
    // bytes both leave a tail of 0, but mix in 1 << 56 and 2 << 56.
    mix(tail ^ (static_cast<uint64_t>(size) << 56));
    return h;
}

std::string HexKey(uint64_t key) {
    // Sixteen digits, padded with zeros, and the terminator.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(key));
    return text;
}

// The baked atlas as the cache file holds it.
struct Baked {
    int width = 0, height = 0;
    int solidX = 0, solidY = 0;  // the white block's packed rect (one texel of border)
    // Coverage, one byte per texel, top row first. Stays empty after ReadCache, which fills in the
    // other fields only.
    std::vector<uint8_t> pixels;
};

constexpr char kCacheMagic[8] = {'L', 'T', 'H', 'R', 'G', 'L', 'Y', 'F'};
// Goes into the cache key and into the header, so raising it makes older files miss on both. Raise
// it when the file layout changes, or when the baking changes in a way CacheKey does not cover.
constexpr uint32_t kCacheVersion = 2;
constexpr int kAtlasWidth = 1024;
// Bake tries 512, 1024, 2048 and 4096 rows; ReadCache accepts these same heights and no others.
constexpr int kMaxAtlasHeight = 4096;

// Stored as raw bytes in the machine's own order. After it the file holds the glyph boxes, a hash
// of header and boxes, the pixels, and a hash of the pixels.
struct CacheHeader {
    char magic[8];
    uint32_t version;
    uint32_t faceCount;
    uint64_t key;
    int32_t width, height, solidX, solidY;
    uint32_t glyphCount;
    // Fills the struct up to 48 bytes. Without it the compiler would add four bytes of padding
    // with no fixed value, and the hash covers the whole header.
    uint32_t reserved;
};

// The box corners are unsigned, so their order and upper bounds are all there is to check. The
// offsets and the advance are floats read from a file, where a NaN or a huge value would spoil
// every position computed from it.
bool SaneGlyph(const stbtt_packedchar& c, int width, int height) {
    const float metrics[] = {c.xoff, c.yoff, c.xadvance, c.xoff2, c.yoff2};
    for (float v : metrics)
        if (!std::isfinite(v) || std::fabs(v) > 4096.0f) return false;
    return c.x0 <= c.x1 && c.y0 <= c.y1 && c.x1 <= width && c.y1 <= height;
}

// One decoded character after the tags are gone. Line ranges and kerning pairs refer to neighbours
// in an array of these. `color` counts only when hasColor is set.
struct StyledChar {
    int codepoint;
    bool bold;
    bool italic;
    bool hasColor;
    glm::vec4 color;
};

}  // namespace

// The state behind a Font. Load fills it once; after that the glyph tables are written again only
// if the deferred pixel loader has to bake.
struct Font::Impl {
    // A face's file is mapped, not read: only the tables and glyphs in use are paged in.
    struct Face {
        // Points into `map` or into `owned`. The stbtt_fontinfo below keeps this pointer, so the
        // bytes must live as long as the face does.
        const unsigned char* bytes = nullptr;
        size_t size = 0;
        void* map = nullptr;
        std::vector<unsigned char> owned;  // where the file could not be mapped
        uint64_t stamp[2] = {};            // size and modification time, for the cache key
        stbtt_fontinfo info{};
        bool loaded = false;
        Face() = default;
        // A copy would unmap the same memory a second time and keep an `info` that points into the
        // other face's bytes.
        Face(const Face&) = delete;
        Face& operator=(const Face&) = delete;
        ~Face() {
            if (map) ::munmap(map, size);
        }
        // Fails on a file that is missing, not regular, empty or larger than 64 MiB. A failed mmap
        // is no error: the bytes are then read into `owned`.
        bool Open(const std::string& path) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) return false;
            struct stat st {};
            const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= (64 << 20);
            if (ok) {
                size = static_cast<size_t>(st.st_size);
                // Taken from the open descriptor, so the stamp describes the very file that is
                // mapped next, even if the path is replaced meanwhile.
                stamp[0] = size;
                stamp[1] = static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000ull +
                           static_cast<uint64_t>(st.st_mtim.tv_nsec);
                // The mapping stays valid after the descriptor is closed below.
                void* m = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
                if (m != MAP_FAILED) {
                    map = m;
                    bytes = static_cast<const unsigned char*>(m);
                }
            }
            ::close(fd);
            if (!ok) return false;
            if (!bytes) {
                // Another size than fstat gave means that the file changed in between, and the
                // stamp would no longer describe these bytes.
                if (!ReadFile(path, owned) || owned.size() != size) return false;
                bytes = owned.data();
            }
            return true;
        }
    };
    Face faces[2];  // regular, bold
    // Sorted ascending; a character's position here is its slot in the packed tables.
    std::vector<int> codepoints;
    // Indexed by face, baked size and slot, each table running parallel to `codepoints`. With no
    // bold face, Load copies the regular tables into the second row.
    std::vector<stbtt_packedchar> packed[2][kSizeCount];
    std::shared_ptr<Texture> atlas;
    int atlasWidth = 0, atlasHeight = 0;
    std::string paths[2];

    int FaceCount() const { return faces[1].loaded ? 2 : 1; }

    // What the baked atlas depends on: the font files (path, size, modification time), the
    // glyph set, the sizes and the way they are packed.
    uint64_t CacheKey() const {
        uint64_t h = HashBytes(&kCacheVersion, sizeof kCacheVersion, 0x6C617468657221ull);
        h = HashBytes(kBakedSizes, sizeof kBakedSizes, h);
        // The last number must follow the oversampling Bake uses for the first size. The padding
        // passed to stbtt_PackBegin is not listed here, so changing it calls for a new
        // kCacheVersion.
        const int layout[] = {kAtlasWidth, kMaxAtlasHeight, kSolidBlock, 2 /* oversampling at 24 px */};
        h = HashBytes(layout, sizeof layout, h);
        h = HashBytes(codepoints.data(), codepoints.size() * sizeof(int), h);
        // An absent bold face adds a zero stamp and an empty path, so a font loaded without bold
        // gets another key than one loaded with it.
        for (int f = 0; f < 2; ++f) {
            h = HashBytes(faces[f].stamp, sizeof faces[f].stamp, h);
            h = HashBytes(paths[f].data(), paths[f].size(), h);
        }
        return h;
    }

    // Packs every face at every size into one atlas, growing it until everything fits.
    bool Bake(Baked& out) {
        // Each try starts over with an empty image and repacks everything, since a try that ran
        // out of room cannot be extended. Returns false when even the tallest atlas is too small.
        for (int height = 512; height <= kMaxAtlasHeight; height *= 2) {
            const int width = kAtlasWidth;
            std::vector<uint8_t> pixels(static_cast<size_t>(width) * height, 0);
            stbtt_pack_context pc;
            // This fails only for want of memory, and a taller atlas would need more, so the
            // search ends here.
            if (!stbtt_PackBegin(&pc, pixels.data(), width, height, 0, 2, nullptr)) break;
            bool ok = true;
            for (int f = 0; f < 2 && ok; ++f) {
                if (!faces[f].loaded) continue;
                for (int s = 0; s < kSizeCount && ok; ++s) {
                    // Also clears what a shorter try may have left in the table.
                    packed[f][s].assign(codepoints.size(), stbtt_packedchar{});
                    stbtt_pack_range range{};
                    range.font_size = kBakedSizes[s];
                    // An explicit list instead of a first codepoint and a count: the results come
                    // back in list order, which is what makes a slot index both arrays.
                    range.array_of_unicode_codepoints = codepoints.data();
                    range.num_chars = static_cast<int>(codepoints.size());
                    range.chardata_for_range = packed[f][s].data();
                    // The smallest size gets twice the horizontal resolution. Its boxes are then
                    // twice as wide in texels while xoff, xoff2 and xadvance stay in pixels, so a
                    // quad's width must come from the offsets and not from x1 - x0.
                    stbtt_PackSetOversampling(&pc, s == 0 ? 2 : 1, 1);
                    ok = stbtt_PackFontRanges(&pc, faces[f].bytes, 0, &range, 1) != 0;
                }
            }
            // A white block after the glyphs (so they keep their places): the UI's plain quads
            // sample it and draw in the same call as the text around them.
            stbrp_rect solid{};
            // The packer takes this rect as it is, so it brings its own border: 4 + 2 = 6 texels a
            // side.
            solid.w = solid.h = kSolidBlock + 2;
            if (ok) {
                stbtt_PackFontRangesPackRects(&pc, &solid, 1);
                ok = solid.was_packed != 0;
            }
            // Runs before the test of `ok`, so that a failed try also frees its packing context.
            stbtt_PackEnd(&pc);
            if (!ok) continue;
            // Fills the inner 4 by 4 texels; the ring around them stays 0.
            for (int y = 0; y < kSolidBlock; ++y)
                std::fill_n(pixels.begin() + static_cast<size_t>(solid.y + 1 + y) * width + solid.x + 1, kSolidBlock,
                            uint8_t{255});
            out.width = width;
            out.height = height;
            out.solidX = solid.x;
            out.solidY = solid.y;
            out.pixels = std::move(pixels);
            return true;
        }
        return false;
    }

    // The size of the boxes as stored, for loaded faces only. With two faces it is 2 * 3 * 217 =
    // 1302 boxes of 28 bytes, 36456 in all.
    size_t GlyphBytes() const {
        return static_cast<size_t>(FaceCount()) * kSizeCount * codepoints.size() * sizeof(stbtt_packedchar);
    }

    // The cache file is outside input: anything that does not match exactly what Bake would
    // make for this key (size, header, glyph boxes inside the atlas, the checksums) is ignored.
    // The glyph boxes are read here; the pixels by ReadCachePixels, when first drawn.
    bool ReadCache(const std::filesystem::path& file, uint64_t key, Baked& out, uint64_t& metricsHash) {
        std::ifstream in(file, std::ios::binary | std::ios::ate);
        if (!in) return false;
        const std::streamoff fileSize = in.tellg();
        CacheHeader header{};
        const size_t glyphBytes = GlyphBytes();
        if (fileSize < static_cast<std::streamoff>(sizeof header)) return false;
        in.seekg(0);
        if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return false;
        // Nothing is allocated from the header's numbers before they pass these tests. The height
        // must be a power of two: 1024 & 1023 is 0, while 1536 & 1535 is 1024 and is refused.
        if (std::memcmp(header.magic, kCacheMagic, sizeof kCacheMagic) != 0 || header.version != kCacheVersion ||
            header.key != key || header.faceCount != static_cast<uint32_t>(FaceCount()) ||
            header.glyphCount != codepoints.size() || header.width != kAtlasWidth || header.height < 512 ||
            header.height > kMaxAtlasHeight || (header.height & (header.height - 1)) != 0 || header.solidX < 0 ||
            header.solidY < 0 || header.solidX + kSolidBlock + 2 > header.width ||
            header.solidY + kSolidBlock + 2 > header.height)
            return false;
        const size_t pixelBytes = static_cast<size_t>(header.width) * static_cast<size_t>(header.height);
        // Must match to the byte. Two faces and a 1024 by 1024 atlas make 48 + 36456 + 1048576 +
        // 16 = 1085096.
        if (fileSize != static_cast<std::streamoff>(sizeof header + glyphBytes + pixelBytes + 2 * sizeof(uint64_t)))
            return false;
        std::vector<stbtt_packedchar> glyphs(glyphBytes / sizeof(stbtt_packedchar));
        uint64_t stored = 0;
        if (!in.read(reinterpret_cast<char*>(glyphs.data()), static_cast<std::streamsize>(glyphBytes)) ||
            !in.read(reinterpret_cast<char*>(&stored), sizeof stored))
            return false;
        // The same order and seed as in WriteCache. The result also seeds the pixel hash, which
        // ties the pixels to these boxes.
        uint64_t h = HashBytes(&header, sizeof header, 0);
        h = HashBytes(glyphs.data(), glyphBytes, h);
        if (h != stored) return false;
        // A matching checksum says only that the bytes are as written, so the values are still
        // checked before Layout turns them into positions and texture coordinates.
        for (const stbtt_packedchar& c : glyphs)
            if (!SaneGlyph(c, header.width, header.height)) return false;
        size_t next = 0;
        for (int f = 0; f < FaceCount(); ++f)
            for (int s = 0; s < kSizeCount; ++s) {
                // Reached after the last check, so a refused file leaves the tables untouched. The
                // order of face, size and slot is the one WriteCache uses.
                packed[f][s].assign(glyphs.begin() + static_cast<std::ptrdiff_t>(next),
                                    glyphs.begin() + static_cast<std::ptrdiff_t>(next + codepoints.size()));
                next += codepoints.size();
            }
        out.width = header.width;
        out.height = header.height;
        out.solidX = header.solidX;
        out.solidY = header.solidY;
        metricsHash = stored;
        return true;
    }

    // The pixels of a cache file whose glyph boxes ReadCache took (the same boxes: the file may
    // have changed since). Empty when they are not there or fail their checksum.
    static std::vector<uint8_t> ReadCachePixels(const std::filesystem::path& file, size_t glyphBytes, int width,
                                                int height, uint64_t metricsHash) {
        const size_t pixelBytes = static_cast<size_t>(width) * static_cast<size_t>(height);
        std::ifstream in(file, std::ios::binary | std::ios::ate);
        if (!in || in.tellg() != static_cast<std::streamoff>(sizeof(CacheHeader) + glyphBytes + pixelBytes +
                                                             2 * sizeof(uint64_t)))
            return {};
        uint64_t stored = 0, storedPixels = 0;
        std::vector<uint8_t> pixels(pixelBytes);
        // Skips the header and the boxes and lands on their stored hash. If that differs from the
        // one ReadCache returned, the file was replaced and its pixels may belong to other boxes.
        in.seekg(static_cast<std::streamoff>(sizeof(CacheHeader) + glyphBytes));
        if (!in.read(reinterpret_cast<char*>(&stored), sizeof stored) || stored != metricsHash ||
            !in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixelBytes)) ||
            !in.read(reinterpret_cast<char*>(&storedPixels), sizeof storedPixels) ||
            HashBytes(pixels.data(), pixelBytes, metricsHash) != storedPixels)
            return {};
        return pixels;
    }

    // Written beside and renamed into place, so a reader never sees half a file.
    void WriteCache(const std::filesystem::path& file, uint64_t key, const Baked& baked) const {
        // Failures here are silent: the font already works from memory, and without a cache file
        // the next Load simply bakes again.
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        if (ec) return;
        // Zeroed as a whole, because `reserved` is hashed and written too.
        CacheHeader header{};
        std::memcpy(header.magic, kCacheMagic, sizeof kCacheMagic);
        header.version = kCacheVersion;
        header.faceCount = static_cast<uint32_t>(FaceCount());
        header.key = key;
        header.width = baked.width;
        header.height = baked.height;
        header.solidX = baked.solidX;
        header.solidY = baked.solidY;
        header.glyphCount = static_cast<uint32_t>(codepoints.size());
        // The process id keeps two processes from writing one temporary file. It lies in the same
        // directory, since a rename cannot cross file systems.
        const std::filesystem::path temp = file.string() + ".tmp" + std::to_string(::getpid());
        {
            std::ofstream outFile(temp, std::ios::binary | std::ios::trunc);
            std::vector<stbtt_packedchar> glyphs;
            for (int f = 0; f < FaceCount(); ++f)
                for (int s = 0; s < kSizeCount; ++s)
                    glyphs.insert(glyphs.end(), packed[f][s].begin(), packed[f][s].end());
            const size_t glyphBytes = glyphs.size() * sizeof(stbtt_packedchar);
            uint64_t h = HashBytes(&header, sizeof header, 0);
            h = HashBytes(glyphs.data(), glyphBytes, h);
            const uint64_t hp = HashBytes(baked.pixels.data(), baked.pixels.size(), h);
            outFile.write(reinterpret_cast<const char*>(&header), sizeof header);
            outFile.write(reinterpret_cast<const char*>(glyphs.data()), static_cast<std::streamsize>(glyphBytes));
            outFile.write(reinterpret_cast<const char*>(&h), sizeof h);
            outFile.write(reinterpret_cast<const char*>(baked.pixels.data()),
                          static_cast<std::streamsize>(baked.pixels.size()));
            outFile.write(reinterpret_cast<const char*>(&hp), sizeof hp);
            // Closed before the test because closing flushes the buffer; a full disk may show up
            // only then.
            outFile.close();
            if (!outFile) {
                std::filesystem::remove(temp, ec);
                return;
            }
        }
        std::filesystem::rename(temp, file, ec);
        if (ec) std::filesystem::remove(temp, ec);
    }

    const Face& FaceFor(bool bold) const { return bold && faces[1].loaded ? faces[1] : faces[0]; }
    // A binary search, so it depends on the sorted list. A codepoint that was not baked gets the
    // slot of '?'.
    int GlyphSlot(int cp) const {
        auto it = std::lower_bound(codepoints.begin(), codepoints.end(), cp);
        if (it != codepoints.end() && *it == cp) return static_cast<int>(it - codepoints.begin());
        auto q = std::lower_bound(codepoints.begin(), codepoints.end(), '?');
        return static_cast<int>(q - codepoints.begin());
    }
    // Sizes 20 and 24 give 24, and 30 gives 48. Above the largest baked size the last one is used
    // and scaled up, so 120 draws from 96 at 1.25.
    static int SizeIndex(float size) {
        for (int i = 0; i < kSizeCount; ++i)
            if (kBakedSizes[i] >= size) return i;
        return kSizeCount - 1;
    }
    float Scale(bool bold, float size) const { return stbtt_ScaleForPixelHeight(&FaceFor(bold).info, size); }
    // How far the pen moves after `c`. At size 36 the 48 pixel table is used and its advance
    // multiplied by 0.75. `next` is null at the end of a line, where there is no pair to kern.
    float Advance(const StyledChar& c, const StyledChar* next, float size) const {
        const int face = c.bold && faces[1].loaded ? 1 : 0;
        const int si = SizeIndex(size);
        const stbtt_packedchar& pc = packed[face][si][GlyphSlot(c.codepoint)];
        float a = pc.xadvance * (size / kBakedSizes[si]);
        // A kerning pair exists only within one face, so none is applied where the weight changes.
        if (next && next->bold == c.bold)
            a += Scale(c.bold, size) *
                 static_cast<float>(stbtt_GetCodepointKernAdvance(&FaceFor(c.bold).info, c.codepoint, next->codepoint));
        return a;
    }
    // Uses the regular face for bold text as well, so mixed weights share one baseline.
    float Ascent(float size) const {
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&faces[0].info, &ascent, &descent, &gap);
        return static_cast<float>(ascent) * Scale(false, size);
    }
    float LineHeight(float size) const {
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&faces[0].info, &ascent, &descent, &gap);
        // `descent` is negative in font units, so subtracting it adds: 800, -200 and a gap of 90
        // make 1090 units.
        return static_cast<float>(ascent - descent + gap) * Scale(false, size);
    }

    void Parse(std::string_view text, bool rich, const glm::vec4&, std::vector<StyledChar>& out) const {
        out.clear();
        // Counters, so tags can nest: in <b>a<b>b</b>c</b> the c is still bold. Colours use a
        // stack for the same reason, with the innermost one winning.
        int bold = 0, italic = 0;
        std::vector<glm::vec4> colors;
        size_t i = 0;
        while (i < text.size()) {
            if (rich && text[i] == '<') {
                // A '<' that is never closed, or one around an unknown tag, falls through and is
                // kept as ordinary text.
                size_t close = text.find('>', i);
                if (close != std::string_view::npos) {
                    std::string_view tag = text.substr(i + 1, close - i - 1);
                    bool known = true;
                    glm::vec4 c;
                    if (tag == "b") ++bold;
                    else if (tag == "/b") bold = std::max(bold - 1, 0);
                    else if (tag == "i") ++italic;
                    else if (tag == "/i") italic = std::max(italic - 1, 0);
                    else if (tag.substr(0, 6) == "color=" && ParseHexColor(tag.substr(6), c)) colors.push_back(c);
                    else if (tag == "/color") {
                        // A closing tag with nothing open is still swallowed and not shown.
                        if (!colors.empty()) colors.pop_back();
                    } else known = false;
                    if (known) {
                        i = close + 1;
                        continue;
                    }
                }
            }
            int cp = NextCodepoint(text, i);
            // Dropped so that a CR LF pair breaks the line once, at the '\n'.
            if (cp == '\r') continue;
            out.push_back(
                {cp, bold > 0, italic > 0, !colors.empty(), colors.empty() ? glm::vec4(1.0f) : colors.back()});
        }
    }

    struct Line {
        size_t begin, end;  // into the styled chars, end exclusive (trailing spaces excluded)
        float width;
    };

    // Breaks into lines; with `maxWidth` > 0 wraps at spaces (a word longer than the width is
    // broken between characters).
    void BreakLines(const std::vector<StyledChar>& chars, float size, float maxWidth, std::vector<Line>& lines) const {
        lines.clear();
        size_t lineStart = 0;
        float width = 0.0f;
        size_t lastSpace = std::string::npos;
        auto advanceAt = [&](size_t k) {
            return Advance(chars[k], k + 1 < chars.size() ? &chars[k + 1] : nullptr, size);
        };
        // Adds the width up anew instead of using the running sum, which includes trailing spaces
        // and the last character's kerning towards a character that is now on another line.
        auto trimmed = [&](size_t b, size_t e) {
            while (e > b && chars[e - 1].codepoint == ' ') --e;
            float w = 0.0f;
            for (size_t k = b; k < e; ++k) w += Advance(chars[k], k + 1 < e ? &chars[k + 1] : nullptr, size);
            return Line{b, e, w};
        };
        for (size_t k = 0; k < chars.size(); ++k) {
            if (chars[k].codepoint == '\n') {
                lines.push_back(trimmed(lineStart, k));
                lineStart = k + 1;
                width = 0.0f;
                lastSpace = std::string::npos;
                continue;
            }
            float a = advanceAt(k);
            // A space never starts a wrap; it may hang over the edge and is trimmed later.
            // Requiring k > lineStart leaves at least one character on each line, or a width
            // narrower than a glyph would produce endless empty lines.
            if (maxWidth > 0.0f && chars[k].codepoint != ' ' && width + a > maxWidth && k > lineStart) {
                // With 10 wide characters and a limit of 45, "aa bbb" overflows at k = 4: the
                // break goes to the space at 2, the next line starts at 3, and its width restarts
                // at 10 for the b already passed.
                size_t breakAt = (lastSpace != std::string::npos && lastSpace > lineStart) ? lastSpace : k;
                lines.push_back(trimmed(lineStart, breakAt));
                lineStart = breakAt;
                while (lineStart < chars.size() && chars[lineStart].codepoint == ' ') ++lineStart;
                width = 0.0f;
                for (size_t j = lineStart; j < k; ++j) width += advanceAt(j);
                lastSpace = std::string::npos;
            }
            if (chars[k].codepoint == ' ') lastSpace = k;
            width += a;
        }
        // Runs for empty text too, which therefore counts as one line; text that ends in '\n' gets
        // an empty last line.
        lines.push_back(trimmed(lineStart, chars.size()));
    }
};

Font::Font() : m_impl(std::make_shared<Impl>()) {}
Font::~Font() = default;

// Returns null with `error` set on failure. The bold path may be empty, but one that is given and
// cannot be used fails the whole load.
std::shared_ptr<Font> Font::Load(const std::string& regularPath, const std::string& boldPath, std::string& error,
                                 const std::filesystem::path& cacheDir) {
    std::shared_ptr<Font> font(new Font());
    Impl& m = *font->m_impl;
    const std::string paths[2] = {regularPath, boldPath};
    for (int f = 0; f < 2; ++f) {
        if (paths[f].empty()) continue;
        Impl::Face& face = m.faces[f];
        if (!face.Open(paths[f])) {
            error = paths[f] + ": cannot read font file";
            return nullptr;
        }
        m.paths[f] = paths[f];
        // Index 0 is the first font of a collection, or the font itself in a plain file; a
        // negative result means that the data is neither.
        int offset = stbtt_GetFontOffsetForIndex(face.bytes, 0);
        if (offset < 0 || !stbtt_InitFont(&face.info, face.bytes, offset)) {
            error = paths[f] + ": not a TrueType font";
            return nullptr;
        }
        face.loaded = true;
    }
    if (!m.faces[0].loaded) {
        error = "no regular font face given";
        return nullptr;
    }
    m.codepoints = Codepoints();
    // The list is not ascending as written (0x2699 stands before 0x266A), and the binary searches
    // need it to be. This comes before CacheKey, which hashes the list in order.
    std::sort(m.codepoints.begin(), m.codepoints.end());

    Baked baked;
    const uint64_t key = m.CacheKey();
    // The key is part of the name, so several fonts can share one directory, and a changed font
    // file leads to a new name instead of a clash.
    const std::filesystem::path cacheFile =
        cacheDir.empty() ? std::filesystem::path() : cacheDir / ("glyphs-" + HexKey(key) + ".bin");
    uint64_t metricsHash = 0;
    const bool cached = !cacheFile.empty() && m.ReadCache(cacheFile, key, baked, metricsHash);
    if (!cached) {
        if (!m.Bake(baked)) {
            error = regularPath + ": glyphs do not fit in the largest atlas";
            return nullptr;
        }
        if (!cacheFile.empty()) m.WriteCache(cacheFile, key, baked);
    }
    if (!m.faces[1].loaded)
        for (int s = 0; s < kSizeCount; ++s) m.packed[1][s] = m.packed[0][s];
    m.atlasWidth = baked.width;
    m.atlasHeight = baked.height;
    if (cached) {
        // Read when first drawn; a run that draws nothing never holds the pixels. Pixels that
        // fail their checks are baked again (the same boxes: baking is deterministic).
        std::weak_ptr<Impl> weak = font->m_impl;
        const size_t glyphBytes = m.GlyphBytes();
        const int width = baked.width, height = baked.height;
        // Everything is captured by value because Load has returned by the time this runs. The
        // Impl is held weakly: it owns the atlas, and an owning reference from the atlas's loader
        // would keep both alive for good.
        m.atlas = Texture::Deferred(width, height, Texture::Format::Alpha8, [=]() {
            std::vector<uint8_t> pixels = Impl::ReadCachePixels(cacheFile, glyphBytes, width, height, metricsHash);
            if (!pixels.empty()) return pixels;
            const std::shared_ptr<Impl> impl = weak.lock();
            Baked again;
            // Returns the empty vector if the font is gone, or if the new atlas has other
            // dimensions than the texture was created with.
            if (!impl || !impl->Bake(again) || again.width != width || again.height != height) return pixels;
            if (!impl->faces[1].loaded)
                for (int s = 0; s < kSizeCount; ++s) impl->packed[1][s] = impl->packed[0][s];
            // Replaces the damaged or missing file, so that the next run can read it again.
            impl->WriteCache(cacheFile, key, again);
            // A member is not moved implicitly on return; without the move the whole atlas would
            // be copied.
            return std::move(again.pixels);
        });
    } else {
        std::string texError;
        m.atlas =
            Texture::FromPixels(baked.width, baked.height, std::move(baked.pixels), Texture::Format::Alpha8, texError);
        if (!m.atlas) {
            error = texError;
            return nullptr;
        }
    }
    m.atlas->filter = Texture::Filter::Bilinear;
    // The texels are coverage and not colour, so no sRGB conversion may touch them.
    m.atlas->srgb = false;
    m.atlas->name = "glyph atlas " + regularPath;
    // The block's centre: bilinear taps there all land on white texels.
    const float half = kSolidBlock * 0.5f;
    // Skips the border texel and goes half a block further: solidX = 100 gives (100 + 1 + 2) /
    // 1024. V is flipped because atlas rows count from the top.
    m.atlas->solidWhiteUv = {(baked.solidX + 1 + half) / static_cast<float>(baked.width),
                             1.0f - (baked.solidY + 1 + half) / static_cast<float>(baked.height)};
    error.clear();
    return font;
}

// Asks the regular face only, also for text that will be drawn in bold.
bool Font::HasGlyph(int codepoint) const {
    const auto& cps = m_impl->codepoints;
    if (!std::binary_search(cps.begin(), cps.end(), codepoint)) return false;
    // Baked but absent from the face would draw the face's empty box.
    return stbtt_FindGlyphIndex(&m_impl->faces[0].info, codepoint) != 0;
}

// Lists each missing codepoint once, in order of first appearance. The text is taken literally, so
// the characters of tags are looked at as well.
std::vector<int> Font::MissingGlyphs(std::string_view text) const {
    std::vector<int> missing;
    for (size_t i = 0; i < text.size();) {
        const int cp = NextCodepoint(text, i);
        if (cp == '\n' || cp == '\t' || HasGlyph(cp)) continue;
        if (std::find(missing.begin(), missing.end(), cp) == missing.end()) missing.push_back(cp);
    }
    return missing;
}

namespace {
std::mutex& DefaultMutex() {
    // Local statics here and below are built on first use, so they also work when called during
    // the start-up of other static objects.
    static std::mutex mutex;
    return mutex;
}
std::filesystem::path& DefaultCacheDir() {
    static std::filesystem::path dir;
    return dir;
}
}  // namespace

// Has an effect only before the first call of Default, which reads the directory once.
void Font::SetCacheDirectory(const std::filesystem::path& dir) {
    std::lock_guard<std::mutex> lock(DefaultMutex());
    DefaultCacheDir() = dir;
}

// Tries to load once per process. A failure is remembered as well: later calls return null and the
// same message without going back to the disk.
std::shared_ptr<Font> Font::Default(std::string* error) {
    std::mutex& mutex = DefaultMutex();
    static std::shared_ptr<Font> cached;
    static std::string cachedError;
    static bool tried = false;
    // Held during the load, so that threads calling at the same time wait for the one result.
    std::lock_guard<std::mutex> lock(mutex);
    if (!tried) {
        tried = true;
        const std::string dir = "/usr/share/fonts/truetype/dejavu/";
        cached = Load(dir + "DejaVuSans.ttf", dir + "DejaVuSans-Bold.ttf", cachedError, DefaultCacheDir());
        if (!cached) {
            cachedError += " (the default font is DejaVu Sans from the fonts-dejavu-core package)";
            Log::Error(cachedError);
        }
    }
    if (error) *error = cachedError;
    return cached;
}

const std::shared_ptr<Texture>& Font::Atlas() const { return m_impl->atlas; }
bool Font::HasBold() const { return m_impl->faces[1].loaded; }
float Font::LineHeight(float size) const { return m_impl->LineHeight(size); }
float Font::Ascent(float size) const { return m_impl->Ascent(size); }

// The extent without wrapping, in which lines end at '\n' only. Line spacing is a matter of
// TextStyle and is not included, unlike in the size Layout reports.
glm::vec2 Font::Measure(std::string_view text, float size, bool richText) const {
    std::vector<StyledChar> chars;
    std::vector<Impl::Line> lines;
    m_impl->Parse(text, richText, glm::vec4(1.0f), chars);
    m_impl->BreakLines(chars, size, 0.0f, lines);
    float w = 0.0f;
    for (const auto& l : lines) w = std::max(w, l.width);
    return {w, static_cast<float>(lines.size()) * LineHeight(size)};
}

// Appends to `out` and leaves what is already there. Y grows upwards, so the first line sits at
// the top edge, rect.y + rect.height.
TextLayout Font::Layout(std::string_view text, const Rect& rect, const TextStyle& style,
                        std::vector<UiQuad>& out) const {
    const Impl& m = *m_impl;
    // Kept per thread to reuse their memory between calls; Parse and BreakLines clear them before
    // filling.
    thread_local std::vector<StyledChar> chars;
    thread_local std::vector<Impl::Line> lines;
    m.Parse(text, style.richText, style.color, chars);

    // Besides the answer it leaves `lines` broken for the size tried last.
    auto measure = [&](float size, glm::vec2& extent) {
        m.BreakLines(chars, size, style.wrap ? rect.width : 0.0f, lines);
        float w = 0.0f;
        for (const auto& l : lines) w = std::max(w, l.width);
        extent = {w, static_cast<float>(lines.size()) * m.LineHeight(size) * style.lineSpacing};
        // The half unit of slack keeps rounding in the sums from rejecting text that fits exactly.
        return extent.x <= rect.width + 0.5f && extent.y <= rect.height + 0.5f;
    };

    TextLayout result;
    glm::vec2 extent;
    float size = std::max(style.fontSize, 1.0f);
    if (style.bestFit) {
        // Largest whole size that fits, by bisection between minSize and maxSize.
        int lo = static_cast<int>(std::max(1.0f, std::floor(style.minSize)));
        int hi = static_cast<int>(std::max(static_cast<float>(lo), std::floor(style.maxSize)));
        if (measure(static_cast<float>(hi), extent)) {
            size = static_cast<float>(hi);
        } else {
            // Stays at the minimum when nothing fits, and result.fits then says so. Between 10 and
            // 20 with 13 the largest that fits, the probes are 14, 11, 12 and 13.
            int best = lo;
            int a = lo, b = hi - 1;
            while (a <= b) {
                int mid = (a + b) / 2;
                if (measure(static_cast<float>(mid), extent)) {
                    best = mid;
                    a = mid + 1;
                } else {
                    b = mid - 1;
                }
            }
            size = static_cast<float>(best);
        }
    }
    // Needed after the bisection too: its last probe may have been another size, and the quads
    // below are built from `lines`.
    result.fits = measure(size, extent);
    result.fontSize = size;
    result.size = extent;
    result.lineCount = static_cast<int>(lines.size());

    const float lineHeight = m.LineHeight(size) * style.lineSpacing;
    const float top = rect.y + rect.height;
    float blockTop = top;
    // Text taller than the rect sticks out equally above and below.
    if (style.vertical == TextAlignV::Middle) blockTop = top - (rect.height - extent.y) * 0.5f;
    else if (style.vertical == TextAlignV::Bottom) blockTop = rect.y + extent.y;
    const int si = Impl::SizeIndex(size);
    const float k = size / kBakedSizes[si];
    const float invW = 1.0f / static_cast<float>(m.atlasWidth), invH = 1.0f / static_cast<float>(m.atlasHeight);
    const size_t before = out.size();
    for (size_t li = 0; li < lines.size(); ++li) {
        const auto& line = lines[li];
        // Extra line spacing is split evenly above and below each line. With a height of 20,
        // spacing 1.5 and ascent 15, the first baseline lies 15 + 5 = 20 below blockTop.
        float baseline =
            blockTop - static_cast<float>(li) * lineHeight - m.Ascent(size) - (lineHeight - m.LineHeight(size)) * 0.5f;
        float x = rect.x;
        if (style.horizontal == TextAlignH::Center) x = rect.x + (rect.width - line.width) * 0.5f;
        else if (style.horizontal == TextAlignH::Right) x = rect.x + rect.width - line.width;
        for (size_t c = line.begin; c < line.end; ++c) {
            const StyledChar& ch = chars[c];
            const int face = ch.bold && m.faces[1].loaded ? 1 : 0;
            const stbtt_packedchar& pc = m.packed[face][si][m.GlyphSlot(ch.codepoint)];
            // A space has an empty box: it gets no quad and only moves the pen.
            if (pc.x1 > pc.x0 && pc.y1 > pc.y0) {
                UiQuad q;
                // The packed offsets grow downwards, so the signs turn and yoff2 gives the lower
                // edge: yoff = -12 and yoff2 = 3 span from 12 above the baseline to 3 below it.
                q.min = {x + pc.xoff * k, baseline - pc.yoff2 * k};
                q.max = {x + pc.xoff2 * k, baseline - pc.yoff * k};
                if (ch.italic) {
                    q.shear = kItalicShear;
                    const float shift = (q.min.y - baseline) * kItalicShear;  // lean about the baseline
                    q.min.x += shift;
                    q.max.x += shift;
                }
                // A colour tag replaces the style's colour, but its alpha is multiplied by the
                // style's, so fading a label fades its tagged parts too.
                q.color = ch.hasColor ? glm::vec4(glm::vec3(ch.color), ch.color.a * style.color.a) : style.color;
                q.texture = m.atlas;
                q.uvMin = {pc.x0 * invW, 1.0f - pc.y1 * invH};
                q.uvMax = {pc.x1 * invW, 1.0f - pc.y0 * invH};
                out.push_back(std::move(q));
            }
            // Passes the same `next` as the width sum in BreakLines, null at the line's end, so
            // the pen stops exactly at line.width and centred or right-aligned text lines up.
            x += m.Advance(ch, c + 1 < line.end ? &chars[c + 1] : nullptr, size);
        }
    }
    result.quadCount = out.size() - before;
    return result;
}

}  // namespace eng
