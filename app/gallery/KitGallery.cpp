/*
 * Keeps one page template on screen, with ShowPage making every swap and the other methods
 * choosing the index it gets. Start, the buttons and the swipes reach it, going through Step when
 * entries without a template have to be skipped. ShowPage replaces the page object, index and
 * label strings only once it has found a template, so a failed call leaves the old page up.
 * WriteLabels then copies the stored strings to the text fields.
 */
#include "app/gallery/KitGallery.h"

#include "platform/content/Reflection.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

ENG_DEFINE_TYPE(KitPage, eng::Component)
ENG_DEFINE_TYPE(KitGallery, eng::Component)

void KitPage::Reflect(eng::TypeBuilder<KitPage>& t) {
    t.Field("m_title", &KitPage::m_title)
        .Field("m_caption", &KitPage::m_caption)
        .Field("m_tourSeconds", &KitPage::m_tourSeconds)
        .Field("m_tourButton", &KitPage::m_tourButton)
        .Field("m_tourPressEvery", &KitPage::m_tourPressEvery)
        .Field("m_swipeToPage", &KitPage::m_swipeToPage);
}

eng::Button* KitPage::TourButton() const { return m_tourButton.Get(); }

void KitGallery::Reflect(eng::TypeBuilder<KitGallery>& t) {
    t.Field("m_pages", &KitGallery::m_pages)
        .Field("m_pageRoot", &KitGallery::m_pageRoot)
        .Field("m_title", &KitGallery::m_title)
        .Field("m_caption", &KitGallery::m_caption)
        .Field("m_pageNumber", &KitGallery::m_pageNumber)
        .Field("m_startPage", &KitGallery::m_startPage)
        .Method("NextPage", &KitGallery::NextPage)
        .Method("PreviousPage", &KitGallery::PreviousPage)
        .Method("SwipeNext", &KitGallery::SwipeNext)
        .Method("SwipePrevious", &KitGallery::SwipePrevious);
}

// Reads the time from the template's root without instantiating it. Unlike ShowPage it does not
// wrap the index: one outside the list gives 0. A template without a KitPage gets 0.6, the same as
// KitPage's own default.
float KitGallery::TourSecondsOf(int index) const {
    if (index < 0 || index >= PageCount()) return 0.0f;
    const eng::Prefab* page = m_pages[static_cast<size_t>(index)].Get();
    const KitPage* info = page && page->Root() ? page->Root()->GetComponent<KitPage>() : nullptr;
    return info ? info->TourSeconds() : (page ? 0.6f : 0.0f);
}

void KitGallery::SetPageRoot(eng::RectTransform* root) { m_pageRoot = root; }
void KitGallery::SetTitle(eng::Text* title) { m_title = title; }

void KitGallery::Start() {
    if (m_pages.empty()) {
        eng::Log::Error(GetGameObject().Name() + ": KitGallery: m_pages: the gallery lists no pages");
        WriteLabels();
        return;
    }
    // When the start entry names no template, the search runs forward from it: with five pages and
    // a start of 2, Step tries 3, 4, 0, 1 and then 2 again.
    if (!ShowPage(m_startPage)) {
        m_current = m_startPage;
        Step(+1);
    }
}

void KitGallery::NextPage() { Step(+1); }

void KitGallery::PreviousPage() { Step(-1); }

namespace {
// A missing page or one without a KitPage takes swipes, so only a page that opts out can block
// them.
bool PageTakesSwipes(const eng::GameObject* page) {
    const KitPage* info = page ? page->GetComponent<KitPage>() : nullptr;
    return !info || info->SwipeToPage();
}
}  // namespace

void KitGallery::SwipeNext() {
    if (PageTakesSwipes(m_pageObject.Get())) Step(+1);
}

void KitGallery::SwipePrevious() {
    if (PageTakesSwipes(m_pageObject.Get())) Step(-1);
}

// A failed ShowPage leaves m_current as it was, which is why each try adds a growing offset to the
// same base. The last try comes back to the current entry, so a list of one page builds that page
// afresh.
void KitGallery::Step(int direction) {
    // A broken entry is passed over, so one bad page does not wall off the rest.
    for (int tries = 1; tries <= PageCount(); ++tries)
        if (ShowPage(m_current + direction * tries)) return;
}

bool KitGallery::ShowPage(int index) {
    const int count = PageCount();
    if (count == 0) return false;
    // The remainder keeps the sign of the index in C++, so count is added before the second one.
    // With five pages, -1 gives -1, then 4; 7 gives 2, then 7, then 2.
    index = ((index % count) + count) % count;
    eng::Prefab* page = m_pages[static_cast<size_t>(index)].Get();
    if (!page) {
        // The loader has already named the entry that failed; say which page it was.
        eng::Log::Error(GetGameObject().Name() + ": KitGallery: m_pages[" + std::to_string(index) +
                        "]: names no template");
        return false;
    }
    eng::RectTransform* root = m_pageRoot.Get();
    eng::Transform* parent = root ? &root->GetTransform() : &GetTransform();
    if (eng::GameObject* old = m_pageObject.Get()) {
        // Inactive at once, so the old page neither draws nor takes presses in its last frame.
        old->SetActive(false);
        if (eng::World* world = old->GetWorld()) world->Destroy(old);
    }
    eng::GameObject* shown = eng::Instantiate(*page, parent, false);
    m_pageObject = shown;
    m_current = index;
    const KitPage* info = shown ? shown->GetComponent<KitPage>() : nullptr;
    m_currentTitle = info && !info->Title().empty() ? info->Title() : (shown ? shown->Name() : std::string());
    m_currentCaption = info ? info->Caption() : std::string();
    WriteLabels();
    return shown != nullptr;
}

// Each label is optional. m_current counts from zero, so the number shown is one higher.
void KitGallery::WriteLabels() {
    if (eng::Text* title = m_title.Get()) title->SetText("<b>" + m_currentTitle + "</b>");
    if (eng::Text* caption = m_caption.Get()) caption->SetText(m_currentCaption);
    if (eng::Text* number = m_pageNumber.Get())
        number->SetText(m_pages.empty() ? std::string("0 / 0")
                                        : std::to_string(m_current + 1) + " / " + std::to_string(PageCount()));
}
