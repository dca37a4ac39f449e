// When the saves reach the disk in the application loop: after every pause handler has stored
// what it stores, and at quit once when something changed, not at all when nothing did.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "core/savedata/Pelloc.h"
#include "core/startup/Bootstrap.h"
#include "core/startup/CoreEvents.h"
#include "core/startup/GameStartup.h"
#include "economy/UpgradeManager.h"
#include "platform/backend/Application.h"
#include "platform/core/Log.h"
#include "platform/prefs/Preferences.h"
#include "tests/support/GameLaunch.h"

namespace fs = std::filesystem;

namespace {

ino_t InodeOf(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class SaveTimingTest : public ::testing::Test {
protected:
    SaveTimingTest() { Reset(); }
    ~SaveTimingTest() override {
        Reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    static void Reset() { testkit::ResetGameProcess(); }
    // The start-up object first (so it hears app events first, as in the game's scene), with
    // the game's bucket provider, then the upgrade manager with its offline earnings on.
    void MakeScene(eng::World& world) {
        eng::GameObject* services = world.CreateGameObject("Services");
        auto* saveData =
            world.CreateGameObject("SaveData", &services->GetTransform())->AddComponent<ProjectSaveDataComponent>();
        eng::GameObject* boot = world.CreateGameObject("Bootstrap", &services->GetTransform());
        boot->SetActive(false);
        boot->AddComponent<PLCore::Bootstrap>()->m_saveDataInterface = saveData;
        boot->SetActive(true);
        PLGameplay::UpgradeManager* upgrades = PLGameplay::UpgradeManager::Instance();
        ASSERT_NE(upgrades, nullptr);
        upgrades->Configure(false);
    }
    eng::AppOptions Options(int frames) const {
        eng::AppOptions options;
        options.headless = true;
        options.dataDir = dir;
        options.frames = frames;
        return options;
    }
    fs::path File() const { return dir / "preferences.json"; }

    fs::path dir = testkit::FreshTestDirectory("savetiming");
};

// The offline-earnings stamp the upgrade manager writes at pause is on disk once the pause has
// been handled, not one pause later.
TEST_F(SaveTimingTest, WhatPauseHandlersWriteIsOnDiskWhenThePauseHasBeenHandled) {
    PLGameplay::UpgradeManager::SetUnixTimeSource([] { return std::int64_t{1700000000} * 1000; });
    eng::LogCapture log;
    {
        eng::Application app(Options(2));
        ASSERT_TRUE(app.Init());
        MakeScene(app.GetWorld());
        app.Frame();
        app.GetWorld().SendApplicationPause(true);

        eng::Preferences disk(File());
        const std::string stored = disk.GetString("BUCKET_GAMEPLAYSUBMODULE");
        ASSERT_FALSE(stored.empty()) << "the gameplay bucket was not flushed at pause";
        std::string error;
        auto table = PLCore::BucketBase::DecodeStoredText(stored, error);
        ASSERT_TRUE(table) << error;
        ASSERT_TRUE(table->count("while_away_time_stamp"));
        EXPECT_EQ(table->at("while_away_time_stamp").AsInt(), 1700000000);
        app.GetWorld().SendApplicationPause(false);
        EXPECT_EQ(app.Run(), 0);
    }
    PLGameplay::UpgradeManager::SetUnixTimeSource({});
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << log.Text();
}

// Every write replaces the file and keeps the one before as the backup: one write at quit on a
// fresh directory leaves no backup, and a quit with nothing new keeps the file as it was.
TEST_F(SaveTimingTest, QuitWritesOnceWhenSomethingChangedAndNotAtAllWhenNothingDid) {
    eng::LogCapture log;
    {
        eng::Application app(Options(3));
        ASSERT_TRUE(app.Init());
        MakeScene(app.GetWorld());
        EXPECT_EQ(app.Run(), 0);
    }
    ASSERT_TRUE(fs::exists(File()));
    EXPECT_FALSE(fs::exists(eng::Preferences::BackupFile(File()))) << "more than one write at quit";
    Reset();

    ino_t afterSave = 0;
    {
        eng::Application app(Options(5));
        ASSERT_TRUE(app.Init());
        MakeScene(app.GetWorld());
        int frame = 0;
        app.beforeFrame = [&](eng::Application&) {
            if (++frame != 2) return;
            PLCore::Pelloc::SetInt("progress_manager_level", 3);
            PLCore::Pelloc::Save();
            afterSave = InodeOf(File());
        };
        EXPECT_EQ(app.Run(), 0);
        app.beforeFrame = nullptr;
    }
    ASSERT_NE(afterSave, 0u);
    EXPECT_EQ(InodeOf(File()), afterSave) << "quit wrote although nothing changed after the last save";
    EXPECT_EQ(eng::Preferences(File()).HasKey("BUCKET_GAMEPLAYSUBMODULE"), true);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << log.Text();
}

}  // namespace
