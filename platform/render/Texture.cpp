/*
 * Keeps a texture's pixels in memory with an id and a version that tell textures, and states of
 * their contents, apart. Construction takes a fresh id; assignment and SetPixels keep it and raise
 * the version. Contents arrive through SetPixels, which FromPixels, LoadPng and White go through,
 * or from a function that Deferred stores and Fill runs at the first Pixels() call.
 */
#include "platform/render/Texture.h"

#include <algorithm>
#include <atomic>

#include "platform/core/Log.h"
#include "platform/render/RenderTypes.h"

namespace eng {

namespace {
uint64_t NextTextureId() {
    static std::atomic<uint64_t> next{1};
    return next++;
}
// Widens to size_t before multiplying, so large sizes do not overflow int. A negative size would
// turn into a huge count, so callers check or clamp first.
size_t ExpectedBytes(int w, int h, Texture::Format f) {
    return static_cast<size_t>(w) * static_cast<size_t>(h) * (f == Texture::Format::RGBA8 ? 4u : 1u);
}
}  // namespace

Texture::Texture() : m_id(NextTextureId()) {}

// The copy is a texture of its own, with a new id and its version back at 1. A pending fill is
// copied too, so each of the two runs it for itself.
Texture::Texture(const Texture& other)
    : filter(other.filter),
      wrap(other.wrap),
      srgb(other.srgb),
      name(other.name),
      solidWhiteUv(other.solidWhiteUv),
      m_width(other.m_width),
      m_height(other.m_height),
      m_format(other.m_format),
      m_pixels(other.m_pixels),
      m_fill(other.m_fill),
      m_id(NextTextureId()) {}

Texture& Texture::operator=(const Texture& other) {
    if (this != &other) {
        filter = other.filter;
        wrap = other.wrap;
        srgb = other.srgb;
        name = other.name;
        solidWhiteUv = other.solidWhiteUv;
        m_width = other.m_width;
        m_height = other.m_height;
        m_format = other.m_format;
        m_pixels = other.m_pixels;
        m_fill = other.m_fill;
        ++m_version;
    }
    return *this;
}

bool Texture::SetPixels(int width, int height, std::vector<uint8_t> pixels, Format format) {
    if (width <= 0 || height <= 0 || pixels.size() != ExpectedBytes(width, height, format)) return false;
    m_width = width;
    m_height = height;
    m_format = format;
    m_pixels = std::move(pixels);
    // A fill still waiting would overwrite the new pixels at the next Pixels() call.
    m_fill = nullptr;
    solidWhiteUv = {-1.0f, -1.0f};  // new contents: the white block, if any, is gone
    ++m_version;
    return true;
}

std::shared_ptr<Texture> Texture::Deferred(int width, int height, Format format,
                                           std::function<std::vector<uint8_t>()> fill) {
    auto texture = std::make_shared<Texture>();
    // The fill's result is measured against the raised size: 0x5 in RGBA8 becomes 1x5 and needs 20
    // bytes.
    texture->m_width = std::max(width, 1);
    texture->m_height = std::max(height, 1);
    texture->m_format = format;
    texture->m_fill = std::move(fill);
    return texture;
}

void Texture::Fill() const {
    // Taken out and cleared before it runs, because Pixels() tests m_fill and a moved-from
    // std::function may still hold something.
    auto fill = std::move(m_fill);
    m_fill = nullptr;
    m_pixels = fill();
    const size_t expected = ExpectedBytes(m_width, m_height, m_format);
    if (m_pixels.size() != expected) {
        Log::Error("texture " + name + ": its pixels could not be made; it draws transparent");
        m_pixels.assign(expected, 0);
    }
}

std::shared_ptr<Texture> Texture::FromPixels(int width, int height, std::vector<uint8_t> pixels, Format format,
                                             std::string& error) {
    auto texture = std::make_shared<Texture>();
    if (!texture->SetPixels(width, height, std::move(pixels), format)) {
        error = "texture of " + std::to_string(width) + "x" + std::to_string(height) + " needs a positive size and " +
                std::to_string(ExpectedBytes(std::max(width, 0), std::max(height, 0), format)) + " bytes of pixels";
        return nullptr;
    }
    error.clear();
    return texture;
}

std::shared_ptr<Texture> Texture::LoadPng(const std::string& path, std::string& error) {
    Image image;
    if (!Image::LoadPng(path, image, &error)) {
        Log::Error(error);
        return nullptr;
    }
    auto texture = FromPixels(image.width, image.height, std::move(image.pixels), Format::RGBA8, error);
    if (texture) texture->name = path;
    return texture;
}

std::shared_ptr<Texture> Texture::White() {
    static const std::shared_ptr<Texture> white = [] {
        std::string error;
        // One RGBA8 pixel is 4 bytes, so this cannot fail and t needs no null test.
        auto t = FromPixels(1, 1, {255, 255, 255, 255}, Format::RGBA8, error);
        t->filter = Filter::Point;
        t->name = "White";
        return t;
    }();
    return white;
}

}  // namespace eng
