/*
 * Fits a camera to a portrait aspect, wraps scene loading, picks random points, tests spawned
 * objects for overlap and supplies a few small event and start-up components. These parts do not
 * call one another and share no state. CameraAutoFit remembers the screen size it last fitted and
 * compares it on every update. Analytics spreads SDK start-up over Awake, Start and the resume
 * callback, and asks the social SDK whether it is up before each activation.
 */
#include "toolkit/Utilities.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/graphics/Camera.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/Physics.h"
#include "platform/services/PlatformSdks.h"

ENG_DEFINE_TYPE(CameraAutoFit, eng::Component)
ENG_DEFINE_TYPE(KillMePlease, eng::Component)
ENG_DEFINE_TYPE(ExecuteWhenTriggered, eng::Component)
ENG_DEFINE_TYPE(EventPropagator, eng::Component)
ENG_DEFINE_TYPE(Analytics, eng::Component)

using eng::Vector3;

// ---- CameraAutoFit ----

eng::Rect CameraAutoFit::FitViewport(float screenWidth, float screenHeight) {
    // The negated comparisons reject NaN as well as zero and negative sizes; the full viewport
    // comes back and the division below never sees a zero height.
    if (!(screenWidth > 0.0f) || !(screenHeight > 0.0f)) return {0, 0, 1, 1};
    const float a = (screenWidth / screenHeight) / REFERENCE_ASPECT;
    // Rectangles are fractions of the screen. For 1080 x 2400 the aspect is 0.45 and a is about
    // 0.802, so the view is 0.802 high and starts at y = 0.099, leaving equal bands.
    if (a < 1.0f) return {0.0f, (1.0f - a) / 2.0f, 1.0f, a};
    // A 1000 x 1000 screen gives a of about 1.783, so the view is 0.561 wide and starts at x =
    // 0.22. When a is exactly 1 this yields the full screen.
    return {(1.0f - 1.0f / a) / 2.0f, 0.0f, 1.0f / a, 1.0f};
}

void CameraAutoFit::Start() { Fit(); }

void CameraAutoFit::Update() {
    if (eng::Screen::Width() != m_fittedWidth || eng::Screen::Height() != m_fittedHeight) Fit();
}

void CameraAutoFit::Fit() {
    // The size is recorded before the camera is looked up, so an object without a camera does not
    // retry on every frame, only after the next size change.
    m_fittedWidth = eng::Screen::Width();
    m_fittedHeight = eng::Screen::Height();
    eng::Camera* camera = GetComponent<eng::Camera>();
    if (!camera) return;
    camera->SetRect(FitViewport(static_cast<float>(m_fittedWidth), static_cast<float>(m_fittedHeight)));
}

// ---- SceneHelper ----

void SceneHelper::ReloadScene() { eng::SceneManager::ReloadScene(); }

bool SceneHelper::LoadSceneByName(const std::string& m_name, eng::LoadSceneMode mode) {
    // An unknown name is refused here with false and never reaches the load call.
    if (!IsSceneValid(m_name)) return false;
    return eng::SceneManager::LoadScene(m_name, mode);
}

bool SceneHelper::IsSceneValid(const std::string& m_name) { return eng::SceneManager::IsSceneInBuild(m_name); }

bool SceneHelper::UnloadScene(const std::string& m_name) { return eng::SceneManager::UnloadSceneAsync(m_name); }

// ---- ColliderExtension ----

Vector3 ColliderExtension::RandomPointInSphere(const eng::SphereCollider& sphere) {
    const eng::Transform& t = sphere.GetTransform();
    // The radius is scaled by the x of the local scale alone: radius 0.5 at x scale 4 gives points
    // within 2 units of the object's position.
    return t.Position() + eng::Random::InsideUnitSphere() * (sphere.Radius() * t.LocalScale().x);
}

Vector3 ColliderExtension::RandomPointInBounds(const eng::Bounds& box) {
    const Vector3 min = box.Min(), max = box.Max();
    // One draw per axis, in x, y, z order; reordering them would give other points for the same
    // random sequence.
    const float x = eng::Random::Range(min.x, max.x);
    const float y = eng::Random::Range(min.y, max.y);
    const float z = eng::Random::Range(min.z, max.z);
    return {x, y, z};
}

// ---- CollisionHelper ----

bool CollisionHelper::DoesIntersectWithOtherSpawnedObjects(const eng::GameObject& target,
                                                           const std::vector<eng::Ref<eng::GameObject>>& objectsToCheck,
                                                           float distance) {
    const eng::Collider* own = target.GetComponent<eng::Collider>();
    if (!own) return true;
    const eng::Transform& tt = target.GetTransform();
    const Vector3 position = tt.Position();
    const eng::Quaternion rotation = tt.Rotation();
    for (const auto& ref : objectsToCheck) {
        const eng::GameObject* other = ref.Get();
        // The list may hold emptied references, objects already due for destruction and the target
        // itself; none of them counts as an overlap.
        if (!other || other->IsDestroyPending() || other == &target) continue;
        const eng::Transform& ot = other->GetTransform();
        const Vector3 d = ot.Position() - position;
        // Squared lengths avoid a square root: with distance 3, an object at squared length 8 is
        // tested and one at exactly 9 is skipped. This measures between object positions, not
        // collider surfaces, so distance must allow for the size of large colliders.
        if (!(glm::dot(d, d) < distance * distance)) continue;
        const eng::Collider* collider = other->GetComponent<eng::Collider>();
        if (!collider) continue;
        // A non-convex mesh is left out of the penetration test, so it never makes the result
        // true; the warning names the object to correct.
        if (const auto* mesh = dynamic_cast<const eng::MeshCollider*>(collider); mesh && !mesh->Convex()) {
            eng::Log::Warning("Overlapping will happen. " + other->Name() + " needs a convex mesh collider (" +
                              other->Path() + ")");
            continue;
        }
        Vector3 direction(0);
        float separation = 0.0f;
        // Only the yes or no matters here; direction and separation exist because the call
        // requires somewhere to write them.
        if (eng::Physics::ComputePenetration(*own, position, rotation, *collider, ot.Position(), ot.Rotation(),
                                             direction, separation))
            return true;
    }
    return false;
}

// ---- KillMePlease, ExecuteWhenTriggered, EventPropagator ----

void KillMePlease::Reflect(eng::TypeBuilder<KillMePlease>& t) { t.Field("m_killTime", &KillMePlease::m_killTime); }

void KillMePlease::Awake() {
    // The delay is read once, here. SetKillTime only stores the field, so a later call does not
    // reschedule the destruction.
    if (eng::World* world = GetWorld()) world->Destroy(&GetGameObject(), m_killTime);
}

void ExecuteWhenTriggered::Reflect(eng::TypeBuilder<ExecuteWhenTriggered>& t) {
    t.Field("m_events", &ExecuteWhenTriggered::m_events);
}

void ExecuteWhenTriggered::OnTriggerEnter(eng::Collider&) { m_events.Invoke(); }

void EventPropagator::Reflect(eng::TypeBuilder<EventPropagator>& t) {
    t.Field("m_event", &EventPropagator::m_event).Method("PropagateEvent", &EventPropagator::PropagateEvent);
}

// ---- Analytics ----

void Analytics::Awake() {
    eng::Time::SetTargetFrameRate(60);
    // The callback asks the SDK only, so it is safe after this component is gone.
    eng::SocialSdk::Current().Init([] {
        eng::SocialSdk& sdk = eng::SocialSdk::Current();
        // The callback receives no result, so success is read from the SDK itself.
        if (sdk.IsInitialized()) sdk.ActivateApp();
    });
}

void Analytics::Start() { eng::AnalyticsSdk::Current().Initialize(); }

void Analytics::OnApplicationPause(bool paused) {
    if (paused) return;
    eng::SocialSdk& sdk = eng::SocialSdk::Current();
    // A resume can arrive before initialisation has finished; it is then ignored, and the callback
    // given to Init does the activation.
    if (sdk.IsInitialized()) sdk.ActivateApp();
}
