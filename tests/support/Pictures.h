#pragma once
// Rendered pictures in tests: compared pixel by pixel, with a reference PNG committed beside the
// test or with another picture of the same frame. LATHER_UPDATE_GOLDEN=1 makes the reference
// checks write new references instead (look at them before committing them).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/render/RenderTypes.h"

namespace testkit {

// How far apart two pixels are: their largest channel difference over red, green, blue and
// alpha, or the sum of their red, green and blue differences.
enum class PixelMeasure { LargestChannel, ColourSum };

// Two pixels differ when their distance is above `atMost` (0..255 per channel).
struct PixelTolerance {
    PixelMeasure measure = PixelMeasure::LargestChannel;
    int atMost = 24;
};

struct PictureDifference {
    bool sameSize = false;      // false also for a picture whose pixels do not fill its size
    int width = 0, height = 0;  // of both pictures, when of the same size
    size_t differing = 0;
    double meanAbsDiff = 0.0;   // per channel, over every channel of every pixel
    std::vector<uint8_t> mask;  // 1 where the pictures differ, one a pixel, rows from the top

    size_t Pixels() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
    double DifferingFraction() const;
};

// Empty mask and sameSize false when the sizes differ.
PictureDifference Compare(const eng::Image& actual, const eng::Image& expected, PixelTolerance tolerance = {});

// `actual` faded to grey with the differing pixels in full red, to see where a failure lies.
eng::Image DiffPicture(const eng::Image& actual, const PictureDifference& difference);

// How far a render may stray from its reference. Software rasterizers differ slightly between
// versions; a missing or moved object does not pass.
struct ReferenceTolerance {
    double maxMeanAbsDiff = 1.0;           // per channel, 0..255
    double maxDifferingFraction = 0.0005;  // share of the pixels that differ
    PixelTolerance pixel;
};

// Whether LATHER_UPDATE_GOLDEN=1 asks for new references.
bool UpdatingReferences();

// Fails the test (non-fatally) when `actual` strays from the PNG `reference` beyond `tolerance`,
// or when the reference cannot be read or is of another size; then writes NAME_actual.png (this
// render) and NAME_diff.png (where it differs) beside the reference and names both. A passing
// check removes such files left by an earlier failure. Under LATHER_UPDATE_GOLDEN=1 it writes
// `actual` as the reference and skips the test instead.
void ExpectMatchesReference(const eng::Image& actual, const std::filesystem::path& reference,
                            const ReferenceTolerance& tolerance = {});

// How a text reads on a real frame (WCAG relative luminance and contrast ratio).
double RelativeLuminance(const uint8_t* rgb);
// The cores of a text's letters: pixels where the picture with the text differs from the same
// picture without it at least `share` as much as where it differs most (anti-aliased edges left
// out). Empty when the text changes nothing.
std::vector<uint8_t> LetterCores(const eng::Image& withText, const eng::Image& withoutText, double share = 0.85);
struct TextContrast {
    double ratio = 0;  // the 10th percentile over the cores
    int pixels = 0;    // cores measured
};
// The contrast between `frame` and `behind` (the same frame without the text) at the cores.
TextContrast MeasureTextContrast(const eng::Image& frame, const eng::Image& behind, const std::vector<uint8_t>& cores);

}  // namespace testkit
