/*
 * Stores a triangle mesh as parallel attribute arrays plus an index list, and marks changes
 * through an id and a version number. The setters swap in a whole array and raise the version
 * without comparing sizes, so the arrays may disagree until the last one is set; Validate is the
 * check to run after that. RecalculateNormals reads positions and indices, so both must be set
 * before it is called.
 */
#include "platform/geometry/Mesh.h"

#include <algorithm>
#include <atomic>

namespace eng {

namespace {
uint64_t NextResourceId() {
    // Atomic, so meshes created on different threads still get distinct ids.
    static std::atomic<uint64_t> next{1};
    return next++;
}
}  // namespace

Mesh::Mesh() : m_id(NextResourceId()) {}

// The copy takes a fresh id and its version starts again at 1, so the pair never matches the
// source's.
Mesh::Mesh(const Mesh& other)
    : name(other.name),
      m_positions(other.m_positions),
      m_normals(other.m_normals),
      m_uvs(other.m_uvs),
      m_colors(other.m_colors),
      m_indices(other.m_indices),
      m_id(NextResourceId()) {}

// The target keeps its own id and only raises its version, since it is still the same mesh with
// new contents.
Mesh& Mesh::operator=(const Mesh& other) {
    if (this != &other) {
        name = other.name;
        m_positions = other.m_positions;
        m_normals = other.m_normals;
        m_uvs = other.m_uvs;
        m_colors = other.m_colors;
        m_indices = other.m_indices;
        Touch();
    }
    return *this;
}

void Mesh::SetPositions(std::vector<glm::vec3> v) {
    m_positions = std::move(v);
    Touch();
}
void Mesh::SetNormals(std::vector<glm::vec3> v) {
    m_normals = std::move(v);
    Touch();
}
void Mesh::SetUvs(std::vector<glm::vec2> v) {
    m_uvs = std::move(v);
    Touch();
}
void Mesh::SetColors(std::vector<glm::vec4> v) {
    m_colors = std::move(v);
    Touch();
}
void Mesh::SetIndices(std::vector<uint32_t> v) {
    m_indices = std::move(v);
    Touch();
}

void Mesh::RecalculateNormals() {
    std::vector<glm::vec3> normals(m_positions.size(), glm::vec3(0.0f));
    for (size_t i = 0; i + 2 < m_indices.size(); i += 3) {
        uint32_t a = m_indices[i], b = m_indices[i + 1], c = m_indices[i + 2];
        if (a >= m_positions.size() || b >= m_positions.size() || c >= m_positions.size()) continue;
        // Left unnormalised on purpose: its length is twice the triangle's area, which gives
        // larger triangles more weight in the sums.
        glm::vec3 n = glm::cross(m_positions[b] - m_positions[a], m_positions[c] - m_positions[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (auto& n : normals) {
        float len = glm::length(n);
        // Vertices in no triangle, or whose faces cancel out, have no direction to normalise and
        // get +Y instead of a division by zero.
        n = len > 1e-12f ? n / len : glm::vec3(0, 1, 0);
    }
    m_normals = std::move(normals);
    Touch();
}

glm::vec3 Mesh::BoundsMin() const {
    if (m_positions.empty()) return glm::vec3(0.0f);
    glm::vec3 m = m_positions[0];
    for (const auto& p : m_positions) m = glm::min(m, p);
    return m;
}

glm::vec3 Mesh::BoundsMax() const {
    if (m_positions.empty()) return glm::vec3(0.0f);
    glm::vec3 m = m_positions[0];
    for (const auto& p : m_positions) m = glm::max(m, p);
    return m;
}

std::string Mesh::Validate() const {
    const size_t n = m_positions.size();
    // Only the first problem found is reported; an empty optional array passes.
    if (!m_normals.empty() && m_normals.size() != n) return "normal count differs from position count";
    if (!m_uvs.empty() && m_uvs.size() != n) return "uv count differs from position count";
    if (!m_colors.empty() && m_colors.size() != n) return "colour count differs from position count";
    if (m_indices.size() % 3 != 0) return "index count is not a multiple of 3";
    for (uint32_t i : m_indices)
        if (i >= n) return "index " + std::to_string(i) + " out of range (" + std::to_string(n) + " vertices)";
    return {};
}

}  // namespace eng
