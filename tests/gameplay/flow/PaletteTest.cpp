/*
 * Checks two things: the colour lookups of ProjectPaletteManager, and the painting that Recolour
 * components do with them. Lookup tests change the manager's fields in the scene JSON, load the
 * scene and call the manager directly. Painting tests get extra renderers and UI elements from the
 * RecolourTest constructor, pick a palette through the saved level, and read colours back after a
 * frame. Edits to the JSON and the saved level therefore have to come before LoadScene. Expected
 * values come from Red, so a wrong number tells which palette or slot was used instead.
 */
#include <stdexcept>

#include "FlowFixture.h"
#include "gameplay/flow/ProjectPaletteManager.h"
#include "gameplay/flow/Recolour.h"
#include "platform/graphics/Assets.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/SpriteRenderer.h"
#include "platform/ui/Graphic.h"

namespace {

// The fixture palettes' red channel is palette / 10 + slot / 100, with the slots in the order
// floor, podium, cannon, background, gradient, hose.
float Red(int palette, int slot) { return static_cast<float>(palette) / 10.0f + static_cast<float>(slot) / 100.0f; }

using Location = ProjectPaletteManager::Location;

class PaletteTest : public FlowTest {
protected:
    ProjectPaletteManager* Manager() const { return ProjectPaletteManager::Instance(); }
};

TEST_F(PaletteTest, ColourForEveryPaletteAndLocation) {
    LoadScene();
    ASSERT_NE(Manager(), nullptr);
    const std::pair<Location, int> slots[] = {{Location::FLOOR_COLOR, 0},    {Location::PODIUM_COLOR, 1},
                                              {Location::CANNON_COLOR, 2},   {Location::BACKGROUND_COLOR, 3},
                                              {Location::GRADIENT_COLOR, 4}, {Location::HOSE_COLOR, 5}};
    // Palette 2 with slot 3 expects 0.23. Slots add at most 0.05 while palettes are 0.1 apart, so
    // no two pairs share a red value and comparing that one channel is enough.
    for (int palette = 0; palette < 4; ++palette) {
        for (const auto& [location, slot] : slots) {
            EXPECT_NEAR(Manager()->GetColourForlocation(palette, location).r, Red(palette, slot), 1e-5f)
                << "palette " << palette << " slot " << slot;
        }
    }
    // A location that names no slot gives opaque magenta and no exception, unlike a bad palette
    // index, which throws in the next test.
    for (int outside : {-1, 6, 42}) {
        EXPECT_EQ(Manager()->GetColourForlocation(1, static_cast<Location>(outside)), eng::Color(1, 0, 1, 1));
    }
}

TEST_F(PaletteTest, MissingOrForeignPaletteEntriesAreConfigurationErrors) {
    // Two entries: index 0 is a project palette, index 1 loads but is of another kind. Index 2 is
    // therefore the first one past the end.
    Fields("Palettes", "ProjectPaletteManager")["m_projectPalettes"] = {"Palettes/BLUE", "Palettes/Plain"};
    LoadScene();
    EXPECT_THROW(Manager()->GetColourForlocation(2, Location::FLOOR_COLOR), std::out_of_range);
    EXPECT_THROW(Manager()->GetColourForlocation(-1, Location::FLOOR_COLOR), std::out_of_range);
    // The index is in range here; it is the kind of the entry that is refused.
    EXPECT_THROW(Manager()->GetColourForlocation(1, Location::FLOOR_COLOR), std::logic_error);
}

TEST_F(PaletteTest, TemplateLookupCyclesThroughItsList) {
    // With three entries the index wraps by remainder: 4 gives entry 1, 5 gives entry 2 and 3
    // gives entry 0.
    Fields("Palettes", "ProjectPaletteManager")["m_palettes"] = {"Palettes/BLUE", "Palettes/ORANGE", "Palettes/Plain"};
    LoadScene();
    EXPECT_EQ(Manager()->GetPaletteForLevel(0)->Name(), "BLUE");
    EXPECT_EQ(Manager()->GetPaletteForLevel(4)->Name(), "ORANGE");
    EXPECT_EQ(Manager()->GetPaletteForLevel(5)->Name(), "Plain");
    EXPECT_EQ(Manager()->GetPalette(3)->Name(), "BLUE");
    // Entry 2 is the plain one. GetPaletteForLevel hands it out above, but GetPalette insists on a
    // project palette.
    EXPECT_THROW(Manager()->GetPalette(2), std::logic_error);
    EXPECT_THROW(Manager()->GetPaletteForLevel(-1), std::out_of_range);
}

TEST_F(PaletteTest, AnEmptyTemplateListIsACallerError) {
    LoadScene();
    // With no entries there is nothing to wrap around to, so even level 0 is out of range.
    EXPECT_THROW(Manager()->GetPaletteForLevel(0), std::out_of_range);
}

// A floor and a podium with their own renderers, sharing one material; two skinned renderers
// sharing another; a sprite, a camera, an image and a text.
class RecolourTest : public PaletteTest {
protected:
    // Runs before the test body, so a test can still change these objects through Fields before it
    // loads the scene.
    RecolourTest() {
        auto meshObject = [](const std::string& name, const std::string& type, const std::string& material) {
            return Object(name, {Component(type, {{"mesh", "Meshes/Box"}, {"materials", {material}}})});
        };
        Json& objects = scene["objects"];
        Json floor = meshObject("Floor", "MeshRenderer", "Materials/Body");
        // Added while floor is still a local value: push_back stores a copy, and later changes to
        // floor would not reach the scene. The null entry is there for the test that expects it to
        // be skipped silently.
        floor["components"].push_back(
            Component("Recolour", {{"m_location", "FLOOR_COLOR"}, {"m_meshRenderers", {"/Floor", nullptr}}}));
        objects.push_back(floor);
        // Has no Recolour, so a change in its colour would mean that painting the floor leaked
        // into the shared material.
        objects.push_back(meshObject("Podium", "MeshRenderer", "Materials/Body"));
        Json cannon = meshObject("CannonBody", "SkinnedMeshRenderer", "Materials/Clean");
        cannon["components"].push_back(
            Component("Recolour", {{"m_location", "CANNON_COLOR"}, {"m_skinnedMeshRenderers", {"/CannonBody"}}}));
        objects.push_back(cannon);
        // Also without a Recolour: it can only change colour through the material it shares with
        // CannonBody.
        objects.push_back(meshObject("OtherCannon", "SkinnedMeshRenderer", "Materials/Clean"));
        // Its own sprite renderer is painted without being listed.
        objects.push_back(Object(
            "Backdrop", {Component("SpriteRenderer"),
                         Component("Recolour", {{"m_location", "BACKGROUND_COLOR"}, {"m_camera", {"/MainCamera"}}})}));
        objects.push_back(Object("HoseUi", {Component("Recolour", {{"m_location", "HOSE_COLOR"},
                                                                   {"m_images", {"/Canvas/Image"}},
                                                                   {"m_text", {"/Canvas/Label"}}})}));
        // The canvas is already in the fixture's scene, so it is looked up by name and given the
        // two children that HoseUi refers to by path.
        for (Json& o : objects) {
            if (o["name"] == "Canvas")
                o["children"] = {Object("Image", {Component("Image")}), Object("Label", {Component("Text")})};
        }
    }
    eng::Color OwnColour(const std::string& name) const {
        return Find<eng::MeshRenderer>(name)->SharedMaterialAt(0)->GetColor();
    }
};

TEST_F(RecolourTest, PaintsEveryListWithTheLevelsPaletteBeforeTheFirstFrame) {
    // Level 2 selects palette 2, so the reds expected below run from 0.20 for the floor to 0.25
    // for the hose slot.
    SaveLevel(2);  // PINK
    LoadScene();
    eng::LogCapture log;
    Frame();
    EXPECT_NEAR(OwnColour("Floor").r, Red(2, 0), 1e-5f);
    EXPECT_NEAR(Find<eng::SpriteRenderer>("Backdrop")->GetColor().r, Red(2, 3), 1e-5f);
    EXPECT_NEAR(Find<eng::Camera>("MainCamera")->BackgroundColor().r, Red(2, 3), 1e-5f);
    EXPECT_NEAR(Find<eng::UIImage>("Canvas/Image")->GetColor().r, Red(2, 5), 1e-5f);
    EXPECT_NEAR(Find<eng::Text>("Canvas/Label")->GetColor().r, Red(2, 5), 1e-5f);
    EXPECT_NEAR(Find<eng::MeshRenderer>("CannonBody")->SharedMaterial()->GetColor().r, Red(2, 2), 1e-5f);
    // The empty mesh-renderer entry is skipped without a word.
    EXPECT_FALSE(log.Contains("Recolour")) << log.Text();
}

TEST_F(RecolourTest, MeshRenderersGetTheirOwnInstanceSkinnedOnesShareTheirMaterial) {
    SaveLevel(1);  // ORANGE
    // Read before the scene loads, so that no painting can have touched the value used for
    // comparison.
    const eng::Color bodyBefore = eng::Resources::Load<eng::MaterialAsset>("Materials/Body")->GetColor();
    LoadScene();
    Frame();
    auto* floor = Find<eng::MeshRenderer>("Floor");
    auto* podium = Find<eng::MeshRenderer>("Podium");
    EXPECT_TRUE(floor->OwnsMaterial(floor->SharedMaterialAt(0)));
    EXPECT_NEAR(OwnColour("Floor").r, Red(1, 0), 1e-5f);
    // The shared asset and the podium that uses it are untouched.
    EXPECT_EQ(eng::Resources::Load<eng::MaterialAsset>("Materials/Body")->GetColor(), bodyBefore);
    EXPECT_EQ(podium->SharedMaterial()->GetColor(), bodyBefore);
    // Both skinned renderers follow their shared material.
    EXPECT_NEAR(Find<eng::MeshRenderer>("OtherCannon")->SharedMaterial()->GetColor().r, Red(1, 2), 1e-5f);
}

TEST_F(RecolourTest, EachLoadedObjectRepaintsWithItsLevelsPalette) {
    LoadScene();
    Frame();
    EXPECT_NEAR(OwnColour("Floor").r, Red(0, 0), 1e-5f);
    // Before the frame the floor still shows the previous level's palette. Levels 1 to 3 step
    // through the remaining three of the four palettes.
    for (int level = 1; level <= 3; ++level) {
        LevelManager::Instance()->LoadNextObject();
        // Painted when the new object is announced, at the end of this frame.
        EXPECT_NEAR(OwnColour("Floor").r, Red(level - 1, 0), 1e-5f);
        Frame();
        EXPECT_NEAR(OwnColour("Floor").r, Red(level, 0), 1e-5f);
        EXPECT_NEAR(Find<eng::SpriteRenderer>("Backdrop")->GetColor().r, Red(level, 3), 1e-5f);
    }
}

TEST_F(RecolourTest, EmptyEntriesInListsThatMustHaveNoneAreReportedAndSkipped) {
    // The empty entry comes first, so the image is painted only if the loop carries on past it.
    Fields("HoseUi", "Recolour")["m_images"] = {nullptr, "/Canvas/Image"};
    LoadScene();
    eng::LogCapture log;
    Frame();
    EXPECT_TRUE(log.Contains("HoseUi: Recolour: m_images[0]: empty entry")) << log.Text();
    EXPECT_NEAR(Find<eng::UIImage>("Canvas/Image")->GetColor().r, Red(0, 5), 1e-5f);
}

}  // namespace
