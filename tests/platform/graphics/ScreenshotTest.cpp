// A small lit scene built from the components, rendered offscreen through the render system and
// compared with the committed picture. LATHER_UPDATE_GOLDEN=1 writes a new reference instead
// (look at it before committing it).
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/core/Random.h"
#include "platform/core/Transform.h"
#include "platform/graphics/BackgroundGradient.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Light.h"
#include "platform/graphics/LineRenderer.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/ParticleSystem.h"
#include "platform/graphics/RenderSystem.h"
#include "platform/graphics/SpriteRenderer.h"
#include "platform/render/EglOffscreenContext.h"
#include "tests/platform/graphics/GraphicsTestUtil.h"
#include "tests/support/Pictures.h"

namespace eng {
namespace {

// A soft round shadow: black, alpha falling off towards the rim.
std::shared_ptr<Texture> ShadowTexture() {
    const int n = 64;
    // The buffer starts as 64 * 64 * 4 = 16384 zero bytes and the loop writes just the fourth byte
    // of a texel, so the colour stays black and alpha alone shapes the shadow.
    std::vector<uint8_t> px(static_cast<size_t>(n) * n * 4, 0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Texel centres are mapped to -1..1 on both axes: x = 0 gives 0.5 / 64 * 2 - 1 =
            // -0.984 and x = 63 gives +0.984, so the disc is centred with no half-texel shift.
            float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
            // Full strength up to a radius of 0.55, then a smoothstep down to zero at 1. A radius
            // of 0.775 gives t = 0.5 and a = 0.5, so alpha is 255 * 0.38 * 0.5 = 48 after
            // truncation. In the corners the radius exceeds 1 and the clamp keeps alpha at zero.
            float t = std::clamp((std::sqrt(dx * dx + dy * dy) - 0.55f) / 0.45f, 0.0f, 1.0f);
            float a = 1.0f - t * t * (3.0f - 2.0f * t);
            px[(static_cast<size_t>(y) * n + x) * 4 + 3] = static_cast<uint8_t>(255 * 0.38f * a);
        }
    std::string error;
    return Texture::FromRgba(n, n, std::move(px), error);
}

// Fixture for both tests. The renderers get raw pointers to the materials, the sprite texture and
// the meshes held here, so these have to stay alive for as long as the world is stepped.
struct Scene : graphicstest::WorldFixture {
    RenderSystem render;
    MaterialAsset floor{ShaderKind::Lit, Color(0.87f, 0.82f, 0.96f)};
    MaterialAsset podium{ShaderKind::Lit, Color(0.99f, 0.58f, 0.66f)};
    MaterialAsset object{ShaderKind::Lit, Color(0.33f, 0.66f, 0.97f)};
    MaterialAsset hose{ShaderKind::Lit, Color(1.0f, 0.50f, 0.22f)};
    MaterialAsset gold{ShaderKind::Lit, Color(1.0f, 0.80f, 0.20f)};
    MaterialAsset suds{ShaderKind::Bubble, Color(0.90f, 0.94f, 1.0f, 0.55f)};
    MaterialAsset water{ShaderKind::Particle, Color(0.55f, 0.80f, 1.0f, 0.8f)};
    MaterialAsset rope{ShaderKind::Unlit, Color(0.24f, 0.25f, 0.36f)};
    Texture2D shadow{ShadowTexture()};
    std::unique_ptr<MeshAsset> plane, roundedBox, sudMesh;

    void SetUp() override {
        WorldFixture::SetUp();
        // Seeding the global generator, with fixed seeds for the suds and the spray in Build,
        // makes each run place things alike; without that the picture could not be compared with a
        // stored one.
        Random::InitState(42);
        world.AddSystem(&render);
        object.SetRim(3.0f, 0.25f);
        gold.SetRim(2.0f, 0.3f);
    }
    // The render system is a member of this fixture and is destroyed before the base class part,
    // so it has to leave the world here while both still exist.
    void TearDown() override { world.RemoveSystem(&render); }

    MeshRenderer* AddMesh(const char* name, MeshAsset* mesh, MaterialAsset* material, const Vector3& p,
                          const Vector3& euler = Vector3(0), const Vector3& scale = Vector3(1)) {
        GameObject* o = Make(name);
        o->GetTransform().SetPosition(p);
        o->GetTransform().SetEulerAngles(euler);
        o->GetTransform().SetLocalScale(scale);
        auto* r = o->AddComponent<MeshRenderer>();
        r->SetMesh(mesh);
        r->SetSharedMaterial(material);
        return r;
    }

    void Build() {
        GameObject* camObject = Make("Main Camera");
        camObject->SetTag("MainCamera");
        auto* cam = camObject->AddComponent<Camera>();
        cam->SetFieldOfView(42.0f);
        cam->SetBackgroundColor(Color(0.62f, 0.82f, 1.0f));
        camObject->GetTransform().SetPosition({0, 5.6f, -10.5f});
        // Aimed after the position is set, because the direction is worked out from where the
        // camera stands.
        camObject->GetTransform().LookAt(Vector3(0, 1.5f, 0));
        auto* gradient = camObject->AddComponent<BackgroundGradient>();
        gradient->SetTopColor(Color(0.58f, 0.82f, 1.0f));
        gradient->SetBottomColor(Color(0.96f, 0.86f, 0.98f));
        gradient->SetVignette(0.2f);

        GameObject* sun = Make("Sun");
        auto* light = sun->AddComponent<Light>();
        light->SetIntensity(0.95f);
        sun->GetTransform().SetForward(glm::normalize(Vector3(0.35f, -1.0f, 0.55f)));

        plane = std::make_unique<MeshAsset>(Mesh::Plane(40, 40));
        roundedBox = std::make_unique<MeshAsset>(Mesh::RoundedBox({1.8f, 1.5f, 1.8f}, 0.35f, 5));
        sudMesh = std::make_unique<MeshAsset>(Mesh::Sphere(1.0f, 16, 10));
        MeshAsset* cylinder = MeshAsset::BuiltIn("cylinder");
        AddMesh("Floor", plane.get(), &floor, {0, 0, 0});
        auto* shadowSprite = Make("Shadow")->AddComponent<SpriteRenderer>();
        shadowSprite->SetSprite(&shadow);
        shadowSprite->SetSize({5.6f, 5.6f});
        shadowSprite->GetTransform().SetPosition({0.2f, 0.05f, 0.3f});
        shadowSprite->GetTransform().SetEulerAngles({90, 0, 0});
        // For a cylinder one unit tall the podium spans y 0 to 0.6, its top 0.6 to 0.76, and the
        // target's underside lies at 1.51 - 0.75 = 0.76, so the three stack without a gap. Change
        // one height and the others must follow.
        AddMesh("Podium", cylinder, &podium, {0, 0.3f, 0}, {0, 0, 0}, {3.5f, 0.6f, 3.5f});
        MeshRenderer* top = AddMesh("PodiumTop", cylinder, &podium, {0, 0.68f, 0}, {0, 0, 0}, {2.9f, 0.16f, 2.9f});
        top->GetMaterial()->SetColor(Color(0.93f, 0.50f, 0.60f));  // its own copy, a shade darker
        MeshRenderer* target = AddMesh("Target", roundedBox.get(), &object, {0, 1.51f, 0}, {0, -30, 0});

        // Suds over the object's surface, bigger towards the top; they all share mesh and material.
        RandomGenerator rng(1234);
        const Matrix4& toWorld = target->GetTransform().LocalToWorldMatrix();
        for (int i = 0; i < 140; ++i) {
            Vector3 d = rng.OnUnitSphere();
            Vector3 a = glm::abs(d);
            // Scales the random direction onto the surface of a box with the target's half extents
            // 0.9, 0.75 and 0.9: the largest ratio becomes exactly 1. Straight up, (0, 1, 0),
            // gives m = 1.333 and the point (0, 0.75, 0). A unit vector has a component that is
            // not zero, so m is above zero.
            float m = std::max({a.x / 0.9f, a.y / 0.75f, a.z / 0.9f});
            Vector3 local = d / m;
            // Points near the underside are lifted to between -0.6 and -0.5, clear of the podium.
            // The extra draw happens just for those points, so changing this test shifts the
            // random sequence for the suds that follow and alters the picture.
            if (local.y < -0.6f) local.y = -0.6f + rng.Value() * 0.1f;
            // The factor grows with height: 1.045 at y = -0.6 and 1.45 at the top, y = 0.75, so
            // radii run from about 0.10 to 0.30.
            float radius = rng.Range(0.1f, 0.21f) * (1.0f + 0.3f * (local.y + 0.75f));
            Vector3 p = Vector3(toWorld * Vector4(local * 1.02f, 1.0f));
            AddMesh("Sud", sudMesh.get(), &suds, p, {0, 0, 0}, Vector3(radius));
        }

        // The hose lying along its spray, nozzle towards the object, with its rope.
        const Vector3 nozzle(-0.8f, 2.75f, -3.4f), aim(0.0f, 1.9f, 0.0f);
        const Vector3 dir = glm::normalize(aim - nozzle);
        GameObject* hoseObject = Make("Hose");
        // The object's centre sits 0.55 behind the nozzle and the rope's tail starts 1.1 behind
        // it, at the hose's far end. The two offsets and the y scale of 0.55 belong together.
        hoseObject->GetTransform().SetPosition(nozzle - dir * 0.55f);
        hoseObject->GetTransform().SetRotation(Quat::FromToRotation(Vec3::up, dir));
        hoseObject->GetTransform().SetLocalScale({0.22f, 0.55f, 0.22f});
        auto* hoseRenderer = hoseObject->AddComponent<MeshRenderer>();
        hoseRenderer->SetMesh(MeshAsset::BuiltIn("capsule"));
        hoseRenderer->SetSharedMaterial(&hose);

        auto* line = Make("Rope")->AddComponent<LineRenderer>();
        std::vector<Vector3> points;
        const Vector3 tail = nozzle - dir * 1.1f;
        for (int i = 0; i <= 12; ++i) {
            float t = i / 12.0f;
            // The rope drops 2.9 in all, with a bulge that is zero at both ends: halfway, t = 0.5
            // gives -1.45 + 0.2 = -1.25. The first of the 13 points is the tail itself.
            points.push_back(tail + Vector3(0.15f * t, -2.9f * t + 0.8f * t * (1 - t), -0.9f * t));
        }
        line->SetPositions(points);
        line->SetWidthCurve(AnimationCurve::Linear(0, 1, 1, 1.3f));
        line->SetWidthMultiplier(0.09f);
        line->SetSharedMaterial(&rope);

        // Coins flying up from the object.
        for (int i = 0; i < 4; ++i) {
            float f = static_cast<float>(i);
            AddMesh("Coin", cylinder, &gold, {1.2f + 0.3f * std::cos(f * 1.3f), 3.1f + 0.5f * f, 0.2f},
                    {70.0f + 15.0f * f, 20.0f * f, 0}, {0.36f, 0.06f, 0.36f});
        }

        // Water from the nozzle towards the object.
        GameObject* waterObject = Make("Water");
        waterObject->GetTransform().SetPosition(nozzle);
        waterObject->GetTransform().SetForward(dir);
        auto* spray = waterObject->AddComponent<ParticleSystem>();
        spray->SetRandomSeed(99);
        spray->SetSimulationSpace(ParticleSimulationSpace::World);
        spray->SetEmissionRate(240.0f);
        spray->SetStartLifetime(ParticleRange(0.45f, 0.6f));
        spray->SetStartSpeed(ParticleRange(5.5f, 7.0f));
        spray->SetStartSize(ParticleRange(0.10f, 0.2f));
        spray->SetConeAngle(6.0f);
        spray->SetGravityModifier(0.3f);
        spray->SetColorOverLifetime({{0.0f, Color(1, 1, 1, 1)}, {1.0f, Color(1, 1, 1, 0)}});
        spray->SetSharedMaterial(&water);
    }
};

TEST_F(Scene, ComponentsRenderTheReferencePicture) {
    std::string error;
    auto display = EglOffscreenContext::Create(540, 960, error, 4);
    if (!display) GTEST_SKIP() << error;
    render.UseGl(display->Target().framebuffer);
    Build();
    // Half a second of simulation, long enough for the spray to fill out before the picture is
    // read.
    for (int i = 0; i < 30; ++i) world.Step(1.0f / 60.0f);
    // The shared suds are one instanced batch; the scene stays a handful of draw calls.
    EXPECT_LE(render.Stats().drawCalls, 12);
    // 140 suds plus at least 100 others. At 240 particles a second, those emitted in the last 0.45
    // seconds, the shortest lifetime, are still alive: about 108. Changing the rate, the lifetimes
    // or the step count moves this bound.
    EXPECT_GE(render.Stats().instances, 140 + 100);
    Image image = display->ReadPixels();
    render.ReleaseGl();  // while the context is alive

    testkit::ExpectMatchesReference(
        image, std::filesystem::path(LATHER_GRAPHICS_TEST_DIR) / "golden" / "components_540x960.png");
}

// The same scene without GL: the null renderer counts the same draws.
TEST_F(Scene, NullRendererCountsTheSameScene) {
    Build();
    for (int i = 0; i < 30; ++i) world.Step(1.0f / 60.0f);
    // No UseGl call precedes the steps here, yet each of the 30 steps must still count as one
    // rendered frame.
    EXPECT_EQ(render.FramesRendered(), 30);
    EXPECT_LE(render.Stats().drawCalls, 12);
    EXPECT_GE(render.Stats().instances, 140 + 100);
}

}  // namespace
}  // namespace eng
