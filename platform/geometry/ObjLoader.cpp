// Wavefront OBJ through tinyobjloader.
#include <fstream>
#include <map>
#include <tuple>

#include "platform/core/Log.h"
#include "platform/geometry/Mesh.h"

#include <tiny_obj_loader.h>

namespace eng {

// Flattens the parsed shapes into one vertex list, building a new vertex for each distinct index
// triple, then sets the arrays on a mesh and validates it. Nothing is returned until that check
// passes.
std::shared_ptr<Mesh> Mesh::LoadObj(const std::string& path, std::string& error) {
    error.clear();
    // Failures leave through here, so they share the "path: " prefix that WithoutFile in
    // Assets.cpp strips again.
    auto fail = [&](const std::string& what) -> std::shared_ptr<Mesh> {
        error = path + ": " + what;
        Log::Error(error);
        return nullptr;
    };
    // Checked before parsing so that a missing file gets a plain message instead of the parser's.
    if (!std::ifstream(path).good()) return fail("cannot open file");
    tinyobj::ObjReaderConfig config;
    config.triangulate = true;
    config.vertex_color = true;
    config.mtl_search_path = "";
    tinyobj::ObjReader reader;
    if (!reader.ParseFromFile(path, config)) {
        // Trailing line breaks would split the log line; an empty parser message is replaced by a
        // general one.
        std::string message = reader.Error();
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
        return fail(message.empty() ? "malformed OBJ" : message);
    }
    const auto& attrib = reader.GetAttrib();
    const auto& shapes = reader.GetShapes();
    const size_t positionCount = attrib.vertices.size() / 3;
    // Colours count only when there is one RGB triple for each position, which lets them be read
    // with the position's index below.
    const bool hasColors = !attrib.colors.empty() && attrib.colors.size() == attrib.vertices.size();

    std::vector<glm::vec3> positions, normals;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec4> colors;
    std::vector<uint32_t> indices;
    bool anyNormal = false, anyUv = false;
    std::map<std::tuple<int, int, int>, uint32_t> unique;  // one vertex per (v, vn, vt) triple
    for (const auto& shape : shapes) {
        size_t offset = 0;
        for (size_t f = 0; f < shape.mesh.num_face_vertices.size(); ++f) {
            const size_t fv = shape.mesh.num_face_vertices[f];
            // The number restarts with each shape and counts faces after triangulation, so it may
            // differ from the face's place in the file.
            if (fv != 3) return fail("face " + std::to_string(f + 1) + " is not a triangle after triangulation");
            for (size_t k = 0; k < fv; ++k) {
                const tinyobj::index_t idx = shape.mesh.indices[offset + k];
                if (idx.vertex_index < 0 || static_cast<size_t>(idx.vertex_index) >= positionCount)
                    return fail("face " + std::to_string(f + 1) + " refers to a missing vertex");
                // OBJ indexes positions, normals and uvs separately, but a mesh has one index per
                // vertex. A cube with 8 positions, 6 face normals and no uvs therefore becomes 24
                // vertices.
                auto key = std::make_tuple(idx.vertex_index, idx.normal_index, idx.texcoord_index);
                auto it = unique.find(key);
                if (it != unique.end()) {
                    indices.push_back(it->second);
                    continue;
                }
                const size_t v = static_cast<size_t>(idx.vertex_index);
                positions.emplace_back(attrib.vertices[3 * v], attrib.vertices[3 * v + 1], attrib.vertices[3 * v + 2]);
                glm::vec3 n(0.0f);
                // A negative index means the corner names no normal. A zero is still pushed so the
                // arrays stay the same length, and anyNormal decides at the end whether the array
                // is used at all; uvs work likewise.
                if (idx.normal_index >= 0 && static_cast<size_t>(3 * idx.normal_index + 2) < attrib.normals.size()) {
                    const size_t ni = static_cast<size_t>(idx.normal_index);
                    n = {attrib.normals[3 * ni], attrib.normals[3 * ni + 1], attrib.normals[3 * ni + 2]};
                    anyNormal = true;
                }
                normals.push_back(n);
                glm::vec2 uv(0.0f);
                if (idx.texcoord_index >= 0 &&
                    static_cast<size_t>(2 * idx.texcoord_index + 1) < attrib.texcoords.size()) {
                    const size_t ti = static_cast<size_t>(idx.texcoord_index);
                    uv = {attrib.texcoords[2 * ti], attrib.texcoords[2 * ti + 1]};
                    anyUv = true;
                }
                uvs.push_back(uv);
                if (hasColors)
                    colors.emplace_back(attrib.colors[3 * v], attrib.colors[3 * v + 1], attrib.colors[3 * v + 2], 1.0f);
                uint32_t index = static_cast<uint32_t>(positions.size() - 1);
                unique.emplace(key, index);
                indices.push_back(index);
            }
            // Face corners are stored back to back, so this moves on to the next face's first
            // corner.
            offset += fv;
        }
    }
    if (indices.empty()) return fail("no faces");
    auto mesh = std::make_shared<Mesh>();
    // "models/ship.obj" becomes "ship.obj"; a path without a separator is kept whole.
    mesh->name = path.substr(path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1);
    mesh->SetPositions(std::move(positions));
    mesh->SetIndices(std::move(indices));
    if (anyUv) mesh->SetUvs(std::move(uvs));
    if (hasColors) mesh->SetColors(std::move(colors));
    // Must come after SetPositions and SetIndices, because RecalculateNormals works from both.
    if (anyNormal) mesh->SetNormals(std::move(normals));
    else mesh->RecalculateNormals();
    if (std::string problem = mesh->Validate(); !problem.empty()) return fail(problem);
    return mesh;
}

}  // namespace eng
