/*
 * Turns spline and movement data into line points and placed copies, mostly once, when the scene
 * starts. The spline drawer samples its spline into a reused buffer and hands that to a line
 * renderer found in a template copy or built on a child object; it can repeat this in each fixed
 * update. The placer walks the spline in equal parameter steps and puts a prefab copy at each one,
 * while the pattern drawer gives position movements a two-point line. Both drawers share the
 * helpers that find or create the renderer. The chunk only exposes its settings and destroys its
 * own object on request.
 */
#include "toolkit/SplineDrawing.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "toolkit/Pattern.h"
#include "toolkit/PatternMovement.h"

ENG_DEFINE_TYPE(PLGameplay::SplineDrawer, eng::Component)
ENG_DEFINE_TYPE(PLGameplay::SplinePlacer, eng::Component)
ENG_DEFINE_TYPE(PLGameplay::PatternDrawer, eng::Component)
ENG_DEFINE_TYPE(PLGameplay::Chunk, eng::Component)

namespace PLGameplay {

using eng::Vector3;

namespace {
// A line renderer on the object or below it.
eng::LineRenderer* FindLine(eng::GameObject* copy) {
    return copy ? copy->GetComponentInChildren<eng::LineRenderer>(true) : nullptr;
}

// Returns null when the owner has no world, so callers must test the result. Without a material
// the new renderer keeps the one it came with, while the width curve is set in either case.
eng::LineRenderer* CreateLine(eng::Component& owner, eng::MaterialAsset* material, const eng::AnimationCurve& curve) {
    eng::World* world = owner.GetWorld();
    if (!world) return nullptr;
    eng::GameObject* object = world->CreateGameObject("LineRender", &owner.GetTransform());
    auto* line = object->AddComponent<eng::LineRenderer>();
    if (material) line->SetSharedMaterial(material);
    line->SetWidthCurve(curve);
    return line;
}
}  // namespace

// ---- SplineDrawer ----

void SplineDrawer::Reflect(eng::TypeBuilder<SplineDrawer>& t) {
    t.Field("m_updateInRealtime", &SplineDrawer::m_updateInRealtime)
        .Field("m_spline", &SplineDrawer::m_spline)
        .Field("m_lineRenderTemplate", &SplineDrawer::m_lineRenderTemplate)
        .Field("m_lineMat", &SplineDrawer::m_lineMat)
        .Field("m_lineCurve", &SplineDrawer::m_lineCurve)
        .Field("m_accuracy", &SplineDrawer::m_accuracy);
}

// The line reference is set only here, so the spline must be assigned before this runs: after an
// early return the fixed update finds no line and draws nothing.
void SplineDrawer::Start() {
    const Spline* spline = m_spline.Get();
    if (!spline) {
        eng::Log::Error(GetGameObject().Path() + ": Spline is null");
        return;
    }
    if (m_accuracy > MAX_ACCURACY) {
        eng::Log::Error(GetGameObject().Path() + ": SplineDrawer: m_accuracy " + std::to_string(m_accuracy) +
                        " is more than " + std::to_string(static_cast<int>(MAX_ACCURACY)) + " samples; using that");
        m_accuracy = MAX_ACCURACY;
    }
    // This path leaves the renderer's world-space setting as the template has it, so that setting
    // has to suit the space the spline answers in.
    if (const eng::Prefab* prefab = m_lineRenderTemplate.Get()) {
        eng::GameObject* copy = eng::Instantiate(*prefab, &GetTransform(), false);
        m_lr = FindLine(copy);
        if (m_lr) AddPointsSpline();
        return;  // the template's own material and width stay
    }
    eng::LineRenderer* line = CreateLine(*this, m_lineMat.Get(), m_lineCurve);
    if (!line) return;
    // The spline answers in its local space unless it is in world space; the created line is a
    // child with no offset, so it reads its points in the drawer's space then.
    line->SetUseWorldSpace(spline->IsInWorldSpace());
    m_lr = line;
    AddPointsSpline();
}

void SplineDrawer::FixedUpdate() {
    if (m_updateInRealtime && m_lr) AddPointsSpline();
}

// Rebuilds the whole line. A missing spline, or a negative or NaN accuracy, leaves the buffer
// empty, and passing that on clears the points drawn before.
void SplineDrawer::AddPointsSpline() {
    eng::LineRenderer* line = m_lr.Get();
    const Spline* spline = m_spline.Get();
    if (!line) return;
    m_samples.clear();
    if (spline && m_accuracy >= 0.0f) {
        // The limit is applied again because the setter can raise the accuracy after Start; an
        // infinite value would otherwise keep the loop below from ending.
        const float accuracy = std::min(m_accuracy, MAX_ACCURACY);
        const float step = 1.0f / accuracy;
        float t = 0.0f;
        // Counting passes instead of testing t keeps rounding in the summed steps from changing
        // the number of samples, which is the whole part of the accuracy plus one. Accuracy 100
        // gives 101 samples, from 0 to about 1; 2.5 gives three, at 0, 0.4 and 0.8. Accuracy 0
        // makes the step infinite, but the loop stops after the sample at 0.
        for (int k = 1;; ++k) {
            m_samples.push_back(spline->GetPoint(t));
            t += step;
            if (!(accuracy >= static_cast<float>(k))) break;
        }
    }
    line->SetPositions(m_samples);
}

// ---- SplinePlacer ----

void SplinePlacer::Reflect(eng::TypeBuilder<SplinePlacer>& t) {
    t.Field("m_spline", &SplinePlacer::m_spline)
        .Field("m_density", &SplinePlacer::m_density)
        .Field("m_objectToSpawn", &SplinePlacer::m_objectToSpawn)
        .Field("m_faceDirection", &SplinePlacer::m_faceDirection)
        .Field("m_rotationDirection", &SplinePlacer::m_rotationDirection);
}

// Both references are checked before returning, so one run reports everything that is unset. The
// negated density test also turns away NaN, and zero never reaches the division.
void SplinePlacer::Start() {
    bool ok = true;
    if (!m_spline) {
        eng::Log::Error(GetGameObject().Path() + ": Spline is null");
        ok = false;
    }
    if (!m_objectToSpawn) {
        eng::Log::Error(GetGameObject().Path() + ": Object to spawn on spline is null");
        ok = false;
    }
    if (!ok || !(m_density > 0.0f)) return;
    if (m_density > MAX_DENSITY) {
        eng::Log::Error(GetGameObject().Path() + ": SplinePlacer: m_density " + std::to_string(m_density) +
                        " is more than " + std::to_string(static_cast<int>(MAX_DENSITY)) + " copies; using that");
        m_density = MAX_DENSITY;
    }
    const float step = 1.0f / m_density;
    float t = 0.0f;
    // The strict comparison leaves out the end: density 3 places copies at 0, 1/3 and 2/3, and 2.5
    // also places three, at 0, 0.4 and 0.8.
    for (int k = 1;; ++k) {
        Place(t);
        t += step;
        if (!(m_density > static_cast<float>(k))) break;
    }
}

void SplinePlacer::Place(float t) {
    const Spline* spline = m_spline.Get();
    const eng::Prefab* prefab = m_objectToSpawn.Get();
    if (!spline || !prefab) return;
    // The spline answers in its object's space unless it is in world space; the copies go on
    // the curve wherever that object stands, turned or scaled.
    const eng::Transform& space = spline->GetTransform();
    const bool world = spline->IsInWorldSpace();
    const Vector3 point = world ? spline->GetPoint(t) : space.TransformPoint(spline->GetPoint(t));
    eng::GameObject* copy = eng::Instantiate(*prefab, point, eng::Quat::Identity(), &GetTransform());
    if (!copy) return;
    // Recorded before the facing step, so copies that are not turned are listed too.
    m_placed.push_back(copy);
    if (!m_faceDirection) return;
    const Vector3 velocity = spline->GetVelocity(t);
    const Vector3 direction = eng::Vec3::Normalized(world ? velocity : space.TransformVector(velocity));
    // A zero tangent, as when control points coincide, gives no heading, so the copy keeps the
    // identity rotation it was created with.
    if (direction == Vector3(0)) return;
    // The hint comes from the placer's own transform, not the spline's or the copy's. It is passed
    // as a plain number, so this enumeration must keep the same values as the one in
    // PatternMovement.
    const Vector3 up = UpHint(GetTransform(), static_cast<int>(m_rotationDirection));
    eng::Transform& placed = copy->GetTransform();
    placed.LookAt(placed.Position() + direction, up);
}

// ---- PatternDrawer ----

void PatternDrawer::Reflect(eng::TypeBuilder<PatternDrawer>& t) {
    t.Field("m_lineRenderTemplate", &PatternDrawer::m_lineRenderTemplate)
        .Field("m_lineMat", &PatternDrawer::m_lineMat)
        .Field("m_lineCurve", &PatternDrawer::m_lineCurve);
}

// Start and end are read once here, so later changes to a movement do not move its line.
void PatternDrawer::Start() {
    std::vector<PatternMovement*> movements;
    GetGameObject().GetComponents(movements);
    for (PatternMovement* mv : movements) {
        if (mv->GetPatternType() != PatternMovement::TYPE::POSITION) continue;
        const std::vector<Vector3> ends{mv->GetStart(), mv->GetEnd()};
        if (const eng::Prefab* prefab = m_lineRenderTemplate.Get()) {
            eng::GameObject* copy = eng::Instantiate(*prefab, &GetTransform(), false);
            if (copy) {
                if (eng::LineRenderer* line = FindLine(copy)) {
                    line->SetPositions(ends);
                    m_lines.push_back(line);
                }
                // Once a copy exists no line is created in its place, even if the copy holds no
                // renderer; only a failed copy falls through to the created line.
                continue;
            }
        }
        if (eng::LineRenderer* line = CreateLine(*this, m_lineMat.Get(), m_lineCurve)) {
            line->SetPositions(ends);
            m_lines.push_back(line);
        }
    }
}

// ---- Chunk ----

void Chunk::Reflect(eng::TypeBuilder<Chunk>& t) {
    t.Field("m_endPoint", &Chunk::m_endPoint)
        .Field("m_helperLinesOffset", &Chunk::m_helperLinesOffset)
        .Field("m_drawGizmos", &Chunk::m_drawGizmos)
        .Method("HandleCleanChunks", &Chunk::HandleCleanChunks);
}

void Chunk::HandleCleanChunks() { eng::Destroy(&GetGameObject()); }

}  // namespace PLGameplay
