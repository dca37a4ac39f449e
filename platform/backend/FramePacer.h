#pragma once
// How long a windowed frame waits before the next one starts. A display whose vsync is honoured
// paces the frames itself (the buffer swap blocks); elsewhere (a virtual X server, a driver that
// ignores the swap interval) frames would run as fast as the CPU allows, so the pacer sleeps out
// the rest of each frame to a target rate. Without a rate asked for, the first frames run
// unpaced and show whether the swap waits for the display.
//
//   pacer.Configure(/*askedRate*/ 0, /*vsync*/ true, /*refreshRate*/ 60);
//   ... after each presented frame:
//   sleep_for(pacer.SleepFor(secondsSinceTheFrameBegan));
#include <vector>

namespace eng {

class FramePacer {
public:
    static constexpr int kDefaultRate = 60;
    // Frames watched before deciding whether the swap waits for the display.
    static constexpr int kProbeFrames = 30;

    // askedRate > 0: never faster than that (the player's --fps, or the game's own target).
    // 0: the display's pace where vsync holds, else kDefaultRate. refreshRate 0: unknown.
    void Configure(int askedRate, bool vsync, int refreshRate);
    // The seconds to sleep after a frame whose own work (update, draw and swap) took `elapsed`.
    double SleepFor(double elapsed);

    // The rate frames are held to (0 while the display paces them, or while still probing).
    int Rate() const { return m_rate; }
    bool Probing() const { return m_probing; }

private:
    int m_rate = kDefaultRate;
    int m_refreshRate = 0;
    bool m_probing = false;
    std::vector<double> m_samples;
};

}  // namespace eng
