// Renders small frames offscreen and checks the pixels that come back.
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Log.h"
#include "platform/render/Font.h"
#include "tests/platform/render/RenderTestUtil.h"

namespace eng {
namespace {

using rendertest::GlHarness;
using rendertest::Pixel;

// Gives the bytes expected on readback for a linear colour. Colour channels go through the sRGB
// curve but alpha is stored as it is: 0.5 becomes 188 in r, g or b and 128 in a.
glm::ivec4 Encoded(const glm::vec4& linear) {
    return {LinearToSrgb8(linear.r), LinearToSrgb8(linear.g), LinearToSrgb8(linear.b),
            static_cast<int>(std::lround(linear.a * 255.0f))};
}

Frame LookingAtOrigin(const glm::vec4& clear) {
    Frame f;
    // From 3 units away with a 60 degree field of view, the plane through the origin shows 3 x
    // tan(30) = 1.73 units above and below the centre. A 64 pixel high target then has about 18.5
    // pixels per unit there, which probe positions further down depend on.
    f.camera.view = CameraData::LookAt({0, 0, 3}, {0, 0, 0});
    f.camera.fieldOfView = 60.0f;
    f.camera.clearColor = clear;
    return f;
}

// Counts pixels that satisfy pred in x0..x1 and y0..y1, upper bounds excluded. Row 0 is the top of
// the image, unlike UI coordinates, whose y starts at the bottom.
int CountWhere(const Image& image, int x0, int y0, int x1, int y1, const std::function<bool(glm::ivec4)>& pred) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += pred(Pixel(image, x, y)) ? 1 : 0;
    return n;
}

TEST(RenderGl, ClearColourReadsBackExactly) {
    GlHarness gl;
    LATHER_START_GL(gl, 32, 16);
    // Two colours have alpha below 1. Their red, green and blue must still come back unscaled: {1,
    // 0, 0, 0.5} reads as 255, 0, 0, 128.
    const glm::vec4 colours[] = {
        {0, 0, 0, 1}, {1, 1, 1, 1}, {0.2f, 0.5f, 0.8f, 1.0f}, {1, 0, 0, 0.5f}, {0.01f, 0.3f, 0.0f, 0.0f}};
    for (const auto& c : colours) {
        Image image = gl.Render(LookingAtOrigin(c));
        const glm::ivec4 expected = Encoded(c);
        EXPECT_EQ(CountWhere(image, 0, 0, 32, 16, [&](glm::ivec4 p) { return p == expected; }), 32 * 16)
            << "clear " << c.r << "," << c.g << "," << c.b << "," << c.a;
    }
}

TEST(RenderGl, ViewportRectLimitsClearAndDrawing) {
    GlHarness gl;
    LATHER_START_GL(gl, 40, 20);
    // Paints the whole target red first. The next frame covers x 20 to 39, so red left of that
    // shows that its clear stayed inside the viewport, and columns 19 and 20 check the exact
    // border.
    gl.Render(LookingAtOrigin({1, 0, 0, 1}));
    Frame right = LookingAtOrigin({0, 0, 1, 1});
    right.camera.viewport = {0.5f, 0.0f, 0.5f, 1.0f};
    Image image = gl.Render(right);
    EXPECT_EQ(Pixel(image, 5, 10), Encoded({1, 0, 0, 1}));
    EXPECT_EQ(Pixel(image, 35, 10), Encoded({0, 0, 1, 1}));
    EXPECT_EQ(Pixel(image, 19, 0), Encoded({1, 0, 0, 1}));
    EXPECT_EQ(Pixel(image, 20, 19), Encoded({0, 0, 1, 1}));
}

TEST(RenderGl, MultisampledTargetResolvesOnReadback) {
    std::string error;
    auto context = EglOffscreenContext::Create(32, 32, error, 4);
    if (!context) GTEST_SKIP() << "offscreen EGL/GLES3 unavailable: " << error;
    {
        // This block ends the renderer's life before the context's, since deleting GL objects
        // needs a context that still exists.
        GlRenderer renderer;
        Frame f = LookingAtOrigin({0, 0, 0, 1});
        // A square turned 45 degrees: its slanted edges cross pixels partly.
        f.draws.push_back({Mesh::Quad(1.2f, 1.2f), Material::Create(ShaderKind::Unlit, {1, 1, 1, 1}),
                           glm::rotate(glm::mat4(1.0f), glm::radians(45.0f), {0, 0, 1}), glm::vec4(1)});
        f.draws.back().material->doubleSided = true;
        renderer.Render(f, context->Target());
        Image image = context->ReadPixels();
        EXPECT_EQ(Pixel(image, 16, 16), glm::ivec4(255, 255, 255, 255));
        EXPECT_EQ(Pixel(image, 1, 1), glm::ivec4(0, 0, 0, 255));
        // The scene has pure black and white, so a middle grey comes from a pixel whose samples
        // were partly covered and then averaged.
        int partial = CountWhere(image, 0, 0, 32, 32, [](glm::ivec4 p) { return p.r > 10 && p.r < 245; });
        EXPECT_GT(partial, 8);  // smoothed edges
    }
}

TEST(RenderGl, LitRedSphereIsRedInTheCentreWithBackgroundCorners) {
    GlHarness gl;
    LATHER_START_GL(gl, 64, 64);
    const glm::vec4 clear{0.1f, 0.2f, 0.3f, 1.0f};
    Frame f = LookingAtOrigin(clear);
    f.lighting.sun.direction = {0.6f, -0.6f, -1.0f};  // from the upper left, behind the camera
    f.draws.push_back(
        {Mesh::Sphere(1.0f), Material::Create(ShaderKind::Lit, {1, 0, 0, 1}), glm::mat4(1.0f), glm::vec4(1.0f)});
    Image image = gl.Render(f);
    glm::ivec4 centre = Pixel(image, 32, 32);
    EXPECT_GT(centre.r, 150);
    EXPECT_LT(centre.g, centre.r / 3);
    EXPECT_LT(centre.b, centre.r / 3);
    for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}}) EXPECT_EQ(Pixel(image, x, y), Encoded(clear));
    // Lit: the rim, facing away from the light, is darker than the centre.
    glm::ivec4 edge = Pixel(image, 32 + 14, 32 + 14);
    EXPECT_LT(edge.r, centre.r);
    EXPECT_GT(edge.r, 20);
}

TEST(RenderGl, ThousandSpheresSharingMeshAndMaterialAreOneDrawCall) {
    GlHarness gl;
    LATHER_START_GL(gl, 64, 64);
    Frame f = LookingAtOrigin({0, 0, 0, 1});
    auto mesh = Mesh::Sphere(0.03f, 8, 6);
    auto material = Material::Create(ShaderKind::Bubble);
    for (int i = 0; i < 1000; ++i) {
        // Lays out 40 columns and 25 rows from -1.5 to about 1.4 on both axes, inside the 1.73
        // visible from the centre.
        glm::vec3 p((i % 40) / 40.0f * 3.0f - 1.5f, (i / 40) / 25.0f * 3.0f - 1.5f, 0.0f);
        f.draws.push_back({mesh, material, glm::translate(glm::mat4(1.0f), p), glm::vec4(1.0f)});
    }
    Image image = gl.Render(f);
    const FrameStats& s = gl.renderer->Stats();
    EXPECT_EQ(s.drawCalls, 1);
    EXPECT_EQ(s.batches, 1);
    EXPECT_EQ(s.instances, 1000);
    EXPECT_EQ(s.triangles, static_cast<int64_t>(mesh->TriangleCount()) * 1000);
    // Instances land all over the target, not in one spot.
    int lit = 0;
    // Counts 8 x 8 blocks holding at least one bright pixel, not pixels: > 0 turns each block into
    // 0 or 1, so the limit is 50 of 64 blocks.
    for (int y = 0; y < 64; y += 8)
        for (int x = 0; x < 64; x += 8)
            lit += CountWhere(image, x, y, x + 8, y + 8, [](glm::ivec4 p) { return p.r > 20; }) > 0;
    EXPECT_GE(lit, 50);

    // A second material (even an identical instance) is a second batch; the null renderer agrees.
    f.draws[0].material = material->Instantiate();
    gl.Render(f);
    EXPECT_EQ(gl.renderer->Stats().drawCalls, 2);
    NullRenderer null;
    null.Render(f, gl.context->Target());
    EXPECT_EQ(null.Stats().drawCalls, 2);
    EXPECT_EQ(null.Stats().instances, 1000);
}

TEST(RenderGl, SharedMaterialChangesEveryDrawButAnInstanceIsSeparate) {
    GlHarness gl;
    LATHER_START_GL(gl, 64, 32);
    Frame f = LookingAtOrigin({0, 0, 0, 1});
    f.camera.orthographic = true;
    // A half height of 1 over 32 rows is 16 pixels per unit, so the boxes at x -1 and 1 are
    // centred on columns 16 and 48.
    f.camera.orthographicSize = 1.0f;
    auto box = Mesh::Box();
    auto shared = Material::Create(ShaderKind::Unlit, {1, 0, 0, 1});
    f.draws.push_back({box, shared, glm::translate(glm::mat4(1.0f), {-1, 0, 0}), glm::vec4(1.0f)});
    f.draws.push_back({box, shared, glm::translate(glm::mat4(1.0f), {1, 0, 0}), glm::vec4(1.0f)});
    // The draws hold the material by pointer, so a change after they were queued shows in both.
    shared->color = {0, 1, 0, 1};
    Image image = gl.Render(f);
    EXPECT_EQ(Pixel(image, 16, 16), Encoded({0, 1, 0, 1}));
    EXPECT_EQ(Pixel(image, 48, 16), Encoded({0, 1, 0, 1}));

    // The instance copies the green of this moment. Turning the shared one blue afterwards must
    // leave the copy green.
    f.draws[1].material = shared->Instantiate();
    shared->color = {0, 0, 1, 1};
    image = gl.Render(f);
    EXPECT_EQ(Pixel(image, 16, 16), Encoded({0, 0, 1, 1}));
    EXPECT_EQ(Pixel(image, 48, 16), Encoded({0, 1, 0, 1}));

    // The per-draw tint multiplies only its own draw.
    f.draws[0].tint = {1, 1, 1, 1};
    f.draws[1].tint = {0.5f, 0.5f, 0.5f, 1};
    image = gl.Render(f);
    // The tint multiplies linear values before encoding, so half green is byte 188, not 128.
    EXPECT_EQ(Pixel(image, 48, 16), Encoded({0, 0.5f, 0, 1}));
}

TEST(RenderGl, NearerOpaqueSurfaceHidesFartherOneWhateverTheOrder) {
    GlHarness gl;
    LATHER_START_GL(gl, 32, 32);
    for (bool nearFirst : {true, false}) {
        Frame f = LookingAtOrigin({0, 0, 0, 1});
        DrawItem nearItem{Mesh::Box(), Material::Create(ShaderKind::Unlit, {1, 0, 0, 1}),
                          glm::translate(glm::mat4(1.0f), {0, 0, 1}), glm::vec4(1.0f)};
        DrawItem farItem{Mesh::Box(glm::vec3(4.0f)), Material::Create(ShaderKind::Unlit, {0, 0, 1, 1}),
                         glm::translate(glm::mat4(1.0f), {0, 0, -3}), glm::vec4(1.0f)};
        f.draws = nearFirst ? std::vector<DrawItem>{nearItem, farItem} : std::vector<DrawItem>{farItem, nearItem};
        Image image = gl.Render(f);
        EXPECT_EQ(Pixel(image, 16, 16), Encoded({1, 0, 0, 1})) << "near first: " << nearFirst;
    }
}

TEST(RenderGl, CameraFromAnEngineTransformSeesFrontFacesWithLeftAndRightKept) {
    GlHarness gl;
    LATHER_START_GL(gl, 64, 32);
    Frame f = LookingAtOrigin({0, 0, 0, 1});
    f.camera.view = CameraData::FromTransform({0, 0, -2}, glm::quat(1, 0, 0, 0));  // looks along +Z
    // Single-sided quads facing the camera: culling the wrong side would drop them.
    auto plane = Mesh::Plane(0.8f, 0.8f);
    auto facing = [](float x) {
        // Turning by -90 degrees about X takes +Y to -Z, so the plane's upper side faces the
        // camera at z -2.
        return glm::rotate(glm::translate(glm::mat4(1.0f), {x, 0, 0}), glm::radians(-90.0f), {1, 0, 0});
    };
    f.draws.push_back({plane, Material::Create(ShaderKind::Unlit, {1, 0, 0, 1}), facing(1.0f), glm::vec4(1)});
    f.draws.push_back({plane, Material::Create(ShaderKind::Unlit, {0, 0, 1, 1}), facing(-1.0f), glm::vec4(1)});
    Image image = gl.Render(f);
    // At distance 2 a unit is 16 / (2 x tan(30)) = 13.9 pixels, which puts the quads' centres at
    // 32 + 13.9, about 46, and 32 - 13.9, about 18.
    EXPECT_EQ(Pixel(image, 46, 16), glm::ivec4(255, 0, 0, 255));  // +X shows on the right
    EXPECT_EQ(Pixel(image, 18, 16), glm::ivec4(0, 0, 255, 255));
}

TEST(RenderGl, BlendedInstancesOfOneBatchDrawFarToNear) {
    GlHarness gl;
    LATHER_START_GL(gl, 32, 32);
    Frame f = LookingAtOrigin({0, 0, 0, 1});
    auto quad = Mesh::Quad(2.0f, 2.0f);
    auto glass = Material::Create(ShaderKind::Sprite, {1, 1, 1, 0.8f});
    auto facing = [](float z) {
        return glm::rotate(glm::translate(glm::mat4(1.0f), {0, 0, z}), glm::radians(180.0f), {0, 1, 0});
    };
    // The near one first: drawn in submission order, the far red one would end on top.
    f.draws.push_back({quad, glass, facing(0.5f), glm::vec4(0, 0, 1, 1)});
    f.draws.push_back({quad, glass, facing(-0.5f), glm::vec4(1, 0, 0, 1)});
    Image image = gl.Render(f);
    // Both quads share mesh and material and go out in one call, so the sorting has to happen
    // among the instances of the batch.
    EXPECT_EQ(gl.renderer->Stats().drawCalls, 1);
    glm::ivec4 c = Pixel(image, 16, 16);
    // With the near quad blended last at alpha 0.8, blue contributes 0.8 and a fifth of the red
    // beneath remains, 0.8 x 0.2 = 0.16. The wrong order would swap the two.
    EXPECT_GT(c.b, c.r);
    EXPECT_GT(c.r, 0);  // the far one shows through
}

// One fill setup and the pixel area it should cover; the X1 and Y1 bounds are excluded.
struct FillCase {
    FillMethod method;
    FillOrigin origin;
    int coveredX0, coveredY0, coveredX1, coveredY1;  // image rows from the top
};

TEST(RenderGl, UiFillHalfCoversHalfTheRect) {
    GlHarness gl;
    LATHER_START_GL(gl, 100, 60);
    // The rect spans x 10..90 and y 10..50 from the bottom, i.e. rows 10..50 from the top.
    const FillCase cases[] = {
        {FillMethod::Horizontal, FillOrigin::LeftOrBottom, 10, 10, 50, 50},
        {FillMethod::Horizontal, FillOrigin::RightOrTop, 50, 10, 90, 50},
        {FillMethod::Vertical, FillOrigin::LeftOrBottom, 10, 30, 90, 50},
        {FillMethod::Vertical, FillOrigin::RightOrTop, 10, 10, 90, 30},
    };
    for (const auto& c : cases) {
        Frame f = LookingAtOrigin({0, 0, 0, 1});
        UiQuad q;
        // Whole-pixel bounds make the half fill end on a pixel edge too, at x 50 or y 30, so exact
        // white can be asked for.
        q.min = {10, 10};
        q.max = {90, 50};
        q.fill = c.method;
        q.fillOrigin = c.origin;
        q.fillAmount = 0.5f;
        f.ui.push_back(q);
        Image image = gl.Render(f);
        auto white = [](glm::ivec4 p) { return p.r == 255 && p.g == 255 && p.b == 255; };
        const int covered = CountWhere(image, 0, 0, 100, 60, white);
        const int inside = CountWhere(image, c.coveredX0, c.coveredY0, c.coveredX1, c.coveredY1, white);
        // Each expected area is 40 x 40 or 80 x 20, which is 1600 pixels. If 1600 are white in the
        // whole image and the same number inside the area, the fill covers the area fully and
        // spills nowhere.
        EXPECT_EQ(covered, 80 * 40 / 2) << static_cast<int>(c.method) << "/" << static_cast<int>(c.origin);
        EXPECT_EQ(inside, covered);
    }
}

TEST(RenderGl, TexturesKeepTheirTopRowAtTheTop) {
    GlHarness gl;
    LATHER_START_GL(gl, 40, 40);
    // 2x2: top-left red, top-right green, bottom-left blue, bottom-right white.
    std::string error;
    // Pixels are given row by row, top row first, 4 bytes each. UI y grows upwards, so the first
    // row has to land at the quad's max y.
    auto texture = Texture::FromRgba(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}, error);
    ASSERT_TRUE(texture) << error;
    texture->filter = Texture::Filter::Point;
    Frame f = LookingAtOrigin({0, 0, 0, 1});
    UiQuad q;
    q.min = {0, 0};
    q.max = {40, 40};
    q.texture = texture;
    f.ui.push_back(q);
    Image image = gl.Render(f);
    EXPECT_EQ(Pixel(image, 5, 5), glm::ivec4(255, 0, 0, 255));
    EXPECT_EQ(Pixel(image, 35, 5), glm::ivec4(0, 255, 0, 255));
    EXPECT_EQ(Pixel(image, 5, 35), glm::ivec4(0, 0, 255, 255));
    EXPECT_EQ(Pixel(image, 35, 35), glm::ivec4(255, 255, 255, 255));
}

TEST(RenderGl, TextDrawsInsideItsRectOnly) {
    auto font = Font::Default();
    if (!font) GTEST_SKIP() << "DejaVu Sans is not installed";
    GlHarness gl;
    LATHER_START_GL(gl, 200, 80);
    Frame f = LookingAtOrigin({0, 0, 0, 1});
    const Rect rect{20, 20, 160, 40};
    TextStyle style;
    style.fontSize = 28;
    style.horizontal = TextAlignH::Center;
    style.vertical = TextAlignV::Middle;
    font->Layout("Wash <b>it</b> <i>all</i>", rect, style, f.ui);
    Image image = gl.Render(f);
    auto ink = [](glm::ivec4 p) { return p.r > 40; };
    // Rect rows from the top: 80 - 60 = 20 .. 80 - 20 = 60.
    const int inside = CountWhere(image, 20, 20, 180, 60, ink);
    // Guards the next check, which would also hold with no text drawn: 0 inside equals 0 in total.
    EXPECT_GT(inside, 300);
    EXPECT_EQ(CountWhere(image, 0, 0, 200, 80, ink), inside);
}

TEST(RenderGl, BackgroundParticlesAndLinesDrawWhereTheyAre) {
    GlHarness gl;
    LATHER_START_GL(gl, 64, 64);
    Frame f = LookingAtOrigin({0, 0, 0, 1});
    f.background.enabled = true;
    // A vignette would shift the colours near the edges, where rows 1 and 62 are read.
    f.background.vignette = 0.0f;
    f.background.bottomColor = {0, 0, 1, 1};
    f.background.topColor = {1, 0, 0, 1};
    ParticleBatch particles;
    particles.material = Material::Create(ShaderKind::Particle);
    particles.billboards.push_back({{-0.8f, 0.0f, 0.0f}, 0.6f, {0, 1, 0, 1}, 0.0f});
    f.particles.push_back(particles);
    LineStrip line;
    line.points = {{0.5f, -1.0f, 0.0f}, {0.5f, 1.0f, 0.0f}};
    line.width = 0.2f;
    line.color = {1, 1, 1, 1};
    f.lines.push_back(line);
    Image image = gl.Render(f);
    glm::ivec4 top = Pixel(image, 10, 1), bottom = Pixel(image, 10, 62);
    EXPECT_GT(top.r, 200);
    EXPECT_LT(top.b, 30);
    EXPECT_GT(bottom.b, 200);
    EXPECT_LT(bottom.r, 30);
    // Particle: a soft green blob at x = -0.8 (pixel ~17), line: a white stripe at x = 0.5 (~42).
    glm::ivec4 blob = Pixel(image, 17, 32);
    EXPECT_GT(blob.g, 200);
    EXPECT_EQ(Pixel(image, 42, 32), glm::ivec4(255, 255, 255, 255));
    // The line ends at y 1, which is 18.5 pixels above the centre, near row 13.5: row 18 is on it
    // and row 8 is past it.
    EXPECT_EQ(Pixel(image, 42, 18), glm::ivec4(255, 255, 255, 255));
    EXPECT_NE(Pixel(image, 42, 8), glm::ivec4(255, 255, 255, 255));  // beyond the line's end
    EXPECT_EQ(gl.renderer->Stats().drawCalls, 3);
}

TEST(RenderGl, ChangedMeshIsUploadedAgainAndABrokenMeshIsSkipped) {
    GlHarness gl;
    LATHER_START_GL(gl, 32, 32);
    Frame f = LookingAtOrigin({0, 0, 0, 1});
    auto mesh = Mesh::Box(glm::vec3(0.5f));
    f.draws.push_back({mesh, Material::Create(ShaderKind::Unlit, {1, 1, 1, 1}), glm::mat4(1.0f), glm::vec4(1.0f)});
    EXPECT_EQ(Pixel(gl.Render(f), 16, 16), glm::ivec4(255, 255, 255, 255));
    auto moved = mesh->Positions();
    for (auto& p : moved) p.x += 1.5f;
    // The first render has already uploaded this mesh. Shifting its vertices through the same
    // object, 1.5 units to the right, must reach the GPU copy too: the centre turns black and
    // column 28 is covered.
    mesh->SetPositions(moved);
    Image image = gl.Render(f);
    EXPECT_EQ(Pixel(image, 16, 16), glm::ivec4(0, 0, 0, 255));
    EXPECT_GT(Pixel(image, 28, 16).r, 200);

    auto broken = std::make_shared<Mesh>(*mesh);
    broken->SetIndices({0, 1, 99});
    broken->name = "broken";
    f.draws[0].mesh = broken;
    LogCapture log;
    image = gl.Render(f);
    EXPECT_TRUE(log.Contains("mesh 'broken': index 99 out of range"));
    // Column 28 was bright with the good mesh, so black here means that the draw with the
    // out-of-range index was dropped and not partly drawn.
    EXPECT_EQ(Pixel(image, 28, 16), glm::ivec4(0, 0, 0, 255));
}

// Merged draws shade exactly as the single draws they replace: the same scene drawn as one
// merged call and object by object gives the same pixels, and the calls counted are the calls made.
TEST(RenderGl, MergedDrawsOfDifferentMeshesAndMaterialsMatchSeparateDrawsPixelForPixel) {
    GlHarness gl;
    LATHER_START_GL(gl, 120, 40);
    const glm::vec4 clear{0.1f, 0.1f, 0.15f, 1.0f};
    Frame scene = LookingAtOrigin(clear);
    scene.camera.orthographic = true;
    // This gives 20 pixels per unit; the objects at x -2, 0 and 2 are centred 40 pixels apart and
    // do not overlap on screen. That matters below, where the single images are pasted together
    // without regard to depth.
    scene.camera.orthographicSize = 1.0f;
    scene.lighting.sun.direction = {0.5f, -0.7f, -1.0f};
    auto red = Material::Create(ShaderKind::Lit, {1, 0.1f, 0.1f, 1});
    auto shiny = Material::Create(ShaderKind::Lit, {0.2f, 0.4f, 1, 1});
    // Values far apart between the materials make a draw that reads another's slot show up as
    // different pixels.
    shiny->specular = 0.9f;
    shiny->shininess = 80.0f;
    shiny->rimIntensity = 0.5f;
    shiny->rimPower = 2.0f;
    auto dull = Material::Create(ShaderKind::Lit, {0.8f, 0.7f, 0.2f, 1});
    dull->specular = 0.05f;
    auto turned = glm::rotate(glm::translate(glm::mat4(1.0f), {0, 0, 0}), 0.7f, glm::vec3(1, 1, 0));
    scene.draws = {
        {Mesh::Sphere(0.8f), red, glm::translate(glm::mat4(1.0f), {-2, 0, 0}), glm::vec4(1)},
        {Mesh::Box(), shiny, glm::scale(turned, {1.0f, 0.6f, 0.8f}), glm::vec4(1, 0.8f, 0.8f, 1)},
        {Mesh::Cylinder(0.4f, 1.2f, 16), dull, glm::translate(glm::mat4(1.0f), {2, 0, 0}), glm::vec4(1)},
    };
    Image merged = gl.Render(scene);
    EXPECT_EQ(gl.renderer->Stats().drawCalls, 1);
    EXPECT_EQ(gl.renderer->Queue().merged.size(), 1u);
    NullRenderer null;
    null.Render(scene, gl.context->Target());
    EXPECT_EQ(null.Stats().drawCalls, gl.renderer->Stats().drawCalls);

    Image expected = gl.Render(LookingAtOrigin(clear));
    const glm::ivec4 background = Pixel(expected, 0, 0);
    for (const DrawItem& d : scene.draws) {
        Frame alone = scene;
        alone.draws = {d};
        Image one = gl.Render(alone);
        // An object alone has nothing to merge with, so it takes the plain path; merged being
        // empty proves the comparison is between two different paths.
        EXPECT_EQ(gl.renderer->Stats().drawCalls, 1);
        EXPECT_TRUE(gl.renderer->Queue().merged.empty());
        int drawn = 0;
        for (int y = 0; y < one.height; ++y)
            for (int x = 0; x < one.width; ++x)
                if (Pixel(one, x, y) != background) {
                    // Takes the pixels this object changed. One that happens to match the clear
                    // colour is skipped, which alters nothing since expected already holds that
                    // colour.
                    std::copy_n(one.At(x, y), 4, expected.At(x, y));
                    ++drawn;
                }
        // An object missing from both images would otherwise pass unnoticed.
        EXPECT_GT(drawn, 100);
    }
    int differing = 0;
    for (int y = 0; y < merged.height; ++y)
        for (int x = 0; x < merged.width; ++x) differing += Pixel(merged, x, y) != Pixel(expected, x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace eng
