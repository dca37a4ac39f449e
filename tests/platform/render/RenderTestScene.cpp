/*
 * Fills one Frame by hand with camera, light, mesh draws, particles, a line strip and UI quads.
 * Later parts build on earlier values: the suds are placed with the object's matrix, while the
 * hose, water burst and hose line share the nozzle position and spray direction. Randomness comes
 * from fixed seeds and the water advances in fixed time steps, so repeated builds can be compared
 * with a stored picture. A different number, seed or order of random calls can therefore change
 * that picture.
 */
#include "tests/platform/render/RenderTestScene.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Random.h"
#include "platform/render/ParticleSimulator.h"
#include "platform/render/RenderTypes.h"

namespace eng::testscene {

namespace {

// The matrices act from right to left: a point is scaled along the mesh's own axes, then turned
// about +Y, then moved. The yaw is in degrees and is converted here.
glm::mat4 Trs(const glm::vec3& t, float yawDegrees, const glm::vec3& s) {
    return glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), t), glm::radians(yawDegrees), {0, 1, 0}), s);
}

// A round coin icon drawn in code: gold disc with a darker rim and a highlight.
std::shared_ptr<Texture> CoinIcon() {
    const int n = 64;
    // The buffer starts at zero, so the pixels skipped outside the disc stay fully transparent.
    std::vector<uint8_t> px(static_cast<size_t>(n) * n * 4, 0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Pixel centres map to the range -1..1 on both axes. With n = 64, x = 0 gives -0.984
            // and x = 63 gives +0.984, so the disc is symmetric in the image.
            float dx = (x + 0.5f) / n * 2.0f - 1.0f, dy = (y + 0.5f) / n * 2.0f - 1.0f;
            float d = std::sqrt(dx * dx + dy * dy);
            uint8_t* p = &px[(static_cast<size_t>(y) * n + x) * 4];
            if (d > 1.0f) continue;
            float rim = d > 0.78f ? 0.7f : 1.0f;
            // The highlight is centred at (-0.35, -0.35) and fades out linearly, reaching zero at
            // a distance of 1 / 1.6 = 0.625.
            float shine = std::max(0.0f, 1.0f - std::hypot(dx + 0.35f, dy + 0.35f) * 1.6f);
            // The sum can exceed a byte, for example 250 + 40 = 290 at full shine, so it is capped
            // before the cast.
            p[0] = static_cast<uint8_t>(std::min(255.0f, (250 * rim) + 40 * shine));
            p[1] = static_cast<uint8_t>(std::min(255.0f, (190 * rim) + 60 * shine));
            p[2] = static_cast<uint8_t>(std::min(255.0f, (40 * rim) + 80 * shine));
            // The disc's radius is 32 pixels, so (1 - d) * 32 is the distance to the edge in
            // pixels. Alpha rises from 0 to 1 over the outermost pixel, which smooths the edge.
            p[3] = static_cast<uint8_t>(255.0f * std::clamp((1.0f - d) * n * 0.5f, 0.0f, 1.0f));
        }
    std::string error;
    return Texture::FromRgba(n, n, std::move(px), error);
}

}  // namespace

Frame Build(const std::shared_ptr<Font>& font) {
    Frame f;
    f.camera.view = CameraData::LookAt({0.0f, 5.6f, 10.5f}, {0.0f, 1.5f, 0.0f});
    f.camera.fieldOfView = 42.0f;
    f.camera.clearColor = SrgbToLinear(glm::vec4(0.45f, 0.72f, 0.95f, 1.0f));
    f.background.enabled = true;
    f.background.topColor = SrgbToLinear(glm::vec4(0.55f, 0.80f, 1.0f, 1.0f));
    f.background.bottomColor = SrgbToLinear(glm::vec4(0.25f, 0.50f, 0.88f, 1.0f));
    f.background.vignette = 0.35f;
    f.lighting.sun.direction = {-0.4f, -1.0f, -0.6f};
    f.lighting.sun.intensity = 0.95f;

    auto lit = [](const glm::vec4& srgb) { return Material::Create(ShaderKind::Lit, SrgbToLinear(srgb)); };
    auto plane = Mesh::Plane(40.0f, 40.0f);
    auto cylinder = Mesh::Cylinder(1.0f, 1.0f, 48);
    auto body = Mesh::RoundedBox({1.8f, 1.5f, 1.8f}, 0.35f, 5);
    auto sphere = Mesh::Sphere(1.0f, 16, 10);
    auto capsule = Mesh::Capsule(0.11f, 1.0f, 16, 6);

    auto floor = lit({0.86f, 0.80f, 0.95f, 1.0f});
    auto podium = lit({0.98f, 0.55f, 0.62f, 1.0f});
    auto object = lit({0.30f, 0.62f, 0.95f, 1.0f});
    object->specular = 0.5f;
    auto gold = lit({1.0f, 0.78f, 0.15f, 1.0f});
    gold->specular = 0.9f;
    gold->shininess = 64.0f;
    auto hose = lit({0.98f, 0.45f, 0.20f, 1.0f});
    auto suds = Material::Create(ShaderKind::Bubble);

    f.draws.push_back({plane, floor, glm::mat4(1.0f), glm::vec4(1.0f)});
    f.draws.push_back({cylinder, podium, Trs({0, 0.3f, 0}, 0, {1.75f, 0.6f, 1.75f}), glm::vec4(1.0f)});
    f.draws.push_back(
        {cylinder, podium, Trs({0, 0.68f, 0}, 0, {1.45f, 0.16f, 1.45f}), glm::vec4(0.85f, 0.85f, 0.95f, 1.0f)});
    // The heights stack for meshes centred on their origins: the podium ends at 0.3 + 0.3 = 0.6,
    // the turntable covers 0.60 to 0.76, and the 1.5 high body starts at 1.51 - 0.75 = 0.76. Move
    // one of them and the others must follow.
    const glm::mat4 objectMatrix = Trs({0, 1.51f, 0}, 30.0f, glm::vec3(1.0f));
    f.draws.push_back({body, object, objectMatrix, glm::vec4(1.0f)});
    // The hose: a capsule lying along the spray direction, nozzle towards the object.
    const glm::vec3 nozzle(1.05f, 2.85f, 3.3f);
    const glm::vec3 aim(0.0f, 1.9f, 0.0f);
    const glm::vec3 sprayDir = glm::normalize(aim - nozzle);
    // The centre lies half a unit behind the nozzle, and the hose line below starts another half
    // unit back, at the tail.
    const glm::vec3 hoseCentre = nozzle - sprayDir * 0.5f;
    {
        glm::vec3 y = sprayDir;
        // Builds a right-handed basis whose Y axis is the spray direction. The cross product with
        // world up would be zero for a vertical spray, so the nozzle must not be straight above or
        // below the aim point.
        glm::vec3 x = glm::normalize(glm::cross(y, glm::vec3(0, 1, 0)));
        glm::vec3 z = glm::cross(x, y);
        glm::mat4 m(glm::vec4(x, 0), glm::vec4(y, 0), glm::vec4(z, 0), glm::vec4(hoseCentre, 1));
        f.draws.push_back({capsule, hose, m, glm::vec4(1.0f)});
    }
    for (int i = 0; i < 5; ++i) {
        float a = static_cast<float>(i) * 1.3f;
        glm::mat4 m = glm::translate(glm::mat4(1.0f), {-1.1f + 0.35f * std::cos(a), 2.9f + 0.42f * i, 0.6f});
        // The tilt runs from 70 to 130 degrees over the five coins. The scale is applied before
        // it, so each cylinder is flattened along its own axis and then tilted.
        m = glm::rotate(m, glm::radians(70.0f + 15.0f * i), {1, 0.3f, 0});
        f.draws.push_back({cylinder, gold, glm::scale(m, {0.17f, 0.03f, 0.17f}), glm::vec4(1.0f)});
    }

    // Suds: spheres spread over the object's rounded surface, bigger towards the top.
    RandomGenerator rng(1234);
    for (int i = 0; i < kSudCount; ++i) {
        // The random calls in this loop form one sequence, and the clamp below makes an extra call
        // for some suds. Adding or reordering a call moves the suds that follow.
        glm::vec3 d = rng.OnUnitSphere();
        glm::vec3 a = glm::abs(d);
        // Dividing by m pushes the direction out to a box with the body's half sizes, 0.9, 0.75
        // and 0.9. For d = (1, 0, 0), m is 1.111 and the point is (0.9, 0, 0). A unit vector keeps
        // m above zero.
        float m = std::max({a.x / 0.9f, a.y / 0.75f, a.z / 0.9f});
        glm::vec3 local = d / m;
        // Points near the underside, which rests on the turntable, are lifted to a height between
        // -0.7 and -0.6.
        if (local.y < -0.7f) local.y = -0.7f + rng.Value() * 0.1f;
        // The factor grows from about 1.02 at the lowest suds to 1.45 at the top face, where
        // local.y is 0.75.
        float radius = rng.Range(0.09f, 0.2f) * (1.0f + 0.3f * (local.y + 0.75f));
        glm::vec3 world = glm::vec3(objectMatrix * glm::vec4(local * 1.02f, 1.0f));
        f.draws.push_back(
            {sphere, suds, glm::scale(glm::translate(glm::mat4(1.0f), world), glm::vec3(radius)), glm::vec4(1.0f)});
    }

    // Water: a burst from the hose nozzle towards the object.
    ParticleSettings water;
    water.looping = false;
    water.duration = 1.0f;
    water.rateOverTime = 260.0f;
    water.startLifetime = {0.5f, 0.7f};
    water.startSpeed = {6.5f, 8.0f};
    water.startSize = {0.10f, 0.22f};
    water.coneAngle = 7.0f;
    water.gravityModifier = 0.35f;
    water.simulationSpace = SimulationSpace::World;
    water.startColor = SrgbToLinear(glm::vec4(0.55f, 0.80f, 1.0f, 0.75f));
    water.sizeOverLifetime = {{0.0f, 0.6f}, {1.0f, 1.6f}};
    water.colorOverLifetime = {{0.0f, glm::vec4(1.0f)}, {0.7f, glm::vec4(1.0f)}, {1.0f, glm::vec4(1, 1, 1, 0)}};
    ParticleSimulator sim(water, 77);
    // The inverse of a view matrix is the pose of a viewer at the nozzle, which looks along its
    // -Z. The scale on the right flips only that local axis and leaves the position alone.
    glm::mat4 emitter = glm::inverse(glm::lookAt(nozzle, aim, {0, 1, 0})) *
                        glm::scale(glm::mat4(1.0f), {1, 1, -1});  // +Z of the emitter towards the object
    sim.Play();
    // 36 steps make 0.6 seconds, which is within the one second duration, so the burst is caught
    // while still emitting. Lifetimes start at 0.5 seconds, so some of the first drops have
    // already gone.
    for (int step = 0; step < 36; ++step) sim.Simulate(1.0f / 60.0f, emitter);
    ParticleBatch batch;
    batch.material = Material::Create(ShaderKind::Particle);
    sim.AppendBillboards(batch.billboards);
    f.particles.push_back(std::move(batch));

    // The hose line: sags from the hose's tail to the floor and away.
    LineStrip rope;
    for (int i = 0; i <= 24; ++i) {
        float t = static_cast<float>(i) / 24.0f;
        glm::vec3 a = hoseCentre - sprayDir * 0.5f, b(2.6f, 0.02f, 1.2f);
        glm::vec3 p = glm::mix(a, b, t);
        // The sine term is zero at both ends and takes off 0.6 in the middle, so the line sags
        // without moving its ends. The next line then keeps it just above the floor at y = 0.
        p.y = glm::mix(a.y, b.y, t) - std::sin(t * 3.1415927f) * 0.6f;
        p.y = std::max(p.y, 0.03f);
        rope.points.push_back(p);
        rope.widths.push_back(0.12f - 0.04f * t);
    }
    rope.color = SrgbToLinear(glm::vec4(0.25f, 0.25f, 0.32f, 1.0f));
    rope.material = Material::Create(ShaderKind::Unlit);
    rope.material->doubleSided = true;
    f.lines.push_back(std::move(rope));

    // UI, in pixels from the bottom-left: progress bar, button, icon, texts.
    const float W = static_cast<float>(kWidth), H = static_cast<float>(kHeight);
    UiQuad barBack;
    barBack.min = {70, H - 120};
    barBack.max = {W - 70, H - 92};
    barBack.color = glm::vec4(0.0f, 0.0f, 0.0f, 0.35f);
    f.ui.push_back(barBack);
    UiQuad barFill = barBack;
    // The fill is inset by 4 pixels on each side of the 400 pixel wide back, which leaves 392
    // pixels for the full bar.
    barFill.min += glm::vec2(4, 4);
    barFill.max -= glm::vec2(4, 4);
    barFill.color = SrgbToLinear(glm::vec4(0.45f, 0.95f, 0.45f, 1.0f));
    barFill.fill = FillMethod::Horizontal;
    barFill.fillAmount = 0.62f;
    f.ui.push_back(barFill);
    UiQuad buttonShadow;
    buttonShadow.min = {120, 96};
    buttonShadow.max = {W - 120, 196};
    buttonShadow.color = SrgbToLinear(glm::vec4(0.12f, 0.55f, 0.20f, 1.0f));
    f.ui.push_back(buttonShadow);
    UiQuad button = buttonShadow;
    // Only the bottom edge is raised, so a 10 pixel strip of the darker quad shows below the
    // button.
    button.min.y += 10;
    button.color = SrgbToLinear(glm::vec4(0.30f, 0.82f, 0.35f, 1.0f));
    f.ui.push_back(button);
    UiQuad icon;
    icon.min = {24, H - 74};
    icon.max = {74, H - 24};
    icon.texture = CoinIcon();
    f.ui.push_back(icon);

    if (font) {
        TextStyle money;
        money.fontSize = 38;
        money.vertical = TextAlignV::Middle;
        font->Layout("<b>$1,250</b>", {84, H - 76, 200, 54}, money, f.ui);
        TextStyle level;
        level.fontSize = 30;
        level.horizontal = TextAlignH::Right;
        level.vertical = TextAlignV::Middle;
        // The rect ends at W - 224 + 200 = W - 24, which gives the right-aligned text the same
        // margin as the icon on the left.
        font->Layout("LEVEL <b>3</b>", {W - 224, H - 76, 200, 54}, level, f.ui);
        TextStyle label;
        label.bestFit = true;
        label.maxSize = 44;
        label.horizontal = TextAlignH::Center;
        label.vertical = TextAlignV::Middle;
        font->Layout("<b>TAP</b> <i>to</i> <b>WASH</b>",
                     {button.min.x + 12, button.min.y, button.max.x - button.min.x - 24, button.max.y - button.min.y},
                     label, f.ui);
        TextStyle hint;
        hint.fontSize = 22;
        hint.horizontal = TextAlignH::Center;
        hint.color = SrgbToLinear(glm::vec4(0.32f, 0.26f, 0.50f, 1.0f));
        font->Layout("Hold to soap, drag to rinse", {40, 30, W - 80, 40}, hint, f.ui);
    }
    return f;
}

}  // namespace eng::testscene
