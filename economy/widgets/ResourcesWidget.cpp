/*
 * Ties the shared number counter to one resource id. Awake subscribes to the manager's static
 * event and shows the present amount at once; later events for the same id set a target that the
 * inherited tick counts towards.
 */
#include "economy/widgets/ResourcesWidget.h"

#include "economy/ResourcesManager.h"
#include "platform/content/Reflection.h"
#include "platform/core/Log.h"
#include "platform/ui/Graphic.h"

ENG_DEFINE_TYPE(PLGameplay::ResourcesWidget, PLGameplay::NumberCounterWidget)

namespace PLGameplay {

void ResourcesWidget::Reflect(eng::TypeBuilder<ResourcesWidget>& t) {
    // The first three names map to members inherited from NumberCounterWidget; templates use the
    // names on the left, so renaming a member must leave these strings alone.
    t.Field("m_currentValue", &ResourcesWidget::m_label)
        .Field("m_resourcePrefix", &ResourcesWidget::m_prefix)
        .Field("m_resourceSuffix", &ResourcesWidget::m_suffix)
        .Field("m_valueInterpSpeed", &ResourcesWidget::m_valueInterpSpeed)
        .Field("m_valueDelay", &ResourcesWidget::m_valueDelay)
        .Field("m_resource", &ResourcesWidget::m_resource);
}

void ResourcesWidget::Awake() {
    ResourcesManager::ResourceValueChanged.Subscribe<&ResourcesWidget::HandleResourceChanged>(this);
    m_subscribed = true;
    if (m_valueInterpSpeed < 1)
        eng::Log::Error(GetGameObject().Name() + ": ResourcesWidget: m_valueInterpSpeed: " +
                        std::to_string(m_valueInterpSpeed) + " is below 1; counting as 1");
    CountOnceEnabled();
    Init();  // an unregistered resource throws here, after the widget is wired to count
}

void ResourcesWidget::OnDestroy() {
    if (m_subscribed) ResourcesManager::ResourceValueChanged.Unsubscribe<&ResourcesWidget::HandleResourceChanged>(this);
    m_subscribed = false;
}

void ResourcesWidget::Init() {
    ResourcesManager* manager = ResourcesManager::Instance();
    // With no manager the counter shows 0.
    SetValue(manager ? manager->GetResource(m_resource) : 0, false);
}

void ResourcesWidget::HandleResourceChanged(const std::string& resource, std::int64_t value) {
    // The event is shared by all resources, so each widget hears every change and must pick out
    // its own.
    if (resource == m_resource) SetValue(value, true);
}

}  // namespace PLGameplay
