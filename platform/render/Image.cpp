/*
 * Converts colours between linear and sRGB, and reads and writes images as tightly packed RGBA8
 * rows. Both file functions return false on failure and fill error if it is given. LoadPng touches
 * out only after the file has been decoded, so a failed load leaves it as it was.
 */
#include <cmath>

#include <stb_image.h>
#include <stb_image_write.h>

#include "platform/render/RenderTypes.h"

namespace eng {

float LinearToSrgb(float c) {
    if (c <= 0.0f) return 0.0f;
    if (c >= 1.0f) return 1.0f;
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

float SrgbToLinear(float c) {
    if (c <= 0.0f) return 0.0f;
    if (c >= 1.0f) return 1.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// Alpha is coverage, not light, so it passes through unencoded.
glm::vec4 LinearToSrgb(const glm::vec4& c) { return {LinearToSrgb(c.r), LinearToSrgb(c.g), LinearToSrgb(c.b), c.a}; }
glm::vec4 SrgbToLinear(const glm::vec4& c) { return {SrgbToLinear(c.r), SrgbToLinear(c.g), SrgbToLinear(c.b), c.a}; }

// A linear 0.5 encodes to about 0.735, which is about 187.5 of 255 and rounds to 188.
uint8_t LinearToSrgb8(float linear) { return static_cast<uint8_t>(std::lround(LinearToSrgb(linear) * 255.0f)); }

bool Image::WritePng(const std::string& path, std::string* error) const {
    // Casting to size_t first keeps the product from being computed in int.
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height * 4) {
        if (error) *error = path + ": image is empty or its pixel buffer has the wrong size";
        return false;
    }
    if (stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4) == 0) {
        if (error) *error = path + ": cannot write PNG";
        return false;
    }
    return true;
}

bool Image::LoadPng(const std::string& path, Image& out, std::string* error) {
    int w = 0, h = 0, channels = 0;
    // The 4 asks for RGBA whatever the file holds; channels receives the file's own count.
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!data) {
        if (error)
            *error = path + ": cannot load image: " + (stbi_failure_reason() ? stbi_failure_reason() : "unknown");
        return false;
    }
    out.width = w;
    out.height = h;
    out.pixels.assign(data, data + static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    return true;
}

}  // namespace eng
