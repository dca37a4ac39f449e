#pragma once
// GLSL ES 3.00 sources of the renderer's programs (internal to platform/render).

namespace eng::shaders {

extern const char* const kMeshVertex;
extern const char* const kLitFragment;
extern const char* const kUnlitFragment;
extern const char* const kBubbleFragment;
// Merged draws: many meshes in one call, each vertex naming its slot in per-draw arrays of
// transforms, tints and material values (at most kMergedSlots slots per call).
constexpr int kMergedSlots = 32;
extern const char* const kMergedMeshVertex;
extern const char* const kLitMergedFragment;
extern const char* const kUnlitMergedFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;
extern const char* const kLineVertex;
extern const char* const kUiVertex;
extern const char* const kUiFragment;
extern const char* const kGradientVertex;
extern const char* const kGradientFragment;

}  // namespace eng::shaders
