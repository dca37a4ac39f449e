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
    EXPECT_EQ(Texture::FromRgba(2, 2, std::vector<uint8_t>(15), error), nullptr);
    EXPECT_NE(error.find("16 bytes"), std::string::npos) << error;
    EXPECT_EQ(Texture::FromPixels(0, 4, {}, Texture::Format::Alpha8, error), nullptr);
    auto t = Texture::FromPixels(4, 2, std::vector<uint8_t>(8, 7), Texture::Format::Alpha8, error);
    ASSERT_TRUE(t);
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
    for (float v : {0.0f, 0.001f, 0.04f, 0.2f, 0.5f, 0.9f, 1.0f}) EXPECT_NEAR(SrgbToLinear(LinearToSrgb(v)), v, 1e-5f);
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
        EXPECT_NEAR(glm::length(glm::cross(glm::normalize(toWorld), ray.direction)), 0.0f, 1e-3f);
        EXPECT_GT(glm::dot(toWorld, ray.direction), 0.0f);
        // The viewport centre looks at the target.
        glm::vec3 centre = cam.WorldToViewportPoint({0, 1, 0}, w, h);
        EXPECT_NEAR(centre.x, 0.5f, 1e-4f);
        EXPECT_NEAR(centre.y, 0.5f, 1e-4f);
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
    auto at = [](float z) { return glm::translate(glm::mat4(1.0f), {0, 0, z}); };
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
    f.lines = {a, single, a, other};
    NullRenderer null;
    null.Render(f, {0, 10, 10});
    EXPECT_EQ(null.Stats().drawCalls, 2);
    EXPECT_EQ(null.Stats().triangles, 12);
}

}  // namespace
}  // namespace eng
