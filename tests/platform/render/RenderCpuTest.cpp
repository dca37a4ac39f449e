// Parts of the renderer that need no GL: meshes, OBJ files, camera maths, draw ordering.
#include <gtest/gtest.h>

#include <functional>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Log.h"
#include "platform/render/Renderer.h"

namespace eng {
namespace {

const std::string kData = std::string(LATHER_RENDER_TEST_DIR) + "/data/";

struct PrimitiveCase {
    const char* name;
    std::function<std::shared_ptr<Mesh>()> make;
    glm::vec3 size;  // expected bounds extent
};

TEST(RenderMesh, PrimitivesAreConsistentAndFaceOutwards) {
    const PrimitiveCase cases[] = {
        {"sphere", [] { return Mesh::Sphere(0.5f); }, glm::vec3(1.0f)},
        {"box", [] { return Mesh::Box({1, 2, 3}); }, {1, 2, 3}},
        {"cylinder", [] { return Mesh::Cylinder(0.5f, 2.0f); }, {1, 2, 1}},
        {"capsule", [] { return Mesh::Capsule(0.5f, 3.0f); }, {1, 3, 1}},
        {"cone", [] { return Mesh::Cone(1.0f, 2.0f); }, {2, 2, 2}},
        {"torus", [] { return Mesh::Torus(1.0f, 0.25f); }, {2.5f, 0.5f, 2.5f}},
        {"plane", [] { return Mesh::Plane(4.0f, 2.0f, 3); }, {4, 0, 2}},
        {"quad", [] { return Mesh::Quad(2.0f, 3.0f); }, {2, 3, 0}},
        {"rounded box", [] { return Mesh::RoundedBox({2, 1, 1}, 0.2f); }, {2, 1, 1}},
        {"rounded box, full radius", [] { return Mesh::RoundedBox({1, 1, 1}, 0.5f); }, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = c.make();
        EXPECT_EQ(mesh->Validate(), "");
        ASSERT_GT(mesh->TriangleCount(), 0u);
        EXPECT_EQ(mesh->Normals().size(), mesh->VertexCount());
        EXPECT_EQ(mesh->Uvs().size(), mesh->VertexCount());
        glm::vec3 extent = mesh->BoundsMax() - mesh->BoundsMin();
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(extent[k], c.size[k], 0.02f);
        for (const auto& n : mesh->Normals()) EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
        for (const auto& uv : mesh->Uvs()) {
            EXPECT_GE(uv.x, -1e-5f);
            EXPECT_LE(uv.x, 1.0f + 1e-5f);
        }
        // Counter-clockwise seen from the side the normals point to (what back-face culling keeps).
        const auto& p = mesh->Positions();
        const auto& n = mesh->Normals();
        const auto& idx = mesh->Indices();
        size_t wrong = 0;
        for (size_t i = 0; i < idx.size(); i += 3) {
            glm::vec3 face = glm::cross(p[idx[i + 1]] - p[idx[i]], p[idx[i + 2]] - p[idx[i]]);
            if (glm::dot(face, n[idx[i]] + n[idx[i + 1]] + n[idx[i + 2]]) <= 0.0f) ++wrong;
        }
        EXPECT_EQ(wrong, 0u);
        // Normals of a convex shape point away from its centre.
        if (std::string(c.name) != "torus" && std::string(c.name) != "plane") {
            for (size_t i = 0; i < p.size(); ++i) EXPECT_GE(glm::dot(n[i], p[i]), -1e-4f);
        }
    }
}

TEST(RenderMesh, ValidateNamesTheProblem) {
    Mesh m;
    m.SetPositions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    m.SetIndices({0, 1, 2});
    EXPECT_EQ(m.Validate(), "");
    m.SetNormals({{0, 0, 1}});
    EXPECT_EQ(m.Validate(), "normal count differs from position count");
    m.SetNormals({});
    m.SetIndices({0, 1, 3});
    EXPECT_EQ(m.Validate(), "index 3 out of range (3 vertices)");
    m.SetIndices({0, 1});
    EXPECT_EQ(m.Validate(), "index count is not a multiple of 3");
}

TEST(RenderMesh, ChangesBumpTheVersionAndCopiesAreNewMeshes) {
    auto a = Mesh::Box();
    const uint64_t v = a->Version();
    a->SetUvs(a->Uvs());
    EXPECT_GT(a->Version(), v);
    Mesh b(*a);
    EXPECT_NE(b.Id(), a->Id());
    EXPECT_EQ(b.Positions(), a->Positions());
}

TEST(RenderObj, LoadsTheCommittedFile) {
    std::string error;
    auto mesh = Mesh::LoadObj(kData + "tetra.obj", error);
    ASSERT_TRUE(mesh) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(mesh->TriangleCount(), 4u);
    EXPECT_EQ(mesh->VertexCount(), 12u);  // every corner has its own normal
    EXPECT_EQ(mesh->Validate(), "");
    EXPECT_EQ(mesh->BoundsMin(), glm::vec3(0.0f));
    EXPECT_EQ(mesh->BoundsMax(), glm::vec3(1.0f));
    EXPECT_EQ(mesh->Uvs().size(), 12u);
    EXPECT_EQ(mesh->name, "tetra.obj");
}

TEST(RenderObj, FileWithoutNormalsGetsComputedOnesAndQuadsAreSplit) {
    std::string error;
    auto mesh = Mesh::LoadObj(kData + "quad_no_normals.obj", error);
    ASSERT_TRUE(mesh) << error;
    EXPECT_EQ(mesh->TriangleCount(), 2u);
    for (const auto& n : mesh->Normals()) EXPECT_NEAR(n.y, 1.0f, 1e-5f);
}

TEST(RenderObj, BadFilesFailWithTheirPathAndReason) {
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {kData + "missing.obj", "cannot open file"},
        {kData + "bad_index.obj", "refers to a missing vertex"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        std::string error;
        EXPECT_EQ(Mesh::LoadObj(c.path, error), nullptr);
        EXPECT_EQ(error.rfind(c.path + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(log.Count(LogLevel::Error), 1);
    }
}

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
    f.draws = {{mesh, opaqueFar, at(-5), glm::vec4(1)}, {mesh, glassNear, at(4), glm::vec4(1)},
               {mesh, opaqueNear, at(3), glm::vec4(1)}, {mesh, glassFar, at(-6), glm::vec4(1)}};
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
