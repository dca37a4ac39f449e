#pragma once
// A small leaderboard. RankedPlayer components (a name, points, a local-player flag) register
// themselves in one static list while they live; the Ranking singleton re-sorts that list once at
// the end of any frame in which points changed and then announces RankingChanged. Widgets show
// the list once (RankingWidget) or live (RealTimeRankingWidget) in RankingCell rows.
//
// Order: more points first; among equal points the local player first, then names in reverse
// alphabetical order (case-insensitive first, then exact), so "Zoe" ranks above "Anna".
#include <string>
#include <vector>

#include "core/events/EventList.h"
#include "core/singletons/SceneSingleton.h"
#include "platform/content/Prefab.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace eng {
class Text;
class UIImage;
class VerticalLayoutGroup;
template <class C>
class TypeBuilder;
}  // namespace eng

namespace PLGameplay {

class RankedPlayer : public PLCore::BaseBehaviour {
    ENG_OBJECT_TYPE(RankedPlayer)
public:
    static void Reflect(eng::TypeBuilder<RankedPlayer>& t);

    void Awake() override;
    void OnDestroy() override;

    // Name and local flag; points back to 0 without asking for a re-sort.
    void Init(std::string name, bool isLocalPlayer);
    void ChangeName(std::string _name) { m_name = std::move(_name); }
    const std::string& GetName() const { return m_name; }
    void AddPoints(int points);
    void SetPoints(int points);
    void Reset() { m_points = 0; }

    // (The name property is GetName: Name() is the engine's object name.)
    int Points() const { return m_points; }
    bool IsLocalPlayer() const { return m_isLocalPlayer; }

private:
    int m_points = 0;
    std::string m_name;
    bool m_isLocalPlayer = false;
    bool m_registered = false;
};

class Ranking : public PLCore::SceneSingleton<Ranking> {
    ENG_OBJECT_TYPE(Ranking)
public:
    using BasicDelegate = PLCore::EventList<>;
    static BasicDelegate RankingChanged;

    static void Reflect(eng::TypeBuilder<Ranking>&) {}

    // The live list, in ranking order after each sort (players gone since are dropped).
    static const std::vector<eng::Ref<RankedPlayer>>& RankedPlayers();
    static void RegisterElement(RankedPlayer* player);
    static void DeregisterElement(RankedPlayer* player);
    static void Clear();
    // Asks for a re-sort at the end of this frame.
    static void ScoreChanged();
    static void SendRankingChangedEvent() { RankingChanged.Invoke(); }

    // Negative when x ranks above y.
    static int Compare(const RankedPlayer& x, const RankedPlayer& y);

    bool SortPending() const { return m_scoreChanged; }
    void LateUpdate() override;

protected:
    void Init() override {}

private:
    static std::vector<eng::Ref<RankedPlayer>>& List();
    static void DropGone();

    bool m_scoreChanged = false;
};

// One row: name, points (optional), position, background and icon colours.
class RankingCell : public PLCore::BaseBehaviour {
    ENG_OBJECT_TYPE(RankingCell)
public:
    static void Reflect(eng::TypeBuilder<RankingCell>& t);

    // Fills the row for a 0-based position.
    void Init(const RankedPlayer& player, int position);

    eng::Text* NameText() const;
    eng::Text* PointsText() const;
    eng::Text* PositionText() const;
    eng::UIImage* Background() const;
    eng::UIImage* Icon() const;

    // Wiring from code (tests); templates set the same fields.
    void SetParts(eng::UIImage* background, eng::UIImage* icon, eng::Text* name, eng::Text* points,
                  eng::Text* position);
    void SetColours(bool localPlayerDifferent, int fontSizeChangePerPosition);
    void SetPointsFormat(std::string format);

private:
    std::string m_pointsFormat = "{0}pts";
    eng::Ref<eng::UIImage> m_background;
    eng::Ref<eng::UIImage> m_icon;
    eng::Ref<eng::Text> m_nameText;
    eng::Ref<eng::Text> m_pointsText;
    eng::Ref<eng::Text> m_positionText;
    int m_fontSizeChangePerPosition = 0;
    bool m_colorLocalPlayerDifferent = false;
    eng::Color m_otherBackgroundColor{0.0f, 0.0f, 0.0f, 1.0f};
    eng::Color m_playeBackgroundrColor{0.5f, 0.5f, 0.5f, 1.0f};
    eng::Color m_otherTextColor{0.0f, 0.0f, 0.0f, 1.0f};
    eng::Color m_playerTextColor{0.5f, 0.5f, 0.5f, 1.0f};
    bool m_colorWinningPositions = true;
    eng::Color m_firstColor{1.0f, 0.92156863f, 0.015686275f, 1.0f};
    eng::Color m_secondColor{0.5f, 0.5f, 0.5f, 1.0f};
    eng::Color m_thirdColor{1.0f, 0.0f, 1.0f, 1.0f};
    eng::Color m_normalColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_formatReported = false;
};

// The list as it is before the widget's first frame, one row per player; it does not update.
class RankingWidget : public PLCore::BaseBehaviour {
    ENG_OBJECT_TYPE(RankingWidget)
public:
    static void Reflect(eng::TypeBuilder<RankingWidget>& t);
    void Start() override;

    void SetCellModel(eng::Prefab* model) { m_cellModel = model; }
    void SetLayout(eng::VerticalLayoutGroup* layout);

private:
    eng::Ref<eng::Prefab> m_cellModel;
    eng::Ref<eng::VerticalLayoutGroup> m_layout;
};

// Fixed rows that follow the ranking live, and an optional extra row that shows the local
// player with its true position when it is below the visible rows.
class RealTimeRankingWidget : public PLCore::BaseBehaviour {
    ENG_OBJECT_TYPE(RealTimeRankingWidget)
public:
    static void Reflect(eng::TypeBuilder<RealTimeRankingWidget>& t);

    void Awake() override;
    void OnDestroy() override;
    void UpdateScore();

    void SetElements(std::vector<eng::Ref<RankingCell>> rows, RankingCell* extra);

private:
    std::vector<eng::Ref<RankingCell>> m_elements;
    eng::Ref<RankingCell> m_extraElement;
    bool m_subscribed = false;
};

}  // namespace PLGameplay
