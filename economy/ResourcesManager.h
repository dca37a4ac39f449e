#pragma once
// Named countable resources, each registered by a case-sensitive id and kept directly in the
// platform preferences store under "Resource_" + id as decimal text. Every change writes the
// entry (no flush), updates the value and raises ResourceValueChanged(id, value).
//
// Using an id that was never registered throws std::out_of_range; registering an id twice
// throws std::invalid_argument. Neither changes anything.
#include <cstdint>
#include <map>
#include <string>

#include "core/singletons/SceneSingleton.h"
#include "economy/Delegates.h"

namespace PLGameplay {

class ResourcesManager : public PLCore::SceneSingleton<ResourcesManager> {
    ENG_OBJECT_TYPE(ResourcesManager)
public:
    static constexpr const char* PREFS_RESOURCE = "Resource_";

    static StringLongDelegate ResourceValueChanged;

    // Loads the stored value (missing, empty or unreadable text: 0) and announces it.
    void RegisterResource(const std::string& resourceId);
    std::int64_t GetResource(const std::string& resourceId) const;
    void Add(const std::string& resourceId, std::int64_t value);
    void OverrideValue(const std::string& resourceId, std::int64_t newValue);
    bool Purchase(const std::string& resourceId, std::int64_t cost);
    bool CanAfford(const std::string& resourceId, std::int64_t cost) const;

    static void SendResourceValueChanged(const std::string& resource, std::int64_t newValue) {
        ResourceValueChanged.Invoke(resource, newValue);
    }

protected:
    void Init() override {}

private:
    std::int64_t& Slot(const std::string& resourceId);
    const std::int64_t& Slot(const std::string& resourceId) const;
    void Store(const std::string& resourceId, std::int64_t& slot, std::int64_t value);

    std::map<std::string, std::int64_t, std::less<>> m_resourcesValues;
};

}  // namespace PLGameplay
