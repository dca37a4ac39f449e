/*
 * Keeps a map from resource id to balance in step with the preferences store. RegisterResource
 * fills an entry from the store and must come first, because the other instance methods reach the
 * balance through Slot, which throws for an id without an entry. Add, OverrideValue and a
 * successful Purchase all end in Store.
 */
#include "economy/ResourcesManager.h"

#include <stdexcept>

#include "economy/Numeric.h"
#include "economy/PrefsExtension.h"
#include "platform/content/Reflection.h"

ENG_DEFINE_TYPE(PLGameplay::ResourcesManager, PLCore::BaseBehaviour)

namespace PLGameplay {

StringLongDelegate ResourcesManager::ResourceValueChanged;

void ResourcesManager::RegisterResource(const std::string& resourceId) {
    // Checked before the load, so a repeated id neither replaces the balance in memory nor raises
    // the event.
    if (m_resourcesValues.count(resourceId))
        throw std::invalid_argument("resource '" + resourceId + "' is already registered");
    const std::int64_t value = PrefsExtension::GetLong(PREFS_RESOURCE + resourceId, 0);
    m_resourcesValues.emplace(resourceId, value);
    SendResourceValueChanged(resourceId, value);
}

std::int64_t& ResourcesManager::Slot(const std::string& resourceId) {
    auto it = m_resourcesValues.find(resourceId);
    if (it == m_resourcesValues.end()) throw std::out_of_range("resource '" + resourceId + "' is not registered");
    return it->second;
}

const std::int64_t& ResourcesManager::Slot(const std::string& resourceId) const {
    // The cast lets both overloads share one lookup; the non-const Slot only searches the map and
    // modifies nothing.
    return const_cast<ResourcesManager*>(this)->Slot(resourceId);
}

std::int64_t ResourcesManager::GetResource(const std::string& resourceId) const { return Slot(resourceId); }

void ResourcesManager::Store(const std::string& resourceId, std::int64_t& slot, std::int64_t value) {
    PrefsExtension::SetLong(PREFS_RESOURCE + resourceId, value);
    slot = value;
    // Raised last, so a handler that calls GetResource already sees the new value.
    SendResourceValueChanged(resourceId, value);
}

void ResourcesManager::Add(const std::string& resourceId, std::int64_t value) {
    std::int64_t& slot = Slot(resourceId);
    Store(resourceId, slot, detail::WrappingAdd(slot, value));
}

void ResourcesManager::OverrideValue(const std::string& resourceId, std::int64_t newValue) {
    Store(resourceId, Slot(resourceId), newValue);
}

bool ResourcesManager::Purchase(const std::string& resourceId, std::int64_t cost) {
    std::int64_t& slot = Slot(resourceId);
    // A balance equal to the cost is enough: 100 pays 100 and leaves 0, while 99 is refused.
    if (slot < cost) return false;
    Store(resourceId, slot, detail::WrappingSub(slot, cost));
    return true;
}

bool ResourcesManager::CanAfford(const std::string& resourceId, std::int64_t cost) const {
    return Slot(resourceId) >= cost;
}

}  // namespace PLGameplay
