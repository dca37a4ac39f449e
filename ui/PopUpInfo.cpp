/*
 * Shows the title and body popup and offers it to the core UI through a presenter. A static
 * initialiser registers the presenter, whose ShowPopUpInfo calls PopUpInfo::Show, which relies on
 * PopUpBase for creation and closing. The close callback runs even when no popup could be made.
 */
#include "ui/PopUpInfo.h"

#include "core/startup/DeviceSettings.h"
#include "platform/content/Reflection.h"
#include "platform/core/Log.h"
#include "platform/ui/Graphic.h"

ENG_DEFINE_TYPE(PLCore::PopUpInfo, PLCore::PopUpBase)

namespace PLCore {

namespace {
// Wherever the popup layer is linked, the core UI can show its information popup.
[[maybe_unused]] const bool g_presenterRegistered =
    (CoreUI::SetDefaultPopUpPresenter(&PopUpInfoPresenter::Instance()), true);
}  // namespace

void PopUpInfo::Reflect(eng::TypeBuilder<PopUpInfo>& t) {
    t.Field("m_titleText", &PopUpInfo::m_titleText)
        .Field("m_bodyText", &PopUpInfo::m_bodyText)
        .Method("OnOkPressed", &PopUpInfo::OnOkPressed);
}

PopUpInfo* PopUpInfo::Show(std::function<void()> closedCallback, const std::optional<std::string>& overrideBodyText) {
    PopUpInfo* popup = ShowPopup<PopUpInfo>(PATH, std::move(closedCallback));
    // No override keeps the template's text, while an override holding an empty string does
    // replace it.
    if (popup && overrideBodyText) popup->SetBodyText(*overrideBodyText);
    return popup;
}

void PopUpInfo::SetTitleText(const std::string& text) {
    // A missing title is passed over silently; a missing body is logged with its text, since the
    // message would otherwise be lost.
    if (eng::Text* t = m_titleText.Get()) t->SetText(text);
}

void PopUpInfo::SetBodyText(const std::string& text) {
    if (eng::Text* t = m_bodyText.Get()) t->SetText(text);
    else eng::Log::Warning("PopUpInfo on '" + Name() + "': no body text to show '" + text + "'");
}

std::string PopUpInfo::GetTitleText() const {
    const eng::Text* t = m_titleText.Get();
    // An empty result can mean either no label or a label without text.
    return t ? t->GetText() : std::string();
}

std::string PopUpInfo::GetBodyText() const {
    const eng::Text* t = m_bodyText.Get();
    return t ? t->GetText() : std::string();
}

void PopUpInfoPresenter::ShowPopUpInfo(std::function<void()> closedCallback,
                                       const std::optional<std::string>& overrideBodyText) {
    // The callback is copied, not moved, because it is still needed below. A null result means
    // Initialise never took it, so it cannot run twice.
    if (PopUpInfo::Show(closedCallback, overrideBodyText)) return;
    // Nothing can be shown (the reason is logged): the caller waiting for the close carries on.
    if (closedCallback) closedCallback();
}

PopUpInfoPresenter& PopUpInfoPresenter::Instance() {
    // Built on first use, so registration during static initialisation gets a finished object
    // whatever the order of files.
    static PopUpInfoPresenter presenter;
    return presenter;
}

}  // namespace PLCore
