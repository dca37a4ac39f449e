#pragma once
// GLSL ES 3.00 sources of the renderer's programs (internal to platform/render).

namespace eng::shaders {

extern const char* const kMeshVertex;
extern const char* const kLitFragment;
extern const char* const kUnlitFragment;
extern const char* const kBubbleFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;
extern const char* const kLineVertex;
extern const char* const kUiVertex;
extern const char* const kUiFragment;
extern const char* const kGradientVertex;
extern const char* const kGradientFragment;

}  // namespace eng::shaders
