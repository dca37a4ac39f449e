// The kit gallery scene run by the application loop: it opens on its first page, and its
// buttons, pressed through the real input path, page forwards and back with wrap-around.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/GameRuntime.h"
#include "core/savedata/Umbrella.h"
#include "core/singletons/SceneSingleton.h"
#include "core/startup/Debugger.h"
#include "platform/backend/Application.h"
#include "platform/content/Resources.h"
#include "platform/content/SceneManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/World.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "ui/gallery/KitGallery.h"

namespace fs = std::filesystem;

namespace {

fs::path ContentDir() {
    const char* env = std::getenv("LATHER_CONTENT_DIR");
    return env && *env ? fs::path(env) : fs::path(LATHER_APP_TEST_CONTENT_DIR);
}

eng::Vector2 CentreOf(eng::GameObject& object) {
    const eng::RectTransform* rect = object.GetComponent<eng::RectTransform>();
    eng::Vector3 corners[4];
    rect->GetWorldCorners(corners);
    return {(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f};
}

class KitGalleryTest : public ::testing::Test {
protected:
    KitGalleryTest() {
        dataDir = fs::temp_directory_path() / ("lather-kit-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dataDir);
        eng::Resources::SetContentRoot(ContentDir());
        eng::ProjectSettings::Load(ContentDir() / "ProjectSettings.json");
        PLCore::ResetAllSingletonsForTests();
        PLCore::Umbrella::Reset();
        PLCore::Debugger::Reset();
        eng::Resources::UnloadAll();
    }
    ~KitGalleryTest() override {
        PLCore::ResetAllSingletonsForTests();
        PLCore::Umbrella::Reset();
        PLCore::Debugger::Reset();
        eng::Resources::UnloadAll();
        std::error_code ec;
        fs::remove_all(dataDir, ec);
    }

    // Runs the Kit scene for `frames` frames; `each` runs before every frame with the frame's number.
    void Run(int frames, const std::function<void(eng::Application&, int)>& each) {
        eng::LogCapture log;
        eng::AppOptions options;
        options.headless = true;
        options.dataDir = dataDir;
        options.frames = frames;
        {
            game::GameRuntime runtime(options);
            eng::Application app(options);
            ASSERT_TRUE(app.Init());
            runtime.Attach(app);
            int frame = 0;
            app.beforeFrame = [&](eng::Application& a) { each(a, frame++); };
            ASSERT_TRUE(eng::SceneManager::LoadScene("Kit"));
            EXPECT_EQ(app.Run(), 0);
            app.beforeFrame = nullptr;
            runtime.Detach(app);
        }
        if (log.Count(eng::LogLevel::Error) > 0) ADD_FAILURE() << "errors in the log:\n" << log.Text();
    }

    fs::path dataDir;
};

void Queue(eng::World& world, eng::PointerEvent::Type type, eng::Vector2 at) {
    eng::PointerEvent e;
    e.time = world.Time().unscaledTime;
    e.type = type;
    e.position = at;
    world.Input().Queue(e);
}

TEST_F(KitGalleryTest, ButtonsPageThroughEveryPageAndWrapAround) {
    // Each step: frame to press at, the button, and the page expected a few frames later.
    struct Step {
        const char* button;
        int expectedPage;  // -1: the last page
    };
    const std::vector<Step> steps = {{"Next", 1}, {"Previous", 0}, {"Previous", -1}, {"Next", 0}};
    std::vector<int> seenPages;
    std::vector<std::string> seenTitles;
    int pageCount = 0;
    std::string firstTitle, pageNumber;
    Run(10 + static_cast<int>(steps.size()) * 10, [&](eng::Application& app, int frame) {
        eng::World& world = app.GetWorld();
        KitGallery* gallery = world.FindObjectOfType<KitGallery>();
        if (frame == 5) {
            ASSERT_NE(gallery, nullptr);
            pageCount = gallery->PageCount();
            firstTitle = gallery->CurrentTitle();
            ASSERT_NE(gallery->CurrentPageObject(), nullptr);
            if (auto* number = world.Find("UICanvas/Gallery/Footer/PageNumber"))
                pageNumber = number->GetComponent<eng::Text>()->GetText();
        }
        if (frame < 10) return;
        const size_t step = static_cast<size_t>((frame - 10) / 10);
        const int within = (frame - 10) % 10;
        if (step >= steps.size()) return;
        eng::GameObject* button = world.Find(std::string("UICanvas/Gallery/Footer/") + steps[step].button + "Button");
        ASSERT_NE(button, nullptr) << steps[step].button;
        if (within == 0) Queue(world, eng::PointerEvent::Type::Down, CentreOf(*button));
        if (within == 1) Queue(world, eng::PointerEvent::Type::Up, CentreOf(*button));
        if (within == 9) {
            seenPages.push_back(gallery->CurrentPage());
            seenTitles.push_back(gallery->CurrentTitle());
            // The page replaced is gone: one page object under the page root.
            eng::GameObject* root = world.Find("UICanvas/Gallery/Page");
            EXPECT_EQ(root->GetTransform().ChildCount(), 1) << "after step " << step;
        }
    });
    ASSERT_GE(pageCount, 1);
    EXPECT_FALSE(firstTitle.empty());
    EXPECT_EQ(pageNumber, "1 / " + std::to_string(pageCount));
    std::vector<int> expected;
    for (const Step& s : steps) expected.push_back(s.expectedPage < 0 ? pageCount - 1 : s.expectedPage % pageCount);
    EXPECT_EQ(seenPages, expected);
    ASSERT_FALSE(seenTitles.empty());
    EXPECT_EQ(seenTitles.back(), firstTitle);
}

}  // namespace
