/*
 * Carries one washable object from set-up to clean. Start takes suds from the pool, records each
 * one's scale and shrinks it to nothing; GrowBubbles then scales them back up from that record.
 * The end of soaping fixes m_totalSuds, the base from which KeepCount, the progress ratio and the
 * coin interval are all worked out. From then on the suds parent's child count is the live tally,
 * and SudDestroyed compares it with the total on each burst until the object counts as clean.
 */
#include "gameplay/cleaning/CleaningTarget.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "core/events/GameplayEvents.h"
#include "core/savedata/Pelloc.h"
#include "gameplay/cleaning/CleaningLevel.h"
#include "gameplay/cleaning/CoinDispenser.h"
#include "gameplay/cleaning/Rotator.h"
#include "gameplay/cleaning/Sud.h"
#include "gameplay/cleaning/SudsPool.h"
#include "gameplay/root/GameManager.h"
#include "gameplay/root/LocalGameSettings.h"
#include "platform/content/Prefab.h"
#include "platform/content/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/graphics/Assets.h"
#include "platform/graphics/MeshRenderer.h"

ENG_DEFINE_TYPE(CleaningTarget, eng::Component)

namespace {

// HoseController::Start builds its ray mask from this same name, so the two and the project's
// layer list must change together.
const char* const kWashableLayer = "SudsAndWaterCollision";

// Names the asset in log lines: its file where it has a resource path, otherwise its own name.
std::string AssetFile(const eng::Asset& asset) {
    return asset.ResourcePath().empty() ? asset.Name() : eng::Resources::FileLabel(asset.ResourcePath());
}

// The level's completion threshold, checked: a value outside (0, 1] would leave the object
// never clean (above 1) or make the threshold meaningless, so it is reported with its file and
// replaced by 1 (every sud must go).
float CompletionThreshold(const CleaningLevel* flow) {
    float value = 0.0f;
    const eng::Asset* level = flow ? flow->ActiveLevelCompletion(value) : nullptr;
    if (!level) {
        eng::Log::Error("CleaningTarget: no active level; every sud must be washed off");
        return 1.0f;
    }
    // Written as a test for good values so that a NaN, which fails both comparisons, falls through
    // to the error below.
    if (value > 0.0f && value <= 1.0f) return value;
    eng::Log::Error(AssetFile(*level) + ": LevelPercentageCompletion: " + std::to_string(value) +
                    " is outside (0, 1]; every sud must be washed off");
    return 1.0f;
}

}  // namespace

// Validate quotes some of these field names in its messages, so renaming one here means changing
// the text there.
void CleaningTarget::Reflect(eng::TypeBuilder<CleaningTarget>& t) {
    t.Field("m_sudsParent", &CleaningTarget::m_sudsParent)
        .Field("m_cleanMaterials", &CleaningTarget::m_cleanMaterials)
        .Field("m_meshRenderers", &CleaningTarget::m_meshRenderers)
        .Field("m_soapBubbleData", &CleaningTarget::m_soapBubbleData)
        .Method("StoreBubbleData", &CleaningTarget::StoreBubbleData);
}

CleaningTarget::CleaningTarget() = default;

// The two faults in the number of suds end the check at once; the later ones are gathered so that
// one run reports them together.
std::vector<std::string> CleaningTarget::Validate(const std::string& file) const {
    std::vector<std::string> errors;
    const std::string where = (file.empty() ? std::string() : file + ": ") + GetGameObject().Path() + ": ";
    const size_t count = m_soapBubbleData.size();
    // The suds a level washes: the stored ones, and any the template already holds in place.
    const eng::Transform* parent = m_sudsParent.Get();
    // Children already under the parent add to the total only; their positions and scales are not
    // examined below.
    const size_t total = count + (parent ? static_cast<size_t>(parent->ChildCount()) : 0);
    if (total == 0) {
        errors.push_back(where + "m_soapBubbleData: no suds; the level could never be won");
        return errors;
    }
    if (total > static_cast<size_t>(MAX_STORED_SUDS)) {
        errors.push_back(where + "m_soapBubbleData: " + std::to_string(total) + " suds, more than the " +
                         std::to_string(MAX_STORED_SUDS) + " a level may hold");
        return errors;
    }
    if (!parent) errors.push_back(where + "m_sudsParent: none; the suds would have nowhere to sit");
    auto number = [](float v) { return eng::detail::ShortNumber(v); };
    // One line per kind of fault, naming the first sud that has it.
    bool farReported = false, scaleReported = false;
    for (size_t i = 0; i < count; ++i) {
        const SoapBubblePosData& d = m_soapBubbleData[i];
        const std::string field = "m_soapBubbleData[" + std::to_string(i) + "].";
        if (!farReported) {
            // Each axis is tested on its own. The negated comparison also catches a NaN, which a
            // plain "greater than" would let through.
            for (int k = 0; k < 3; ++k)
                if (!(std::fabs(d.SoapBubblePos[k]) <= MAX_SUD_DISTANCE)) {
                    errors.push_back(where + field + "SoapBubblePos: " + number(d.SoapBubblePos[k]) +
                                     " is out of the hose's reach (at most 100 from the suds parent)");
                    farReported = true;
                    break;
                }
        }
        if (!scaleReported) {
            for (int k = 0; k < 3; ++k)
                if (!(d.SoapBubbleScale[k] >= MIN_SUD_SCALE && d.SoapBubbleScale[k] <= MAX_SUD_SCALE)) {
                    errors.push_back(where + field + "SoapBubbleScale: " + number(d.SoapBubbleScale[k]) +
                                     " is outside 0.01..100; such a sud could not be washed off");
                    scaleReported = true;
                    break;
                }
        }
    }
    return errors;
}

// Without a GameManager the answer is no, so a target on its own sets itself up as in a normal
// level.
bool CleaningTarget::DesignArenaActive() {
    GameManager* root = GameManager::Instance();
    return root && root->DesignArena;
}

void CleaningTarget::Awake() {
    GameplayEvents::GameStarted.Subscribe<&CleaningTarget::OnGameStarted>(this);
    GameplayEvents::FinisedSoapingEvent.Subscribe<&CleaningTarget::OnFinisedSoaping>(this);
    m_subscribed = true;
}

void CleaningTarget::OnDestroy() {
    // Covers a target destroyed before Awake ran, and a second call.
    if (!m_subscribed) return;
    GameplayEvents::GameStarted.Unsubscribe<&CleaningTarget::OnGameStarted>(this);
    GameplayEvents::FinisedSoapingEvent.Unsubscribe<&CleaningTarget::OnFinisedSoaping>(this);
    m_subscribed = false;
}

void CleaningTarget::Start() {
    if (!DesignArenaActive()) {
        // Must come before the scale record below is sized, because that size is the child count
        // after spawning. In the design arena only suds already under the parent are recorded.
        SpawnBubbles();
        m_levelCompleteMulti = CompletionThreshold(CleaningLevel::Current());
        // Despite its name the field holds a layer index, which SetLayer takes below, and not a
        // bit mask. A negative index means the name was not found.
        m_mainLayerMask = eng::LayerMask::NameToLayer(kWashableLayer);
        if (m_mainLayerMask < 0) {
            eng::Log::Error(std::string("CleaningTarget: the project has no layer named \"") + kWashableLayer +
                            "\"; the object's renderers keep their layers");
        } else {
            // The hose's rays look for this layer, so the object shields the suds behind it.
            for (const auto& renderer : m_meshRenderers)
                if (eng::MeshRenderer* r = renderer.Get()) r->GetGameObject().SetLayer(m_mainLayerMask);
        }
    }
    m_bubbleScales.assign(static_cast<size_t>(GetNumSuds()), eng::Vector3(0.0f));
    PopulateBubbleSizeArray();
    m_isClean = false;
    m_hapticsCooldownTimer = 0.0f;
    m_meshRenderer = GetGameObject().GetComponentInChildren<eng::MeshRenderer>();
    GameManager* root = GameManager::Instance();
    // May be null without a GameManager; SudDestroyed then reads an interval of 0 and drops no
    // coins.
    m_localGameSettings = root ? root->GetLocalGameSettings() : nullptr;
}

void CleaningTarget::SpawnBubbles() {
    eng::Transform* parent = m_sudsParent.Get();
    if (!parent) {
        if (!m_soapBubbleData.empty())
            eng::Log::Error(GetGameObject().Path() + ": CleaningTarget: m_sudsParent: none; no suds placed");
        return;
    }
    SudsPool* pool = SudsPool::Instance();
    if (!pool) return;
    for (const SoapBubblePosData& data : m_soapBubbleData) {
        Sud* sud = pool->GetSud();
        // A pool with no sud to give ends the placing early; the suds placed so far stay, and
        // later counts go by the children actually there.
        if (!sud) return;
        sud->SudSpawnedOnMesh();
        eng::Transform& t = sud->GetTransform();
        // Parented first, since the stored position and scale are relative to the suds parent.
        t.SetParent(parent, false);
        t.SetLocalPosition(data.SoapBubblePos);
        t.SetLocalScale(data.SoapBubbleScale);
    }
}

// Needs m_bubbleScales already sized to the child count. It may run only once per set-up: a second
// pass would record the zero scales left by the first, and GrowBubbles could never bring the suds
// back.
void CleaningTarget::PopulateBubbleSizeArray() {
    eng::Transform* parent = m_sudsParent.Get();
    if (!parent) return;
    const int count = parent->ChildCount();
    for (int i = 0; i < count; ++i) {
        eng::Transform* child = parent->GetChild(i);
        m_bubbleScales[static_cast<size_t>(i)] = child->LocalScale();
        child->SetLocalScale(eng::Vec3::zero);
    }
}

int CleaningTarget::GetNumSuds() const {
    const eng::Transform* parent = m_sudsParent.Get();
    return parent ? parent->ChildCount() : 0;
}

// Child i is paired with recorded scale i, so the children must keep their set-up order while
// growing. Scaling starts from the record and not from the current size, so calls do not build up:
// a recorded 2 at ratio 0.25 gives 0.5 however often it is called.
void CleaningTarget::GrowBubbles(float ratio) {
    eng::Transform* parent = m_sudsParent.Get();
    if (!parent) return;
    // A ratio that is not a number counts as nothing grown.
    const float t = ratio >= 0.0f ? (ratio < 1.0f ? ratio : 1.0f) : 0.0f;
    const int count = parent->ChildCount();
    // Children added after set-up have no recorded scale and are left alone.
    const int recorded = static_cast<int>(m_bubbleScales.size());
    for (int i = 0; i < count && i < recorded; ++i)
        parent->GetChild(i)->SetLocalScale(m_bubbleScales[static_cast<size_t>(i)] * t);
}

void CleaningTarget::Update() { m_hapticsCooldownTimer += eng::Time::DeltaTime(); }

void CleaningTarget::OnGameStarted() { m_isSoaping = true; }

void CleaningTarget::OnFinisedSoaping() {
    for (const auto& renderer : m_meshRenderers)
        if (eng::MeshRenderer* r = renderer.Get()) r->SetSharedMaterial(m_cleanMaterials.Get());
    // Taken once, before washing, and not updated as suds burst.
    m_totalSuds = GetNumSuds();
    m_isSoaping = false;
}

// The cast truncates, which rounds the suds to wash down and the suds to keep up. With 10 suds and
// a threshold of 0.75, 7.5 becomes 7 to wash and 3 may stay.
int CleaningTarget::KeepCount() const {
    return m_totalSuds - static_cast<int>(m_levelCompleteMulti * static_cast<float>(m_totalSuds));
}

float CleaningTarget::GetLevelProgressRatio() const {
    const int keep = KeepCount();
    const int span = m_totalSuds - keep;
    // Nothing to wash off (before soaping has ended, or a threshold that truncates to 0).
    if (span == 0) return 0.0f;
    // With 10 suds of which 3 may stay, 10 left gives 7/7 = 1 and 3 left gives 0. The result is
    // not clamped, so fewer than 3 left gives a negative value.
    return static_cast<float>(GetNumSuds() - keep) / static_cast<float>(span);
}

void CleaningTarget::SudDestroyed() {
    if (m_isClean) return;

    // Update adds up frame time, so with frames of 0.03 s the fourth frame after a tick (0.12 s)
    // is the first that allows another. Bursts in between are silent.
    if (m_hapticsCooldownTimer >= MIN_HAPTICS_COOLDOWN) {
        PLCore::Pelloc::TriggerHaptics(PLCore::HapticType::LIGHT);
        m_hapticsCooldownTimer = 0.0f;
    }

    // Relies on the burst sud having left the suds parent already. With 10 suds and an interval of
    // 3, coins fall at 7, 4 and 1 left, as far as washing gets.
    const std::int64_t destroyed = static_cast<std::int64_t>(m_totalSuds) - GetNumSuds();
    const LocalGameSettings* settings = m_localGameSettings.Get();
    const std::int64_t every = settings ? settings->GiveCoinEveryX : 0;
    // An interval below 1 is a content error reported at set-up; it drops no coins.
    if (every >= 1 && destroyed % every == 0)
        if (CoinDispenser* dispenser = CoinDispenser::Instance()) dispenser->DispenseCoin();

    // ratio = (left - keep) / (total - keep) <= 0, decided without dividing: with total == keep
    // the ratio is -inf (clean) for left < keep and not a number (not clean) for left == keep.
    const int keep = KeepCount();
    const int left = GetNumSuds() - keep;
    const int span = m_totalSuds - keep;
    bool clean = false;
    if (span == 0) clean = left < 0;
    else clean = static_cast<float>(left) / static_cast<float>(span) <= 0.0f;
    if (!clean) return;

    // Set before the clearing and the event, so a further call made during either returns at the
    // top and the end sequence starts once.
    m_isClean = true;
    ClearRemainingSuds();
    GameplayEvents::SendObjectFullyCleanedEvent();
    StartRoutine(FullyCleanedSequence());
}

void CleaningTarget::ClearRemainingSuds() {
    eng::Transform* parent = m_sudsParent.Get();
    if (!parent) return;
    SudsPool* pool = SudsPool::Instance();
    // Counts down so that a child leaving the parent on its way back to the pool does not shift
    // the ones still to be visited.
    for (int i = parent->ChildCount() - 1; i >= 0; --i) {
        eng::Transform* child = parent->GetChild(i);
        child->GetGameObject().SetActive(false);
        if (Sud* sud = child->GetComponent<Sud>(); sud && pool) pool->OnSudDestroyed(sud);
    }
}

eng::Routine CleaningTarget::FullyCleanedSequence() {
    if (Rotator* turntable = GetGameObject().GetComponentInParent<Rotator>()) {
        // One callback object for every level.
        static const std::function<void()> s_onEndSequence = [] {
            // Captures nothing and looks the level up when the spin ends, so it does not depend on
            // this target still existing.
            if (CleaningLevel* level = CleaningLevel::Current()) level->ObjectFullyCleaned();
        };
        turntable->PlayEndSequenceAnim(s_onEndSequence);
    }
    // The only coroutine keyword in the function, and so what makes it a routine that StartRoutine
    // can take.
    co_await eng::NextFrame{};
}

eng::Bounds CleaningTarget::GetMeshBounds() const {
    // Found in Start; until then, or without a renderer, the bounds are centred on the object's
    // own position.
    if (const eng::MeshRenderer* renderer = m_meshRenderer.Get()) return renderer->Bounds();
    eng::Bounds bounds;
    bounds.center = GetTransform().Position();
    return bounds;
}

// Existing entries are kept, so recording 40 suds twice stores 80. Scales are taken as they stand:
// suds still shrunk by set-up would be stored at 0, which Validate rejects.
void CleaningTarget::StoreBubbleData() {
    const eng::Transform* parent = m_sudsParent.Get();
    const int count = parent ? parent->ChildCount() : 0;
    for (int i = 0; i < count; ++i) {
        const eng::Transform* child = parent->GetChild(i);
        m_soapBubbleData.emplace_back(child->LocalPosition(), child->LocalScale());
    }
    eng::Log::Info(GetGameObject().Name() + ": recorded " + std::to_string(count) +
                   (count == 1 ? " sud placement" : " sud placements") + " from its suds parent");
}
