// Parts of the renderer that need no GL: textures, images, camera maths, draw ordering.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Log.h"
#include "platform/render/Renderer.h"

namespace eng {
namespace {

const std::string kData = std::string(LATHER_RENDER_TEST_DIR) + "/data/";

TEST(RenderTexture, PixelBufferMustMatchItsSize) {
    std::string error;
    // RGBA needs 2 x 2 x 4 = 16 bytes, so 15 is refused with a null texture and a message naming
    // the size wanted.
    EXPECT_EQ(Texture::FromRgba(2, 2, std::vector<uint8_t>(15), error), nullptr);
    EXPECT_NE(error.find("16 bytes"), std::string::npos) << error;
    // An empty buffer would match 0 x 4 pixels exactly; the zero width itself is what gets
    // refused.
    EXPECT_EQ(Texture::FromPixels(0, 4, {}, Texture::Format::Alpha8, error), nullptr);
    auto t = Texture::FromPixels(4, 2, std::vector<uint8_t>(8, 7), Texture::Format::Alpha8, error);
    ASSERT_TRUE(t);
    // Alpha8 takes one byte per pixel, so 4 x 2 needs 8 and 9 is refused. A refused SetPixels
    // leaves the old pixels in place, which the size check below confirms.
    EXPECT_FALSE(t->SetPixels(4, 2, std::vector<uint8_t>(9), Texture::Format::Alpha8));
    EXPECT_EQ(t->Pixels().size(), 8u);
    LogCapture log;
    EXPECT_EQ(Texture::LoadPng(kData + "missing.png", error), nullptr);
    EXPECT_EQ(error.rfind(kData + "missing.png: ", 0), 0u) << error;
    EXPECT_TRUE(log.Contains(error));
}

TEST(RenderImage, PngRoundTrip) {
    Image image;
    image.width = 3;
    image.height = 2;
    // The 24 bytes run from 0 to 230 without repeats, and the alpha bytes (30, 70 and so on to
    // 230) are below opaque, so swapped channels, flipped rows or colours multiplied by alpha
    // would change the result.
    for (int i = 0; i < 24; ++i) image.pixels.push_back(static_cast<uint8_t>(i * 10));
    const std::string path = ::testing::TempDir() + "render_roundtrip.png";
    std::string error;
    ASSERT_TRUE(image.WritePng(path, &error)) << error;
    Image back;
    ASSERT_TRUE(Image::LoadPng(path, back, &error)) << error;
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.pixels, image.pixels);
    Image empty;
    EXPECT_FALSE(empty.WritePng(path, &error));
}

TEST(RenderColour, SrgbConversionsRoundTrip) {
    // 0.001 lies on the straight segment near black, the other values above 0 on the power curve,
    // so both branches are inverted.
    for (float v : {0.0f, 0.001f, 0.04f, 0.2f, 0.5f, 0.9f, 1.0f}) EXPECT_NEAR(SrgbToLinear(LinearToSrgb(v)), v, 1e-5f);
    // The curve gives 0.7354 for 0.5, and 0.7354 x 255 = 187.5 rounds to 188. Inputs outside 0 to
    // 1 clamp instead of wrapping in the byte.
    EXPECT_EQ(LinearToSrgb8(0.5f), 188);
    EXPECT_EQ(LinearToSrgb8(-1.0f), 0);
    EXPECT_EQ(LinearToSrgb8(2.0f), 255);
}

TEST(RenderCamera, ScreenAndWorldConversionsAgree) {
    for (bool ortho : {false, true}) {
        SCOPED_TRACE(ortho ? "orthographic" : "perspective");
        CameraData cam;
        cam.view = CameraData::LookAt({1, 2, 6}, {0, 1, 0});
        cam.orthographic = ortho;
        // A quarter to three quarters of a 400 pixel wide target is x 100 to 300. Screen
        // coordinates are for the whole target, not the viewport, hence the range check on
        // screen.x.
        cam.viewport = {0.25f, 0.0f, 0.5f, 1.0f};
        const int w = 400, h = 300;
        const glm::vec3 world(0.3f, 1.2f, -0.4f);
        glm::vec3 screen = cam.WorldToScreenPoint(world, w, h);
        EXPECT_GE(screen.x, 100.0f);
        EXPECT_LE(screen.x, 300.0f);
        glm::vec3 back = cam.ScreenToWorldPoint(screen, w, h);
        EXPECT_NEAR(glm::distance(back, world), 0.0f, 1e-3f);
        Ray ray = cam.ScreenPointToRay(glm::vec2(screen), w, h);
        glm::vec3 toWorld = world - ray.origin;
        // The cross product of two unit vectors has the sine of the angle between them as its
        // length, so near 0 means the world point lies on the ray's line. It is also near 0 for
        // the opposite direction, which the dot product rules out.
        EXPECT_NEAR(glm::length(glm::cross(glm::normalize(toWorld), ray.direction)), 0.0f, 1e-3f);
        EXPECT_GT(glm::dot(toWorld, ray.direction), 0.0f);
        // The viewport centre looks at the target.
        glm::vec3 centre = cam.WorldToViewportPoint({0, 1, 0}, w, h);
        EXPECT_NEAR(centre.x, 0.5f, 1e-4f);
        EXPECT_NEAR(centre.y, 0.5f, 1e-4f);
        // The z of a viewport point is the distance along the view axis. The target lies on that
        // axis, so it equals the eye-to-target length, sqrt(1 + 1 + 36) = 6.16.
        EXPECT_NEAR(centre.z, glm::length(glm::vec3(1, 1, 6)), 1e-3f);
    }
}

TEST(RenderCamera, FromTransformLooksAlongPlusZ) {
    CameraData cam;
    cam.view = CameraData::FromTransform({0, 0, -5}, glm::quat(1, 0, 0, 0));
    EXPECT_NEAR(glm::distance(cam.Forward(), glm::vec3(0, 0, 1)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(cam.Position(), glm::vec3(0, 0, -5)), 0.0f, 1e-5f);
    glm::vec3 vp = cam.WorldToViewportPoint({1, 0, 0}, 100, 100);
    EXPECT_GT(vp.x, 0.5f);  // +X is on the right, as for the engine's cameras
}

TEST(RenderQueue, OrdersOpaqueFrontToBackTransparentBackToFront) {
    Frame f;
    f.camera.view = CameraData::LookAt({0, 0, 10}, {0, 0, 0});
    auto mesh = Mesh::Box();
    auto opaqueNear = Material::Create(ShaderKind::Lit), opaqueFar = Material::Create(ShaderKind::Lit);
    auto glassNear = Material::Create(ShaderKind::Bubble), glassFar = Material::Create(ShaderKind::Bubble);
    // Without this the two small lit batches could merge into one call, and there would be no
    // order between them to check.
    opaqueNear->mainTexture = Texture::White();  // a surface of its own: not merged with the other
    auto at = [](float z) { return glm::translate(glm::mat4(1.0f), {0, 0, z}); };
    // The eye is at z 10, so the depths are 15, 6, 7 and 16 in submission order. The opaque pair
    // and the glass pair both arrive in the wrong order; a queue that kept the order given would
    // fail.
    f.draws = {{mesh, opaqueFar, at(-5), glm::vec4(1)},
               {mesh, glassNear, at(4), glm::vec4(1)},
               {mesh, opaqueNear, at(3), glm::vec4(1)},
               {mesh, glassFar, at(-6), glm::vec4(1)}};
    RenderQueue q;
    q.Build(f, 100, 100);
    ASSERT_EQ(q.opaque.size(), 2u);
    ASSERT_EQ(q.transparent.size(), 2u);
    EXPECT_EQ(q.batches[q.opaque[0].index].material, opaqueNear.get());
    EXPECT_EQ(q.batches[q.opaque[1].index].material, opaqueFar.get());
    EXPECT_EQ(q.batches[q.transparent[0].index].material, glassFar.get());
    EXPECT_EQ(q.batches[q.transparent[1].index].material, glassNear.get());
}

TEST(RenderQueue, UiRunsSplitOnTextureChangesOnlyAndSkipEmptyQuads) {
    Frame f;
    std::string error;
    auto tex = Texture::FromRgba(1, 1, {1, 2, 3, 4}, error);
    auto quad = [](std::shared_ptr<Texture> t, float fill = 1.0f) {
        UiQuad q;
        q.max = {10, 10};
        q.texture = std::move(t);
        q.fill = FillMethod::Horizontal;
        q.fillAmount = fill;
        return q;
    };
    // These quads share one rect, so the last plain quad cannot be moved back past the textured
    // pair into the first run. The quad with fill 0 covers nothing and is dropped before batching:
    // it neither splits the plain run nor counts, leaving 6 quads of 2 triangles.
    f.ui = {quad(nullptr), quad(nullptr), quad(tex, 0.0f), quad(nullptr), quad(tex), quad(tex), quad(nullptr)};
    NullRenderer null;
    null.Render(f, {0, 100, 100});
    EXPECT_EQ(null.Stats().drawCalls, 3);  // plain x3 (the empty fill in between is skipped), textured x2, plain
    EXPECT_EQ(null.Stats().uiQuads, 6);
    EXPECT_EQ(null.Stats().triangles, 12);
    EXPECT_EQ(null.FramesRendered(), 1);
}

TEST(RenderQueue, LinesShareADrawPerMaterialAndDegenerateOnesAreSkipped) {
    Frame f;
    LineStrip a;
    a.points = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    LineStrip single;
    single.points = {{0, 0, 0}};
    LineStrip other = a;
    other.material = Material::Create(ShaderKind::Unlit);
    // A strip draws 2 triangles per segment, so three points give 4. Three such strips make 12;
    // the single point has no segment and adds none. The draws are one for the strips with the
    // default material and one for the Unlit one.
    f.lines = {a, single, a, other};
    NullRenderer null;
    null.Render(f, {0, 10, 10});
    EXPECT_EQ(null.Stats().drawCalls, 2);
    EXPECT_EQ(null.Stats().triangles, 12);
}

TEST(RenderQueue, PlainUiQuadsJoinARunOfATextureWithAWhiteBlock) {
    Frame f;
    std::string error;
    auto atlas = Texture::FromRgba(2, 2, std::vector<uint8_t>(16, 255), error);
    // Marks a spot of the atlas that is solid white. An untextured quad can sample it and come out
    // in its own colour, so it can share the atlas's draw call. The texture named other has no
    // such spot.
    atlas->solidWhiteUv = {0.5f, 0.5f};
    auto other = Texture::FromRgba(1, 1, {1, 2, 3, 4}, error);
    auto quad = [](std::shared_ptr<Texture> t) {
        UiQuad q;
        q.max = {10, 10};
        q.texture = std::move(t);
        return q;
    };
    // plate, text, plate, text: one call; a texture without a block breaks the run.
    f.ui = {quad(nullptr), quad(atlas), quad(nullptr), quad(atlas), quad(other), quad(nullptr), quad(atlas)};
    RenderQueue q;
    q.Build(f, 100, 100);
    ASSERT_EQ(q.uiBatches.size(), 3u);
    EXPECT_EQ(q.uiBatches[0].texture, atlas.get());
    EXPECT_EQ(q.uiBatches[0].count, 4u);
    EXPECT_EQ(q.uiBatches[1].texture, other.get());
    EXPECT_EQ(q.uiBatches[2].texture, atlas.get());
    EXPECT_EQ(q.uiBatches[2].first, 5u);
    EXPECT_EQ(q.uiBatches[2].count, 2u);
    EXPECT_EQ(q.Stats(f).drawCalls, 3);
    EXPECT_EQ(q.Stats(f).uiQuads, 7);
}

// Buttons side by side, each a sprite with text on it: the second button's sprite and text join
// the first's calls, since nothing between covers them; a sprite over text stays after it.
TEST(RenderQueue, UiQuadsJoinAnEarlierBatchOfTheirTextureOnlyPastQuadsTheyDoNotOverlap) {
    Frame f;
    std::string error;
    auto atlas = Texture::FromRgba(2, 2, std::vector<uint8_t>(16, 255), error);
    atlas->solidWhiteUv = {0.5f, 0.5f};
    auto sheet = Texture::FromRgba(1, 1, {1, 2, 3, 4}, error);
    auto quad = [](std::shared_ptr<Texture> t, float x0, float y0, float x1, float y1) {
        UiQuad q;
        q.min = {x0, y0};
        q.max = {x1, y1};
        q.texture = std::move(t);
        return q;
    };
    f.ui = {quad(sheet, 0, 0, 40, 20),      quad(atlas, 5, 5, 35, 15),   // button 1 and its label
            quad(sheet, 50, 0, 90, 20),     quad(atlas, 55, 5, 85, 15),  // button 2 and its label
            quad(nullptr, 100, 0, 120, 20),                              // a plain plate
            quad(sheet, 30, 10, 60, 30)};                                // a badge over both labels
    RenderQueue q;
    q.Build(f, 200, 100);
    // The second sprite starts at x 50, clear of the first label's end at 35, so it moves back to
    // batch 0. The badge spans x 30 to 60 and y 10 to 30, overlapping both labels, so going back
    // past them would put it underneath; it gets a batch of its own.
    ASSERT_EQ(q.uiBatches.size(), 3u);
    EXPECT_EQ(q.uiBatches[0].texture, sheet.get());
    EXPECT_EQ(q.uiBatches[1].texture, atlas.get());
    EXPECT_EQ(q.uiBatches[2].texture, sheet.get());
    // A batch covers the range first to first + count of uiOrder, whose values are positions in
    // the frame's ui list; this lets a batch gather quads that were not neighbours there.
    auto quadsOf = [&](size_t b) {
        return std::vector<uint32_t>(q.uiOrder.begin() + q.uiBatches[b].first,
                                     q.uiOrder.begin() + q.uiBatches[b].first + q.uiBatches[b].count);
    };
    EXPECT_EQ(quadsOf(0), (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(quadsOf(1), (std::vector<uint32_t>{1, 3, 4}));
    EXPECT_EQ(quadsOf(2), (std::vector<uint32_t>{5}));
    EXPECT_EQ(q.Stats(f).drawCalls, 3);
    EXPECT_EQ(q.Stats(f).uiQuads, 6);

    // Quads a pixel apart still count as touching (rasterising and multisampling reach that far):
    // the second sprite stays after the label beside it.
    f.ui = {quad(sheet, 0, 0, 40, 20), quad(atlas, 5, 5, 35, 15), quad(sheet, 35.5f, 0, 60, 20)};
    // The label ends at 35 and the sprite begins at 35.5. The half pixel gap is too small, so the
    // batch count stays at 3 instead of dropping to 2.
    q.Build(f, 200, 100);
    EXPECT_EQ(q.uiBatches.size(), 3u);
}

// Small opaque batches of one kind of surface merge whatever their meshes and material values;
// what would blend differently or is better instanced stays apart.
TEST(RenderQueue, SmallOpaqueBatchesOfOneSurfaceMergeIntoCallsOfBoundedSlots) {
    auto sphere = Mesh::Sphere(0.5f, 8, 6);
    auto box = Mesh::Box();
    auto red = Material::Create(ShaderKind::Lit, {1, 0, 0, 1});
    auto shiny = Material::Create(ShaderKind::Lit, {0, 0, 1, 1});
    shiny->specular = 0.9f;
    auto flat = Material::Create(ShaderKind::Unlit, {0, 1, 0, 1});
    auto twoSided = Material::Create(ShaderKind::Lit);
    twoSided->doubleSided = true;
    auto glass = Material::Create(ShaderKind::Lit, {1, 1, 1, 0.5f});
    glass->blend = BlendMode::Alpha;
    auto at = [](float x) { return glm::translate(glm::mat4(1.0f), {x, 0, -5}); };
    auto draw = [&](const std::shared_ptr<Mesh>& mesh, const std::shared_ptr<Material>& m, float x) {
        return DrawItem{mesh, m, at(x), glm::vec4(1.0f)};
    };
    struct Case {
        const char* what;
        std::vector<DrawItem> draws;
        int drawCalls;
        size_t mergedCalls;
    };
    std::vector<DrawItem> many;
    // Forty batches of one instance need 40 slots. Two calls for them means a call takes at least
    // 20 slots but fewer than 40.
    for (int i = 0; i < 40; ++i)  // each with a material of its own
        many.push_back(draw(i % 2 ? sphere : box, (i % 3 ? red : shiny)->Instantiate(), float(i)));
    std::vector<DrawItem> crowd;  // one mesh, one material, more instances than a merge takes
    // The <= adds one instance more than the limit. The sphere batch therefore stays out of
    // merging, and the lone box has no partner left, so both are drawn as ordinary batches: 2
    // calls, no merge.
    for (uint32_t i = 0; i <= RenderQueue::kMergeMaxInstances; ++i) crowd.push_back(draw(sphere, red, float(i)));
    crowd.push_back(draw(box, red, 0));
    const Case cases[] = {
        {"two meshes, two lit materials", {draw(sphere, red, 0), draw(box, shiny, 1)}, 1, 1},
        {"a batch alone stays instanced", {draw(sphere, red, 0), draw(sphere, red, 1)}, 1, 0},
        {"lit and unlit apart",
         {draw(sphere, red, 0), draw(box, shiny, 1), draw(sphere, flat, 2), draw(box, flat, 3)},
         2,
         2},
        {"sidedness apart", {draw(sphere, red, 0), draw(box, shiny, 1), draw(box, twoSided, 2)}, 2, 1},
        {"blended never merges", {draw(sphere, glass, 0), draw(box, glass, 1), draw(box, red, 2)}, 3, 0},
        {"40 slots: two calls", many, 2, 2},
        {"a crowd stays instanced", crowd, 2, 0},
    };
    for (const Case& c : cases) {
        Frame f;
        f.draws = c.draws;
        RenderQueue q;
        q.Build(f, 100, 100);
        const FrameStats s = q.Stats(f);
        EXPECT_EQ(s.drawCalls, c.drawCalls) << c.what;
        EXPECT_EQ(q.merged.size(), c.mergedCalls) << c.what;
        size_t slots = 0;
        for (const auto& m : q.merged) {
            EXPECT_LE(m.slotCount, RenderQueue::kMergedSlots) << c.what;
            slots += m.slotCount;
        }
        EXPECT_EQ(slots, q.slots.size()) << c.what;
        // Every draw is drawn exactly once, merged or not.
        EXPECT_EQ(s.instances, static_cast<int>(c.draws.size())) << c.what;
        std::vector<std::string> names;
        q.Describe(f, names);
        EXPECT_EQ(static_cast<int>(names.size()), s.drawCalls) << c.what;
    }
}

TEST(RenderQueue, NeighbouringParticleBatchesOfOneMaterialAreOneRunOthersKeepTheirPlace) {
    auto water = Material::Create(ShaderKind::Particle);
    auto foam = Material::Create(ShaderKind::Particle);
    auto glass = Material::Create(ShaderKind::Lit, {1, 1, 1, 0.5f});
    glass->blend = BlendMode::Alpha;
    auto batch = [](std::shared_ptr<Material> m, float z, int n) {
        ParticleBatch b;
        b.material = std::move(m);
        for (int i = 0; i < n; ++i) b.billboards.push_back({{0, 0, z}, 1.0f, glm::vec4(1), 0.0f});
        return b;
    };
    Frame f;
    f.camera.view = CameraData::LookAt({0, 0, 0}, {0, 0, -1});
    // Far to near: water x2 (z -10), water x3 (-9), glass (-8), water x4 (-7), foam x5 (-6), water x6 (-5).
    f.particles = {batch(water, -9, 3), batch(foam, -6, 5), batch(water, -10, 2), batch(water, -7, 4),
                   batch(water, -5, 6)};
    // At z -8 the box falls between the water batches at -9 and -7 and keeps them in separate
    // runs.
    f.draws.push_back({Mesh::Box(), glass, glm::translate(glm::mat4(1.0f), {0, 0, -8}), glm::vec4(1)});
    RenderQueue q;
    q.Build(f, 100, 100);
    // Five entries: water 2 + 3 as one run, glass, water 4, foam 5, water 6. Later water cannot
    // join the first run, since blending depends on the order of what lies between.
    ASSERT_EQ(q.transparent.size(), 5u);
    EXPECT_EQ(q.Stats(f).drawCalls, 5);
    EXPECT_EQ(q.Stats(f).instances, 2 + 3 + 4 + 5 + 6 + 1);
    ASSERT_EQ(q.particleRuns.size(), 4u);
    const auto& first = q.particleRuns[q.transparent[0].index];
    EXPECT_EQ(first.count, 2u);
    EXPECT_EQ(first.billboards, 5u);
    // The run draws the farther batch first, as two calls would.
    EXPECT_EQ(q.particleOrder[first.first], 2u);
    EXPECT_EQ(q.particleOrder[first.first + 1], 0u);
    EXPECT_EQ(q.transparent[1].kind, RenderQueue::Kind::Mesh);
    EXPECT_EQ(q.particleRuns[q.transparent[2].index].billboards, 4u);
    EXPECT_EQ(q.particleRuns[q.transparent[3].index].material, foam.get());
    EXPECT_EQ(q.particleRuns[q.transparent[4].index].billboards, 6u);
}

}  // namespace
}  // namespace eng
