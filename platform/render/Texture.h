#pragma once
// Textures in CPU memory, uploaded by the GL renderer on first use (and again after a change).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace eng {

class Texture {
public:
    enum class Format { RGBA8, Alpha8 };  // Alpha8 samples as white with that alpha (glyph atlases)
    enum class Filter { Point, Bilinear, Trilinear };
    enum class Wrap { Clamp, Repeat };

    Texture();
    Texture(const Texture& other);
    Texture& operator=(const Texture& other);

    // Pixels in rows top to bottom; RGBA8 wants width*height*4 bytes, Alpha8 width*height.
    // Returns nullptr and fills `error` when the size does not match.
    static std::shared_ptr<Texture> FromPixels(int width, int height, std::vector<uint8_t> pixels, Format format,
                                               std::string& error);
    static std::shared_ptr<Texture> FromRgba(int width, int height, std::vector<uint8_t> rgba, std::string& error) {
        return FromPixels(width, height, std::move(rgba), Format::RGBA8, error);
    }
    // Pixels made when first asked for (a run that draws nothing never makes them). `fill`
    // runs once and must give width*height*(4 or 1) bytes; anything else reads as transparent.
    static std::shared_ptr<Texture> Deferred(int width, int height, Format format,
                                             std::function<std::vector<uint8_t>()> fill);
    // A PNG (or any stb_image format); nullptr and "path: reason" in `error` on failure.
    static std::shared_ptr<Texture> LoadPng(const std::string& path, std::string& error);
    // A single white pixel: untextured quads sample it.
    static std::shared_ptr<Texture> White();

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    Format PixelFormat() const { return m_format; }
    const std::vector<uint8_t>& Pixels() const {
        if (m_fill) Fill();
        return m_pixels;
    }
    // Replaces the contents; same size rules as FromPixels. False when the size is wrong.
    bool SetPixels(int width, int height, std::vector<uint8_t> pixels, Format format);

    uint64_t Id() const { return m_id; }
    uint64_t Version() const { return m_version; }

    Filter filter = Filter::Trilinear;
    Wrap wrap = Wrap::Clamp;
    // Colour data is stored sRGB-encoded (as painted) and read back linear by the shaders.
    bool srgb = true;
    std::string name;
    // Where the texture holds an opaque white block that samples as exactly (1, 1, 1, 1), if it
    // does: plain-colour UI quads drawn between quads of this texture sample it there, so they
    // share the texture's draw call. Negative: no such block (SetPixels forgets it).
    glm::vec2 solidWhiteUv{-1.0f, -1.0f};
    bool HasSolidWhite() const { return solidWhiteUv.x >= 0.0f; }

private:
    int m_width = 0;
    int m_height = 0;
    Format m_format = Format::RGBA8;
    void Fill() const;
    mutable std::vector<uint8_t> m_pixels;
    mutable std::function<std::vector<uint8_t>()> m_fill;
    uint64_t m_id;
    uint64_t m_version = 1;
};

}  // namespace eng
