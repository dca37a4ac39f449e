#pragma once
// A fresh process state per test for the economy's on-screen pieces: an in-memory preferences
// store, the project's persistent store behind the facade, a world with the animation system
// and a popup canvas, the real content directory, and two registered upgrades whose data the
// test owns. Restart() keeps only what the preferences store holds, as a new run would.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/savedata/ProjectSaveData.h"
#include "core/savedata/SaveDataManager.h"
#include "core/startup/DeviceSettings.h"
#include "economy/SimpleBank.h"
#include "economy/UpgradeData.h"
#include "economy/UpgradeManager.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"
#include "platform/ui/Canvas.h"

namespace eng {
class Text;
}

class WidgetTest : public ::testing::Test {
protected:
    WidgetTest();
    ~WidgetTest() override;

    void Restart();
    void Frame(float dt = 0.03f) { world->Step(dt); }
    void Frames(int n, float dt = 0.03f) {
        for (int i = 0; i < n; ++i) world->Step(dt);
    }
    // Copies a template under the popup canvas (a stand-in for a screen); fails the test on any
    // error the template reports.
    eng::GameObject* Place(const std::string& path);
    // The text of the label at `path` below `root`.
    static std::string Label(const eng::GameObject& root, const std::string& path);
    static eng::GameObject* Child(const eng::GameObject& root, const std::string& path);

    // Linear prices and effects, so thresholds are easy to read: "upgrade_spray" costs 1234 then
    // 2234, 3234...; "upgrade_coins" costs 500 then 1000, 1500...
    PLGameplay::UpgradeData spray;
    PLGameplay::UpgradeData coins;

    eng::Preferences prefs;
    ProjectSaveDataInterface project;
    std::unique_ptr<PLCore::SaveDataManager> store;
    eng::AnimationSystem animation;
    std::unique_ptr<eng::World> world;
    std::unique_ptr<PLCore::CoreUI> coreUI;
    eng::Canvas* canvas = nullptr;
    PLGameplay::UpgradeManager* upgrades = nullptr;
    PLGameplay::SimpleBank* bank = nullptr;

private:
    void Start();
    void Stop();
};
