#pragma once
// What the player sees of one object: the real game drawn offscreen, a frame read back and
// compared with the same frame drawn again without that object, which gives exactly the pixels
// it puts on the screen. For tests that look at the game's frames as they are drawn.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend/Application.h"
#include "platform/backend/OffscreenDisplay.h"
#include "platform/content/SceneManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/LineRenderer.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/RenderSystem.h"
#include "tests/support/GameLaunch.h"
#include "tests/support/Pictures.h"

namespace testkit {

// The pixels where two pictures of one frame differ, rows from the top.
struct Footprint {
    int count = 0;
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    double sumX = 0, sumY = 0;
    int width = 0;
    std::vector<uint8_t> mask;
    double CentreX() const { return count ? sumX / count : -1; }
    double CentreY() const { return count ? sumY / count : -1; }
    bool At(int x, int y) const {
        return width > 0 && x >= 0 && y >= 0 && x < width && static_cast<size_t>(y) * width + x < mask.size() &&
               mask[static_cast<size_t>(y) * width + x];
    }
    // Of this footprint's pixels, the share that `other` also covers.
    double SharedWith(const Footprint& other) const {
        if (count == 0 || mask.size() != other.mask.size()) return 0.0;
        int both = 0;
        for (size_t i = 0; i < mask.size(); ++i) both += mask[i] && other.mask[i];
        return static_cast<double>(both) / count;
    }
    // Pixels within `radius` of (x, y).
    int CountNear(double x, double y, double radius) const {
        int n = 0;
        for (int py = static_cast<int>(y - radius); py <= static_cast<int>(y + radius); ++py)
            for (int px = static_cast<int>(x - radius); px <= static_cast<int>(x + radius); ++px)
                if ((px - x) * (px - x) + (py - y) * (py - y) <= radius * radius && At(px, py)) ++n;
        return n;
    }
};

// A pixel counts once its colour moved by 24 or more over red, green and blue together.
inline Footprint Difference(const eng::Image& a, const eng::Image& b) {
    Footprint f;
    PictureDifference d = Compare(a, b, {PixelMeasure::ColourSum, 23});
    if (!d.sameSize) return f;
    f.width = d.width;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
            if (!d.mask[static_cast<size_t>(y) * d.width + x]) continue;
            ++f.count;
            f.minX = std::min(f.minX, x);
            f.maxX = std::max(f.maxX, x);
            f.minY = std::min(f.minY, y);
            f.maxY = std::max(f.maxY, y);
            f.sumX += x;
            f.sumY += y;
        }
    f.mask = std::move(d.mask);
    return f;
}

// Runs after the render system in each frame's render phase, where the frame just drawn can be
// read and drawn again.
class RenderProbe final : public eng::System {
public:
    std::function<void(eng::World&)> onRender;
    void OnRender(eng::World& world) override {
        if (onRender) onRender(world);
    }
};

// The game scene drawn offscreen at a fixed frame time over `dataDir` (a FreshGame's, held by
// the caller so that a second launch finds what the first saved), with a probe after each render.
class OffscreenGame {
public:
    explicit OffscreenGame(std::filesystem::path dataDir) : m_dataDir(std::move(dataDir)) {}
    ~OffscreenGame() {
        if (m_launch) m_launch->World().RemoveSystem(&probe);
    }
    OffscreenGame(const OffscreenGame&) = delete;
    OffscreenGame& operator=(const OffscreenGame&) = delete;

    // False where there is no offscreen GL (the caller skips).
    bool Launch(int frames, float frameTime) {
        eng::AppOptions options;
        options.headless = true;
        options.offscreen = true;
        options.dataDir = m_dataDir;
        options.frames = frames;
        options.fixedFrameTime = frameTime;
        m_launch = std::make_unique<GameLaunch>(options);
        if (!m_launch->Start()) return false;
        m_display = dynamic_cast<eng::OffscreenDisplay*>(m_launch->App().Display());
        if (!m_display) return false;
        m_launch->World().AddSystem(&probe);
        return eng::SceneManager::LoadScene("Game");
    }

    eng::Application& App() { return m_launch->App(); }
    game::GameRuntime& Runtime() { return m_launch->Runtime(); }
    eng::World& World() { return m_launch->World(); }
    int Width() const { return m_display->Width(); }
    int Height() const { return m_display->Height(); }
    eng::Image ReadPixels() { return m_display->ReadPixels(); }
    eng::GameObject* Find(const std::string& path) { return World().Find(path); }

    // The pixels the given components (renderers, UI graphics) put on the frame just drawn; the
    // frame is drawn once more with them, as it was.
    Footprint FootprintOfComponents(const std::vector<eng::Component*>& parts) {
        std::vector<eng::Component*> hidden;
        for (eng::Component* c : parts)
            if (c && c->Enabled()) hidden.push_back(c);
        const eng::Image with = m_display->ReadPixels();
        for (eng::Component* c : hidden) c->SetEnabled(false);
        m_launch->Runtime().Render().Render(World());
        const eng::Image without = m_display->ReadPixels();
        for (eng::Component* c : hidden) c->SetEnabled(true);
        m_launch->Runtime().Render().Render(World());
        if (const char* dump = std::getenv("LATHER_FOOTPRINT_DUMP")) {
            // For looking at a failure: each compared pair as PNGs into that folder.
            static int n = 0;
            const std::string base = std::string(dump) + "/" + std::to_string(n++);
            with.WritePng(base + "_with.png");
            without.WritePng(base + "_without.png");
        }
        return Difference(with, without);
    }

    // The meshes and lines under `roots`.
    static std::vector<eng::Component*> RenderersUnder(const std::vector<eng::GameObject*>& roots) {
        std::vector<eng::Component*> parts;
        for (eng::GameObject* root : roots) {
            if (!root) continue;
            std::vector<eng::MeshRenderer*> meshes;
            root->GetComponentsInChildren(meshes);
            parts.insert(parts.end(), meshes.begin(), meshes.end());
            std::vector<eng::LineRenderer*> lines;
            root->GetComponentsInChildren(lines);
            parts.insert(parts.end(), lines.begin(), lines.end());
        }
        return parts;
    }
    Footprint FootprintOf(const std::vector<eng::GameObject*>& roots) {
        return FootprintOfComponents(RenderersUnder(roots));
    }

    // The whole of `roots` as it would show with `hidden` out of the picture (what `hidden`
    // covers of it included); the frame is drawn again as it was.
    Footprint SilhouetteOf(const std::vector<eng::GameObject*>& roots, const std::vector<eng::Component*>& hidden) {
        std::vector<eng::Component*> off;
        for (eng::Component* c : hidden)
            if (c && c->Enabled()) off.push_back(c);
        for (eng::Component* c : off) c->SetEnabled(false);
        m_launch->Runtime().Render().Render(World());
        Footprint f = FootprintOf(roots);
        for (eng::Component* c : off) c->SetEnabled(true);
        m_launch->Runtime().Render().Render(World());
        return f;
    }

    // Where a world point shows, rows from the top (x, y); false behind the camera.
    bool ScreenPoint(const eng::Vector3& world, double& x, double& y) {
        eng::Camera* camera = eng::Camera::Main();
        if (!camera) return false;
        const eng::Vector3 s = camera->WorldToScreenPoint(world);
        if (s.z <= 0.0f) return false;
        x = s.x;
        y = Height() - s.y;
        return true;
    }

    RenderProbe probe;

private:
    std::filesystem::path m_dataDir;
    std::unique_ptr<GameLaunch> m_launch;
    eng::OffscreenDisplay* m_display = nullptr;
};

}  // namespace testkit
