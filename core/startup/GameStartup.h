#pragma once
// The game's own pieces of start-up: its save-data interface component (the scene's bucket
// provider for Bootstrap) and UnversionedClass, which Bootstrap finds by name and creates once
// after initialising the debugger. They are linked into the game (and the tests) as the object
// library lather_startup_game, so the by-name registration is always present where it is linked.
#include <memory>
#include <vector>

#include "core/savedata/ProjectSaveData.h"
#include "core/startup/Bootstrap.h"

// The scene component that gives the store the project's buckets (BUCKET_GAMEPLAYSUBMODULE,
// then BUCKET_GAMEPLAY).
class ProjectSaveDataComponent : public PLCore::SaveDataInterfaceComponent {
    ENG_OBJECT_TYPE(ProjectSaveDataComponent)
public:
    void CreateProjectBuckets(std::vector<std::unique_ptr<PLCore::BucketBase>>& bucketsToAdd) override {
        m_buckets.CreateProjectBuckets(bucketsToAdd);
    }

private:
    ProjectSaveDataInterface m_buckets;
};

// Version-independent tweaks of the service package: quest logging is off in this game.
class UnversionedClass {
public:
    UnversionedClass();
};
