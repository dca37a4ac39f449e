#pragma once
// The two phone SDKs the game starts: a social-network SDK (initialised asynchronously, with a
// completion callback, an is-initialised query and an app-activation event) and an analytics
// SDK (one initialisation call). This machine has neither: the desktop stand-ins log what they
// are asked, and tests install the recording ones. A phone runner installs the real bridges.
#include <functional>
#include <string>
#include <vector>

namespace eng {

class SocialSdk {
public:
    virtual ~SocialSdk() = default;
    // Starts initialising; `onInitComplete` runs later on the main thread, whether or not the
    // SDK came up (ask IsInitialized()).
    virtual void Init(std::function<void()> onInitComplete) = 0;
    virtual bool IsInitialized() const = 0;
    // Tells the SDK the app came to the foreground (its install and session counting).
    virtual void ActivateApp() = 0;

    // The installed SDK, or the desktop stand-in.
    static SocialSdk& Current();
    static void SetCurrent(SocialSdk* sdk);  // not owned; nullptr: the desktop stand-in
};

class AnalyticsSdk {
public:
    virtual ~AnalyticsSdk() = default;
    virtual void Initialize() = 0;

    static AnalyticsSdk& Current();
    static void SetCurrent(AnalyticsSdk* sdk);  // not owned; nullptr: the desktop stand-in
};

// Desktop stand-ins: they log each call; the social one completes its initialisation at the
// start of the next frame of the current world.
class DesktopSocialSdk final : public SocialSdk {
public:
    void Init(std::function<void()> onInitComplete) override;
    bool IsInitialized() const override { return m_initialized; }
    void ActivateApp() override;

private:
    bool m_initialized = false;
};

class DesktopAnalyticsSdk final : public AnalyticsSdk {
public:
    void Initialize() override;
};

// Recording stand-ins for tests: every call is appended to `calls`; the test decides when (and
// whether) the social initialisation completes.
class RecordingSocialSdk final : public SocialSdk {
public:
    void Init(std::function<void()> onInitComplete) override;
    bool IsInitialized() const override { return initialized; }
    void ActivateApp() override { calls.push_back("ActivateApp"); }
    // Ends a pending initialisation: sets the state and runs the callback. False when none is pending.
    bool CompleteInit(bool success);

    std::vector<std::string> calls;
    bool initialized = false;

private:
    std::function<void()> m_pending;
};

class RecordingAnalyticsSdk final : public AnalyticsSdk {
public:
    void Initialize() override { calls.push_back("Initialize"); }
    std::vector<std::string> calls;
};

}  // namespace eng
