/*
 * Spawns a coin when CleaningTarget::SudDestroyed reaches its interval, asking the level flow for
 * the target whose bounds give the position.
 */
#include "gameplay/cleaning/CoinDispenser.h"

#include "gameplay/cleaning/CleaningLevel.h"
#include "gameplay/cleaning/CleaningTarget.h"
#include "platform/core/Transform.h"

ENG_DEFINE_TYPE(CoinDispenser, PLCore::BaseBehaviour)

void CoinDispenser::Reflect(eng::TypeBuilder<CoinDispenser>& t) {
    t.Field("m_coinTemplate", &CoinDispenser::m_coinTemplate);
}

eng::GameObject* CoinDispenser::DispenseCoin() {
    CleaningLevel* level = CleaningLevel::Current();
    CleaningTarget* target = level ? level->ActiveCleaningTarget() : nullptr;
    const eng::Prefab* coin = m_coinTemplate.Get();
    // A missing level flow ends here too, since it leaves the target null.
    if (!target || !coin) return nullptr;
    const eng::Bounds bounds = target->GetMeshBounds();
    return eng::Instantiate(*coin, bounds.center, GetTransform().Rotation(), nullptr);
}
