/*
 * Builds the stock of suds once from a template and lends them out, taking them back when they are
 * destroyed. Everything depends on m_pool: until BuildPool has found a template, GetSud logs an
 * error and returns null, and returned suds are ignored.
 */
#include "gameplay/cleaning/SudsPool.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

ENG_DEFINE_TYPE(SudsPool, eng::Component)

void SudsPool::Reflect(eng::TypeBuilder<SudsPool>& t) { t.Field("m_sud", &SudsPool::m_sud); }

SudsPool::SudsPool() = default;
SudsPool::~SudsPool() = default;

Sud* SudsPool::SudTemplate() const {
    const eng::Prefab* prefab = m_sud.Get();
    eng::GameObject* root = prefab ? prefab->Root() : nullptr;
    return root ? root->GetComponent<Sud>() : nullptr;
}

// A template that is missing at this point is logged but not final: SetSudTemplate calls BuildPool
// again once one is given.
void SudsPool::Init() { BuildPool(); }

void SudsPool::SetSudTemplate(eng::Prefab* sudTemplate) {
    m_sud = sudTemplate;
    if (!m_pool) BuildPool();
}

void SudsPool::BuildPool() {
    if (m_pool) return;
    Sud* sudTemplate = SudTemplate();
    if (!sudTemplate) {
        eng::Log::Error(GetGameObject().Path() +
                        ": SudsPool: m_sud: no sud template (a template whose root has a Sud)");
        return;
    }
    m_pool = std::make_unique<PLGameplay::Pool>(true, sudTemplate, POOL_SIZE, &GetTransform());
}

Sud* SudsPool::GetSud() {
    if (!m_pool) {
        eng::Log::Error("SudsPool: GetSud: the pool has no sud template");
        return nullptr;
    }
    return m_pool->GetElement<Sud>();
}

Sud* SudsPool::TakeFlyingSud(const eng::Vector3& position, float size) {
    Sud* sud = GetSud();
    if (!sud) return nullptr;
    eng::Transform& t = sud->GetTransform();
    t.SetPosition(position);
    // The scale is local, so the size in the world also depends on the scale of the sud's parent.
    t.SetLocalScale(eng::Vector3(size));
    sud->GetGameObject().SetActive(true);
    return sud;
}

void SudsPool::OnSudDestroyed(Sud* sud) {
    if (!m_pool || !sud) return;
    m_pool->ReturnElement(sud);
}
