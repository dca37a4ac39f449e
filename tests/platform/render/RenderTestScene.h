#pragma once
// A small scene of the game's kind, shared by the screenshot test and the benchmark: floor,
// podium and turntable, an object covered in 1,000 suds, a hose with its line and a water
// burst, coins, and a UI with a progress fill, an icon, a button and texts.
#include "platform/render/Font.h"
#include "platform/render/Frame.h"

namespace eng::testscene {

constexpr int kWidth = 540;
constexpr int kHeight = 960;
constexpr int kSudCount = 1000;

// Builds the frame; `font` may be null (the scene then has no text).
Frame Build(const std::shared_ptr<Font>& font);

}  // namespace eng::testscene
