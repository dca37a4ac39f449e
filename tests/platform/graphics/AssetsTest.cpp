// Material, mesh and texture assets read from content files, and the shared/own material rules
// of mesh renderers that recolouring relies on.
#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "platform/content/Prefab.h"
#include "platform/content/Resources.h"
#include "platform/core/Log.h"
#include "platform/graphics/Assets.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/ParticleSystem.h"
#include "platform/render/RenderTypes.h"
#include "tests/platform/graphics/GraphicsTestUtil.h"

namespace eng {
namespace {
namespace fs = std::filesystem;

// A throwaway content directory made current for one test.
struct ContentFixture : graphicstest::WorldFixture {
    fs::path root;
    void SetUp() override {
        WorldFixture::SetUp();
        // The process id keeps test processes running at the same time out of each other's
        // directories; the remove_all below clears anything left under the same name.
        root = fs::path(::testing::TempDir()) / ("graphics_content_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "Resources");
        Resources::SetContentRoot(root);
    }
    void TearDown() override {
        // The content root is global state, so it goes back to the source tree's content before
        // the temporary directory disappears; otherwise later tests would look for files in a
        // deleted folder.
        Resources::SetContentRoot(fs::path(LATHER_SOURCE_DIR) / "content");
        fs::remove_all(root);
    }
    // Takes a path below Resources with its extension, while Resources::Load is given the same
    // path without one. The temporary stream closes at the end of its statement, so the file is
    // complete before a test loads it.
    void Write(const std::string& relative, const std::string& text) {
        fs::path file = root / "Resources" / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
};

TEST_F(ContentFixture, MaterialReadsAuthoredFieldsAndKeepsShaderDefaults) {
    Image px;
    px.width = 2;
    px.height = 1;
    // Two RGBA pixels, red then blue. The width differs from the height so that the size checks at
    // the end would notice swapped dimensions.
    px.pixels = {255, 0, 0, 255, 0, 0, 255, 255};
    // The image has to exist before the material is loaded, since the material refers to it by the
    // name Tex.
    ASSERT_TRUE(px.WritePng((root / "Resources" / "Tex.png").string()));
    Write("Suds.json", R"({"asset": "MaterialAsset", "fields": {"shader": "Bubble", "color": "#FF000080",
                          "texture": "Tex", "rimIntensity": 0.25}})");
    auto* m = Resources::Load<MaterialAsset>("Suds");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Shader(), ShaderKind::Bubble);
    const auto& r = m->RenderMaterial();
    EXPECT_EQ(r->shader, ShaderKind::Bubble);
    EXPECT_EQ(r->blend, BlendMode::Alpha);  // the bubble shader's own blending
    EXPECT_NEAR(r->color.r, 1.0f, 1e-4f);
    // The last two hex digits are alpha: 0x80 is 128, or about 0.502.
    EXPECT_NEAR(r->color.a, 128.0f / 255.0f, 1e-3f);
    EXPECT_FLOAT_EQ(r->rimIntensity, 0.25f);
    // Compared with a newly made bubble material instead of a fixed number, so the test keeps
    // holding when the shader's default is changed.
    EXPECT_FLOAT_EQ(r->rimPower, Material(ShaderKind::Bubble).rimPower);  // not authored: the shader's
    ASSERT_NE(r->mainTexture, nullptr);
    EXPECT_EQ(r->mainTexture->Width(), 2);
    EXPECT_EQ(m->MainTexture()->Height(), 1);
}

TEST_F(ContentFixture, MaterialColourIsAuthoredAsSeenAndDrawnLinear) {
    MaterialAsset m(ShaderKind::Lit, Color(0.5f, 0.5f, 0.5f, 1.0f));
    // Under the sRGB curve 0.5 becomes about 0.214, so a colour passed through unconverted would
    // fail clearly.
    EXPECT_NEAR(m.RenderMaterial()->color.g, SrgbToLinear(0.5f), 1e-5f);
    m.SetColor(Color(1, 1, 1, 0.5f));
    // White is 1 in both spaces. The check also shows that the render material picks up a colour
    // set after it was first requested.
    EXPECT_FLOAT_EQ(m.RenderMaterial()->color.g, 1.0f);
    EXPECT_FLOAT_EQ(m.RenderMaterial()->color.a, 0.5f);  // alpha stays linear
}

// Builds each primitive from authored fields and compares its bounds. Cases that leave out sizes
// check the defaults: a bare capsule is 1 wide and 2 high, a bare cone 1 in each direction.
TEST_F(ContentFixture, MeshPrimitivesFromJsonAndBuiltIn) {
    struct Case {
        const char* json;
        Vector3 min, max;
    } cases[] = {
        {R"({"primitive": "sphere", "radius": 2, "segments": 12, "rings": 6})", {-2, -2, -2}, {2, 2, 2}},
        {R"({"primitive": "box", "size": [1, 2, 3]})", {-0.5f, -1, -1.5f}, {0.5f, 1, 1.5f}},
        {R"({"primitive": "cylinder", "radius": 1, "height": 4})", {-1, -2, -1}, {1, 2, 1}},
        {R"({"primitive": "plane", "width": 4, "depth": 2})", {-2, 0, -1}, {2, 0, 1}},
        {R"({"primitive": "roundedBox", "size": [2, 2, 2], "cornerRadius": 0.3})", {-1, -1, -1}, {1, 1, 1}},
        {R"({"primitive": "capsule"})", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
        {R"({"primitive": "cone"})", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {R"({"primitive": "torus", "majorRadius": 1, "minorRadius": 0.25})",
         {-1.25f, -0.25f, -1.25f},
         {1.25f, 0.25f, 1.25f}},
    };
    int i = 0;
    for (const Case& c : cases) {
        // Each case gets its own name, Mesh0, Mesh1 and so on, because loaded assets are shared by
        // path and a reused name could return the previous case's mesh.
        const std::string name = "Mesh" + std::to_string(i++);
        Write(name + ".json", std::string(R"({"asset": "MeshAsset", "fields": )") + c.json + "}");
        auto* asset = Resources::Load<MeshAsset>(name);
        ASSERT_NE(asset, nullptr) << c.json;
        ASSERT_NE(asset->GetMesh(), nullptr) << c.json;
        EXPECT_TRUE(asset->GetMesh()->Validate().empty()) << c.json;
        Bounds b = asset->LocalBounds();
        EXPECT_TRUE(Vec3::Approximately(b.Min(), c.min, 0.02f))
            << c.json << " min " << b.Min().x << "," << b.Min().y << "," << b.Min().z;
        EXPECT_TRUE(Vec3::Approximately(b.Max(), c.max, 0.02f)) << c.json;
    }
    EXPECT_NE(MeshAsset::BuiltIn("sphere"), nullptr);
    // Asking twice gives the same pointer, so a built-in mesh is one shared asset; an unknown name
    // gives null.
    EXPECT_EQ(MeshAsset::BuiltIn("sphere"), MeshAsset::BuiltIn("sphere"));
    EXPECT_EQ(MeshAsset::BuiltIn("dodecahedron"), nullptr);
}

TEST_F(ContentFixture, UnknownPrimitiveIsReportedOnceAndDrawsNothing) {
    Write("Bad.json", R"({"asset": "MeshAsset", "fields": {"primitive": "teapot"}})");
    auto* asset = Resources::Load<MeshAsset>("Bad");
    ASSERT_NE(asset, nullptr);
    // The capture starts after the load and still sees the error, so the primitive's name is
    // resolved on the first GetMesh, not while loading. The second call returns null again without
    // another message.
    LogCapture log;
    EXPECT_EQ(asset->GetMesh(), nullptr);
    EXPECT_EQ(asset->GetMesh(), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("teapot"));
}

TEST_F(ContentFixture, ObjFilesLoadAsMeshes) {
    Write("Tri.obj", "v 0 0 0\nv 1 0 0\nv 0 2 0\nf 1 2 3\n");
    // OBJ faces count vertices from 1, so with a single vertex both 2 and 9 are out of range.
    Write("Broken.obj", "v 0 0 0\nf 1 2 9\n");
    auto* tri = Resources::Load<MeshAsset>("Tri");
    ASSERT_NE(tri, nullptr);
    EXPECT_EQ(tri->GetMesh()->TriangleCount(), 1u);
    EXPECT_FLOAT_EQ(tri->LocalBounds().Max().y, 2.0f);
    LogCapture log;
    // Unlike an unknown primitive, which still gives an asset without a mesh, a broken OBJ file
    // gives no asset at all.
    EXPECT_EQ(Resources::Load<MeshAsset>("Broken"), nullptr);
    EXPECT_GE(log.Count(LogLevel::Error), 1);
}

TEST_F(ContentFixture, MaterialFieldErrorsNameTheFileAndField) {
    Write("Odd.json", R"({"asset": "MaterialAsset", "fields": {"shader": "Glossy"}})");
    // Must be in place before the load, as the fields are read and reported during it.
    LogCapture log;
    auto* m = Resources::Load<MaterialAsset>("Odd");
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(log.Contains("Odd.json"));
    EXPECT_TRUE(log.Contains("shader"));
    // An unknown shader name does not fail the load; the material stays usable with the Lit
    // shader.
    EXPECT_EQ(m->Shader(), ShaderKind::Lit);
}

// Templates author the components' fields: assets by path, ranges, curves and bursts.
TEST_F(ContentFixture, TemplatesAuthorRenderersAndParticles) {
    Write("Meshes/Sud.json", R"({"asset": "MeshAsset", "fields": {"primitive": "sphere", "segments": 8, "rings": 4}})");
    Write("Materials/Suds.json", R"({"asset": "MaterialAsset", "fields": {"shader": "Bubble"}})");
    Write("Prefabs/Sud.json", R"({"template": {"name": "Sud", "components": [
        {"type": "MeshRenderer", "fields": {"mesh": "Meshes/Sud", "materials": ["Materials/Suds"]}},
        {"type": "ParticleSystem", "fields": {"startLifetime": [0.5, 0.7], "startSpeed": {"min": 2, "max": 3},
            "startSize": 0.2, "coneAngle": 7, "playOnAwake": false, "bursts": [{"time": 0, "count": 12}],
            "simulationSpace": "World", "colorOverLifetime": [{"time": 1, "color": "#FFFFFF00"}]}}]}})");
    // The template names its mesh and material by path, so both files have to be written before it
    // is used.
    auto* prefab = Resources::Load<Prefab>("Prefabs/Sud");
    ASSERT_NE(prefab, nullptr);
    GameObject* sud = Instantiate(*prefab, world);
    ASSERT_NE(sud, nullptr);
    auto* r = sud->GetComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->GetMesh(), nullptr);
    // The renderer's GetMesh returns the asset, and the asset's own GetMesh the geometry. Equal
    // vertex counts show that the authored 8 segments and 4 rings reached the sphere builder.
    EXPECT_EQ(r->GetMesh()->GetMesh()->VertexCount(), Mesh::Sphere(0.5f, 8, 4)->VertexCount());
    // Pointer equality: the instance refers to the shared loaded asset and not to a copy, so an
    // edit to that asset would reach it.
    EXPECT_EQ(r->SharedMaterial(), Resources::Load<MaterialAsset>("Materials/Suds"));
    auto* p = sud->GetComponent<ParticleSystem>();
    ASSERT_NE(p, nullptr);
    // The three ranges cover the three ways to write one: a two-element array, an object with min
    // and max, and a single number.
    EXPECT_EQ(p->StartLifetime(), ParticleRange(0.5f, 0.7f));
    EXPECT_EQ(p->StartSpeed(), ParticleRange(2, 3));
    EXPECT_EQ(p->StartSize(), ParticleRange(0.2f));
    EXPECT_FLOAT_EQ(p->ConeAngle(), 7.0f);
    EXPECT_EQ(p->SimulationSpace(), ParticleSimulationSpace::World);
    EXPECT_FALSE(p->IsPlaying());
    p->Play();
    world.Step(0.02f);
    // The burst at time 0 fires within this first step. The shortest lifetime, 0.5 s, is far
    // longer than the 0.02 s step, so none of the 12 has expired yet.
    EXPECT_EQ(p->ParticleCount(), 12);

    Write("Prefabs/Bad.json",
          R"({"template": {"components": [{"type": "ParticleSystem", "fields": {"startSize": "big"}}]}})");
    LogCapture log;
    // The wrong field type is reported as the template loads, without an instance being made.
    Resources::Load<Prefab>("Prefabs/Bad");
    EXPECT_TRUE(log.Contains("startSize"));
}

// The recolouring rules: an own material changes one renderer, a shared one changes all.
using SharedMaterials = graphicstest::WorldFixture;

// Follows one shared material through three renderers: a takes its own copy, b edits the shared
// one, and c joins later and sees that edit.
TEST_F(SharedMaterials, OwnMaterialIsMadeOnFirstAccessSharedChangesEveryUser) {
    MaterialAsset shared(ShaderKind::Lit, Color::White());
    auto* a = Make("A")->AddComponent<MeshRenderer>();
    auto* b = Make("B")->AddComponent<MeshRenderer>();
    a->SetSharedMaterial(&shared);
    b->SetSharedMaterial(&shared);

    // The first GetMaterial call copies the shared material into this renderer and switches it to
    // the copy; b still points at the original.
    MaterialAsset* own = a->GetMaterial();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, &shared);
    EXPECT_TRUE(a->OwnsMaterial(own));
    EXPECT_EQ(a->GetMaterial(), own);     // made once
    EXPECT_EQ(a->SharedMaterial(), own);  // and used from then on
    own->SetColor(Color(1, 0, 0, 1));
    EXPECT_EQ(shared.GetColor(), Color::White());
    EXPECT_EQ(b->SharedMaterial()->GetColor(), Color::White());
    // The drawn materials must differ too, or recolouring a would still show on b.
    EXPECT_NE(a->SharedMaterial()->RenderMaterial(), b->SharedMaterial()->RenderMaterial());

    // b has no copy yet, so SharedMaterial returns the original and this edit changes it for each
    // renderer still using it. The red copy on a is cut off from it.
    b->SharedMaterial()->SetColor(Color(0, 0, 1, 1));
    auto* c = Make("C")->AddComponent<MeshRenderer>();
    c->SetSharedMaterial(&shared);
    EXPECT_EQ(c->SharedMaterial()->GetColor(), Color(0, 0, 1, 1));
    EXPECT_EQ(a->SharedMaterial()->GetColor(), Color(1, 0, 0, 1));

    // Materials() copies every slot, leaving the second user's shared one alone.
    MaterialAsset second(ShaderKind::Unlit);
    b->SetSharedMaterials({&shared, &second});
    // The copies keep the slot order, so index 1 still has the Unlit shader.
    auto mats = b->Materials();
    ASSERT_EQ(mats.size(), 2u);
    EXPECT_TRUE(b->OwnsMaterial(mats[0]) && b->OwnsMaterial(mats[1]));
    EXPECT_EQ(mats[1]->Shader(), ShaderKind::Unlit);
    EXPECT_EQ(c->SharedMaterial(), &shared);
    // With no material assigned there is nothing to copy, so the result is null and no default is
    // created.
    EXPECT_EQ(Make("D")->AddComponent<MeshRenderer>()->GetMaterial(), nullptr);
}

}  // namespace
}  // namespace eng
