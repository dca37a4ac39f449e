/*
 * Registering a player or changing points only raises a flag on the Ranking instance, so many
 * changes in one frame cost one sort. LateUpdate then drops dead references, sorts the static list
 * and sends RankingChanged. RealTimeRankingWidget listens for that event and refills its fixed
 * rows, while RankingWidget reads the list once in Start and makes its own rows. Both hand a
 * player and its list index to RankingCell::Init, which does the drawing. Since the flag belongs
 * to the instance and the list does not, players can register with no Ranking present, but then
 * nothing sorts them.
 */
#include "ui/kit/Ranking.h"

#include <algorithm>
#include <cctype>

#include "core/format/Format.h"
#include "platform/content/Reflection.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Layout.h"

ENG_DEFINE_TYPE(PLGameplay::RankedPlayer, PLCore::BaseBehaviour)
ENG_DEFINE_TYPE(PLGameplay::Ranking, PLCore::BaseBehaviour)
ENG_DEFINE_TYPE(PLGameplay::RankingCell, PLCore::BaseBehaviour)
ENG_DEFINE_TYPE(PLGameplay::RankingWidget, PLCore::BaseBehaviour)
ENG_DEFINE_TYPE(PLGameplay::RealTimeRankingWidget, PLCore::BaseBehaviour)

namespace PLGameplay {

// ---- RankedPlayer ----

void RankedPlayer::Reflect(eng::TypeBuilder<RankedPlayer>& t) {
    t.Field("m_points", &RankedPlayer::m_points)
        .Field("m_name", &RankedPlayer::m_name)
        .Field("m_isLocalPlayer", &RankedPlayer::m_isLocalPlayer)
        .Method("AddPoints", &RankedPlayer::AddPoints)
        .Method("SetPoints", &RankedPlayer::SetPoints)
        .Method("Reset", &RankedPlayer::Reset);
}

void RankedPlayer::Awake() {
    Ranking::RegisterElement(this);
    m_registered = true;
}

void RankedPlayer::OnDestroy() {
    if (m_registered) Ranking::DeregisterElement(this);
    m_registered = false;
}

// Rows already on screen keep the old name and points until something else triggers a refill.
void RankedPlayer::Init(std::string name, bool isLocalPlayer) {
    m_name = std::move(name);
    m_isLocalPlayer = isLocalPlayer;
    m_points = 0;
}

// A negative value subtracts: 5 plus -3 gives 2 through the unsigned sum. At the top end
// 2147483647 plus 1 becomes -2147483648, which puts the player last at the next sort.
void RankedPlayer::AddPoints(int points) {
    // Wraps like the arithmetic it replaces instead of overflowing.
    m_points = static_cast<int>(static_cast<unsigned>(m_points) + static_cast<unsigned>(points));
    Ranking::ScoreChanged();
}

// Storing the value already held still asks for a sort, and so for a RankingChanged.
void RankedPlayer::SetPoints(int points) {
    m_points = points;
    Ranking::ScoreChanged();
}

// ---- Ranking ----

Ranking::BasicDelegate Ranking::RankingChanged;

// A function-local static is built on first use, so the list exists however early a player
// registers.
std::vector<eng::Ref<RankedPlayer>>& Ranking::List() {
    static std::vector<eng::Ref<RankedPlayer>> s_ranking;
    return s_ranking;
}

void Ranking::DropGone() {
    auto& list = List();
    // Removal keeps the remaining entries in their relative order, so a sorted list stays sorted.
    list.erase(std::remove_if(list.begin(), list.end(), [](const eng::Ref<RankedPlayer>& p) { return !p.Get(); }),
               list.end());
}

// The result refers to the one static list, which registering, removing or sorting changes under
// the caller. Code that may create or destroy players while reading must take a copy, as
// RankingWidget::Start does.
const std::vector<eng::Ref<RankedPlayer>>& Ranking::RankedPlayers() {
    // A player freed without its destruction step (a world torn down) must not linger.
    DropGone();
    return List();
}

// A new player stands at the end of the list until the next sort. A repeated registration adds no
// second entry but still asks for a sort.
void Ranking::RegisterElement(RankedPlayer* player) {
    if (!player) return;
    auto& list = List();
    if (std::find(list.begin(), list.end(), eng::Ref<RankedPlayer>(player)) == list.end()) list.emplace_back(player);
    ScoreChanged();
}

// The others keep their order, so no sort is requested and no event is sent from here.
void Ranking::DeregisterElement(RankedPlayer* player) {
    auto& list = List();
    list.erase(std::remove(list.begin(), list.end(), eng::Ref<RankedPlayer>(player)), list.end());
}

// Players dropped here still call DeregisterElement when destroyed; it then finds nothing to
// erase.
void Ranking::Clear() { List().clear(); }

void Ranking::ScoreChanged() {
    if (Ranking* ranking = Instance()) ranking->m_scoreChanged = true;
}

namespace {
// Names in dictionary order: letters compare without case first, then exactly.
int CompareNames(const std::string& a, const std::string& b) {
    // Only the common length is compared letter by letter. The casts to unsigned char matter
    // because tolower is undefined for negative values, which UTF-8 bytes above 0x7F give where
    // char is signed.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // One name is the start of the other: the shorter comes first, "Ann" before "Anna".
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    // Only case can differ by now, and byte order decides: "ANNA" comes before "Anna" because 'N'
    // is 0x4E and 'n' is 0x6E. Identical names give 0.
    const int exact = a.compare(b);
    return exact < 0 ? -1 : (exact > 0 ? 1 : 0);
}
}  // namespace

int Ranking::Compare(const RankedPlayer& x, const RankedPlayer& y) {
    // Comparing instead of subtracting avoids overflow for points far apart. With 30 against 20
    // the result is -1, so x ranks above.
    if (x.Points() != y.Points()) return y.Points() < x.Points() ? -1 : 1;
    if (&x == &y) return 0;
    // Two local players with equal points fall through to their names: each ranking above the
    // other would leave the sort without an order.
    if (x.IsLocalPlayer() != y.IsLocalPlayer()) return x.IsLocalPlayer() ? -1 : 1;
    // The swapped arguments reverse the alphabet: for x "Zoe" and y "Anna", CompareNames("Anna",
    // "Zoe") is -1 and Zoe ranks above. Players equal in points, flag and name give 0, and
    // std::sort promises no fixed order between them.
    return CompareNames(y.GetName(), x.GetName());
}

void Ranking::LateUpdate() {
    if (!m_scoreChanged) return;
    // Must come before the sort, whose comparison dereferences each entry without a null check.
    DropGone();
    auto& list = List();
    std::sort(list.begin(), list.end(), [](const eng::Ref<RankedPlayer>& a, const eng::Ref<RankedPlayer>& b) {
        return Compare(*a.Get(), *b.Get()) < 0;
    });
    // Cleared before the event goes out, so a listener that changes points raises the flag again
    // and gets another sort. Clearing it afterwards would lose that request.
    m_scoreChanged = false;
    SendRankingChangedEvent();
}

// ---- RankingCell ----

void RankingCell::Reflect(eng::TypeBuilder<RankingCell>& t) {
    t.Field("m_pointsFormat", &RankingCell::m_pointsFormat)
        .Field("m_background", &RankingCell::m_background)
        .Field("m_icon", &RankingCell::m_icon)
        .Field("m_nameText", &RankingCell::m_nameText)
        .Field("m_pointsText", &RankingCell::m_pointsText)
        .Field("m_positionText", &RankingCell::m_positionText)
        .Field("m_fontSizeChangePerPosition", &RankingCell::m_fontSizeChangePerPosition)
        .Field("m_colorLocalPlayerDifferent", &RankingCell::m_colorLocalPlayerDifferent)
        .Field("m_otherBackgroundColor", &RankingCell::m_otherBackgroundColor)
        .Field("m_playeBackgroundrColor", &RankingCell::m_playeBackgroundrColor)
        .Field("m_otherTextColor", &RankingCell::m_otherTextColor)
        .Field("m_playerTextColor", &RankingCell::m_playerTextColor)
        .Field("m_colorWinningPositions", &RankingCell::m_colorWinningPositions)
        .Field("m_firstColor", &RankingCell::m_firstColor)
        .Field("m_secondColor", &RankingCell::m_secondColor)
        .Field("m_thirdColor", &RankingCell::m_thirdColor)
        .Field("m_normalColor", &RankingCell::m_normalColor);
}

eng::Text* RankingCell::NameText() const { return m_nameText.Get(); }
eng::Text* RankingCell::PointsText() const { return m_pointsText.Get(); }
eng::Text* RankingCell::PositionText() const { return m_positionText.Get(); }
eng::UIImage* RankingCell::Background() const { return m_background.Get(); }
eng::UIImage* RankingCell::Icon() const { return m_icon.Get(); }

// Init tests each part before writing to it, so a row may lack any of them, such as the icon.
void RankingCell::SetParts(eng::UIImage* background, eng::UIImage* icon, eng::Text* name, eng::Text* points,
                           eng::Text* position) {
    m_background = background;
    m_icon = icon;
    m_nameText = name;
    m_pointsText = points;
    m_positionText = position;
}

// Only stores the settings; they show at the next Init.
void RankingCell::SetColours(bool localPlayerDifferent, int fontSizeChangePerPosition) {
    m_colorLocalPlayerDifferent = localPlayerDifferent;
    m_fontSizeChangePerPosition = fontSizeChangePerPosition;
}

void RankingCell::SetPointsFormat(std::string format) {
    // A new format earns its own error report, so the once-only flag is cleared with it.
    m_pointsFormat = std::move(format);
    m_formatReported = false;
}

void RankingCell::Init(const RankedPlayer& player, int position) {
    eng::Text* name = m_nameText.Get();
    if (name) name->SetText(player.GetName());
    if (eng::Text* points = m_pointsText.Get()) {
        // The format can be set in content and may be malformed. The row then falls back to the
        // bare number instead of letting the exception leave Init.
        try {
            points->SetText(Format(m_pointsFormat, player.Points()));
        } catch (const FormatError& e) {
            // Live rows run Init at every ranking change, so a bad format is logged once per cell
            // and not at each refill.
            if (!m_formatReported)
                eng::Log::Error(GetGameObject().Name() + ": RankingCell: m_pointsFormat: " + e.what());
            m_formatReported = true;
            points->SetText(std::to_string(player.Points()));
        }
    }
    // When this is off, the background and text colours are left as they were.
    if (m_colorLocalPlayerDifferent) {
        const bool local = player.IsLocalPlayer();
        if (eng::UIImage* background = m_background.Get())
            background->SetColor(local ? m_playeBackgroundrColor : m_otherBackgroundColor);
        if (name) name->SetColor(local ? m_playerTextColor : m_otherTextColor);
    }
    // Positions count from 0 inside the code and from 1 on screen.
    if (eng::Text* positionText = m_positionText.Get()) positionText->SetText(std::to_string(position + 1));
    // The limit is worked out from FontSize, not from the last limit set. With size 40 and a
    // change of 3, position 5 gives 40 - 15 = 25, while position 20 gives -20 and is raised to 1.
    // The long long product cannot overflow for a large position or change.
    if (name) {
        // Far down a long list the shrink would go below nothing; a name stays readable at 1.
        const long long shrunk =
            static_cast<long long>(name->FontSize()) - static_cast<long long>(position) * m_fontSizeChangePerPosition;
        name->SetResizeTextMaxSize(static_cast<int>(std::clamp<long long>(shrunk, 1, 100000)));
    }
    // Positions 0, 1 and 2 have their own icon colours and the rest share m_normalColor, whether
    // or not the player is local.
    if (m_colorWinningPositions) {
        if (eng::UIImage* icon = m_icon.Get())
            icon->SetColor(position == 0   ? m_firstColor
                           : position == 1 ? m_secondColor
                           : position == 2 ? m_thirdColor
                                           : m_normalColor);
    }
}

// ---- RankingWidget ----

void RankingWidget::Reflect(eng::TypeBuilder<RankingWidget>& t) {
    t.Field("m_cellModel", &RankingWidget::m_cellModel).Field("m_layout", &RankingWidget::m_layout);
}

void RankingWidget::SetLayout(eng::VerticalLayoutGroup* layout) { m_layout = layout; }

void RankingWidget::Start() {
    eng::Prefab* model = m_cellModel.Get();
    eng::VerticalLayoutGroup* layout = m_layout.Get();
    if (!model || !layout) {
        eng::Log::Error(GetGameObject().Name() + ": RankingWidget: " + (model ? "m_layout" : "m_cellModel") +
                        ": none set; no rows shown");
        return;
    }
    const auto players = Ranking::RankedPlayers();  // a copy: rows are made while it is read
    for (size_t i = 0; i < players.size(); ++i) {
        const RankedPlayer* player = players[i].Get();
        // The copy may hold a player destroyed since it was taken. Its index is skipped, not
        // reused, so later rows keep their list positions.
        if (!player) continue;
        eng::GameObject* row = eng::Instantiate(*model, &layout->GetTransform(), false);
        RankingCell* cell = row ? row->GetComponent<RankingCell>() : nullptr;
        if (!cell) {
            eng::Log::Error(GetGameObject().Name() + ": RankingWidget: m_cellModel: the template has no RankingCell");
            // The same template serves each player, so a missing RankingCell would fail again for
            // the next one. The unusable row is removed and the loop ends after one message.
            if (row && row->GetWorld()) row->GetWorld()->Destroy(row);
            return;
        }
        cell->Init(*player, static_cast<int>(i));
    }
}

// ---- RealTimeRankingWidget ----

void RealTimeRankingWidget::Reflect(eng::TypeBuilder<RealTimeRankingWidget>& t) {
    t.Field("m_elements", &RealTimeRankingWidget::m_elements)
        .Field("m_extraElement", &RealTimeRankingWidget::m_extraElement)
        .Method("UpdateScore", &RealTimeRankingWidget::UpdateScore);
}

// Does not refill the rows; they show the ranking at the next UpdateScore.
void RealTimeRankingWidget::SetElements(std::vector<eng::Ref<RankingCell>> rows, RankingCell* extra) {
    m_elements = std::move(rows);
    m_extraElement = extra;
}

void RealTimeRankingWidget::Awake() {
    Ranking::RankingChanged.Subscribe<&RealTimeRankingWidget::UpdateScore>(this);
    m_subscribed = true;
    if (m_elements.empty())
        eng::Log::Error(GetGameObject().Name() + ": RealTimeRankingWidget: m_elements: the widget has no rows");
    // RankingChanged comes only after a later sort, so the rows are filled now instead of showing
    // template content until then.
    UpdateScore();
}

void RealTimeRankingWidget::OnDestroy() {
    // The event is static and outlives the widget, so the subscription has to be removed here.
    if (m_subscribed) Ranking::RankingChanged.Unsubscribe<&RealTimeRankingWidget::UpdateScore>(this);
    m_subscribed = false;
}

void RealTimeRankingWidget::UpdateScore() {
    // Held by reference, so nothing in the loops may change the list. RankedPlayers has just
    // dropped dead entries, which is why they are dereferenced unchecked below.
    const auto& players = Ranking::RankedPlayers();
    bool localShown = false;
    for (size_t i = 0; i < m_elements.size(); ++i) {
        RankingCell* row = m_elements[i].Get();
        if (!row) continue;
        const bool filled = i < players.size();
        // With 5 rows and 3 players, rows 0 to 2 are shown and filled while rows 3 and 4 are
        // hidden.
        row->GetGameObject().SetActive(filled);
        if (!filled) continue;
        const RankedPlayer& player = *players[i].Get();
        row->Init(player, static_cast<int>(i));
        localShown = localShown || player.IsLocalPlayer();
    }
    RankingCell* extra = m_extraElement.Get();
    if (!extra) return;
    if (localShown) {
        extra->GetGameObject().SetActive(false);
        return;
    }
    const RankedPlayer* local = nullptr;
    size_t localIndex = 0;
    // The search starts at the first player beyond the rows. With 5 rows and the local player at
    // index 7, the extra row shows position 8. The loop does not stop at a match, so of several
    // local players the lowest ranked is shown.
    for (size_t i = m_elements.size(); i < players.size(); ++i)
        if (players[i].Get()->IsLocalPlayer()) {
            local = players[i].Get();
            localIndex = i;
        }
    // With no local player below the rows there is nobody to show in the extra row: it stays
    // hidden rather than showing a stale or empty row.
    extra->GetGameObject().SetActive(local != nullptr);
    if (local) extra->Init(*local, static_cast<int>(localIndex));
}

}  // namespace PLGameplay
