/*
 * Runs a popup's life from template to destruction. ShowPopup goes through Show, which makes the
 * copy, finds its component and calls Initialise; closing goes through Close and CompleteClose,
 * and OnDestroy undoes what Initialise did. All popups share one static count, which decides
 * whether the system back event may close one.
 */
#include "ui/PopUpBase.h"

#include <string>

#include "audio/AudioManager.h"
#include "audio/AudioSoundList.h"
#include "core/savedata/Umbrella.h"
#include "core/startup/CoreEvents.h"
#include "core/startup/DeviceSettings.h"
#include "platform/content/Prefab.h"
#include "platform/content/Reflection.h"
#include "platform/content/Resources.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "ui/UIAnimator.h"
#include "ui/UIEvents.h"

ENG_DEFINE_TYPE(PLCore::PopUpBase, PLCore::BaseBehaviour)

namespace PLCore {

// Shared by popups of every type; raised only in Initialise and lowered only in OnDestroy.
int PopUpBase::s_popupsActive = 0;

void PopUpBase::Reflect(eng::TypeBuilder<PopUpBase>& t) {
    t.Method("OnClosedPopUpPressed", &PopUpBase::OnClosedPopUpPressed);
}

eng::Canvas* PopUpBase::GetPopupCanvas() {
    const Umbrella::CoreAccess* core = Umbrella::Instance().Core();
    if (!core) return nullptr;
    // A core UI of another type has no popup canvas to offer and gives none.
    const auto* coreUI = dynamic_cast<const CoreUI*>(core->GetCoreUI());
    return coreUI ? coreUI->GetCanvas() : nullptr;
}

const eng::GameObject* PopUpBase::LoadTemplate(std::string_view path) {
    eng::Prefab* prefab = eng::Resources::Load<eng::Prefab>(path);
    if (!prefab || !prefab->Root()) {
        eng::Log::Error("PopUpBase: no popup template at '" + std::string(path) + "'");
        return nullptr;
    }
    return prefab->Root();
}

PopUpBase* PopUpBase::Show(const eng::GameObject* popupTemplate, Finder find, Action closedCallback,
                           std::string_view what) {
    // LoadTemplate has already logged a missing template, so this stays quiet.
    if (!popupTemplate) return nullptr;
    eng::Canvas* canvas = GetPopupCanvas();
    // Made directly under the canvas, so its creation step already sees where it lives.
    eng::GameObject* copy = eng::Instantiate(*popupTemplate, canvas ? &canvas->GetTransform() : nullptr, false);
    if (!copy) return nullptr;
    if (!canvas) {
        eng::Log::Warning("PopUpBase: no popup canvas; the copy of '" + std::string(what) +
                          "' stays where it was made, closed and uncounted");
        return nullptr;
    }
    copy->GetTransform().SetAsLastSibling();
    // The finder is FindOnRoot for the caller's type T. That keeps this function free of templates
    // and makes the caller's cast back to T valid.
    PopUpBase* popup = find(*copy);
    if (!popup) {
        eng::Log::Error("PopUpBase: the popup '" + std::string(what) +
                        "' has no popup component of the requested type on its root");
        return nullptr;
    }
    popup->Initialise(std::move(closedCallback));
    return popup;
}

void PopUpBase::Initialise(Action closedCallback) {
    // A second call would count the popup twice and subscribe it twice.
    if (m_initialised) return;
    m_closedcallback = std::move(closedCallback);
    ++s_popupsActive;
    m_initialised = true;
    m_uiAnimator = GetComponent<UIAnimator>();
    // Sent after the count is raised, so the first popup reports 1; when it is destroyed,
    // OnDestroy reports 0.
    UIEvents::SendPopUpShownEvent(s_popupsActive);
    CoreEvents::SystemBackPressed.Subscribe<&PopUpBase::OnSystemBackPressed>(this);
}

void PopUpBase::OnDestroy() {
    // A copy that was never initialised was never counted.
    if (!m_initialised) return;
    m_initialised = false;
    // Lowered here rather than on closing, so a popup destroyed without Close is also uncounted
    // and unsubscribed. A popup still playing its outro therefore still counts as active.
    --s_popupsActive;
    UIEvents::SendPopUpShownEvent(s_popupsActive);
    CoreEvents::SystemBackPressed.Unsubscribe<&PopUpBase::OnSystemBackPressed>(this);
}

void PopUpBase::PlayCloseClick() {
    Umbrella::AudioAccess* audio = Umbrella::Instance().Audio();
    if (!audio || !audio->GetAudioManager()) return;  // the game runs silent
    const PLAudio::AudioSoundList* sounds = audio->AudioSoundList();
    if (!sounds) return;
    audio->PlaySFX(sounds->ButtonNegative, 0, true, false, nullptr, PLAudio::AudioManager::CHANNEL_SFX, 1.0f);
}

void PopUpBase::Close() {
    PlayCloseClick();
    if (UIAnimator* animator = m_uiAnimator.Get(); animator && animator->HasAnimationStateWithName(ANIM_OUTRO)) {
        // The popup may be destroyed while the animation plays; the reference then yields null and
        // the completion does nothing.
        const eng::Ref<PopUpBase> self(this);
        animator->PlayAnimation(ANIM_OUTRO, [self] {
            if (PopUpBase* popup = self.Get()) popup->CompleteClose();
        });
        return;
    }
    CompleteClose();
}

void PopUpBase::CompleteClose() {
    // Taken out first, so the opener hears of the close once however often Close is called.
    Action callback = std::move(m_closedcallback);
    // A moved-from std::function is left in an unspecified state, so it is emptied explicitly.
    m_closedcallback = nullptr;
    // Runs before the destruction is requested, so the closing popup is still in the count: a
    // callback that opens another popup sees 2.
    if (callback) callback();
    eng::GameObject& object = GetGameObject();
    if (eng::World* world = object.GetWorld()) world->Destroy(&object);
}

void PopUpBase::OnSystemBackPressed() {
    // Every initialised popup hears this event. A count of 1 means this is the only one; with two
    // open, neither closes.
    if (s_popupsActive == 1 && AllowHardBackButtonPress()) Close();
}

}  // namespace PLCore
