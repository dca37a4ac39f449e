#pragma once
// Plain value types shared by every part of the renderer. Colours are linear RGBA in 0..1;
// the renderer encodes to sRGB when writing pixels, so blending and lighting stay predictable.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace eng {

// Where a frame goes: a framebuffer object id (0 = the window's default framebuffer) and its size.
struct RenderTarget {
    uint32_t framebuffer = 0;
    int width = 0;
    int height = 0;
};

// Counters of the last rendered frame; the null renderer fills them the same way as the GL one.
struct FrameStats {
    int drawCalls = 0;
    int64_t triangles = 0;
    int instances = 0;  // mesh instances plus particle billboards drawn
    int batches = 0;    // instanced mesh batches
    int uiQuads = 0;
};

float LinearToSrgb(float linear);
float SrgbToLinear(float srgb);
glm::vec4 LinearToSrgb(const glm::vec4& linear);  // alpha untouched
glm::vec4 SrgbToLinear(const glm::vec4& srgb);    // alpha untouched
// The 8-bit value a linear channel is stored as in the framebuffer.
uint8_t LinearToSrgb8(float linear);

// An RGBA8 picture in memory, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4

    const uint8_t* At(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
    uint8_t* At(int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }

    // Both return false and fill `error` on failure.
    bool WritePng(const std::string& path, std::string* error = nullptr) const;
    static bool LoadPng(const std::string& path, Image& out, std::string* error = nullptr);
};

}  // namespace eng
