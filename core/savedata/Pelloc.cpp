/*
 * Forwards static calls to the access objects held by Umbrella::Instance(): core for stored
 * values, the popup and the connection checks, audio for sound, haptics for vibration. The access
 * is looked up again on every call, so nothing is cached here and calls begin to work as soon as
 * start-up has set it. While it is null the call logs one error and returns a fallback, or does
 * nothing if it has no result.
 */
#include "core/savedata/Pelloc.h"

#include "platform/core/Log.h"

namespace PLCore {

namespace {

// For GetInt without core access this logs "Pelloc.GetInt: the core access is not set up yet
// (start-up has not run)".
void ReportNotStarted(const char* access, const char* operation) {
    eng::Log::Error(std::string("Pelloc.") + operation + ": the " + access +
                    " access is not set up yet (start-up has not run)");
}

// Callers must still test the result: reporting does not stop the call, and null comes back.
Umbrella::AudioAccess* AudioOrReport(const char* operation) {
    Umbrella::AudioAccess* audio = Umbrella::Instance().Audio();
    if (!audio) ReportNotStarted("audio", operation);
    return audio;
}

}  // namespace

// A class member rather than a local helper like AudioOrReport, because the list and dictionary
// templates in the header call it too.
Umbrella::CoreAccess* Pelloc::CoreOrReport(const char* operation) {
    Umbrella::CoreAccess* core = Umbrella::Instance().Core();
    if (!core) ReportNotStarted("core", operation);
    return core;
}

// The default comes before the sub key here, while SaveDataManager takes the sub key first; keep
// the two orders apart when adding a method.
int Pelloc::GetInt(std::string_view bucketKey, int defaultValue, std::string_view subKey) {
    Umbrella::CoreAccess* core = CoreOrReport("GetInt");
    return core ? core->GetInt(bucketKey, defaultValue, subKey) : defaultValue;
}

void Pelloc::SetInt(std::string_view bucketKey, int value, std::string_view subKey) {
    // Without core access the value is dropped, not queued for later, so a write made before
    // start-up has to be repeated by the caller.
    if (Umbrella::CoreAccess* core = CoreOrReport("SetInt")) core->SetInt(bucketKey, value, subKey);
}

std::int64_t Pelloc::GetLong(std::string_view bucketKey, std::int64_t defaultValue, std::string_view subKey) {
    Umbrella::CoreAccess* core = CoreOrReport("GetLong");
    return core ? core->GetLong(bucketKey, defaultValue, subKey) : defaultValue;
}

void Pelloc::SetLong(std::string_view bucketKey, std::int64_t value, std::string_view subKey) {
    if (Umbrella::CoreAccess* core = CoreOrReport("SetLong")) core->SetLong(bucketKey, value, subKey);
}

bool Pelloc::GetBool(std::string_view bucketKey, bool defaultValue, std::string_view subKey) {
    Umbrella::CoreAccess* core = CoreOrReport("GetBool");
    return core ? core->GetBool(bucketKey, defaultValue, subKey) : defaultValue;
}

void Pelloc::SetBool(std::string_view bucketKey, bool value, std::string_view subKey) {
    if (Umbrella::CoreAccess* core = CoreOrReport("SetBool")) core->SetBool(bucketKey, value, subKey);
}

float Pelloc::GetFloat(std::string_view bucketKey, float defaultValue, std::string_view subKey) {
    Umbrella::CoreAccess* core = CoreOrReport("GetFloat");
    return core ? core->GetFloat(bucketKey, defaultValue, subKey) : defaultValue;
}

void Pelloc::SetFloat(std::string_view bucketKey, float value, std::string_view subKey) {
    if (Umbrella::CoreAccess* core = CoreOrReport("SetFloat")) core->SetFloat(bucketKey, value, subKey);
}

std::optional<std::string> Pelloc::GetString(std::string_view bucketKey, const std::optional<std::string>& defaultValue,
                                             std::string_view subKey) {
    Umbrella::CoreAccess* core = CoreOrReport("GetString");
    // An empty optional is a valid default and comes back unchanged.
    return core ? core->GetString(bucketKey, defaultValue, subKey) : defaultValue;
}

void Pelloc::SetString(std::string_view bucketKey, const std::optional<std::string>& value, std::string_view subKey) {
    if (Umbrella::CoreAccess* core = CoreOrReport("SetString")) core->SetString(bucketKey, value, subKey);
}

// Two separate steps, a read and a write, with no lock taken here around them.
int Pelloc::IncrementAndSetInt(std::string_view bucketKey, std::string_view subKey, int increment) {
    Umbrella::CoreAccess* core = CoreOrReport("IncrementAndSetInt");
    // Returns 0 whatever the increment is, since nothing was read or written.
    if (!core) return 0;
    const int current = core->GetInt(bucketKey, 0, subKey);
    // Signed overflow is undefined in C++, so the sum is made in unsigned arithmetic, which wraps:
    // 2147483647 plus 1 becomes -2147483648. Negative increments work the same way: 5 plus -2
    // gives 3.
    const int next = static_cast<int>(static_cast<unsigned>(current) + static_cast<unsigned>(increment));
    core->SetInt(bucketKey, next, subKey);
    // This is the computed sum, not a value read back after the write.
    return next;
}

void Pelloc::Save() {
    if (Umbrella::CoreAccess* core = CoreOrReport("Save")) core->SaveBucketData();
}

// Without audio access the callback is destroyed without being called, so no caller should rely on
// it alone to continue its flow.
void Pelloc::PlaySFX(const PLAudio::AudioClipReference& clipRef, std::uint64_t delay, bool force, bool looping,
                     std::function<void()> callback, int channel, float pitch) {
    if (Umbrella::AudioAccess* audio = AudioOrReport("PlaySFX")) {
        audio->PlaySFX(clipRef, delay, force, looping, std::move(callback), channel, pitch);
    }
}

void Pelloc::PlayMusic(const PLAudio::AudioClipReference& clipRef, std::uint64_t delay, bool force, bool looping,
                       std::function<void()> callback, int channel, float pitch) {
    if (Umbrella::AudioAccess* audio = AudioOrReport("PlayMusic")) {
        audio->PlayMusic(clipRef, delay, force, looping, std::move(callback), channel, pitch);
    }
}

void Pelloc::PlayOneShotSFX(const PLAudio::AudioClipReference& clip, float volume, int channel, float pitch) {
    if (Umbrella::AudioAccess* audio = AudioOrReport("PlayOneShotSFX"))
        audio->PlayOneShotSFX(clip, volume, channel, pitch);
}

void Pelloc::TriggerHaptics(HapticType type) {
    Umbrella::HapticsAccess* haptics = Umbrella::Instance().Haptics();
    // ReportNotStarted returns void, so returning its call just logs and leaves.
    if (!haptics) return ReportNotStarted("haptics", "TriggerHaptics");
    haptics->Trigger(type);
}

// Without core access no popup is asked for and closedCallback is never run.
void Pelloc::ShowPopUpInfo(std::function<void()> closedCallback, const std::optional<std::string>& overrideBodyText) {
    if (Umbrella::CoreAccess* core = CoreOrReport("ShowPopUpInfo"))
        core->ShowPopUpInfo(std::move(closedCallback), overrideBodyText);
}

bool Pelloc::CheckCanPlay(std::function<void()> closeCallback) {
    Umbrella::CoreAccess* core = CoreOrReport("CheckCanPlay");
    // Without core access play is allowed rather than blocked, and closeCallback is dropped
    // uncalled.
    return core ? core->CheckForConnectionToPlay(std::move(closeCallback)) : true;
}

bool Pelloc::IsInAirplaneMode() {
    Umbrella::CoreAccess* core = CoreOrReport("IsInAirplaneMode");
    // Reports "not in airplane mode" when the state cannot be asked for.
    return core ? core->IsAirplaneMode() : false;
}

}  // namespace PLCore
