#pragma once
// The counter of one named resource of the resources manager: counted towards each new value
// of that resource (see CountUp.h), shown as prefix + "12,345" + suffix. Changes of any other
// id are ignored; ids compare exactly (case-sensitive). The resource must be registered before
// the widget is created.
#include <cstdint>
#include <string>

#include "economy/widgets/CountUp.h"

namespace eng {
template <class C>
class TypeBuilder;
}  // namespace eng

namespace PLGameplay {

class ResourcesWidget : public NumberCounterWidget {
    ENG_OBJECT_TYPE(ResourcesWidget)
public:
    static void Reflect(eng::TypeBuilder<ResourcesWidget>& t);

    const std::string& Resource() const { return m_resource; }
    void SetResource(std::string id) { m_resource = std::move(id); }

    void Awake() override;
    void OnDestroy() override;

    // Shows the resource's current value without counting.
    void Init();

private:
    void HandleResourceChanged(const std::string& resource, std::int64_t value);

    std::string m_resource;
    bool m_subscribed = false;
};

}  // namespace PLGameplay
