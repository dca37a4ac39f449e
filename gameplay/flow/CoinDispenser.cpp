/*
 * Spawns the coin template at the centre of whichever target LevelManager holds as active when the
 * call comes.
 */
#include "gameplay/flow/CoinDispenser.h"

#include "gameplay/cleaning/CleaningTarget.h"
#include "gameplay/flow/LevelManager.h"
#include "platform/core/Transform.h"

ENG_DEFINE_TYPE(CoinDispenser, PLCore::BaseBehaviour)

void CoinDispenser::Reflect(eng::TypeBuilder<CoinDispenser>& t) {
    t.Field("m_coinTemplate", &CoinDispenser::m_coinTemplate);
}

eng::GameObject* CoinDispenser::DispenseCoin() {
    LevelManager* levels = LevelManager::Instance();
    CleaningTarget* target = levels ? levels->ActiveCleaningTarget() : nullptr;
    const eng::Prefab* coin = m_coinTemplate.Get();
    // Between levels LevelManager clears its active target, so a call made then returns null and
    // drops nothing.
    if (!target || !coin) return nullptr;
    const eng::Bounds bounds = target->GetMeshBounds();
    return eng::Instantiate(*coin, bounds.center, GetTransform().Rotation(), nullptr);
}
