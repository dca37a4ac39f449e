#pragma once
// Usage statistics kept in the "BUCKET_USE_STATS" bucket: boots and sessions (in all and for
// this version), the install time and version, and how long sessions lasted. Every start counts
// a boot, so that bucket is written at the first pause or quit of every run.
#include <cstdint>
#include <functional>

namespace PLCore {

class SaveDataManager;

class UseStatsManager {
public:
    using Clock = std::function<std::int64_t()>;  // milliseconds since the Unix epoch

    static std::int64_t NowMilliseconds();

    // `sessionStart`: when this run's first session began.
    explicit UseStatsManager(std::int64_t sessionStart, Clock clock = NowMilliseconds);

    // Counts the boot and its session and stamps the install on a first run.
    void Initialise(SaveDataManager* saveDataManager);
    // Going to the background ends the session (its length is added up); coming back starts
    // the next one.
    void OnAppPause(bool paused);

    std::int64_t SessionStart() const { return m_sessionStart; }
    int BootCount() const;
    int SessionCount() const;
    std::int64_t InstallTime() const;
    std::int64_t AccumulativeSessionTime() const;

private:
    void CountSession();

    SaveDataManager* m_saveDataManager = nullptr;
    std::int64_t m_sessionStart;
    Clock m_clock;
    bool m_inSession = true;
};

}  // namespace PLCore
