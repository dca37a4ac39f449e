#pragma once
// The economy's event types: static subscriber lists (see core/events/EventList.h). A send
// through an empty list does nothing.
#include <cstdint>
#include <string>

#include "core/events/EventList.h"

namespace PLGameplay {

using BasicDelegate = PLCore::EventList<>;
using IntDelegate = PLCore::EventList<int>;
using FloatDelegate = PLCore::EventList<float>;
using LongDelegate = PLCore::EventList<std::int64_t>;                            // longInteger
using StringDelegate = PLCore::EventList<const std::string&>;                    // text
using StringLongDelegate = PLCore::EventList<const std::string&, std::int64_t>;  // name, longInteger
using LevelUpDelegate = PLCore::EventList<int, int>;                             // level, reward

}  // namespace PLGameplay
