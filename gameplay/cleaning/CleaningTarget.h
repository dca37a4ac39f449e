#pragma once
// The root component of every object a level asks the player to wash. Its template lists where
// suds sit on it; at set-up it takes that many suds from the pool, places and shrinks them. The
// player controller grows them back while soaping; when soaping ends the target switches to its
// clean material and counts its suds. Every burst sud reports here: the target gives a light
// haptic tick (at most one per MIN_HAPTICS_COOLDOWN), drops a coin every GiveCoinEveryX suds and
// decides when the object is clean, then clears the rest and starts the end sequence.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/content/Reflection.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace eng {
class MaterialAsset;
class MeshRenderer;
}  // namespace eng
class LocalGameSettings;

class CleaningTarget : public eng::Component {
    ENG_OBJECT_TYPE(CleaningTarget)
public:
    static constexpr float MIN_HAPTICS_COOLDOWN = 0.1f;

    // Where one sud sits on the object, relative to the suds parent.
    struct SoapBubblePosData {
        eng::Vector3 SoapBubblePos{0.0f};
        eng::Vector3 SoapBubbleScale{1.0f};

        SoapBubblePosData() = default;
        SoapBubblePosData(const eng::Vector3& pos, const eng::Vector3& scale)
            : SoapBubblePos(pos), SoapBubbleScale(scale) {}

        static void Reflect(eng::StructBuilder<SoapBubblePosData>& s) {
            s.Field("SoapBubblePos", &SoapBubblePosData::SoapBubblePos)
                .Field("SoapBubbleScale", &SoapBubblePosData::SoapBubbleScale);
        }
    };

    static void Reflect(eng::TypeBuilder<CleaningTarget>& t);

    // Bounds of a stored sud list a level can be won with: suds the hose can reach and hit, and
    // no more than the game can hold.
    static constexpr int MAX_STORED_SUDS = 5000;
    static constexpr float MAX_SUD_DISTANCE = 100.0f;
    static constexpr float MIN_SUD_SCALE = 0.01f;
    static constexpr float MAX_SUD_SCALE = 100.0f;

    CleaningTarget();

    // Content errors of this target as authored ("<file>: <object>: <field>: what is wrong", the
    // file being the template's): no suds, too many, or suds that could never be washed off.
    // Empty when it can be won.
    std::vector<std::string> Validate(const std::string& file) const;

    eng::Transform* SudsParent() const { return m_sudsParent.Get(); }
    bool IsSoaping() const { return m_isSoaping; }
    // Suds left on the object: the suds parent's child count.
    int GetNumSuds() const;
    // Every sud at `ratio` (clamped to 0..1) of its recorded scale.
    void GrowBubbles(float ratio);
    // A sud burst and has already gone back to the pool.
    void SudDestroyed();
    // 1 when washing starts, falling to 0 when the object counts as clean.
    float GetLevelProgressRatio() const;
    // World bounds of the object's first mesh renderer.
    eng::Bounds GetMeshBounds() const;
    // Authoring: appends the current placement of every sud under the suds parent to the
    // stored list (save the template afterwards).
    void StoreBubbleData();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // State, for tools and tests.
    int TotalSuds() const { return m_totalSuds; }
    bool IsClean() const { return m_isClean; }
    float LevelCompleteMulti() const { return m_levelCompleteMulti; }
    int MainLayer() const { return m_mainLayerMask; }
    const std::vector<eng::Vector3>& BubbleScales() const { return m_bubbleScales; }
    std::vector<SoapBubblePosData>& SoapBubbleData() { return m_soapBubbleData; }
    const std::vector<eng::Ref<eng::MeshRenderer>>& MeshRenderers() const { return m_meshRenderers; }
    // Suds still to burst before the object counts as clean (0 before washing and once clean).
    int SudsToGo() const { return m_isSoaping || m_isClean ? 0 : std::max(0, GetNumSuds() - KeepCount()); }

private:
    void OnGameStarted();
    void OnFinisedSoaping();
    void SpawnBubbles();
    void PopulateBubbleSizeArray();
    // Suds that may stay on the object once it counts as clean.
    int KeepCount() const;
    void ClearRemainingSuds();
    eng::Routine FullyCleanedSequence();
    static bool DesignArenaActive();

    eng::Ref<eng::Transform> m_sudsParent;
    eng::Ref<eng::MaterialAsset> m_cleanMaterials;
    std::vector<eng::Ref<eng::MeshRenderer>> m_meshRenderers;
    std::vector<eng::Vector3> m_bubbleScales;
    int m_totalSuds = 0;
    float m_levelCompleteMulti = 0.0f;
    bool m_isClean = false;
    bool m_isSoaping = true;
    float m_hapticsCooldownTimer = 0.0f;
    eng::Ref<eng::MeshRenderer> m_meshRenderer;
    eng::Ref<LocalGameSettings> m_localGameSettings;
    int m_mainLayerMask = 0;
    std::vector<SoapBubblePosData> m_soapBubbleData;
    bool m_subscribed = false;
};
