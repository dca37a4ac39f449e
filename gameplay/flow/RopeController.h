#pragma once
// Keeps the hose line taut but not overstretched: lets rope out when it is stretched too far,
// takes rope in when it hangs slack, and freezes its length when the level completes.
#include "platform/content/Reflection.h"
#include "platform/core/Component.h"
#include "platform/physics/Rope.h"

class RopeController : public eng::Component {
    ENG_OBJECT_TYPE(RopeController)
public:
    static constexpr float TENS_UP = 2.0f;
    static constexpr float TENS_DOWN = 1.6f;
    static constexpr float MIN_ROPE_SIZE = 4.0f;

    static void Reflect(eng::TypeBuilder<RopeController>& t);

    void Awake() override;
    void Start() override;
    void Update() override;
    // The frame the level completes, after the hose has been put back at its start: the rope
    // goes back to its resting layout at once, so no stretched piece of it is drawn towards
    // where the hose was.
    void LateUpdate() override;
    void OnDestroy() override;

    bool CanUpdate() const { return m_canUpdate; }

private:
    void OnLevelComplete();

    eng::Ref<eng::Rope> m_rope;
    eng::Ref<eng::RopeCursor> m_ropeCursor;
    bool m_canUpdate = false;
    bool m_subscribed = false;
    bool m_resetPending = false;
};
