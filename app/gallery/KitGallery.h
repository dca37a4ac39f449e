#pragma once
// The kit gallery: one page of the reusable kit at a time, switched by on-screen buttons. The
// pages are templates listed in m_pages; each is instantiated under m_pageRoot when shown and
// destroyed when another replaces it. A page names itself with a KitPage component on its root
// (its object name when it has none), and that name is shown in m_title.
//
// Adding a page is a data change: a template (with a KitPage on its root) and one more entry
// in the gallery's m_pages in content/Scenes/Kit.json.
#include <string>
#include <vector>

#include "platform/content/Prefab.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace eng {
class Button;
class GameObject;
class RectTransform;
class Text;
template <class C>
class TypeBuilder;
}  // namespace eng

// Sits on a page template's root: the page's title and a line saying what to look at, and how
// the gallery tour (lather --scene Kit --tour DIR) shows it: how long it stays, and a button it
// presses every m_tourPressEvery seconds meanwhile (none: it only watches). A tour cut short by
// --frames shortens every page's stay in proportion, so each page is still pictured.
class KitPage : public eng::Component {
    ENG_OBJECT_TYPE(KitPage)
public:
    static void Reflect(eng::TypeBuilder<KitPage>& t);

    const std::string& Title() const { return m_title; }
    const std::string& Caption() const { return m_caption; }
    float TourSeconds() const { return m_tourSeconds; }
    eng::Button* TourButton() const;
    float TourPressEvery() const { return m_tourPressEvery; }
    // False on pages whose own demo takes swipes or drags: a swipe there is the page's.
    bool SwipeToPage() const { return m_swipeToPage; }

private:
    std::string m_title;
    std::string m_caption;
    float m_tourSeconds = 0.6f;
    eng::Ref<eng::Button> m_tourButton;
    float m_tourPressEvery = 0.5f;
    bool m_swipeToPage = true;
};

class KitGallery : public eng::Component {
    ENG_OBJECT_TYPE(KitGallery)
public:
    static void Reflect(eng::TypeBuilder<KitGallery>& t);

    void Start() override;

    // Bound to the gallery's buttons; both wrap around the list and pass over entries that
    // name no template.
    void NextPage();
    void PreviousPage();
    // Bound to a swipe left and right: the same, unless the page shown keeps swipes for itself.
    void SwipeNext();
    void SwipePrevious();
    // Shows the page at `index` (wrapped into the list, so -1 is the last page). False when
    // the list is empty or the entry names no template (the old page stays then).
    bool ShowPage(int index);

    int PageCount() const { return static_cast<int>(m_pages.size()); }
    int CurrentPage() const { return m_current; }
    eng::GameObject* CurrentPageObject() const { return m_pageObject.Get(); }
    const std::string& CurrentTitle() const { return m_currentTitle; }
    // The tour time of page `index`'s template (0 for an entry that names none).
    float TourSecondsOf(int index) const;

    // Wiring from code (tests); the scene sets the same fields.
    void SetPages(std::vector<eng::Ref<eng::Prefab>> pages) { m_pages = std::move(pages); }
    void SetPageRoot(eng::RectTransform* root);
    void SetTitle(eng::Text* title);

private:
    void WriteLabels();
    void Step(int direction);

    // Edited.
    std::vector<eng::Ref<eng::Prefab>> m_pages;
    eng::Ref<eng::RectTransform> m_pageRoot;
    eng::Ref<eng::Text> m_title;
    eng::Ref<eng::Text> m_caption;
    eng::Ref<eng::Text> m_pageNumber;
    int m_startPage = 0;

    // Run time.
    int m_current = -1;
    eng::Ref<eng::GameObject> m_pageObject;
    std::string m_currentTitle;
    std::string m_currentCaption;
};
