// Shading is done in linear space and encoded to sRGB as the last step, because the targets
// (an RGBA8 renderbuffer or a window) store gamma-encoded values.
#include "platform/render/GlShaders.h"

#include <string>

namespace eng::shaders {

// Clamping first keeps pow away from negative input and lets overbright light saturate at 1. Both
// curve segments are computed and step picks one per channel: up to about 0.0031 the straight
// line, above it the power curve, so linear 0.5 becomes about 0.735. The text has no version line,
// because Variant has to put its defines between that line and this body. The precision statement
// must stay ahead of the float declarations, since a GLSL ES fragment shader has no default float
// precision.
#define LATHER_GLSL_BODY_COMMON                                                               \
    "precision highp float;\n"                                                                \
    "vec3 toSrgb(vec3 c) {\n"                                                                 \
    "  c = clamp(c, 0.0, 1.0);\n"                                                             \
    "  return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));\n" \
    "}\n"

// For programs with a single variant. The version directive has to be the first thing in the
// source, so this macro can only open a string.
#define LATHER_GLSL_COMMON "#version 300 es\n" LATHER_GLSL_BODY_COMMON

// Mesh vertices, in two variants of one source: instanced (each instance's model matrix and
// tint are attributes) and merged (each vertex names its slot in per-call uniform arrays, which
// also hold the slot's material values for the fragment shader).
const char* const kMeshVertexBody = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
#ifdef MERGED
layout(location = 4) in float aSlot;
uniform mat4 uModels[32];  // kMergedSlots
uniform vec4 uTints[32];
uniform vec4 uMatColors[32];
uniform vec4 uMatParams[32];
flat out vec4 vMatColor;
flat out vec4 vMatParams;
#else
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;
layout(location = 8) in vec4 aTint;
#endif
uniform mat4 uViewProj;
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
#ifdef MERGED
  int slot = int(aSlot);
  mat4 model = uModels[slot];
  vec4 tint = uTints[slot];
  vMatColor = uMatColors[slot];
  vMatParams = uMatParams[slot];
#else
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vec4 tint = aTint;
#endif
  vec4 world = model * vec4(aPosition, 1.0);
  // Inverse-transpose for rotation * scale without building an inverse per vertex.
  vec3 s2 = vec3(dot(model[0].xyz, model[0].xyz), dot(model[1].xyz, model[1].xyz), dot(model[2].xyz, model[2].xyz));
  vNormal = mat3(model) * (aNormal / max(s2, vec3(1e-10)));
  vWorldPos = world.xyz;
  vUv = aUv;
  vColor = aColor * tint;
  gl_Position = uViewProj * world;
}
)";

// A material's values: per draw call, or per slot of a merged call under the same names.
#define LATHER_GLSL_MATERIAL               \
    "#ifdef MERGED\n"                      \
    "flat in vec4 vMatColor;\n"            \
    "flat in vec4 vMatParams;\n"           \
    "#define uColor vMatColor\n"           \
    "#define uRimPower vMatParams.x\n"     \
    "#define uRimIntensity vMatParams.y\n" \
    "#define uSpecular vMatParams.z\n"     \
    "#define uShininess vMatParams.w\n"    \
    "#else\n"                              \
    "uniform vec4 uColor;\n"               \
    "uniform float uRimPower;\n"           \
    "uniform float uRimIntensity;\n"       \
    "uniform float uSpecular;\n"           \
    "uniform float uShininess;\n"          \
    "uniform float uIridescence;\n"        \
    "#endif\n"

// Must follow LATHER_GLSL_MATERIAL, because baseColor reads uColor, which is a uniform there or,
// under MERGED, a macro for the slot's varying. Vertex colour already carries the instance or slot
// tint when it comes from the mesh vertex shader.
#define LATHER_GLSL_SURFACE_INPUTS                            \
    "in vec3 vWorldPos;\n"                                    \
    "in vec3 vNormal;\n"                                      \
    "in vec2 vUv;\n"                                          \
    "in vec4 vColor;\n"                                       \
    "uniform sampler2D uTexture;\n"                           \
    "uniform float uUseTexture;\n"                            \
    "uniform vec3 uCameraPos;\n"                              \
    "uniform vec3 uLightDir;\n"                               \
    "uniform vec3 uLightColor;\n"                             \
    "uniform vec3 uSkyColor;\n"                               \
    "uniform vec3 uGroundColor;\n"                            \
    "out vec4 fragColor;\n"                                   \
    "vec4 baseColor() {\n"                                    \
    "  vec4 c = uColor * vColor;\n"                           \
    "  if (uUseTexture > 0.5) c *= texture(uTexture, vUv);\n" \
    "  return c;\n"                                           \
    "}\n"

// The normal is flipped on back faces so both sides of an open surface are lit, and uLightDir is
// negated because it points away from the light. Wrapped diffuse gives 1 facing the light, 0.25 at
// a right angle and 0 directly opposite. The smoothstep on ndl fades the highlight out at the
// light's edge, as the half vector alone could still produce one on the dark side. With
// uRimIntensity at 0 the rim adds nothing.
const char* const kLitMain = R"(
void main() {
  vec4 base = baseColor();
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 l = normalize(-uLightDir);
  vec3 v = normalize(uCameraPos - vWorldPos);
  float ndl = dot(n, l);
  // Wrapped (half-Lambert, squared) diffuse keeps the dark side soft, as on a phone screen.
  float wrap = ndl * 0.5 + 0.5;
  wrap *= wrap;
  vec3 ambient = mix(uGroundColor, uSkyColor, n.y * 0.5 + 0.5);
  vec3 h = normalize(l + v);
  float specularTerm = pow(max(dot(n, h), 0.0), uShininess) * uSpecular * smoothstep(0.0, 0.2, ndl);
  float rim = pow(1.0 - max(dot(n, v), 0.0), uRimPower) * uRimIntensity;
  vec3 color = base.rgb * (ambient + uLightColor * wrap) + uLightColor * specularTerm + uSkyColor * rim;
  fragColor = vec4(toSrgb(color), base.a);
}
)";

// Shares its inputs with the lit shader but reads no normal or light, so only colour, tint and
// texture count.
const char* const kUnlitMain = R"(
void main() {
  vec4 base = baseColor();
  fragColor = vec4(toSrgb(base.rgb), base.a);
}
)";

// The variants of one source: its text after the version line and the variant's defines.
std::string Variant(const char* defines, const std::string& body) {
    // Each define must end in its own newline, or it would run into the first line of the body.
    return "#version 300 es\n" + std::string(defines) + body;
}

// These strings are built at run time during static initialisation, in the order written here, so
// a body has to stay above the sources made from it. The pointers below borrow their buffers,
// which stay valid because the strings are const and live as long as the program. Other files
// should read those pointers only after static initialisation.
const std::string kMeshVertexSource = Variant("", kMeshVertexBody);
const std::string kMergedMeshVertexSource = Variant("#define MERGED\n", kMeshVertexBody);
// The order of the pieces matters: precision and toSrgb, then the material names, then the inputs
// that use them, then main.
const std::string kLitBody =
    std::string(LATHER_GLSL_BODY_COMMON LATHER_GLSL_MATERIAL LATHER_GLSL_SURFACE_INPUTS) + kLitMain;
const std::string kUnlitBody =
    std::string(LATHER_GLSL_BODY_COMMON LATHER_GLSL_MATERIAL LATHER_GLSL_SURFACE_INPUTS) + kUnlitMain;
const std::string kLitSource = Variant("", kLitBody);
// Has to be linked with the merged vertex shader: vMatColor and vMatParams are written there and
// read here, and the instanced vertex shader does not output them.
const std::string kLitMergedSource = Variant("#define MERGED\n", kLitBody);
const std::string kUnlitSource = Variant("", kUnlitBody);
const std::string kUnlitMergedSource = Variant("#define MERGED\n", kUnlitBody);
const char* const kMeshVertex = kMeshVertexSource.c_str();
const char* const kMergedMeshVertex = kMergedMeshVertexSource.c_str();
const char* const kLitFragment = kLitSource.c_str();
const char* const kLitMergedFragment = kLitMergedSource.c_str();
const char* const kUnlitFragment = kUnlitSource.c_str();
const char* const kUnlitMergedFragment = kUnlitMergedSource.c_str();

// Fresnel is 0 where the surface faces the camera and 1 at the silhouette, so the rim colour
// appears towards the edge; uIridescence blends that colour from white to the film hues. Rim and
// highlight also raise alpha so that they show on a nearly clear bubble: base alpha 0.2 with rim
// intensity 1 gives 0.8 at the silhouette before any highlight. It has no merged variant, since
// uIridescence is declared only without MERGED.
const char* const kBubbleFragment = LATHER_GLSL_COMMON LATHER_GLSL_MATERIAL LATHER_GLSL_SURFACE_INPUTS R"(
void main() {
  vec4 base = baseColor();
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 l = normalize(-uLightDir);
  vec3 v = normalize(uCameraPos - vWorldPos);
  float ndv = clamp(dot(n, v), 0.0, 1.0);
  float fresnel = pow(1.0 - ndv, uRimPower);
  // Thin-film look: hue cycles with the viewing angle, strongest towards the rim.
  vec3 film = 0.5 + 0.5 * cos(6.2831853 * (vec3(0.0, 0.33, 0.67) + ndv * 1.3 + 0.15));
  vec3 rimColor = mix(vec3(1.0), film, uIridescence);
  float wrap = dot(n, l) * 0.5 + 0.5;
  vec3 ambient = mix(uGroundColor, uSkyColor, n.y * 0.5 + 0.5);
  vec3 h = normalize(l + v);
  float specularTerm = pow(max(dot(n, h), 0.0), uShininess) * uSpecular;
  vec3 color = base.rgb * (ambient + uLightColor * wrap * wrap * 0.8) + rimColor * fresnel * uRimIntensity
             + uLightColor * specularTerm;
  float alpha = clamp(base.a + fresnel * uRimIntensity * 0.6 + specularTerm, 0.0, 1.0);
  fragColor = vec4(toSrgb(color), alpha);
}
)";

// The corner is rotated and scaled by aCenterSize.w in the camera's plane, then laid out along its
// right and up axes, so the quad faces the viewer. A quarter turn takes corner (0.5, 0) at size 2
// to one unit along uCameraUp. The uv comes from the unrotated corner, which makes the image turn
// with the quad; corners must span -0.5 to 0.5 to cover the texture.
const char* const kParticleVertex = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCenterSize;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aRotation;
uniform mat4 uViewProj;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
out vec2 vUv;
out vec4 vColor;
void main() {
  float c = cos(aRotation), s = sin(aRotation);
  vec2 corner = vec2(c * aCorner.x - s * aCorner.y, s * aCorner.x + c * aCorner.y) * aCenterSize.w;
  vec3 world = aCenterSize.xyz + uCameraRight * corner.x + uCameraUp * corner.y;
  vUv = aCorner + 0.5;
  vColor = aColor;
  gl_Position = uViewProj * vec4(world, 1.0);
}
)";

// The additive path multiplies the encoded colour by alpha itself, so 0.8 at alpha 0.5 leaves as
// 0.4; the other path returns the colour unscaled. Nearly invisible pixels are discarded.
const char* const kParticleFragment = LATHER_GLSL_COMMON R"(
in vec2 vUv;
in vec4 vColor;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform float uUseTexture;
uniform float uAdditive;
out vec4 fragColor;
void main() {
  vec4 c = uColor * vColor;
  if (uUseTexture > 0.5) {
    c *= texture(uTexture, vUv);
  } else {
    // A soft round blob with a brighter core reads as a droplet or a puff.
    float d = length(vUv * 2.0 - 1.0);
    c.a *= smoothstep(1.0, 0.35, d);
    c.rgb *= 1.0 + 0.35 * smoothstep(0.6, 0.0, d);
  }
  if (c.a <= 0.002) discard;
  vec3 rgb = toSrgb(c.rgb);
  fragColor = uAdditive > 0.5 ? vec4(rgb * c.a, c.a) : vec4(rgb, c.a);
}
)";

// Points arrive in world space, so there is no model matrix. The outputs match those of the mesh
// vertex shader, which lets the surface fragment shaders link with it; the constant upward normal
// stands in for one that a line lacks.
const char* const kLineVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
  vWorldPos = aPosition;
  vNormal = vec3(0.0, 1.0, 0.0);
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// Maps 0..uScreenSize to -1..1 without flipping y, so larger y is higher on the target. On a 1920
// wide screen x = 480 becomes -0.5.
const char* const kUiVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreenSize;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPosition / uScreenSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The texture is sampled unconditionally, so a plain quad needs a bound texture and a uv that read
// as white.
const char* const kUiFragment = LATHER_GLSL_COMMON R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
  vec4 c = vColor * texture(uTexture, vUv);
  fragColor = vec4(toSrgb(c.rgb), c.a);
}
)";

// Corners are already clip coordinates and must span -1 to 1 to fill the target; no camera is
// involved.
const char* const kGradientVertex = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
out vec2 vUv;
void main() {
  vUv = aCorner * 0.5 + 0.5;
  gl_Position = vec4(aCorner, 0.0, 1.0);
}
)";

// The vignette grows with squared distance from the centre in uv units: at a corner dot(p, p) is
// 0.5, so uVignette = 1 leaves 20% of the colour. The noise is added after encoding because that
// is where rounding to 8 bits happens, and it stays within half a step either way.
const char* const kGradientFragment = LATHER_GLSL_COMMON R"(
in vec2 vUv;
uniform vec4 uBottomColor;
uniform vec4 uTopColor;
uniform float uVignette;
out vec4 fragColor;
void main() {
  vec3 c = mix(uBottomColor.rgb, uTopColor.rgb, smoothstep(0.0, 1.0, vUv.y));
  vec2 p = vUv - 0.5;
  c *= 1.0 - uVignette * dot(p, p) * 1.6;
  // A little ordered noise hides 8-bit banding in the wide, smooth gradient.
  float n = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
  fragColor = vec4(toSrgb(c) + (n - 0.5) / 255.0, 1.0);
}
)";

}  // namespace eng::shaders
