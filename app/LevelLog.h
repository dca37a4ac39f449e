#pragma once
// --level-lines: the autoplay's line for every level a player finishes by hand, on standard
// output (a browser's console), e.g.
//   LEVEL 1 : RUBBER DUCK  suds 313  soap 3.0 s  wash 20.4 s  reward $100  balance $100
// Times are game seconds, from the start of soaping to its end and from there to the last sud.
// The phases go to the log as they happen: "[LEVEL] loaded LEVEL 2 : TOY CAR  balance $100" (each
// object loaded), "[LEVEL] soaped", "[LEVEL] clean", "[LEVEL] complete".
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/Autoplay.h"

namespace game {

class LevelLog {
public:
    LevelLog();
    ~LevelLog();
    LevelLog(const LevelLog&) = delete;
    LevelLog& operator=(const LevelLog&) = delete;

    std::function<void(const std::string&)> onLevelLine;
    int Lines() const { return m_lines; }

private:
    void OnGameStarted();
    void OnFinishedSoaping();
    void OnFullyCleaned();
    void OnLevelComplete();
    void OnObjectLoaded();

    AutoplayLevel m_current;
    double m_soapStart = 0.0;
    double m_washStart = 0.0;
    bool m_started = false;
    bool m_completed = false;
    int m_lines = 0;
};

// --frame-times: after each level's washing, the engine's frame time over its washing frames
// (World::Step, the engine's own timer), e.g.
//   LEVEL 1 washing: 1218 frames, engine frame 2.41 ms mean, 3.10 ms 95th percentile
// The same run on two builds (a seed and --fixed-dt) compares them frame for frame.
class WashFrameTimes {
public:
    WashFrameTimes();
    ~WashFrameTimes();
    WashFrameTimes(const WashFrameTimes&) = delete;
    WashFrameTimes& operator=(const WashFrameTimes&) = delete;

    // Reads each frame's time before the next (keeps the application's earlier beforeFrame).
    void Attach(eng::Application& app);

private:
    void OnFinishedSoaping() { m_washing = true; }
    void OnFullyCleaned();

    std::vector<double> m_frames;
    bool m_washing = false;
    int m_level = 0;
};

}  // namespace game
