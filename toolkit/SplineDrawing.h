#pragma once
// Splines and movement patterns made visible through the engine's line renderer, objects placed
// along a spline when the scene starts, and level chunks with an end point.
#include <vector>

#include "platform/content/AnimationCurve.h"
#include "platform/content/Prefab.h"
#include "platform/content/Reflection.h"
#include "platform/core/Component.h"
#include "platform/graphics/Assets.h"
#include "platform/graphics/LineRenderer.h"
#include "toolkit/Spline.h"

namespace PLGameplay {

// Draws a spline as a line: through a copy of a line template, or through a line renderer of
// its own ("LineRender" child) with the given material and width.
class SplineDrawer : public eng::Component {
    ENG_OBJECT_TYPE(SplineDrawer)
public:
    // More samples than this would only cost memory; larger accuracies are cut to it.
    static constexpr float MAX_ACCURACY = 100000.0f;

    static void Reflect(eng::TypeBuilder<SplineDrawer>& t);

    void Start() override;
    void FixedUpdate() override;

    eng::LineRenderer* LineRender() const { return m_lr.Get(); }
    void SetSpline(Spline* spline) { m_spline = spline; }
    void SetAccuracy(float accuracy) { m_accuracy = accuracy; }
    void SetUpdateInRealtime(bool on) { m_updateInRealtime = on; }
    void SetLineMaterial(eng::MaterialAsset* material) { m_lineMat = material; }
    void SetLineCurve(const eng::AnimationCurve& curve) { m_lineCurve = curve; }
    void SetLineTemplate(eng::Prefab* prefab) { m_lineRenderTemplate = prefab; }

private:
    void AddPointsSpline();

    bool m_updateInRealtime = false;
    eng::Ref<Spline> m_spline;
    eng::Ref<eng::Prefab> m_lineRenderTemplate;
    eng::Ref<eng::MaterialAsset> m_lineMat;
    eng::AnimationCurve m_lineCurve;
    float m_accuracy = 100.0f;
    eng::Ref<eng::LineRenderer> m_lr;
    std::vector<eng::Vector3> m_samples;  // reused every rebuild
};

// Places copies of a template along a spline when the scene starts: ceil(density) of them at
// t = 0, 1/density, 2/density, ... (the spline's end itself is not used).
class SplinePlacer : public eng::Component {
    ENG_OBJECT_TYPE(SplinePlacer)
public:
    enum class DirectionVector : int { UP = 0, DOWN = 1, FORWARD = 2, BACKWARD = 3, LEFT = 4, RIGHT = 5 };
    static constexpr float MAX_DENSITY = 10000.0f;

    static void Reflect(eng::TypeBuilder<SplinePlacer>& t);

    void Start() override;

    void SetSpline(Spline* spline) { m_spline = spline; }
    void SetDensity(float density) { m_density = density; }
    void SetObjectToSpawn(eng::Prefab* prefab) { m_objectToSpawn = prefab; }
    void SetFaceDirection(bool on) { m_faceDirection = on; }
    void SetRotationDirection(DirectionVector d) { m_rotationDirection = d; }
    // The copies placed, in order along the spline.
    const std::vector<eng::Ref<eng::GameObject>>& Placed() const { return m_placed; }

private:
    void Place(float t);

    eng::Ref<Spline> m_spline;
    float m_density = 3.0f;
    eng::Ref<eng::Prefab> m_objectToSpawn;
    bool m_faceDirection = false;
    DirectionVector m_rotationDirection = DirectionVector::UP;
    std::vector<eng::Ref<eng::GameObject>> m_placed;
};

ENG_ENUM(SplinePlacer::DirectionVector, UP, DOWN, FORWARD, BACKWARD, LEFT, RIGHT)

// A straight line from start to end of every position movement of the pattern on its object.
class PatternDrawer : public eng::Component {
    ENG_OBJECT_TYPE(PatternDrawer)
public:
    static void Reflect(eng::TypeBuilder<PatternDrawer>& t);

    void Start() override;

    void SetLineMaterial(eng::MaterialAsset* material) { m_lineMat = material; }
    void SetLineCurve(const eng::AnimationCurve& curve) { m_lineCurve = curve; }
    void SetLineTemplate(eng::Prefab* prefab) { m_lineRenderTemplate = prefab; }
    const std::vector<eng::Ref<eng::LineRenderer>>& Lines() const { return m_lines; }

private:
    eng::Ref<eng::Prefab> m_lineRenderTemplate;
    eng::Ref<eng::MaterialAsset> m_lineMat;
    eng::AnimationCurve m_lineCurve;
    std::vector<eng::Ref<eng::LineRenderer>> m_lines;
};

// A level piece with an end point (where the next piece joins). Its layout guides are an
// editor drawing and are not drawn in the game.
class Chunk : public eng::Component {
    ENG_OBJECT_TYPE(Chunk)
public:
    static void Reflect(eng::TypeBuilder<Chunk>& t);

    const eng::Vector3& EndPoint() const { return m_endPoint; }
    const eng::Vector3& HelperLinesOffset() const { return m_helperLinesOffset; }
    bool DrawGizmos() const { return m_drawGizmos; }
    // Destroys the chunk's own object.
    void HandleCleanChunks();

private:
    eng::Vector3 m_endPoint{0};
    eng::Vector3 m_helperLinesOffset{0};
    bool m_drawGizmos = true;
};

}  // namespace PLGameplay
