// The kit gallery scene run by the application loop: it opens on its first page, its buttons,
// pressed through the real input path, page forwards and back with wrap-around, every page
// opens without an error, and two pages draw their committed pictures (LATHER_UPDATE_GOLDEN=1
// writes new references instead; look at them before committing).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/gallery/KitGallery.h"
#include "platform/backend/Application.h"
#include "platform/backend/OffscreenDisplay.h"
#include "platform/content/Prefab.h"
#include "platform/content/Resources.h"
#include "platform/content/SceneManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/graphics/RenderSystem.h"
#include "platform/render/RenderTypes.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "tests/support/GameLaunch.h"
#include "tests/support/Pictures.h"
#include "tests/support/Pointer.h"
#include "ui/kit/RandomAINameManager.h"

namespace fs = std::filesystem;

namespace {

class KitGalleryTest : public ::testing::Test {
protected:
    KitGalleryTest() {
        // The name lists are shuffled in place for the process; each test starts from their order.
        PLGameplay::RandomAINameManager::ResetForTests();
    }

    // Runs the Kit scene for `frames` frames; `each` runs before every frame with the frame's number.
    void Run(int frames, const std::function<void(eng::Application&, int)>& each, bool offscreen = false) {
        eng::LogCapture log;
        eng::AppOptions options;
        options.headless = true;
        options.offscreen = offscreen;
        options.dataDir = fresh.DataDir();
        options.frames = frames;
        {
            testkit::GameLaunch launch(options);
            ASSERT_TRUE(launch.Start());
            if (offscreen && !launch.DrawsWithGl()) {
                skipped = true;
                return;
            }
            int frame = 0;
            launch.App().beforeFrame = [&](eng::Application& a) { each(a, frame++); };
            ASSERT_TRUE(eng::SceneManager::LoadScene("Kit"));
            EXPECT_EQ(launch.App().Run(), 0);
        }
        if (log.Count(eng::LogLevel::Error) > 0) ADD_FAILURE() << "errors in the log:\n" << log.Text();
    }

    // Shows the page template `page` as the gallery's only page (so pages added to the gallery
    // leave the picture as it is), lets `act` drive it (before every frame, with the frames since
    // the page opened) for `frames` frames, and compares the last picture with the reference.
    void ExpectPagePicture(const std::string& page, int frames, const std::string& name,
                           const std::function<void(eng::World&, int)>& act = {});

    testkit::FreshGame fresh{"kit", testkit::Haptics::Platform};
    bool skipped = false;
};

using testkit::CentreOf;
using testkit::QueuePointer;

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
        if (within == 0) QueuePointer(world, eng::PointerEvent::Type::Down, CentreOf(*button));
        if (within == 1) QueuePointer(world, eng::PointerEvent::Type::Up, CentreOf(*button));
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

void KitGalleryTest::ExpectPagePicture(const std::string& page, int frames, const std::string& name,
                                       const std::function<void(eng::World&, int)>& act) {
    const fs::path picture = fresh.DataDir() / (name + ".png");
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
    testkit::ExpectMatchesReference(image, fs::path(LATHER_APP_TEST_DIR) / "golden" / (name + ".png"));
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
        if (within == 2) QueuePointer(world, eng::PointerEvent::Type::Down, from);
        if (within == 3) QueuePointer(world, eng::PointerEvent::Type::Move, (from + to) * 0.5f);
        if (within == 4) QueuePointer(world, eng::PointerEvent::Type::Up, to);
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

// The timer page's count-down (SECONDS): TIME UP shows only once the count-down has ended (its
// display reads 0 and the finished count has gone up), never while a second is still left.
TEST_F(KitGalleryTest, TheTimerPageSaysTimeUpOnlyWhenTheCountDownHasEnded) {
    int seenTimeUp = 0, timerPage = -1;
    Run(5 + 30 * 9, [&](eng::Application& app, int frame) {
        eng::World& world = app.GetWorld();
        KitGallery* gallery = world.FindObjectOfType<KitGallery>();
        if (!gallery || frame < 5) return;
        if (timerPage < 0) {
            for (int i = 0; i < gallery->PageCount() && timerPage < 0; ++i)
                if (gallery->ShowPage(i) && gallery->CurrentTitle() == "TIMER") timerPage = i;
            ASSERT_GE(timerPage, 0) << "no timer page";
            return;
        }
        eng::GameObject* flash = world.Find("UICanvas/Gallery/Page/TimerPage/TimeUp");
        eng::Transform* banner = flash ? flash->GetTransform().Find("Banner") : nullptr;
        eng::GameObject* timeUp = banner ? &banner->GetGameObject() : nullptr;
        eng::GameObject* display = world.Find("UICanvas/Gallery/Page/TimerPage/CountDown/Timer");
        eng::GameObject* finished = world.Find("UICanvas/Gallery/Page/TimerPage/Finished");
        ASSERT_TRUE(timeUp && display && finished);
        std::vector<eng::Text*> shown, count;
        display->GetComponentsInChildren(shown);
        finished->GetComponentsInChildren(count);
        ASSERT_FALSE(shown.empty());
        ASSERT_FALSE(count.empty());
        if (!timeUp->ActiveInHierarchy()) return;
        ++seenTimeUp;
        EXPECT_EQ(shown.front()->GetText(), "0") << "frame " << frame;
        EXPECT_NE(count.front()->GetText().find("finished: "), std::string::npos);
        EXPECT_EQ(count.front()->GetText().find("finished: 0"), std::string::npos) << "frame " << frame;
    });
    EXPECT_GT(seenTimeUp, 0) << "TIME UP never showed";
}

// The gallery's header (title and caption) and footer (page number, buttons) stand out 4.5 : 1
// on every page, whatever the page draws behind them (a 3D plane, a beige backdrop).
TEST_F(KitGalleryTest, HeaderAndFooterTextsReadOnEveryPage) {
    struct Seen {
        std::string what;
        testkit::TextContrast contrast;
    };
    std::vector<Seen> seen;
    eng::AppOptions options;
    options.headless = true;
    options.offscreen = true;
    options.dataDir = fresh.DataDir();
    options.frames = 5 + 40 * 12;
    testkit::GameLaunch launch(options);
    ASSERT_TRUE(launch.Start());
    if (!launch.DrawsWithGl()) GTEST_SKIP() << "no offscreen GL here";
    auto* display = dynamic_cast<eng::OffscreenDisplay*>(launch.App().Display());
    ASSERT_NE(display, nullptr);
    int frame = 0, page = 0;
    launch.App().beforeFrame = [&](eng::Application& app) {
        eng::World& world = app.GetWorld();
        KitGallery* gallery = world.FindObjectOfType<KitGallery>();
        if (!gallery || frame++ < 5) return;
        if (page >= gallery->PageCount()) {
            world.RequestQuit();
            return;
        }
        if ((frame - 5) % 40 == 1) {
            gallery->ShowPage(page);
            return;
        }
        if ((frame - 5) % 40 != 30) return;
        // The last frame drawn, and each text of the bars taken out of it in turn.
        const eng::Image with = display->ReadPixels();
        for (const char* bar : {"UICanvas/Gallery/Header", "UICanvas/Gallery/Footer"}) {
            eng::GameObject* root = world.Find(bar);
            ASSERT_NE(root, nullptr) << bar;
            std::vector<eng::Text*> texts;
            root->GetComponentsInChildren(texts);
            for (eng::Text* text : texts) {
                text->SetEnabled(false);
                launch.Runtime().Render().Render(world);
                const eng::Image without = display->ReadPixels();
                text->SetEnabled(true);
                launch.Runtime().Render().Render(world);
                seen.push_back(
                    {gallery->CurrentTitle() + ": " + text->GetGameObject().Name() + " \"" + text->GetText() + "\"",
                     testkit::MeasureTextContrast(with, without, testkit::LetterCores(with, without))});
            }
        }
        ++page;
    };
    ASSERT_TRUE(eng::SceneManager::LoadScene("Kit"));
    EXPECT_EQ(launch.App().Run(), 0);
    launch.App().beforeFrame = nullptr;
    EXPECT_GE(seen.size(), 11u * 5);
    for (const Seen& s : seen) {
        EXPECT_GT(s.contrast.pixels, 20) << s.what;
        EXPECT_GE(s.contrast.ratio, 4.5) << s.what;
    }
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
        if (frame == 0 || frame == 10) QueuePointer(world, eng::PointerEvent::Type::Down, CentreOf(*button));
        if (frame == 1 || frame == 11) QueuePointer(world, eng::PointerEvent::Type::Up, CentreOf(*button));
    });
}

}  // namespace
