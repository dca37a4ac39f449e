#pragma once
// The kit gallery's tour for `lather --scene Kit --tour DIR`: it stays on each page for the
// page's tour time (pressing the page's tour button meanwhile, as a finger would), writes a
// picture of it into DIR (kit-01-<title>.png, ...) and presses NEXT, through the real input
// path only. After the last page it ends the run. With --frames, the stays are shortened in
// proportion where the pages would not all fit in the frames given.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Math.h"

class KitGallery;

namespace eng {
class Application;
class GameObject;
class World;
}  // namespace eng

namespace game {

class KitTour {
public:
    explicit KitTour(std::filesystem::path dir) : m_dir(std::move(dir)) {}

    void Attach(eng::Application& app);
    const std::vector<std::filesystem::path>& Pictures() const { return m_pictures; }
    bool Finished() const { return m_finished; }

private:
    void BeforeFrame(eng::Application& app);
    void Click(eng::World& world, const eng::GameObject& target);
    // The share of each page's tour time the run has room for (1 without a frame limit).
    double Pace(const eng::Application& app, const KitGallery& gallery) const;

    std::filesystem::path m_dir;
    std::vector<std::filesystem::path> m_pictures;
    int m_pagesSeen = 0;
    int m_page = -1;
    double m_pageStart = 0.0;
    double m_nextPress = 0.0;
    double m_pace = -1.0;
    bool m_pictureDue = false;
    bool m_releaseDue = false;
    eng::Vector2 m_pressed{0.0f, 0.0f};
    bool m_finished = false;
};

}  // namespace game
