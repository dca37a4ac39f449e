#pragma once
// The service package's own copy of the screen stack: the same manager with a screen base that
// carries no identity and no animator. A separate singleton with its own stack; it never shares
// screens with UI::ScreenManager.
#include "platform/core/Component.h"
#include "ui/ScreenStack.h"

namespace eng {
template <class C>
class TypeBuilder;
}

namespace PLUserInterface {

class Screen : public eng::Component {
    ENG_OBJECT_TYPE(Screen)
public:
    static void Reflect(eng::TypeBuilder<Screen>& t);

    // Both pop this package's screen stack.
    virtual void OnBackPressed();
    virtual void OnBlackClicked();
};

class ScreenManager final : public UI::detail::BasicScreenManager<ScreenManager, Screen> {
    ENG_OBJECT_TYPE(ScreenManager)
};

}  // namespace PLUserInterface
