// Camera conversions on the current screen: world -> screen -> world round trips, rays through
// the point, viewport rects, orthographic cameras, and which camera is the main one.
#include "platform/core/Transform.h"
#include "platform/graphics/Camera.h"
#include "tests/platform/graphics/GraphicsTestUtil.h"

namespace eng {
namespace {

using CameraTest = graphicstest::WorldFixture;

// Checks Camera's conversions between world, screen and viewport, and the choice of the main
// camera, in a fresh World with a 540 by 960 screen for each test. Cameras are placed through
// their Transform, and results are compared in pixels with y up. DistanceToRay supports the ray
// checks: it removes from the vector to p its part along the ray, and the length of what is left
// is the distance. The direction is normalized first, as the projection needs a unit vector.
float DistanceToRay(const Ray& ray, const Vector3& p) {
    Vector3 d = glm::normalize(ray.direction);
    Vector3 v = p - ray.origin;
    return glm::length(v - d * glm::dot(v, d));
}

TEST_F(CameraTest, ConversionsRoundTripAndRaysPassThroughThePoint) {
    struct Case {
        const char* name;
        Rect rect;
        bool ortho;
        Vector3 position, lookAt;
    } cases[] = {
        {"full screen", {0, 0, 1, 1}, false, {0, 5.6f, -10.5f}, {0, 1.5f, 0}},
        {"right half", {0.5f, 0, 0.5f, 1}, false, {3, 2, -6}, {0, 1, 0}},
        {"top-left quarter", {0, 0.5f, 0.5f, 0.5f}, false, {-4, 8, 2}, {0, 0, 0}},
        {"orthographic", {0.25f, 0.25f, 0.5f, 0.5f}, true, {0, 10, -10}, {0, 0, 0}},
    };
    const Vector3 points[] = {{0, 1, 0}, {1.2f, 0.3f, -0.7f}, {-0.8f, 2.1f, 0.9f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* o = Make("Cam");
        auto* cam = o->AddComponent<Camera>();
        cam->SetRect(c.rect);
        cam->SetOrthographic(c.ortho);
        cam->SetFieldOfView(42.0f);
        o->GetTransform().SetPosition(c.position);
        o->GetTransform().LookAt(c.lookAt);
        Rect px = cam->PixelRect();
        // The rect is in fractions of the screen: the right half starts at x = 0.5 * 540 = 270,
        // and the top-left quarter is 0.5 * 960 = 480 high.
        EXPECT_FLOAT_EQ(px.x, c.rect.x * 540);
        EXPECT_FLOAT_EQ(px.height, c.rect.height * 960);
        for (const Vector3& p : points) {
            Vector3 s = cam->WorldToScreenPoint(p);
            // z is the distance along the camera's forward axis.
            EXPECT_NEAR(s.z, glm::dot(p - c.position, o->GetTransform().Forward()), 1e-3f);
            // The way back needs the depth in s.z, as x and y alone fix only a line through the
            // scene.
            EXPECT_TRUE(Vec3::Approximately(cam->ScreenToWorldPoint(s), p, 1e-3f));
            EXPECT_LT(DistanceToRay(cam->ScreenPointToRay(s), p), 1e-3f);
            Vector3 vp = cam->WorldToViewportPoint(p);
            // Viewport coordinates run from 0 to 1 across the camera's own rect, not the screen:
            // in the right half, 0.5 is pixel 270 + 0.5 * 270 = 405.
            EXPECT_NEAR(px.x + vp.x * px.width, s.x, 1e-2f);
            EXPECT_TRUE(Vec3::Approximately(cam->ViewportToWorldPoint(vp), p, 1e-3f));
        }
        // What the camera looks at lands in the middle of its own viewport.
        Vector3 middle = cam->WorldToScreenPoint(c.lookAt);
        EXPECT_NEAR(middle.x, px.x + px.width / 2, 1e-2f);
        EXPECT_NEAR(middle.y, px.y + px.height / 2, 1e-2f);
        // The viewport's centre looks straight ahead.
        Ray centre = cam->ScreenPointToRay({px.x + px.width / 2, px.y + px.height / 2, 0});
        EXPECT_TRUE(Vec3::Approximately(glm::normalize(centre.direction), o->GetTransform().Forward(), 1e-4f));
        // Removes this case's camera before the next case makes its own.
        world.DestroyImmediate(cam);
    }
}

TEST_F(CameraTest, ConversionsFollowTheScreenSize) {
    GameObject* o = Make("Cam");
    auto* cam = o->AddComponent<Camera>();
    o->GetTransform().SetPosition({0, 0, -5});
    Vector3 s = cam->WorldToScreenPoint({0, 0, 0});
    // The origin is straight ahead of the camera, so it lands in the middle of the screen: 540 / 2
    // and 960 / 2.
    EXPECT_NEAR(s.x, 270, 1e-3f);
    EXPECT_NEAR(s.y, 480, 1e-3f);
    // The camera is not touched after the resize, so a screen size or projection kept from the
    // first call would give the old middle here.
    world.Input().screenWidth = 1080;
    world.Input().screenHeight = 1920;
    s = cam->WorldToScreenPoint({0, 0, 0});
    EXPECT_NEAR(s.x, 540, 1e-3f);
    EXPECT_NEAR(s.y, 960, 1e-3f);
    // +X of the world is to the right for a camera looking along +Z.
    EXPECT_GT(cam->WorldToScreenPoint({1, 0, 0}).x, 540);
    EXPECT_GT(cam->WorldToScreenPoint({0, 1, 0}).y, 960);
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
    EXPECT_EQ(Camera::Main(), nullptr);
    auto* other = Make("Other")->AddComponent<Camera>();
    // An enabled camera without the tag does not count as the main one.
    EXPECT_EQ(Camera::Main(), nullptr);
    GameObject* a = Make("A");
    a->SetTag("MainCamera");
    auto* first = a->AddComponent<Camera>();
    GameObject* b = Make("B");
    b->SetTag("MainCamera");
    auto* second = b->AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), first);
    // Only the component is disabled; its object stays active and keeps the tag.
    first->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), second);
    a->SetActive(true);
    first->SetEnabled(true);
    EXPECT_EQ(Camera::Main(), second);  // re-enabled: now it came after
    // Deactivating the object takes its camera out as well, though the component itself was not
    // disabled.
    b->SetActive(false);
    EXPECT_EQ(Camera::Main(), first);
    other->SetDepth(-1);
    auto all = Camera::AllCameras();
    // other and first are left, since second sits on the inactive b. The size is asserted before
    // all[0] is read.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], other);
}

}  // namespace
}  // namespace eng
