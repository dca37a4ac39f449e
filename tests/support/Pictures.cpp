/*
 * Compares a rendered picture with a stored reference and measures how readable drawn text is. For
 * references, Compare fills a mask of differing pixels and two overall figures,
 * ExpectMatchesReference judges these against its limits, and on a failure the render and a marked
 * copy from DiffPicture are written for a person to look at. For text, LetterCores picks the
 * pixels that text changed strongly, and MeasureTextContrast takes that mask with the frame and
 * its background. Pictures hold four bytes per pixel, and masks one entry per pixel, row by row.
 */
#include "tests/support/Pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace testkit {
namespace {

// Compare and DiffPicture index the pixel bytes without further checks, so the buffer must hold
// exactly width * height * 4 bytes.
bool WellFormed(const eng::Image& image) {
    return image.width > 0 && image.height > 0 &&
           image.pixels.size() == static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4;
}

// For "menu.png" and "_diff" this gives "menu_diff.png" in the same folder.
fs::path Beside(const fs::path& reference, const char* suffix) {
    return reference.parent_path() / (reference.stem().string() + suffix + ".png");
}

// Writes `image` beside the reference, or into the test's temporary directory where the
// reference's folder cannot be written; the path written, or empty.
fs::path WriteForLooking(const eng::Image& image, const fs::path& reference, const char* suffix) {
    for (const fs::path& path :
         {Beside(reference, suffix), fs::path(::testing::TempDir()) / Beside(reference, suffix).filename()})
        if (image.WritePng(path.string())) return path;
    return {};
}

std::string Named(const fs::path& path) { return path.empty() ? std::string("(could not be written)") : path.string(); }

}  // namespace

double PictureDifference::DifferingFraction() const {
    return Pixels() ? static_cast<double>(differing) / static_cast<double>(Pixels()) : 0.0;
}

// Unusable or unequal pictures return before sameSize is set, so callers test that first. The
// limit is exclusive: with ColourSum and atMost 23, channel changes of 10, 10 and 4 add up to 24
// and mark the pixel, while LargestChannel sees only 10 and does not. Alpha counts towards the
// largest channel and the mean, but not towards the colour sum.
PictureDifference Compare(const eng::Image& actual, const eng::Image& expected, PixelTolerance tolerance) {
    PictureDifference result;
    if (!WellFormed(actual) || !WellFormed(expected) || actual.width != expected.width ||
        actual.height != expected.height)
        return result;
    result.sameSize = true;
    result.width = actual.width;
    result.height = actual.height;
    result.mask.assign(result.Pixels(), 0);
    double sum = 0.0;
    for (size_t i = 0; i < result.Pixels(); ++i) {
        const uint8_t* a = &actual.pixels[i * 4];
        const uint8_t* e = &expected.pixels[i * 4];
        int largest = 0, colour = 0;
        for (int c = 0; c < 4; ++c) {
            const int d = std::abs(int(a[c]) - int(e[c]));
            sum += d;
            largest = std::max(largest, d);
            if (c < 3) colour += d;
        }
        const int distance = tolerance.measure == PixelMeasure::LargestChannel ? largest : colour;
        if (distance > tolerance.atMost) {
            result.mask[i] = 1;
            ++result.differing;
        }
    }
    // Averaged over channels, not pixels: one channel off by 8 in a two-pixel picture gives 8 / 8
    // = 1.
    result.meanAbsDiff = sum / static_cast<double>(result.Pixels() * 4);
    return result;
}

eng::Image DiffPicture(const eng::Image& actual, const PictureDifference& difference) {
    eng::Image out;
    if (!WellFormed(actual) || difference.mask.size() != actual.pixels.size() / 4) return out;
    out = actual;
    for (size_t i = 0; i < difference.mask.size(); ++i) {
        uint8_t* p = &out.pixels[i * 4];
        if (difference.mask[i]) {
            p[0] = 255;
            p[1] = p[2] = 0;
        } else {
            // Matching pixels become a pale grey between 160 (black) and 223 (white, 160 + 255 /
            // 4), so the picture stays recognisable while the red stands out.
            const int grey = (p[0] * 3 + p[1] * 6 + p[2]) / 10;
            p[0] = p[1] = p[2] = static_cast<uint8_t>(160 + grey / 4);
        }
        p[3] = 255;
    }
    return out;
}

bool UpdatingReferences() {
    const char* update = std::getenv("LATHER_UPDATE_GOLDEN");
    return update && std::string(update) == "1";
}

// In update mode the render becomes the reference and the test is skipped, so such a run doesn't
// count as a match. Otherwise a reference that cannot be loaded is a failure, with the render
// written out for inspection.
void ExpectMatchesReference(const eng::Image& actual, const fs::path& reference, const ReferenceTolerance& tolerance) {
    std::string error;
    if (UpdatingReferences()) {
        std::error_code ec;
        fs::create_directories(reference.parent_path(), ec);
        ASSERT_TRUE(actual.WritePng(reference.string(), &error)) << error;
        GTEST_SKIP() << "reference written to " << reference.string();
    }
    eng::Image expected;
    if (!eng::Image::LoadPng(reference.string(), expected, &error)) {
        ADD_FAILURE() << error << " (LATHER_UPDATE_GOLDEN=1 makes it); this render: "
                      << Named(WriteForLooking(actual, reference, "_actual"));
        return;
    }
    const PictureDifference difference = Compare(actual, expected, tolerance.pixel);
    if (!difference.sameSize) {
        ADD_FAILURE() << reference.string() << " is " << expected.width << "x" << expected.height << ", this render "
                      << actual.width << "x" << actual.height
                      << "; this render: " << Named(WriteForLooking(actual, reference, "_actual"));
        return;
    }
    const double fraction = difference.DifferingFraction();
    // Either limit alone fails the test: the mean catches a faint shift over the whole picture,
    // the fraction a strong change in a small part. A value equal to its limit passes.
    if (difference.meanAbsDiff > tolerance.maxMeanAbsDiff || fraction > tolerance.maxDifferingFraction) {
        std::ostringstream message;
        message << "differs from " << reference.string() << ": mean abs diff " << difference.meanAbsDiff << " (at most "
                << tolerance.maxMeanAbsDiff << "), " << difference.differing << " of " << difference.Pixels()
                << " pixels differ by more than " << tolerance.pixel.atMost << " (" << fraction * 100.0
                << " %, at most " << tolerance.maxDifferingFraction * 100.0 << " %)"
                << "; this render: " << Named(WriteForLooking(actual, reference, "_actual"))
                << ", where it differs: " << Named(WriteForLooking(DiffPicture(actual, difference), reference, "_diff"))
                << " (LATHER_UPDATE_GOLDEN=1 takes this render as the reference)";
        ADD_FAILURE() << message.str();
        return;
    }
    // A match clears the pictures an earlier failure left beside the reference. The error code
    // keeps remove from throwing, and a file that isn't there is no error.
    std::error_code ec;
    fs::remove(Beside(reference, "_actual"), ec);
    fs::remove(Beside(reference, "_diff"), ec);
}

// Undoes the sRGB curve for each channel before weighting, as light adds up linearly; black gives
// 0 and white 1. Alpha is ignored.
double RelativeLuminance(const uint8_t* rgb) {
    auto lin = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(rgb[0] / 255.0) + 0.7152 * lin(rgb[1] / 255.0) + 0.0722 * lin(rgb[2] / 255.0);
}

namespace {
int ColourDistance(const uint8_t* a, const uint8_t* b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}
}  // namespace

// The largest colour change in the frame stands for fully covered text, and pixels reaching
// `share` of it are kept. With a largest change of 200 and a share of 0.8, a pixel needs 160,
// which leaves out softly blended letter edges.
std::vector<uint8_t> LetterCores(const eng::Image& withText, const eng::Image& withoutText, double share) {
    if (withText.width != withoutText.width || withText.height != withoutText.height) return {};
    int most = 0;
    for (int y = 0; y < withText.height; ++y)
        for (int x = 0; x < withText.width; ++x)
            most = std::max(most, ColourDistance(withText.At(x, y), withoutText.At(x, y)));
    // So small a change counts as no visible text; the empty mask then gives MeasureTextContrast
    // nothing to measure.
    if (most <= 24) return {};
    std::vector<uint8_t> cores(static_cast<size_t>(withText.width) * withText.height, 0);
    for (int y = 0; y < withText.height; ++y)
        for (int x = 0; x < withText.width; ++x)
            cores[static_cast<size_t>(y) * withText.width + x] =
                ColourDistance(withText.At(x, y), withoutText.At(x, y)) >= most * share ? 1 : 0;
    return cores;
}

TextContrast MeasureTextContrast(const eng::Image& frame, const eng::Image& behind, const std::vector<uint8_t>& cores) {
    std::vector<double> ratios;
    if (cores.size() == static_cast<size_t>(frame.width) * frame.height && frame.width == behind.width &&
        frame.height == behind.height)
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                if (!cores[static_cast<size_t>(y) * frame.width + x]) continue;
                const double a = RelativeLuminance(frame.At(x, y)), b = RelativeLuminance(behind.At(x, y));
                // The lighter of the two goes on top, so light text on dark and dark on light
                // score alike: 1 for equal luminance, 1.05 / 0.05 = 21 for black against white.
                ratios.push_back((std::max(a, b) + 0.05) / (std::min(a, b) + 0.05));
            }
    std::sort(ratios.begin(), ratios.end());
    TextContrast c;
    c.pixels = static_cast<int>(ratios.size());
    // Takes a low ratio rather than the average, so poorly readable parts aren't hidden by good
    // ones, yet a few stray pixels don't decide. Of 50 sorted ratios it is the sixth lowest; with
    // fewer than ten, the lowest.
    c.ratio = ratios.empty() ? 0.0 : ratios[ratios.size() / 10];
    return c;
}

}  // namespace testkit
