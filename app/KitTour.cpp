/*
 * Walks the kit gallery one page at a time by queueing pointer events, so pages change as they
 * would under a finger. Attach hooks BeforeFrame into the application, and that method carries the
 * whole tour as a small state machine kept in the members. A press spans two frames: Click queues
 * the Down, and the next BeforeFrame queues the Up and does nothing else. Each page goes from
 * arrival, through a stay that Pace may shorten, to one picture and then presses of NEXT until the
 * gallery reports another page.
 */
#include "app/KitTour.h"

#include <cctype>
#include <cstdio>

#include "app/gallery/KitGallery.h"
#include "platform/backend/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/ui/Controls.h"
#include "platform/ui/RectTransform.h"

namespace game {

void KitTour::Attach(eng::Application& app) {
    std::error_code ec;
    std::filesystem::create_directories(m_dir, ec);
    if (ec) eng::Log::Error("--tour: cannot create " + m_dir.string() + ": " + ec.message());
    // The hook is replaced, not chained, and it holds this tour's address, so the tour must stay
    // in place while the application runs frames.
    app.beforeFrame = [this](eng::Application& a) { BeforeFrame(a); };
}

void KitTour::Click(eng::World& world, const eng::GameObject& target) {
    const eng::RectTransform* rect = target.GetComponent<eng::RectTransform>();
    if (!rect) return;
    eng::Vector3 corners[4];
    rect->GetWorldCorners(corners);
    // The average of two opposite corners is the centre; it is kept so that the Up lands on the
    // same point even if the target has moved by then.
    m_pressed = {(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f};
    eng::PointerEvent e;
    e.time = world.Time().unscaledTime;
    e.type = eng::PointerEvent::Type::Down;
    e.position = m_pressed;
    world.Input().Queue(e);
    m_releaseDue = true;
}

// For example, 600 frames of 0.02 s over 10 pages leave 12 - 0.8 - 0.1 = 11.1 s of room; pages
// wanting 22.2 s in all get a pace of 0.5.
double KitTour::Pace(const eng::Application& app, const KitGallery& gallery) const {
    const int frames = app.Options().frames;
    const float dt = app.Options().fixedFrameTime;
    if (frames <= 0 || dt <= 0.0f) return 1.0;
    double wanted = 0.0;
    for (int i = 0; i < gallery.PageCount(); ++i) wanted += gallery.TourSecondsOf(i);
    // Each page also takes a few frames to press NEXT and to open.
    const double room = frames * static_cast<double>(dt) - 4.0 * dt * gallery.PageCount() - 0.1;
    if (wanted <= 0.0 || room >= wanted) return 1.0;
    return room > 0.0 ? room / wanted : 0.0;
}

void KitTour::BeforeFrame(eng::Application& app) {
    eng::World& world = app.GetWorld();
    if (m_releaseDue) {
        eng::PointerEvent e;
        e.time = world.Time().unscaledTime;
        e.type = eng::PointerEvent::Type::Up;
        e.position = m_pressed;
        world.Input().Queue(e);
        m_releaseDue = false;
        return;
    }
    if (m_finished) return;
    KitGallery* gallery = world.FindObjectOfType<KitGallery>();
    if (!gallery || !gallery->CurrentPageObject()) return;
    // Worked out once, when the gallery first has a page open; a negative value marks it as not
    // yet known.
    if (m_pace < 0.0) m_pace = Pace(app, *gallery);
    const double now = world.Time().time;
    if (gallery->CurrentPage() != m_page) {
        m_page = gallery->CurrentPage();
        m_pageStart = now;
        m_nextPress = now;
        m_pictureDue = true;
    }
    const KitPage* page = gallery->CurrentPageObject()->GetComponent<KitPage>();
    const double stay = (page ? page->TourSeconds() : 0.6) * m_pace;
    if (now - m_pageStart < stay) {
        if (page && page->TourButton() && page->TourPressEvery() > 0.0f && now >= m_nextPress) {
            // Counted from this press and not scaled by the pace, so a shortened stay holds fewer
            // presses.
            m_nextPress = now + page->TourPressEvery();
            Click(world, page->TourButton()->GetGameObject());
        }
        return;
    }
    // The page may take more than one press of NEXT to change; the flag keeps those frames from
    // writing the picture or counting the page again.
    if (m_pictureDue) {
        // The last frame drawn is this page after its stay.
        std::string title;
        for (char c : gallery->CurrentTitle())
            title += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '-';
        char name[96];
        std::snprintf(name, sizeof name, "kit-%02d-%s.png", m_page + 1, title.c_str());
        const std::filesystem::path path = m_dir / name;
        if (app.WriteFramePng(path)) m_pictures.push_back(path);
        m_pictureDue = false;
        // The page counts even when its picture could not be written, so a failed write does not
        // keep the tour from ending.
        if (++m_pagesSeen >= gallery->PageCount()) {
            m_finished = true;
            if (app.Options().frames < 0) world.RequestQuit();
            return;
        }
    }
    if (eng::GameObject* next = world.Find("UICanvas/Gallery/Footer/NextButton")) Click(world, *next);
}

}  // namespace game
