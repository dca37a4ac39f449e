// The kit gallery scene run by the application loop: it opens on its first page, its buttons,
// pressed through the real input path, page forwards and back with wrap-around, every page
// opens without an error, and two pages draw their committed pictures (LATHER_UPDATE_GOLDEN=1
// writes new references instead; look at them before committing).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/GameRuntime.h"
#include "app/gallery/KitGallery.h"
#include "core/savedata/Umbrella.h"
#include "core/singletons/SceneSingleton.h"
#include "core/startup/Debugger.h"
#include "platform/backend/Application.h"
#include "platform/content/Prefab.h"
#include "platform/content/Resources.h"
#include "platform/content/SceneManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/World.h"
#include "platform/render/RenderTypes.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "ui/kit/RandomAINameManager.h"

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
        // The name lists are shuffled in place for the process; each test starts from their order.
        PLGameplay::RandomAINameManager::ResetForTests();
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
    void Run(int frames, const std::function<void(eng::Application&, int)>& each, bool offscreen = false) {
        eng::LogCapture log;
        eng::AppOptions options;
        options.headless = true;
        options.offscreen = offscreen;
        options.dataDir = dataDir;
        options.frames = frames;
        {
            game::GameRuntime runtime(options);
            eng::Application app(options);
            ASSERT_TRUE(app.Init());
            if (offscreen && app.GlFramebuffer() < 0) {
                runtime.Detach(app);
                skipped = true;
                return;
            }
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

    // Shows the page template `page` as the gallery's only page (so pages added to the gallery
    // leave the picture as it is), lets `act` drive it (before every frame, with the frames since
    // the page opened) for `frames` frames, and compares the last picture with the reference.
    void ExpectPagePicture(const std::string& page, int frames, const std::string& name,
                           const std::function<void(eng::World&, int)>& act = {});

    fs::path dataDir;
    bool skipped = false;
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

// Software rasterizers differ slightly between versions; a missing or moved row does not pass.
constexpr double kMaxMeanAbsDiff = 1.0;
constexpr double kMaxDifferingFraction = 0.0005;
constexpr int kDifferThreshold = 24;

void KitGalleryTest::ExpectPagePicture(const std::string& page, int frames, const std::string& name,
                                       const std::function<void(eng::World&, int)>& act) {
    const fs::path picture = dataDir / (name + ".png");
    bool written = false;
    Run(
        10 + frames + 1,
        [&](eng::Application& app, int frame) {
            eng::World& world = app.GetWorld();
            if (frame == 5) {
                KitGallery* gallery = world.FindObjectOfType<KitGallery>();
                ASSERT_NE(gallery, nullptr);
                gallery->SetPages({eng::Resources::Load<eng::Prefab>(page)});
                ASSERT_TRUE(gallery->ShowPage(0));
            }
            if (frame >= 10 && frame < 10 + frames && act) act(world, frame - 10);
            // Before the last frame: the frame drawn last is the page after `frames` frames.
            if (frame == 10 + frames) written = app.WriteFramePng(picture);
        },
        true);
    if (skipped) GTEST_SKIP() << "no offscreen GL here";
    ASSERT_TRUE(written);
    std::string error;
    eng::Image image;
    ASSERT_TRUE(eng::Image::LoadPng(picture.string(), image, &error)) << error;
    const std::string golden = std::string(LATHER_APP_TEST_DIR) + "/golden/" + name + ".png";
    const char* update = std::getenv("LATHER_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        fs::create_directories(fs::path(golden).parent_path());
        ASSERT_TRUE(image.WritePng(golden, &error)) << error;
        GTEST_SKIP() << "reference written to " << golden;
    }
    eng::Image reference;
    ASSERT_TRUE(eng::Image::LoadPng(golden, reference, &error)) << error << " (LATHER_UPDATE_GOLDEN=1 makes it)";
    ASSERT_EQ(reference.width, image.width);
    ASSERT_EQ(reference.height, image.height);
    double sum = 0.0;
    size_t differing = 0;
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        int worst = 0;
        for (int c = 0; c < 4; ++c) {
            const int d = std::abs(int(image.pixels[i + c]) - int(reference.pixels[i + c]));
            sum += d;
            worst = std::max(worst, d);
        }
        if (worst > kDifferThreshold) ++differing;
    }
    const double mean = sum / static_cast<double>(image.pixels.size());
    const double fraction = static_cast<double>(differing) / static_cast<double>(image.pixels.size() / 4);
    if (mean > kMaxMeanAbsDiff || fraction > kMaxDifferingFraction) {
        const std::string out = ::testing::TempDir() + name + "_actual.png";
        image.WritePng(out);
        ADD_FAILURE() << "differs from " << golden << ": mean abs diff " << mean << ", differing pixels "
                      << fraction * 100.0 << "%; this render: " << out;
    }
}

TEST_F(KitGalleryTest, SwipesPageExceptOnPagesThatKeepSwipesForThemselves) {
    // A quick straight swipe across the middle of the screen, then the page some frames later.
    struct Step {
        const char* swipe;    // "left" or "right"
        const char* onTitle;  // the page to start from ("" : where the last step left it)
        const char* expectTitle;
    };
    const std::vector<Step> steps = {
        {"left", "THE KIT", "EXPERIENCE"},
        {"right", "", "THE KIT"},
        {"right", "", ""},           // wraps to the last page (checked by index below)
        {"left", "SWIPE", "SWIPE"},  // the swipe page's own demo takes it
    };
    std::vector<std::string> titles;
    int lastIndexAfterWrap = -1, pageCount = 0;
    Run(10 + static_cast<int>(steps.size()) * 12, [&](eng::Application& app, int frame) {
        eng::World& world = app.GetWorld();
        KitGallery* gallery = world.FindObjectOfType<KitGallery>();
        if (!gallery || frame < 10) return;
        pageCount = gallery->PageCount();
        const size_t step = static_cast<size_t>((frame - 10) / 12);
        const int within = (frame - 10) % 12;
        if (step >= steps.size()) return;
        const Step& st = steps[step];
        if (within == 0 && *st.onTitle) {
            for (int i = 0; i < gallery->PageCount(); ++i)
                if (gallery->ShowPage(i) && gallery->CurrentTitle() == st.onTitle) break;
        }
        const bool left = std::string(st.swipe) == "left";
        const eng::Vector2 from(left ? 420.0f : 120.0f, 480.0f), to(left ? 120.0f : 420.0f, 480.0f);
        if (within == 2) Queue(world, eng::PointerEvent::Type::Down, from);
        if (within == 3) Queue(world, eng::PointerEvent::Type::Move, (from + to) * 0.5f);
        if (within == 4) Queue(world, eng::PointerEvent::Type::Up, to);
        if (within == 11) {
            titles.push_back(gallery->CurrentTitle());
            if (step == 2) lastIndexAfterWrap = gallery->CurrentPage();
        }
    });
    ASSERT_EQ(titles.size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        if (*steps[i].expectTitle) {
            EXPECT_EQ(titles[i], steps[i].expectTitle) << "step " << i;
        }
    }
    EXPECT_EQ(lastIndexAfterWrap, pageCount - 1);
}

TEST_F(KitGalleryTest, AnEntryNamingNoTemplateIsReportedAndPassedOver) {
    std::vector<int> seen;
    std::string reported;
    Run(20, [&](eng::Application& app, int frame) {
        KitGallery* gallery = app.GetWorld().FindObjectOfType<KitGallery>();
        if (frame != 5 || !gallery) return;
        eng::LogCapture log;
        auto* about = eng::Resources::Load<eng::Prefab>("Prefabs/Kit/AboutPage");
        auto* timer = eng::Resources::Load<eng::Prefab>("Prefabs/Kit/TimerPage");
        gallery->SetPages({about, nullptr, timer});
        ASSERT_TRUE(gallery->ShowPage(0));
        gallery->NextPage();
        seen.push_back(gallery->CurrentPage());
        gallery->PreviousPage();
        seen.push_back(gallery->CurrentPage());
        EXPECT_FALSE(gallery->ShowPage(1));
        seen.push_back(gallery->CurrentPage());
        gallery->SetPages({});
        EXPECT_FALSE(gallery->ShowPage(0));
        gallery->NextPage();
        reported = log.Text();
    });
    EXPECT_EQ(seen, (std::vector<int>{2, 0, 0})) << "the broken entry is passed over both ways";
    EXPECT_NE(reported.find("m_pages[1]: names no template"), std::string::npos) << reported;
}

TEST_F(KitGalleryTest, EveryPageOpensWithoutAnError) {
    // Run() fails the test on any error logged; each page gets a second.
    int pages = 0, shown = 0;
    Run(5 + 60 * 24, [&](eng::Application& app, int frame) {
        KitGallery* gallery = app.GetWorld().FindObjectOfType<KitGallery>();
        if (!gallery || frame < 5) return;
        pages = gallery->PageCount();
        if ((frame - 5) % 60 == 0 && (frame - 5) / 60 < pages) {
            ASSERT_TRUE(gallery->ShowPage((frame - 5) / 60));
            EXPECT_FALSE(gallery->CurrentTitle().empty());
            ++shown;
        }
    });
    EXPECT_GE(pages, 6);
    EXPECT_EQ(shown, pages) << "the run was too short for every page";
}

// The live ranking after its first second: eight named entrants and the local player below the
// visible rows, in the extra row with its true position.
TEST_F(KitGalleryTest, RankingPagePicture) {
    ExpectPagePicture("Prefabs/Kit/RankingPage", 75, "kit_ranking_540x960", [](eng::World& world, int) {
        KitGallery* gallery = world.FindObjectOfType<KitGallery>();
        ASSERT_NE(gallery, nullptr);
        ASSERT_EQ(gallery->CurrentTitle(), "RANKING");
    });
}

// The experience bar after two presses of +150 XP: two levels up, the banner showing.
TEST_F(KitGalleryTest, ExperiencePagePicture) {
    ExpectPagePicture("Prefabs/Kit/ExperiencePage", 60, "kit_experience_540x960", [](eng::World& world, int frame) {
        eng::GameObject* button = world.Find("UICanvas/Gallery/Page/ExperiencePage/Give150");
        ASSERT_NE(button, nullptr);
        if (frame == 0 || frame == 10) Queue(world, eng::PointerEvent::Type::Down, CentreOf(*button));
        if (frame == 1 || frame == 11) Queue(world, eng::PointerEvent::Type::Up, CentreOf(*button));
    });
}

}  // namespace
