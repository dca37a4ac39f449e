#pragma once
// Drops a coin at the centre of the object being cleaned; the coin's template carries whatever
// it does afterwards.
#include "core/singletons/SceneSingleton.h"
#include "platform/content/Prefab.h"
#include "platform/content/Reflection.h"

class CoinDispenser : public PLCore::SceneSingleton<CoinDispenser> {
    ENG_OBJECT_TYPE(CoinDispenser)
public:
    static void Reflect(eng::TypeBuilder<CoinDispenser>& t);

    // One coin per call, at the active target's mesh-bounds centre, with this object's world
    // rotation and no parent. Returns the coin (none without a target or a template).
    eng::GameObject* DispenseCoin();

protected:
    void Init() override {}

private:
    eng::Ref<eng::Prefab> m_coinTemplate;
};
