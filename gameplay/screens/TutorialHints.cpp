/*
 * Fades two looping hand hints in and out until the player has made each gesture once. Start reads
 * the stored flags and builds the hints only while one is still open. Update then picks the hint
 * to show from the screen, the player's state and the cleaning target, moves the opacities, and
 * runs the placing and the hand motion. Soaping counts as learnt through an event, washing through
 * spray time added up in Update, and each writes its flag to the store at that moment.
 */
#include "gameplay/screens/TutorialHints.h"

#include <algorithm>
#include <cmath>

#include "core/events/GameplayEvents.h"
#include "core/savedata/Pelloc.h"
#include "gameplay/cleaning/CleaningTarget.h"
#include "gameplay/flow/LevelManager.h"
#include "gameplay/flow/PlayerController.h"
#include "gameplay/screens/GameScreen.h"
#include "gameplay/screens/StartScreen.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "ui/PopUpBase.h"
#include "ui/ScreenManager.h"

ENG_DEFINE_TYPE(TutorialHints, eng::Component)

void TutorialHints::Reflect(eng::TypeBuilder<TutorialHints>& t) {
    t.Field("m_template", &TutorialHints::m_template).Field("m_fadeSeconds", &TutorialHints::m_fadeSeconds);
}

void TutorialHints::Awake() {
    // The event keeps this object as its receiver, so OnDestroy has to take it off again, or a
    // later event would reach a destroyed component.
    GameplayEvents::FinisedSoapingEvent.Subscribe<&TutorialHints::OnFinishedSoaping>(this);
    m_subscribed = true;
}

void TutorialHints::OnDestroy() {
    if (m_subscribed) GameplayEvents::FinisedSoapingEvent.Unsubscribe<&TutorialHints::OnFinishedSoaping>(this);
    m_subscribed = false;
}

void TutorialHints::Start() {
    m_soapDone = PLCore::Pelloc::GetBool(TUTORIAL_DONE, false, SOAP);
    m_washDone = PLCore::Pelloc::GetBool(TUTORIAL_DONE, false, WASH);
    // With both gestures learnt nothing is created, so m_hold and m_drag stay null and Update
    // leaves at its first test.
    if (m_soapDone && m_washDone) return;
    const eng::Prefab* hints = m_template.Get();
    if (!hints) {
        eng::Log::Error(GetGameObject().Path() + ": TutorialHints: m_template names no template");
        return;
    }
    eng::GameObject* root = eng::Instantiate(*hints, &GetTransform());
    if (!root) return;
    // A group starts fully transparent, so its first showing is a fade and not a jump. A missing
    // one is logged and stays null, and the other hint still works.
    auto group = [&](const char* path) -> eng::CanvasGroup* {
        eng::Transform* t = root->GetTransform().Find(path);
        eng::CanvasGroup* g = t ? t->GetGameObject().GetComponent<eng::CanvasGroup>() : nullptr;
        if (!g)
            eng::Log::Error(GetGameObject().Path() + ": TutorialHints: the template has no " + path +
                            " with a CanvasGroup");
        else g->SetAlpha(0.0f);
        return g;
    };
    auto rect = [&](const char* path) -> eng::RectTransform* {
        eng::Transform* t = root->GetTransform().Find(path);
        return t ? t->GetGameObject().GetComponent<eng::RectTransform>() : nullptr;
    };
    m_hold = group("HoldHint");
    m_drag = group("DragHint");
    m_holdHand = rect("HoldHint/Hand");
    m_dragHand = rect("DragHint/Hand");
    if (eng::RectTransform* hand = m_holdHand.Get()) m_holdHandAt = hand->AnchoredPosition();
    if (const eng::RectTransform* label = rect("HoldHint/Plate")) {
        const float y = label->AnchoredPosition().y, height = label->SizeDelta().y, pivot = label->Pivot().y;
        // Both edges are measured from the hint's own origin. With y 100, height 60 and pivot 0.5,
        // the top is 130 and the bottom 70.
        m_holdLabelTop = y + height * (1.0f - pivot);
        m_holdLabelBottom = y - height * pivot;
    }
    // The drag hand swings around this template position for good, while PlaceHoldHint recomputes
    // the one for the hold hand.
    if (eng::RectTransform* hand = m_dragHand.Get()) m_dragHandAt = hand->AnchoredPosition();
}

void TutorialHints::OnFinishedSoaping() {
    if (m_soapDone) return;
    m_soapDone = true;
    PLCore::Pelloc::SetBool(TUTORIAL_DONE, true, SOAP);
}

float TutorialHints::HoldAlpha() const {
    const eng::CanvasGroup* g = m_hold.Get();
    return g ? g->Alpha() : 0.0f;
}

float TutorialHints::DragAlpha() const {
    const eng::CanvasGroup* g = m_drag.Get();
    return g ? g->Alpha() : 0.0f;
}

void TutorialHints::Update() {
    if (!m_hold && !m_drag) return;
    // Unscaled, so fades and hand motion keep their pace when game time is slowed or stopped; the
    // spray time below uses scaled time.
    const float dt = eng::Time::UnscaledDeltaTime();
    const bool held = eng::Input::GetMouseButton(0);
    if (!m_player) m_player = GetGameObject().GetWorld()->FindObjectOfType<PlayerController>();
    const PlayerController* player = m_player.Get();
    const auto state = player ? player->State() : PlayerController::ControllerState::IDLE;
    UI::ScreenManager* screens = UI::ScreenManager::Instance();
    UI::Screen* screen = screens ? screens->GetCurrentScreen() : nullptr;
    LevelManager* levels = LevelManager::ExistingInstance();
    const CleaningTarget* target = levels ? levels->ActiveCleaningTarget() : nullptr;

    const bool soaping = dynamic_cast<GameScreen*>(screen) && state == PlayerController::ControllerState::SUDDING &&
                         target && target->IsSoaping();
    const bool washing =
        state == PlayerController::ControllerState::WASHING && target && !target->IsSoaping() && !target->IsClean();
    // The sum runs on across separate presses and objects, so two sprays of 0.6 s are enough. It
    // is not stored, and a new run counts from zero.
    if (washing && held && !m_washDone) {
        m_sprayedSeconds += eng::Time::DeltaTime();
        if (m_sprayedSeconds >= TUTORIAL_WASH_SECONDS) {
            m_washDone = true;
            PLCore::Pelloc::SetBool(TUTORIAL_DONE, true, WASH);
        }
    }
    // A popup covers the game: no hint over it.
    const bool popup = PLCore::PopUpBase::IsTherePopupActive();
    const bool showHold = !m_soapDone && !held && !popup && (dynamic_cast<StartScreen*>(screen) || soaping);
    const bool showDrag = !m_washDone && !held && !popup && washing;
    // With 0.25 s and a frame of 0.02 s the opacity moves by 0.08 a frame. A fade time of zero or
    // less switches at once.
    const float step = m_fadeSeconds > 0.0f ? dt / m_fadeSeconds : 1.0f;
    for (auto [group, shown] : {std::pair{m_hold.Get(), showHold}, std::pair{m_drag.Get(), showDrag}}) {
        if (!group) continue;
        group->SetAlpha(eng::Mathf::MoveTowards(group->Alpha(), shown ? 1.0f : 0.0f, step));
        // Set after the opacity, so a hint stays active until it has faded out completely and
        // wakes on the first frame of its fade-in.
        group->GetGameObject().SetActive(group->Alpha() > 0.0f);
    }
    m_time += dt;
    // Placed only while it shows or is about to.
    if (showHold || HoldAlpha() > 0.0f) PlaceHoldHint();
    Animate(m_time);
}

void TutorialHints::PlaceHoldHint() {
    // In the part of the screen the UI leaves to the object: the label at its top, clear of the
    // object, and the hand pressing on the object at its centre, never over the label.
    eng::RectTransform* hint = m_hold.Get() ? m_hold->GetGameObject().GetComponent<eng::RectTransform>() : nullptr;
    const eng::SceneArea* marked = eng::SceneArea::Current();
    const eng::Canvas* canvas = GetGameObject().GetComponentInParent<eng::Canvas>();
    eng::Rect area;
    // When something needed is missing, the hint keeps its last position.
    if (!hint || !m_holdHand || !marked || !canvas || !marked->ScreenRect(area)) return;
    const int w = eng::Screen::Width(), h = eng::Screen::Height();
    const float scale = canvas->ScaleFactorFor(w, h);
    if (!(scale > 0.0f)) return;
    const eng::Vector2 middle(static_cast<float>(w) * 0.5f, static_cast<float>(h) * 0.5f);
    // From screen pixels to canvas units around the screen's middle: on a height of 1920 at scale
    // 2, an area from 400 to 1600 has its centre at (1000 - 960) / 2 = 20 and its top at 320, less
    // the margin 304.
    const eng::Vector2 centre = (area.Center() - middle) / scale;
    const float top = (area.y + area.height - middle.y) / scale - HINT_MARGIN;
    // With a label top of 130 the hint goes to 304 - 130 = 174, which puts the label's edge right
    // at the margin. In a low area the centre wins, and the hint goes no lower than that.
    const eng::Vector2 at(centre.x, std::max(centre.y, top - m_holdLabelTop));
    hint->SetAnchoredPosition(at);
    const float handHalf = m_holdHand->SizeDelta().y * 0.5f;
    // Relative to the hint, so the area's centre at 20 becomes 20 - 174 = -154. The other bound
    // holds the hand half its height below the label when the area is too low for both.
    m_holdHandAt = eng::Vector2(0.0f, std::min(centre.y - at.y, m_holdLabelBottom - handHalf));
}

void TutorialHints::Animate(float time) {
    constexpr float kTwoPi = 6.2831853f;
    if (eng::RectTransform* hand = m_holdHand.Get()) {
        // A press: down over the first third of each 1.2 s, held, then up again.
        const float phase = std::fmod(time, 1.2f) / 1.2f;
        // At 0.18 s the phase is 0.15 and the press 0.5, so the hand sits 7 units down at scale
        // 0.925.
        const float press = phase < 0.3f ? phase / 0.3f : (phase < 0.7f ? 1.0f : 1.0f - (phase - 0.7f) / 0.3f);
        hand->SetAnchoredPosition(m_holdHandAt + eng::Vector2(0.0f, -14.0f * press));
        hand->GetTransform().SetLocalScale(eng::Vector3(1.0f - 0.15f * press));
    }
    // Swings 110 units to either side every 1.6 s. The offset is added to the stored position, not
    // the current one, so it never builds up.
    if (eng::RectTransform* hand = m_dragHand.Get())
        hand->SetAnchoredPosition(m_dragHandAt + eng::Vector2(110.0f * std::sin(kTwoPi * time / 1.6f), 0.0f));
}
