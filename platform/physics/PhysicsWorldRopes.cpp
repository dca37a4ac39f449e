// Ropes: soft-body chains with anchored ends, a cursor and changing rest lengths.
#include "platform/physics/PhysicsWorldImpl.h"

#include <BulletSoftBody/btSoftBodyHelpers.h>

#include "platform/core/Log.h"

namespace eng {

void PhysicsWorld::Impl::ApplyRest(RopeRec& r) {
    // The link solver reads the squared rest length (m_c1), so both fields are written, as
    // setRestLengthScale does for the uniform case.
    btSoftBody& sb = *r.soft;
    for (int i = 0; i < sb.m_links.size(); ++i) {
        btSoftBody::Link& l = sb.m_links[i];
        l.m_rl = r.rest[size_t(i)];
        l.m_c1 = l.m_rl * l.m_rl;
    }
    sb.activate(true);
}

void PhysicsWorld::Impl::ApplyAnchors(RopeRec& r) {
    btSoftBody& sb = *r.soft;
    auto pin = [](btSoftBody::Node& n, glm::vec3 p) {
        n.m_x = ToBt(p);
        n.m_q = n.m_x;
        n.m_v = btVector3(0, 0, 0);
    };
    if (r.desc.fixStart) pin(sb.m_nodes[0], r.anchorStart);
    if (r.desc.fixEnd) pin(sb.m_nodes[sb.m_nodes.size() - 1], r.anchorEnd);
}

RopeHandle PhysicsWorld::CreateRope(const RopeDesc& desc) {
    Impl& w = *m_impl;
    if (desc.segments < 1) {
        Log::Error("PhysicsWorld: CreateRope: a rope needs at least one segment");
        return {};
    }
    if (!ValidLayer(desc.layer)) {
        Log::Error("PhysicsWorld: CreateRope: layer out of range 0..31");
        return {};
    }
    uint32_t index;
    if (!w.freeRopes.empty()) {
        index = w.freeRopes.back();
        w.freeRopes.pop_back();
    } else {
        index = uint32_t(w.ropes.size());
        w.ropes.emplace_back();
    }
    Impl::RopeRec& r = w.ropes[index];
    r.alive = true;
    r.desc = desc;
    r.cursor = 1.0f;
    r.simulated = true;
    r.anchorStart = desc.start;
    r.anchorEnd = desc.end;
    const int fixeds = (desc.fixStart ? 1 : 0) | (desc.fixEnd ? 2 : 0);
    r.soft.reset(btSoftBodyHelpers::CreateRope(w.world.getWorldInfo(), ToBt(desc.start), ToBt(desc.end),
                                               desc.segments - 1, fixeds));
    btSoftBody& sb = *r.soft;
    sb.setUserIndex(KindRope);
    sb.setUserIndex2(int(index));
    sb.m_cfg.piterations = std::max(desc.iterations, 1);
    sb.m_cfg.kDP = 0.01f;
    sb.m_cfg.collisions = desc.collide ? int(btSoftBody::fCollision::SDF_RS) : 0;
    sb.m_materials[0]->m_kLST = 1.0f;
    // A rope at rest must still answer anchor moves and length changes at once.
    sb.setActivationState(DISABLE_DEACTIVATION);
    if (desc.fixStart && desc.fixEnd && desc.segments == 1) {
        // Two pinned nodes carry no mass.
    } else {
        sb.setTotalMass(std::max(desc.mass, kMinMass));
    }
    // Masses are final here; settle the constants now so the first step does not reset the
    // rest lengths to the stretched geometry.
    sb.updateConstants();
    sb.m_bUpdateRtCst = false;
    const float straight = glm::length(desc.end - desc.start);
    const float total = desc.restLength > 0.0f ? desc.restLength : straight;
    r.initialRest.assign(size_t(sb.m_links.size()), std::max(total / float(desc.segments), kMinRopeLink));
    r.rest = r.initialRest;
    r.initialPositions.clear();
    for (int i = 0; i < sb.m_nodes.size(); ++i) r.initialPositions.push_back(ToGlm(sb.m_nodes[i].m_x));
    w.ApplyRest(r);
    w.world.addSoftBody(&sb, int(LayerBit(desc.layer)), -1);
    return RopeHandle{index, r.generation};
}

void PhysicsWorld::DestroyRope(RopeHandle rope) {
    Impl& w = *m_impl;
    Impl::RopeRec* r = w.Get(rope);
    if (!r) return;
    if (r->simulated) w.world.removeSoftBody(r->soft.get());
    r->soft.reset();
    r->alive = false;
    ++r->generation;
    w.freeRopes.push_back(rope.index);
}

bool PhysicsWorld::IsValid(RopeHandle rope) const { return m_impl->Get(rope) != nullptr; }

void PhysicsWorld::SetRopeAnchor(RopeHandle rope, RopeEnd end, glm::vec3 position) {
    Impl::RopeRec* r = m_impl->Get(rope);
    if (!r) return;
    if (end == RopeEnd::Start) r->anchorStart = position;
    else r->anchorEnd = position;
    m_impl->ApplyAnchors(*r);
    r->soft->activate(true);
}

float PhysicsWorld::RopeRestLength(RopeHandle rope) const {
    const Impl::RopeRec* r = m_impl->Get(rope);
    if (!r) return 0.0f;
    // Read back from the simulation, so a rest length Bullet reset would show here.
    float total = 0.0f;
    const btSoftBody& sb = *r->soft;
    for (int i = 0; i < sb.m_links.size(); ++i) total += float(sb.m_links[i].m_rl);
    return total;
}

float PhysicsWorld::RopeLength(RopeHandle rope) const {
    const Impl::RopeRec* r = m_impl->Get(rope);
    if (!r) return 0.0f;
    float total = 0.0f;
    const btSoftBody& sb = *r->soft;
    for (int i = 0; i < sb.m_links.size(); ++i)
        total += float((sb.m_links[i].m_n[1]->m_x - sb.m_links[i].m_n[0]->m_x).length());
    return total;
}

void PhysicsWorld::ResetRope(RopeHandle rope, bool keepLength) {
    Impl& w = *m_impl;
    Impl::RopeRec* r = w.Get(rope);
    if (!r) return;
    btSoftBody& sb = *r->soft;
    for (int i = 0; i < sb.m_nodes.size(); ++i) {
        btSoftBody::Node& n = sb.m_nodes[i];
        n.m_x = ToBt(r->initialPositions[size_t(i)]);
        n.m_q = n.m_x;
        n.m_v = btVector3(0, 0, 0);
        n.m_f = btVector3(0, 0, 0);
    }
    r->anchorStart = r->desc.start;
    r->anchorEnd = r->desc.end;
    if (keepLength) return;
    r->rest = r->initialRest;
    w.ApplyRest(*r);
}

void PhysicsWorld::SetRopeCursor(RopeHandle rope, float normalisedPosition) {
    Impl::RopeRec* r = m_impl->Get(rope);
    if (r) r->cursor = std::clamp(normalisedPosition, 0.0f, 1.0f);
}

float PhysicsWorld::RopeCursor(RopeHandle rope) const {
    const Impl::RopeRec* r = m_impl->Get(rope);
    return r ? r->cursor : 0.0f;
}

void PhysicsWorld::ChangeRopeLength(RopeHandle rope, float restLength) {
    Impl& w = *m_impl;
    Impl::RopeRec* r = w.Get(rope);
    if (!r || !std::isfinite(restLength)) return;
    const size_t n = r->rest.size();
    const float minTotal = kMinRopeLink * float(n);
    const float target = std::max(restLength, minTotal);
    float current = 0.0f;
    for (float l : r->rest) current += l;
    float delta = target - current;
    if (delta == 0.0f) return;
    // The node count is fixed (adding nodes would make Bullet reset every rest length), so
    // rope is added or removed by lengthening or shortening the links around the cursor,
    // most at the cursor and fading along the rope.
    std::vector<float>& weight = w.ropeWeights;  // reused: the hose changes length every frame
    weight.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const float at = (float(i) + 0.5f) / float(n);
        const float d = (at - r->cursor) / 0.25f;
        weight[i] = std::exp(-d * d) + 1e-4f;
    }
    if (delta > 0.0f) {
        float sum = 0.0f;
        for (float x : weight) sum += x;
        for (size_t i = 0; i < n; ++i) r->rest[i] += delta * weight[i] / sum;
    } else {
        // Shrinking: links that reach the minimum pass the rest of their share on.
        float remaining = -delta;
        for (int pass = 0; pass < 64 && remaining > 1e-7f; ++pass) {
            float sum = 0.0f;
            for (size_t i = 0; i < n; ++i)
                if (r->rest[i] > kMinRopeLink) sum += weight[i];
            if (sum <= 0.0f) break;
            float taken = 0.0f;
            for (size_t i = 0; i < n; ++i) {
                if (r->rest[i] <= kMinRopeLink) continue;
                const float share = std::min(remaining * weight[i] / sum, r->rest[i] - kMinRopeLink);
                r->rest[i] -= share;
                taken += share;
            }
            remaining -= taken;
        }
    }
    w.ApplyRest(*r);
}

std::vector<glm::vec3> PhysicsWorld::RopePoints(RopeHandle rope) const {
    std::vector<glm::vec3> out;
    RopePoints(rope, out);
    return out;
}

void PhysicsWorld::RopePoints(RopeHandle rope, std::vector<glm::vec3>& out) const {
    out.clear();
    const Impl::RopeRec* r = m_impl->Get(rope);
    if (!r) return;
    for (int i = 0; i < r->soft->m_nodes.size(); ++i) out.push_back(ToGlm(r->soft->m_nodes[i].m_x));
}

void PhysicsWorld::SetRopeSimulated(RopeHandle rope, bool simulated) {
    Impl& w = *m_impl;
    Impl::RopeRec* r = w.Get(rope);
    if (!r || r->simulated == simulated) return;
    r->simulated = simulated;
    if (simulated) {
        // Resume from rest, so the pause does not turn into a jump.
        for (int i = 0; i < r->soft->m_nodes.size(); ++i) r->soft->m_nodes[i].m_v = btVector3(0, 0, 0);
        w.world.addSoftBody(r->soft.get(), int(LayerBit(r->desc.layer)), -1);
        r->soft->activate(true);
    } else {
        w.world.removeSoftBody(r->soft.get());
    }
}

bool PhysicsWorld::RopeSimulated(RopeHandle rope) const {
    const Impl::RopeRec* r = m_impl->Get(rope);
    return r && r->simulated;
}

}  // namespace eng
