#pragma once
// The suds: POOL_SIZE copies of the sud template, made once when the pool starts and lent to
// the cleaning target and the cannons. The pool makes more on demand when all are in use.
#include <memory>

#include "core/pool/Pool.h"
#include "core/singletons/SceneSingleton.h"
#include "gameplay/cleaning/Sud.h"
#include "platform/content/Prefab.h"
#include "platform/content/Reflection.h"

class SudsPool : public PLCore::SceneSingleton<SudsPool> {
    ENG_OBJECT_TYPE(SudsPool)
public:
    static constexpr int POOL_SIZE = 1000;

    static void Reflect(eng::TypeBuilder<SudsPool>& t);

    SudsPool();
    ~SudsPool() override;

    // The oldest idle sud, active, under the pool's object (world transform kept); none when
    // the pool has no template.
    Sud* GetSud();
    // A sud about to be launched (cannons, design hoses): taken from the pool, put at `position`
    // with a uniform `size` and activated. None when the pool gives none.
    Sud* TakeFlyingSud(const eng::Vector3& position, float size);
    // Takes a sud back: under the pool's object, deactivated.
    void OnSudDestroyed(Sud* sud);

    // Gives a pool made without a template its template (and builds the suds then); a pool
    // that already has its suds keeps them.
    void SetSudTemplate(eng::Prefab* sudTemplate);

    PLGameplay::Pool* GetPool() const { return m_pool.get(); }
    // The sud template's own Sud (its prototype's).
    Sud* SudTemplate() const;

protected:
    void Init() override;

private:
    void BuildPool();
    std::unique_ptr<PLGameplay::Pool> m_pool;
    // The sud template (a template whose root carries a Sud).
    eng::Ref<eng::Prefab> m_sud;
};
