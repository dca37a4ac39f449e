#pragma once
// The static service facade that game code calls: typed persistent values by item key with a
// default and an optional sub key, sound, haptics and the information popup. Every call goes
// through Umbrella::Instance(); calling before start-up has set the access it needs is a usage
// error (logged; getters return their default).
//
//   int level = PLCore::Pelloc::GetInt("progress_manager_level", 0);
//   PLCore::Pelloc::SetInt("upgrade_manager_upgrade", 3, "upgrade_spray");
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/savedata/Umbrella.h"

namespace PLCore {

class Pelloc {
public:
    Pelloc() = delete;

    static int GetInt(std::string_view bucketKey, int defaultValue, std::string_view subKey = {});
    static void SetInt(std::string_view bucketKey, int value, std::string_view subKey = {});
    static std::int64_t GetLong(std::string_view bucketKey, std::int64_t defaultValue, std::string_view subKey = {});
    static void SetLong(std::string_view bucketKey, std::int64_t value, std::string_view subKey = {});
    static bool GetBool(std::string_view bucketKey, bool defaultValue, std::string_view subKey = {});
    static void SetBool(std::string_view bucketKey, bool value, std::string_view subKey = {});
    static float GetFloat(std::string_view bucketKey, float defaultValue, std::string_view subKey = {});
    static void SetFloat(std::string_view bucketKey, float value, std::string_view subKey = {});
    static std::optional<std::string> GetString(std::string_view bucketKey,
                                                const std::optional<std::string>& defaultValue,
                                                std::string_view subKey = {});
    static void SetString(std::string_view bucketKey, const std::optional<std::string>& value,
                          std::string_view subKey = {});

    template <class T>
    static std::vector<T> GetList(std::string_view bucketKey, std::string_view subKey = {}) {
        Umbrella::CoreAccess* core = CoreOrReport("GetList");
        return core ? core->GetList<T>(bucketKey, subKey) : std::vector<T>{};
    }
    template <class T>
    static void SetList(std::string_view bucketKey, const std::vector<T>& value, std::string_view subKey = {}) {
        if (Umbrella::CoreAccess* core = CoreOrReport("SetList")) core->SetList<T>(bucketKey, value, subKey);
    }
    template <class K, class V>
    static std::map<K, V> GetDictionary(std::string_view bucketKey, std::string_view subKey = {}) {
        Umbrella::CoreAccess* core = CoreOrReport("GetDictionary");
        return core ? core->GetDictionary<K, V>(bucketKey, subKey) : std::map<K, V>{};
    }
    template <class K, class V>
    static void SetDictionary(std::string_view bucketKey, const std::map<K, V>& value, std::string_view subKey = {}) {
        if (Umbrella::CoreAccess* core = CoreOrReport("SetDictionary"))
            core->SetDictionary<K, V>(bucketKey, value, subKey);
    }

    // Reads (default 0), adds `increment` and writes back; returns the new value. Wraps around
    // on overflow rather than failing.
    static int IncrementAndSetInt(std::string_view bucketKey, std::string_view subKey, int increment);
    // Writes the dirty buckets and flushes the preferences store.
    static void Save();

    static void PlaySFX(const PLAudio::AudioClipReference& clipRef, std::uint64_t delay, bool force, bool looping,
                        std::function<void()> callback, int channel, float pitch);
    static void PlayMusic(const PLAudio::AudioClipReference& clipRef, std::uint64_t delay, bool force, bool looping,
                          std::function<void()> callback, int channel, float pitch);
    static void PlayOneShotSFX(const PLAudio::AudioClipReference& clip, float volume, int channel, float pitch);
    static void TriggerHaptics(HapticType type);
    static void ShowPopUpInfo(std::function<void()> closedCallback,
                              const std::optional<std::string>& overrideBodyText = std::nullopt);
    static bool CheckCanPlay(std::function<void()> closeCallback);
    static bool IsInAirplaneMode();

private:
    static Umbrella::CoreAccess* CoreOrReport(const char* operation);
};

}  // namespace PLCore
