#pragma once
// The core UI's information popup: a title, a body text and an OK button that closes it. Shown
// through Pelloc::ShowPopUpInfo / Umbrella's core access, which reach it through the core UI's
// presenter; the popup layer registers that presenter when it is linked.
#include <functional>
#include <optional>
#include <string>

#include "core/savedata/Services.h"
#include "ui/PopUpBase.h"

namespace eng {
class Text;
}

namespace PLCore {

class PopUpInfo : public PopUpBase {
    ENG_OBJECT_TYPE(PopUpInfo)
public:
    static constexpr const char* PATH = "Prefabs/Popups/PopUpInfo";

    static void Reflect(eng::TypeBuilder<PopUpInfo>& t);

    // Shows the popup; an override replaces the template's body text.
    static PopUpInfo* Show(std::function<void()> closedCallback, const std::optional<std::string>& overrideBodyText);

    void SetTitleText(const std::string& text);
    void SetBodyText(const std::string& text);
    std::string GetTitleText() const;
    std::string GetBodyText() const;

    // Bound to the OK button.
    void OnOkPressed() { Close(); }

private:
    eng::Ref<eng::Text> m_titleText;
    eng::Ref<eng::Text> m_bodyText;
};

// Shows PopUpInfo for the core UI.
class PopUpInfoPresenter final : public ICoreUIService {
public:
    void ShowPopUpInfo(std::function<void()> closedCallback,
                       const std::optional<std::string>& overrideBodyText) override;
    // The process-wide presenter the core UI falls back on.
    static PopUpInfoPresenter& Instance();
};

}  // namespace PLCore
