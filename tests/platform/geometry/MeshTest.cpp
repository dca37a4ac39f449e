// CPU meshes: the primitives, validation, versions and OBJ files.
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/Log.h"
#include "platform/geometry/Mesh.h"

namespace eng {
namespace {

// The folder comes from a macro set by the build, so the tests do not depend on the working
// directory.
const std::string kData = std::string(LATHER_GEOMETRY_TEST_DIR) + "/data/";

// Holds a function instead of a finished mesh, so that each shape is built inside the loop, where
// a failure is reported with the case's name.
struct PrimitiveCase {
    const char* name;
    std::function<std::shared_ptr<Mesh>()> make;
    glm::vec3 size;  // expected bounds extent
};

// Runs every primitive through the same checks: valid arrays, expected size, unit normals, u
// within 0 to 1, and triangles wound to match their normals.
TEST(GeometryMesh, PrimitivesAreConsistentAndFaceOutwards) {
    const PrimitiveCase cases[] = {
        {"sphere", [] { return Mesh::Sphere(0.5f); }, glm::vec3(1.0f)},
        {"box",
         [] {
             return Mesh::Box({1, 2, 3});
         },
         {1, 2, 3}},
        {"cylinder", [] { return Mesh::Cylinder(0.5f, 2.0f); }, {1, 2, 1}},
        {"capsule", [] { return Mesh::Capsule(0.5f, 3.0f); }, {1, 3, 1}},
        {"cone", [] { return Mesh::Cone(1.0f, 2.0f); }, {2, 2, 2}},
        {"torus", [] { return Mesh::Torus(1.0f, 0.25f); }, {2.5f, 0.5f, 2.5f}},
        {"plane", [] { return Mesh::Plane(4.0f, 2.0f, 3); }, {4, 0, 2}},
        {"quad", [] { return Mesh::Quad(2.0f, 3.0f); }, {2, 3, 0}},
        {"rounded box",
         [] {
             return Mesh::RoundedBox({2, 1, 1}, 0.2f);
         },
         {2, 1, 1}},
        {"rounded box, full radius",
         [] {
             // A radius of half the edge leaves no flat part on any face, the limit at which
             // strips between the rounded corners could collapse into empty triangles.
             return Mesh::RoundedBox({1, 1, 1}, 0.5f);
         },
         {1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = c.make();
        EXPECT_EQ(mesh->Validate(), "");
        // Stops here on an empty mesh, because the loops below would pass without checking
        // anything.
        ASSERT_GT(mesh->TriangleCount(), 0u);
        EXPECT_EQ(mesh->Normals().size(), mesh->VertexCount());
        EXPECT_EQ(mesh->Uvs().size(), mesh->VertexCount());
        glm::vec3 extent = mesh->BoundsMax() - mesh->BoundsMin();
        // Sizes are full extents: the torus spans 2 * (1 + 0.25) = 2.5 across and 0.5 in height,
        // and the capsule's 3 includes its caps. The tolerance allows for curves built from flat
        // segments that fall slightly short.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(extent[k], c.size[k], 0.02f);
        for (const auto& n : mesh->Normals()) EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
        for (const auto& uv : mesh->Uvs()) {
            EXPECT_GE(uv.x, -1e-5f);
            EXPECT_LE(uv.x, 1.0f + 1e-5f);
        }
        // Counter-clockwise seen from the side the normals point to (what back-face culling keeps).
        const auto& p = mesh->Positions();
        const auto& n = mesh->Normals();
        const auto& idx = mesh->Indices();
        size_t wrong = 0;
        for (size_t i = 0; i < idx.size(); i += 3) {
            glm::vec3 face = glm::cross(p[idx[i + 1]] - p[idx[i]], p[idx[i + 2]] - p[idx[i]]);
            // The cross product points to the side from which the corners run counter-clockwise:
            // (0,0,0), (1,0,0), (0,1,0) gives +z. Using <= also counts triangles without area,
            // whose cross product is zero.
            if (glm::dot(face, n[idx[i]] + n[idx[i + 1]] + n[idx[i + 2]]) <= 0.0f) ++wrong;
        }
        EXPECT_EQ(wrong, 0u);
        // Normals of a convex shape point away from its centre.
        if (std::string(c.name) != "torus" && std::string(c.name) != "plane") {
            // Relies on the shapes being centred on the origin, so that a position doubles as the
            // direction outwards. On the torus's inner side, at (0.75, 0, 0), the normal is (-1,
            // 0, 0) and the product is negative.
            for (size_t i = 0; i < p.size(); ++i) EXPECT_GE(glm::dot(n[i], p[i]), -1e-4f);
        }
    }
}

TEST(GeometryMesh, ValidateNamesTheProblem) {
    Mesh m;
    m.SetPositions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    m.SetIndices({0, 1, 2});
    EXPECT_EQ(m.Validate(), "");
    // One normal for three positions; normals are optional, but when present there must be one for
    // each vertex.
    m.SetNormals({{0, 0, 1}});
    EXPECT_EQ(m.Validate(), "normal count differs from position count");
    // Clears the previous fault so that the next message can come only from the indices.
    m.SetNormals({});
    m.SetIndices({0, 1, 3});
    EXPECT_EQ(m.Validate(), "index 3 out of range (3 vertices)");
    m.SetIndices({0, 1});
    EXPECT_EQ(m.Validate(), "index count is not a multiple of 3");
}

TEST(GeometryMesh, ChangesBumpTheVersionAndCopiesAreNewMeshes) {
    auto a = Mesh::Box();
    const uint64_t v = a->Version();
    // Writing back identical data still raises the version: the setter counts writes, not
    // differences.
    a->SetUvs(a->Uvs());
    EXPECT_GT(a->Version(), v);
    Mesh b(*a);
    EXPECT_NE(b.Id(), a->Id());
    EXPECT_EQ(b.Positions(), a->Positions());
}

TEST(GeometryObj, LoadsTheCommittedFile) {
    std::string error;
    auto mesh = Mesh::LoadObj(kData + "tetra.obj", error);
    ASSERT_TRUE(mesh) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(mesh->TriangleCount(), 4u);
    // Four faces of three corners give 12, as corners at the same position are not merged when
    // their normals differ.
    EXPECT_EQ(mesh->VertexCount(), 12u);  // every corner has its own normal
    EXPECT_EQ(mesh->Validate(), "");
    EXPECT_EQ(mesh->BoundsMin(), glm::vec3(0.0f));
    EXPECT_EQ(mesh->BoundsMax(), glm::vec3(1.0f));
    EXPECT_EQ(mesh->Uvs().size(), 12u);
    EXPECT_EQ(mesh->name, "tetra.obj");
}

TEST(GeometryObj, FileWithoutNormalsGetsComputedOnesAndQuadsAreSplit) {
    std::string error;
    auto mesh = Mesh::LoadObj(kData + "quad_no_normals.obj", error);
    ASSERT_TRUE(mesh) << error;
    EXPECT_EQ(mesh->TriangleCount(), 2u);
    // The computed normals must point up +y, so the split has to keep the winding of the quad in
    // both triangles.
    for (const auto& n : mesh->Normals()) EXPECT_NEAR(n.y, 1.0f, 1e-5f);
}

TEST(GeometryObj, BadFilesFailWithTheirPathAndReason) {
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {kData + "missing.obj", "cannot open file"},
        {kData + "bad_index.obj", "refers to a missing vertex"},
    };
    for (const auto& c : cases) {
        // A fresh capture for each case keeps the error count at the end from including earlier
        // cases.
        LogCapture log;
        std::string error;
        EXPECT_EQ(Mesh::LoadObj(c.path, error), nullptr);
        // With a start position of 0, rfind can match only at the beginning, so this tests that
        // the message starts with the path.
        EXPECT_EQ(error.rfind(c.path + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(log.Count(LogLevel::Error), 1);
    }
}

}  // namespace
}  // namespace eng
