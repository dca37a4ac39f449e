#pragma once
// Triangle meshes in CPU memory. The GL renderer uploads a mesh the first time it is drawn and
// again whenever its version changes; the mesh itself never touches GL, so it can be built,
// loaded and measured without a context.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace eng {

class Mesh {
public:
    Mesh();
    Mesh(const Mesh& other);  // a copy is a separate mesh with its own GPU copy
    Mesh& operator=(const Mesh& other);

    const std::vector<glm::vec3>& Positions() const { return m_positions; }
    const std::vector<glm::vec3>& Normals() const { return m_normals; }
    const std::vector<glm::vec2>& Uvs() const { return m_uvs; }
    const std::vector<glm::vec4>& Colors() const { return m_colors; }
    const std::vector<uint32_t>& Indices() const { return m_indices; }

    // Normals, uvs and colours are optional: empty, or one per position.
    void SetPositions(std::vector<glm::vec3> v);
    void SetNormals(std::vector<glm::vec3> v);
    void SetUvs(std::vector<glm::vec2> v);
    void SetColors(std::vector<glm::vec4> v);
    void SetIndices(std::vector<uint32_t> v);
    // Smooth normals from the triangles (area weighted).
    void RecalculateNormals();

    size_t VertexCount() const { return m_positions.size(); }
    size_t TriangleCount() const { return m_indices.size() / 3; }
    // Axis-aligned bounds of the positions (zero box when empty).
    glm::vec3 BoundsMin() const;
    glm::vec3 BoundsMax() const;
    // Empty when consistent, otherwise what is wrong (attribute sizes, indices out of range).
    std::string Validate() const;

    uint64_t Id() const { return m_id; }
    uint64_t Version() const { return m_version; }

    std::string name;

    // Procedural primitives centred on the origin, with outward normals and uvs in 0..1.
    static std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 32, int rings = 16);
    static std::shared_ptr<Mesh> Box(const glm::vec3& size = glm::vec3(1.0f));
    static std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 1.0f, int segments = 32);
    static std::shared_ptr<Mesh> Capsule(float radius = 0.5f, float height = 2.0f, int segments = 24, int rings = 8);
    static std::shared_ptr<Mesh> Cone(float radius = 0.5f, float height = 1.0f, int segments = 32);
    static std::shared_ptr<Mesh> Torus(float majorRadius = 0.5f, float minorRadius = 0.2f, int majorSegments = 32,
                                       int minorSegments = 16);
    // In the XZ plane, facing +Y.
    static std::shared_ptr<Mesh> Plane(float width = 10.0f, float depth = 10.0f, int subdivisions = 1);
    // In the XY plane facing -Z (towards a camera looking along +Z), uv (0,0) at the bottom-left:
    // the quad sprites are drawn with.
    static std::shared_ptr<Mesh> Quad(float width = 1.0f, float height = 1.0f);
    static std::shared_ptr<Mesh> RoundedBox(const glm::vec3& size = glm::vec3(1.0f), float radius = 0.1f,
                                            int cornerSegments = 4);

    // Wavefront OBJ (all shapes merged, triangulated). Returns nullptr and fills `error` with
    // "path: what is wrong" when the file is missing or malformed.
    static std::shared_ptr<Mesh> LoadObj(const std::string& path, std::string& error);

private:
    void Touch() { ++m_version; }

    std::vector<glm::vec3> m_positions;
    std::vector<glm::vec3> m_normals;
    std::vector<glm::vec2> m_uvs;
    std::vector<glm::vec4> m_colors;
    std::vector<uint32_t> m_indices;
    uint64_t m_id;
    uint64_t m_version = 1;
};

}  // namespace eng
