// Procedural meshes. Every shape is built from grids whose triangles are oriented after the
// fact by the vertex normals, so winding is counter-clockwise seen from outside for all of them.
#include <algorithm>
#include <cmath>

#include "platform/geometry/Mesh.h"

namespace eng {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Collects vertices and indices for one shape. Add appends to all three vertex arrays together, so
// an index means the same vertex in each, and callers must add vertices before making triangles
// from them. Finish moves the arrays out, so a builder serves for one mesh.
struct Builder {
    std::vector<glm::vec3> positions, normals;
    std::vector<glm::vec2> uvs;
    std::vector<uint32_t> indices;

    uint32_t Add(const glm::vec3& p, const glm::vec3& n, const glm::vec2& uv) {
        positions.push_back(p);
        normals.push_back(n);
        uvs.push_back(uv);
        return static_cast<uint32_t>(positions.size() - 1);
    }

    // Adds a triangle facing the way its vertex normals point.
    void Triangle(uint32_t a, uint32_t b, uint32_t c) {
        // The face normal of (a, b, c) is compared with the sum of the three vertex normals; a
        // negative dot product means the triangle faces inwards, and swapping two corners turns it
        // round. Callers therefore need correct normals but may pass corners in either order.
        glm::vec3 face = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        if (glm::dot(face, normals[a] + normals[b] + normals[c]) < 0.0f) std::swap(b, c);
        indices.insert(indices.end(), {a, b, c});
    }

    // A (cols+1) x (rows+1) vertex grid starting at `first`, row-major.
    void GridTriangles(uint32_t first, int cols, int rows) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                // Corners of one cell: i0 and i1 on row r, i2 and i3 directly after them on the
                // next row. With first = 0 and cols = 2, the cell r = 1, c = 0 gives 3, 4, 6 and
                // 7.
                uint32_t i0 = first + r * (cols + 1) + c, i1 = i0 + 1, i2 = i0 + (cols + 1), i3 = i2 + 1;
                // Skip triangles collapsed at poles and apexes.
                auto degenerate = [&](uint32_t a, uint32_t b, uint32_t d) {
                    // The cross product's length is twice the area. At a cone's apex i2 and i3
                    // share one position, so (i0, i3, i2) is dropped while (i0, i1, i3) still
                    // closes the side.
                    return glm::length(glm::cross(positions[b] - positions[a], positions[d] - positions[a])) < 1e-12f;
                };
                if (!degenerate(i0, i1, i3)) Triangle(i0, i1, i3);
                if (!degenerate(i0, i3, i2)) Triangle(i0, i3, i2);
            }
    }

    struct ProfilePoint {
        float radius, y;
        glm::vec2 normal;  // (radial, up)
        float v;
    };

    // Revolves a profile around +Y.
    void Lathe(const std::vector<ProfilePoint>& profile, int segments) {
        // Indices are relative to the vertices already present, so a revolved surface can be added
        // to a builder that holds other parts.
        uint32_t first = static_cast<uint32_t>(positions.size());
        for (const auto& pp : profile)
            for (int s = 0; s <= segments; ++s) {
                // Each ring has segments + 1 vertices: the last lies where the first does but
                // carries u = 1 instead of 0, so the texture doesn't run backwards across the
                // closing strip.
                float u = static_cast<float>(s) / segments;
                float a = u * 2.0f * kPi;
                glm::vec3 radial(std::cos(a), 0.0f, -std::sin(a));
                glm::vec3 n = glm::normalize(radial * pp.normal.x + glm::vec3(0, pp.normal.y, 0));
                Add(radial * pp.radius + glm::vec3(0, pp.y, 0), n, {u, pp.v});
            }
        GridTriangles(first, segments, static_cast<int>(profile.size()) - 1);
    }

    // The cap gets its own rim vertices instead of sharing the side's, because its normals point
    // straight up or down and the edge has to stay sharp. The uvs map the disc into the unit
    // square: the centre is (0.5, 0.5) and the first rim vertex (1, 0.5).
    void Disc(float radius, float y, bool up, int segments) {
        glm::vec3 n(0, up ? 1.0f : -1.0f, 0);
        uint32_t centre = Add({0, y, 0}, n, {0.5f, 0.5f});
        uint32_t first = static_cast<uint32_t>(positions.size());
        for (int s = 0; s <= segments; ++s) {
            float a = static_cast<float>(s) / segments * 2.0f * kPi;
            Add({std::cos(a) * radius, y, -std::sin(a) * radius}, n,
                {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
        }
        // The same corner order serves both caps, since Triangle turns the downward ones round.
        for (int s = 0; s < segments; ++s) Triangle(centre, first + s, first + s + 1);
    }

    std::shared_ptr<Mesh> Finish(const char* name) {
        auto mesh = std::make_shared<Mesh>();
        mesh->SetPositions(std::move(positions));
        mesh->SetNormals(std::move(normals));
        mesh->SetUvs(std::move(uvs));
        mesh->SetIndices(std::move(indices));
        mesh->name = name;
        return mesh;
    }
};

}  // namespace

std::shared_ptr<Mesh> Mesh::Sphere(float radius, int segments, int rings) {
    // Fewer than 3 segments encloses no volume, and a single ring would leave just the two poles.
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    Builder b;
    std::vector<Builder::ProfilePoint> profile;
    for (int r = 0; r <= rings; ++r) {
        float v = static_cast<float>(r) / rings;
        // Runs from pi down to 0, so the profile climbs: v = 0 gives the normal (0, -1), v = 0.5
        // gives (1, 0) and v = 1 gives (0, 1). The same vector scaled by the radius is the
        // position.
        float phi = kPi * (1.0f - v);  // v = 0 at the bottom pole
        glm::vec2 n(std::sin(phi), std::cos(phi));
        profile.push_back({radius * n.x, radius * n.y, n, v});
    }
    b.Lathe(profile, segments);
    return b.Finish("Sphere");
}

// Gives each of the six faces its own four vertices, 24 in all, because a corner shared between
// faces could hold only one normal.
std::shared_ptr<Mesh> Mesh::Box(const glm::vec3& size) {
    Builder b;
    glm::vec3 h = size * 0.5f;
    const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {1.0f, -1.0f}) {
            glm::vec3 n = axes[axis] * sign;
            // The two in-plane axes follow the face axis cyclically. For axis = 1 they are Z and
            // X, so a box of size (2, 4, 6) gets a top face centred at (0, 2, 0) reaching 3 along
            // Z and 1 along X to either side.
            glm::vec3 u = axes[(axis + 1) % 3], w = axes[(axis + 2) % 3];
            float hu = h[(axis + 1) % 3], hw = h[(axis + 2) % 3];
            glm::vec3 c = n * h[axis];
            uint32_t first = static_cast<uint32_t>(b.positions.size());
            for (int j = 0; j <= 1; ++j)
                for (int i = 0; i <= 1; ++i)
                    b.Add(c + u * (i ? hu : -hu) + w * (j ? hw : -hw), n, {float(i), float(j)});
            b.GridTriangles(first, 1, 1);
        }
    return b.Finish("Box");
}

std::shared_ptr<Mesh> Mesh::Cylinder(float radius, float height, int segments) {
    segments = std::max(segments, 3);
    Builder b;
    float h = height * 0.5f;
    // Two profile points with a purely radial normal make the wall; the discs then close the ends
    // with separate vertices.
    b.Lathe({{radius, -h, {1, 0}, 0.0f}, {radius, h, {1, 0}, 1.0f}}, segments);
    b.Disc(radius, h, true, segments);
    b.Disc(radius, -h, false, segments);
    return b.Finish("Cylinder");
}

std::shared_ptr<Mesh> Mesh::Capsule(float radius, float height, int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 1);
    // The height includes both caps: radius 0.5 and height 2 leave half = 0.5. A height below
    // twice the radius is clamped to 0, giving a sphere of that radius that is taller than asked
    // for.
    float half = std::max(height * 0.5f - radius, 0.0f);  // half length of the straight part
    float total = 2.0f * (half + radius);
    Builder b;
    std::vector<Builder::ProfilePoint> profile;
    for (int r = 0; r <= rings; ++r) {  // bottom cap, pole to equator
        float phi = kPi * 0.5f * static_cast<float>(r) / rings;
        glm::vec2 n(std::sin(phi), -std::cos(phi));
        float y = -half + radius * n.y;
        // v follows height rather than ring number, so the texture isn't squeezed into the caps.
        // With radius 0.5 and height 2, the bottom pole at y = -1 gets 0 and the lower equator at
        // y = -0.5 gets 0.25.
        profile.push_back({radius * n.x, y, n, (y + total * 0.5f) / total});
    }
    // Starts with a second equator ring at +half; the strip between it and the last ring of the
    // bottom cap is the straight wall.
    for (int r = 0; r <= rings; ++r) {  // top cap, equator to pole
        float phi = kPi * 0.5f * static_cast<float>(r) / rings;
        glm::vec2 n(std::cos(phi), std::sin(phi));
        float y = half + radius * n.y;
        profile.push_back({radius * n.x, y, n, (y + total * 0.5f) / total});
    }
    b.Lathe(profile, segments);
    return b.Finish("Capsule");
}

std::shared_ptr<Mesh> Mesh::Cone(float radius, float height, int segments) {
    segments = std::max(segments, 3);
    Builder b;
    float h = height * 0.5f;
    // Perpendicular to the slope, which runs (-radius, height) from base to apex. Radius 0.5 and
    // height 1 give about (0.894, 0.447).
    glm::vec2 n = glm::normalize(glm::vec2(height, radius));
    // A middle ring keeps the apex normals from collapsing the whole side into one triangle fan.
    b.Lathe({{radius, -h, n, 0.0f}, {radius * 0.5f, 0.0f, n, 0.5f}, {0.0f, h, n, 1.0f}}, segments);
    b.Disc(radius, -h, false, segments);
    return b.Finish("Cone");
}

std::shared_ptr<Mesh> Mesh::Torus(float majorRadius, float minorRadius, int majorSegments, int minorSegments) {
    majorSegments = std::max(majorSegments, 3);
    minorSegments = std::max(minorSegments, 3);
    Builder b;
    std::vector<Builder::ProfilePoint> profile;
    for (int k = 0; k <= minorSegments; ++k) {
        float v = static_cast<float>(k) / minorSegments;
        float a = v * 2.0f * kPi + kPi;  // start on the inside so the seam hides there
        glm::vec2 n(std::cos(a), std::sin(a));
        // The profile is a closed circle around majorRadius. With the default radii it starts at
        // 0.3 from the axis, reaches 0.7 halfway, and ends on a repeated ring with v = 1.
        profile.push_back({majorRadius + minorRadius * n.x, minorRadius * n.y, n, v});
    }
    b.Lathe(profile, majorSegments);
    return b.Finish("Torus");
}

std::shared_ptr<Mesh> Mesh::Plane(float width, float depth, int subdivisions) {
    subdivisions = std::max(subdivisions, 1);
    Builder b;
    for (int j = 0; j <= subdivisions; ++j)
        for (int i = 0; i <= subdivisions; ++i) {
            float u = static_cast<float>(i) / subdivisions, v = static_cast<float>(j) / subdivisions;
            // Depth runs against v, so v = 0 is the +Z edge: a 10 by 10 plane starts at (-5, 0, 5)
            // with uv (0, 0).
            b.Add({(u - 0.5f) * width, 0.0f, (0.5f - v) * depth}, {0, 1, 0}, {u, v});
        }
    b.GridTriangles(0, subdivisions, subdivisions);
    return b.Finish("Plane");
}

std::shared_ptr<Mesh> Mesh::Quad(float width, float height) {
    Builder b;
    for (int j = 0; j <= 1; ++j)
        for (int i = 0; i <= 1; ++i)
            b.Add({(i - 0.5f) * width, (j - 0.5f) * height, 0.0f}, {0, 0, -1}, {float(i), float(j)});
    // The corners as listed face +Z, and the (0, 0, -1) normals make Triangle reverse them: (0, 1,
    // 3) is stored as (0, 3, 1).
    b.GridTriangles(0, 1, 1);
    return b.Finish("Quad");
}

// Lays a grid on each face of the full box, then pulls each grid point onto the surface that lies
// `radius` away from a smaller inner box. Each size component must be positive, as it bounds the
// radius clamp and divides the uvs.
std::shared_ptr<Mesh> Mesh::RoundedBox(const glm::vec3& size, float radius, int cornerSegments) {
    cornerSegments = std::max(cornerSegments, 1);
    glm::vec3 h = size * 0.5f;
    radius = std::clamp(radius, 0.0f, std::min({h.x, h.y, h.z}));
    glm::vec3 inner = h - glm::vec3(radius);
    // Grid coordinates along one axis: tangent-spaced in the rounded bands so the projected
    // vertices are evenly spread in angle, and one flat span between them.
    auto coords = [&](float a) {
        std::vector<float> c;
        // tan goes from 1 at k = cornerSegments towards 0, so the outermost coordinate lands on
        // the box face. With a = 0.4, radius = 0.1 and 4 segments the band is about 0.5, 0.467,
        // 0.441 and 0.42, followed by a itself.
        for (int k = cornerSegments; k >= 1; --k)
            c.push_back(-(a + radius * std::tan(kPi * 0.25f * k / cornerSegments)));
        c.push_back(-a);
        // When the radius uses up the whole half extent, a is 0 and a second middle coordinate
        // would only add a zero-width column.
        if (a > 1e-6f) c.push_back(a);
        for (int k = 1; k <= cornerSegments; ++k) c.push_back(a + radius * std::tan(kPi * 0.25f * k / cornerSegments));
        return c;
    };
    const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Builder b;
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {1.0f, -1.0f}) {
            int ia = (axis + 1) % 3, ib = (axis + 2) % 3;
            std::vector<float> cu = coords(inner[ia]), cw = coords(inner[ib]);
            uint32_t first = static_cast<uint32_t>(b.positions.size());
            for (size_t j = 0; j < cw.size(); ++j)
                for (size_t i = 0; i < cu.size(); ++i) {
                    glm::vec3 p = axes[axis] * (sign * h[axis]) + axes[ia] * cu[i] + axes[ib] * cw[j];
                    // The nearest point of the inner box. For half extents 0.5 and radius 0.1, p =
                    // (0.5, 0.5, 0.4) gives core (0.4, 0.4, 0.4) and normal (0.707, 0.707, 0), so
                    // the vertex moves to about (0.471, 0.471, 0.4).
                    glm::vec3 core = glm::clamp(p, -inner, inner);
                    glm::vec3 d = p - core;
                    // With radius 0 the point already lies on the inner box and d has no
                    // direction, so the face's own normal is used.
                    glm::vec3 n = glm::length(d) > 1e-9f ? glm::normalize(d) : axes[axis] * sign;
                    glm::vec2 uv((cu[i] + h[ia]) / (2.0f * h[ia]), (cw[j] + h[ib]) / (2.0f * h[ib]));
                    b.Add(core + n * radius, n, uv);
                }
            b.GridTriangles(first, static_cast<int>(cu.size()) - 1, static_cast<int>(cw.size()) - 1);
        }
    return b.Finish("RoundedBox");
}

}  // namespace eng
