// What the render system makes of the components (through the null renderer's counts), mesh
// renderer bounds, and the line renderer's widths and colours.
#include <vector>

#include "platform/anim/AnimationProperties.h"
#include "platform/core/Transform.h"
#include "platform/graphics/BackgroundGradient.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Light.h"
#include "platform/graphics/LineRenderer.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/RenderSystem.h"
#include "platform/graphics/SpriteRenderer.h"
#include "tests/platform/graphics/GraphicsTestUtil.h"
#include "tests/platform/graphics/TestOverlay.h"

namespace eng {
namespace {

struct RenderFixture : graphicstest::WorldFixture {
    RenderSystem render;
    MaterialAsset suds{ShaderKind::Bubble, Color(1, 1, 1, 0.6f)};
    MaterialAsset lit{ShaderKind::Lit};
    void SetUp() override {
        WorldFixture::SetUp();
        world.AddSystem(&render);
        GameObject* cam = Make("Camera");
        cam->SetTag("MainCamera");
        cam->AddComponent<Camera>();
        cam->GetTransform().SetPosition({0, 3, -10});
    }
    MeshRenderer* Sud(const Vector3& p) {
        GameObject* o = Make("Sud");
        o->GetTransform().SetPosition(p);
        auto* r = o->AddComponent<MeshRenderer>();
        r->SetMesh(MeshAsset::BuiltIn("sphere"));
        r->SetSharedMaterial(&suds);
        return r;
    }
    void Frame() { world.Step(1.0f / 60.0f); }
    // The base's world outlives this member; it must not call a render system that is gone.
    ~RenderFixture() override { world.RemoveSystem(&render); }
};

TEST_F(RenderFixture, AThousandSudsSharingMeshAndMaterialAreOneDrawCall) {
    std::vector<MeshRenderer*> all;
    for (int i = 0; i < 1000; ++i) all.push_back(Sud({(i % 40) * 0.1f, (i / 40) * 0.1f, 0}));
    Frame();
    EXPECT_EQ(render.Stats().drawCalls, 1);
    EXPECT_EQ(render.Stats().instances, 1000);
    EXPECT_EQ(render.Stats().batches, 1);

    // A few with their own material copy leave the batch for a second one.
    for (int i = 0; i < 3; ++i) all[static_cast<size_t>(i)]->GetMaterial()->SetColor(Color(1, 0, 0, 1));
    Frame();
    EXPECT_EQ(render.Stats().instances, 1000);
    EXPECT_EQ(render.Stats().drawCalls, 4);  // each copy is a material of its own

    // Disabled renderers and inactive objects draw nothing.
    all[10]->SetEnabled(false);
    all[11]->GetGameObject().SetActive(false);
    world.Destroy(&all[12]->GetGameObject());
    Frame();
    Frame();
    EXPECT_EQ(render.Stats().instances, 997);
}

TEST_F(RenderFixture, CamerasDrawInDepthOrderHonouringCullingMasks) {
    Sud({0, 0, 0});
    GameObject* ui = Make("OnLayer5");
    ui->SetLayer(5);
    auto* r = ui->AddComponent<MeshRenderer>();
    r->SetMesh(MeshAsset::BuiltIn("box"));
    r->SetSharedMaterial(&lit);
    Frame();
    EXPECT_EQ(render.CamerasRendered(), 1);
    EXPECT_EQ(render.Stats().drawCalls, 2);

    GameObject* second = Make("Second");
    auto* cam2 = second->AddComponent<Camera>();
    cam2->SetDepth(1);
    cam2->SetClearFlags(CameraClearFlags::Depth);
    cam2->SetCullingMask(1 << 5);
    Frame();
    EXPECT_EQ(render.CamerasRendered(), 2);
    EXPECT_EQ(render.Stats().drawCalls, 3);  // 2 for the main camera, the layer-5 box for the second
    cam2->SetEnabled(false);
    Frame();
    EXPECT_EQ(render.CamerasRendered(), 1);
}

TEST_F(RenderFixture, OverlaysDrawOnceOnTheLastCamera) {
    graphicstest::OverlayCounts counts;
    Overlay* overlay = graphicstest::NewCountingOverlay(counts);
    render.AddOverlay(overlay);
    render.AddOverlay(overlay);  // once only
    Make("Second")->AddComponent<Camera>()->SetDepth(2);
    Frame();
    EXPECT_EQ(counts.calls, 1);
    EXPECT_EQ(counts.lastWidth, 540);
    EXPECT_EQ(render.Stats().uiQuads, 1);
    // Without any camera the overlays are still drawn (over black).
    for (Camera* c : Camera::AllCameras()) c->SetEnabled(false);
    Frame();
    EXPECT_EQ(render.CamerasRendered(), 0);
    EXPECT_EQ(counts.calls, 2);
    EXPECT_EQ(render.Stats().uiQuads, 1);
    render.RemoveOverlay(overlay);
    Frame();
    EXPECT_EQ(counts.calls, 2);
    graphicstest::DeleteOverlay(overlay);
}

TEST_F(RenderFixture, SpritesOfOneTextureBatchAndLinesDraw) {
    std::string error;
    auto tex = std::make_shared<Texture2D>(Texture::FromRgba(1, 1, {255, 255, 255, 255}, error));
    for (int i = 0; i < 20; ++i) {
        auto* s = Make("Coin")->AddComponent<SpriteRenderer>();
        s->SetSprite(tex.get());
        s->SetColor(Color(1, 0.8f, 0.1f, 1));
    }
    Frame();
    EXPECT_EQ(render.Stats().drawCalls, 1);
    EXPECT_EQ(render.Stats().instances, 20);

    auto* line = Make("Rope")->AddComponent<LineRenderer>();
    line->SetPositions({{0, 0, 0}, {0, 1, 0}, {1, 2, 0}});
    Frame();
    EXPECT_EQ(render.Stats().drawCalls, 2);
    line->SetPositionCount(1);  // a single point is no line
    Frame();
    EXPECT_EQ(render.Stats().drawCalls, 1);

    // Once the texture's asset and its sprites are gone, the render system lets go of it too.
    std::weak_ptr<Texture> weak = tex->RenderTexture();
    for (SpriteRenderer* s : std::vector<SpriteRenderer*>(SpriteRenderer::ActiveRenderers()))
        world.Destroy(&s->GetGameObject());
    tex.reset();
    for (int i = 0; i < 300; ++i) Frame();
    EXPECT_TRUE(weak.expired());
}

TEST_F(RenderFixture, BoundsFollowTheTransform) {
    MeshRenderer* r = Sud({0, 0, 0});
    r->SetMesh(MeshAsset::BuiltIn("box"));  // unit cube
    Transform& t = r->GetTransform();
    struct Case {
        Vector3 position, euler, scale, center, extents;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0.5f, 0.5f, 0.5f}},
        {{2, -1, 3}, {0, 0, 0}, {2, 1, 4}, {2, -1, 3}, {1, 0.5f, 2}},
        {{0, 1, 0}, {0, 90, 0}, {2, 1, 4}, {0, 1, 0}, {2, 0.5f, 1}},
        {{0, 0, 0}, {0, 45, 0}, {1, 1, 1}, {0, 0, 0}, {0.7071f, 0.5f, 0.7071f}},
    };
    for (const Case& c : cases) {
        t.SetPosition(c.position);
        t.SetEulerAngles(c.euler);
        t.SetLocalScale(c.scale);
        Bounds b = r->Bounds();
        EXPECT_TRUE(Vec3::Approximately(b.center, c.center, 1e-4f));
        EXPECT_TRUE(Vec3::Approximately(b.extents, c.extents, 1e-3f))
            << b.extents.x << " " << b.extents.y << " " << b.extents.z;
    }
    // A parent's move carries the child's bounds along.
    GameObject* parent = Make("Parent");
    t.SetParent(&parent->GetTransform(), false);
    t.SetLocalPosition({0, 0, 0});
    t.SetLocalRotation(Quat::Identity());
    t.SetLocalScale({1, 1, 1});
    parent->GetTransform().SetPosition({5, 0, 0});
    EXPECT_TRUE(Vec3::Approximately(r->Bounds().center, {5, 0, 0}, 1e-4f));
}

TEST_F(RenderFixture, LineWidthFollowsTheCurveAlongTheLength) {
    auto* line = Make("Rope")->AddComponent<LineRenderer>();
    // Uneven spacing: the curve runs over the length, not the point index.
    line->SetPositions({{0, 0, 0}, {1, 0, 0}, {4, 0, 0}});
    line->SetWidthCurve(AnimationCurve::Linear(0, 1, 1, 0));
    line->SetWidthMultiplier(0.5f);
    line->SetStartColor(Color(1, 0, 0, 1));
    line->SetEndColor(Color(0, 0, 1, 1));
    std::vector<Vector3> pts;
    std::vector<float> widths;
    std::vector<Vector4> colors;
    line->BuildStrip(pts, widths, colors);
    ASSERT_EQ(widths.size(), 3u);
    EXPECT_NEAR(widths[0], 0.5f, 1e-5f);
    EXPECT_NEAR(widths[1], 0.5f * 0.75f, 1e-4f);
    EXPECT_NEAR(widths[2], 0.0f, 1e-5f);
    EXPECT_NEAR(colors[0].r, 1.0f, 1e-5f);
    EXPECT_NEAR(colors[2].b, 1.0f, 1e-5f);
    EXPECT_NEAR(colors[1].r, 0.75f, 1e-4f);

    // Local points move with the transform; no curve means a constant width.
    line->SetUseWorldSpace(false);
    line->GetTransform().SetPosition({0, 2, 0});
    line->SetWidth(0.2f);
    line->BuildStrip(pts, widths, colors);
    EXPECT_TRUE(Vec3::Approximately(pts[2], {4, 2, 0}));
    EXPECT_FLOAT_EQ(widths[1], 0.2f);
}

// Clips animate a renderer's own material colour (others sharing it keep theirs), sprites and lines.
TEST_F(RenderFixture, ColoursAreAnimatableProperties) {
    MeshRenderer* a = Sud({0, 0, 0});
    MeshRenderer* b = Sud({1, 0, 0});
    PropertyBinding binding;
    std::string why;
    ASSERT_TRUE(AnimationProperties::Resolve("MeshRenderer", "material.color", binding, why)) << why;
    const float red[4] = {1, 0, 0, 1};
    binding.property->set(*a, red);
    EXPECT_EQ(a->SharedMaterial()->GetColor(), Color(1, 0, 0, 1));
    EXPECT_TRUE(a->OwnsMaterial(a->SharedMaterial()));
    EXPECT_EQ(b->SharedMaterial(), &suds);
    float read[4] = {};
    binding.property->get(*a, read);
    EXPECT_FLOAT_EQ(read[0], 1.0f);
    EXPECT_FLOAT_EQ(read[1], 0.0f);
    ASSERT_TRUE(AnimationProperties::Resolve("SkinnedMeshRenderer", "material.color.a", binding, why)) << why;
    EXPECT_EQ(binding.channel, 3);
    for (const char* type : {"SpriteRenderer", "LineRenderer"})
        EXPECT_TRUE(AnimationProperties::Resolve(type, "color", binding, why)) << type << ": " << why;
}

}  // namespace
}  // namespace eng
