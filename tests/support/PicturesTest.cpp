// The picture checks on small made-up pictures: where the per-pixel tolerance draws the line,
// and what a reference check reports, writes and skips.
#include "tests/support/Pictures.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A grey picture with a dark square whose corner is at (x, y).
eng::Image Square(int x, int y, int width = 64, int height = 48) {
    eng::Image image;
    image.width = width;
    image.height = height;
    // Fills alpha with 200 too, and the square below leaves alpha alone, so it is 200 everywhere.
    image.pixels.assign(static_cast<size_t>(width) * height * 4, 200);
    // The square is 12 x 12 and is cut off at the right and bottom edges.
    for (int row = y; row < y + 12 && row < height; ++row)
        for (int column = x; column < x + 12 && column < width; ++column) {
            uint8_t* p = image.At(column, row);
            p[0] = 20;
            p[1] = 40;
            p[2] = 60;
        }
    return image;
}

// Each case shifts the channels of a single pixel by its deltas and compares the result with the
// untouched picture, so the count and the mask show on which side of the tolerance that one pixel
// falls.
TEST(PictureCompare, EachMeasureDrawsTheLineAtItsTolerance) {
    struct Case {
        const char* what;
        int dr, dg, db, da;
        testkit::PixelTolerance tolerance;
        bool differs;
    };
    using testkit::PixelMeasure;
    // An empty tolerance is the default: largest channel, at most 24. The colour sums sit on
    // either side of 23: 8 + 8 + 7 = 23 agrees, 8 + 8 + 8 = 24 differs.
    const Case cases[] = {
        {"the same", 0, 0, 0, 0, {}, false},
        {"one channel at the tolerance", 0, 24, 0, 0, {}, false},
        {"one channel past it", 0, 0, 25, 0, {}, true},
        {"alpha alone past it", 0, 0, 0, 25, {}, true},
        {"every channel at it", 24, 24, 24, 24, {}, false},
        {"colour sum at it", 8, 8, 7, 0, {PixelMeasure::ColourSum, 23}, false},
        {"colour sum past it", 8, 8, 8, 0, {PixelMeasure::ColourSum, 23}, true},
        {"colour sum leaves alpha out", 0, 0, 0, 50, {PixelMeasure::ColourSum, 23}, false},
        {"a darker pixel counts as a lighter one", -30, 0, 0, 0, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const eng::Image expected = Square(10, 10);
        eng::Image actual = expected;
        // Outside the square, which covers 10..21 both ways, so each channel starts at 200. The
        // deltas from -30 to 50 give 170 to 250, and no byte wraps around.
        uint8_t* p = actual.At(30, 5);
        const int delta[4] = {c.dr, c.dg, c.db, c.da};
        for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(p[i] + delta[i]);
        const testkit::PictureDifference d = testkit::Compare(actual, expected, c.tolerance);
        ASSERT_TRUE(d.sameSize);
        EXPECT_EQ(d.differing, c.differs ? 1u : 0u);
        ASSERT_EQ(d.mask.size(), 64u * 48u);
        // One entry a pixel, row by row: row 5, column 30 is entry 350.
        EXPECT_EQ(d.mask[5 * 64 + 30], c.differs ? 1 : 0);
        // Only dr is ever negative in the table, so it alone needs abs. Alpha counts here even
        // when the measure leaves it out: a delta of 50 gives 50 / 12288.
        EXPECT_NEAR(d.meanAbsDiff, (std::abs(c.dr) + c.dg + c.db + c.da) / (64.0 * 48.0 * 4.0), 1e-12);
    }
}

TEST(PictureCompare, PicturesOfAnotherSizeOrWithTooFewPixelsDoNotCompare) {
    const eng::Image expected = Square(0, 0);
    eng::Image truncated = expected;
    truncated.pixels.resize(truncated.pixels.size() - 4);
    // The 48 x 64 picture has as many pixels as the 64 x 48 one, so comparing pixel counts would
    // not tell them apart. The truncated one claims the right size but is one pixel short.
    for (const eng::Image& actual : {Square(0, 0, 48, 64), Square(0, 0, 64, 47), truncated, eng::Image{}}) {
        const testkit::PictureDifference d = testkit::Compare(actual, expected);
        EXPECT_FALSE(d.sameSize);
        EXPECT_TRUE(d.mask.empty());
        // The refused comparison's empty mask yields an empty picture. For the empty image the
        // mask's size would match, so there the check for a well-formed picture stops it.
        EXPECT_TRUE(testkit::DiffPicture(actual, d).pixels.empty());
    }
}

// A reference check run with its results caught, in a directory of its own.
class ReferenceCheck : public ::testing::Test {
protected:
    ReferenceCheck() {
        // Remembered and then cleared, so that a run asked to update references still compares
        // here. The optional keeps an unset variable apart from one set to an empty string.
        if (const char* update = std::getenv("LATHER_UPDATE_GOLDEN")) previousUpdate = update;
        ::unsetenv("LATHER_UPDATE_GOLDEN");
        dir = fs::temp_directory_path() / ("lather-pictures-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // These calls throw on failure, so no test starts in a directory that could not be
        // prepared.
        fs::remove_all(dir);
        fs::create_directories(dir);
        reference = dir / "square.png";
    }
    ~ReferenceCheck() override {
        // Puts the variable back as it was found, also after a test that set it.
        if (previousUpdate) ::setenv("LATHER_UPDATE_GOLDEN", previousUpdate->c_str(), 1);
        else ::unsetenv("LATHER_UPDATE_GOLDEN");
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // The check's results: what it reported, not failing this test.
    std::vector<::testing::TestPartResult> Check(const eng::Image& actual) {
        ::testing::TestPartResultArray caught;
        {
            ::testing::ScopedFakeTestPartResultReporter catcher(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &caught);
            // While the catcher lives, failures and skips on this thread go to `caught` instead of
            // to the running test; the inner block ends that before the results are read.
            testkit::ExpectMatchesReference(actual, reference);
        }
        // Copied out because a TestPartResultArray cannot itself be copied or returned.
        std::vector<::testing::TestPartResult> results;
        for (int i = 0; i < caught.size(); ++i) results.push_back(caught.GetTestPartResult(i));
        return results;
    }
    static std::string Message(const std::vector<::testing::TestPartResult>& results) {
        // Empty unless there is exactly one result, so a search for text in it also fails when
        // nothing or too much was reported.
        return results.size() == 1 ? results[0].message() : std::string();
    }

    fs::path Actual() const { return dir / "square_actual.png"; }
    fs::path Diff() const { return dir / "square_diff.png"; }

    fs::path dir, reference;
    std::optional<std::string> previousUpdate;
};

TEST_F(ReferenceCheck, TheSameOrSlightlyNoisyPicturePassesAndClearsWhatAFailureLeft) {
    ASSERT_TRUE(Square(10, 10).WritePng(reference.string()));
    // Stands in for what an earlier failure left; the passing check must delete both files.
    ASSERT_TRUE(Square(0, 0).WritePng(Actual().string()));
    ASSERT_TRUE(Square(0, 0).WritePng(Diff().string()));
    EXPECT_EQ(Check(Square(10, 10)).size(), 0u);
    EXPECT_FALSE(fs::exists(Actual()));
    EXPECT_FALSE(fs::exists(Diff()));

    // Every colour channel off by 1 (within the mean), and 1 pixel in 3072 far off (within the share).
    eng::Image noisy = Square(10, 10);
    for (size_t i = 0; i < noisy.pixels.size(); ++i)
        if (i % 4 != 3) noisy.pixels[i] = static_cast<uint8_t>(noisy.pixels[i] - 1);
    // From 199 to 0, which is 200 away from the reference. The mean is 0.75 from the colour
    // channels being off by 1, plus about 0.016 from this pixel, still under 1. The share is 1 /
    // 3072, about 0.00033, under 0.0005.
    noisy.At(60, 40)[0] = 0;
    EXPECT_EQ(Check(noisy).size(), 0u) << Message(Check(noisy));
}

TEST_F(ReferenceCheck, AMovedObjectFailsAndLeavesTheRenderAndTheDifferenceBesideTheReference) {
    ASSERT_TRUE(Square(10, 10).WritePng(reference.string()));
    // One pixel to the right: column 10 turns to background and column 22 turns dark, 12 rows
    // each. The mean comes to 24 * 480 / 12288 = 0.94, under its limit of 1, so it is the share,
    // 24 / 3072 = 0.0078, that fails the check.
    const eng::Image moved = Square(11, 10);
    const std::vector<::testing::TestPartResult> results = Check(moved);
    ASSERT_EQ(results.size(), 1u);
    // Nonfatal, so a test with several pictures can go on to check the rest.
    EXPECT_TRUE(results[0].nonfatally_failed());
    const std::string message = Message(results);
    EXPECT_NE(message.find("differs from " + reference.string()), std::string::npos) << message;
    // One column leaves, one arrives: 24 of 3072 pixels.
    EXPECT_NE(message.find("24 of 3072 pixels differ"), std::string::npos) << message;
    EXPECT_NE(message.find(Actual().string()), std::string::npos) << message;
    EXPECT_NE(message.find(Diff().string()), std::string::npos) << message;

    eng::Image written, diff;
    ASSERT_TRUE(eng::Image::LoadPng(Actual().string(), written));
    // The bytes survive the trip through the file, alpha of 200 included.
    EXPECT_EQ(written.pixels, moved.pixels);
    ASSERT_TRUE(eng::Image::LoadPng(Diff().string(), diff));
    ASSERT_EQ(diff.width, 64);
    const uint8_t* left = diff.At(10, 15);  // the column the square left
    const uint8_t* inside = diff.At(15, 15);
    EXPECT_EQ((std::array<int, 3>{left[0], left[1], left[2]}), (std::array<int, 3>{255, 0, 0}));
    // (15, 15) lies in both squares, so it is drawn as pale grey with green at 169, where a marked
    // pixel has 0.
    EXPECT_NE(inside[1], 0) << "pixels that agree are not marked";
}

TEST_F(ReferenceCheck, AMissingOrDifferentlySizedReferenceFailsAndKeepsTheRender) {
    // No reference has been written yet, so the load fails and the render is kept for a look.
    std::string message = Message(Check(Square(10, 10)));
    EXPECT_NE(message.find("LATHER_UPDATE_GOLDEN=1 makes it"), std::string::npos) << message;
    EXPECT_TRUE(fs::exists(Actual()));

    // Now there is a reference, but of another height: the check reports both sizes and compares
    // no pixels.
    ASSERT_TRUE(Square(10, 10, 64, 64).WritePng(reference.string()));
    message = Message(Check(Square(10, 10)));
    EXPECT_NE(message.find("is 64x64, this render 64x48"), std::string::npos) << message;
}

TEST_F(ReferenceCheck, UpdatingWritesTheRenderAsTheReferenceAndSkips) {
    // An older, different picture, so the passing check further down shows that it was
    // overwritten.
    ASSERT_TRUE(Square(0, 0).WritePng(reference.string()));
    ::setenv("LATHER_UPDATE_GOLDEN", "1", 1);
    const std::vector<::testing::TestPartResult> results = Check(Square(10, 10));
    ::unsetenv("LATHER_UPDATE_GOLDEN");
    ASSERT_EQ(results.size(), 1u);
    // The skip is caught as a result like any other, so it does not skip this test.
    EXPECT_TRUE(results[0].skipped()) << Message(results);
    EXPECT_EQ(Check(Square(10, 10)).size(), 0u) << "the new reference is the render";

    // Any other value compares as usual.
    ::setenv("LATHER_UPDATE_GOLDEN", "0", 1);
    // The reference is now the square at (10, 10), so this one must fail, which shows that "0"
    // does not ask for an update.
    EXPECT_EQ(Check(Square(0, 0)).size(), 1u);
}

}  // namespace
