#pragma once
// Templates: a hierarchy of objects with components and edited fields, loaded once from
// Resources/<path>.json into a detached prototype tree and copied into a world on Instantiate.
//
//   {"template": OBJECT}
//   OBJECT = {"name": "Target", "active": true, "tag": "Player", "layer": "Water" (or 4),
//             "transform": {"position": [x, y, z], "rotation": [ex, ey, ez], "scale": [x, y, z]},
//             "components": [{"type": "Counter", "enabled": true, "fields": {"m_value": 3}}],
//             "children": [OBJECT, ...],
//             "prefab": "Prefabs/Other"}   // optional: a copy of another template, whose name,
//                                          // transform and active flag this entry overrides and
//                                          // to which its components and children are added
// Every key is optional. References between the template's objects are paths relative to its
// root ("" or "." is the root). Unknown keys are warned about and kept by Save.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/content/Asset.h"
#include "platform/content/ContentValue.h"
#include "platform/content/Contexts.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"

namespace eng {

class World;
class Prefab;

namespace detail {
// Copies a tree (objects, transforms' local values, components with their reflected fields),
// recording original -> copy in ctx and relinking references inside the tree.
std::unique_ptr<GameObject> CloneTree(const GameObject& original, CloneContext& ctx);
// Objects of a template or scene nest at most this deep, nested templates included; deeper
// children are left out with an error.
constexpr size_t kMaxObjectDepth = 64;
// Builds one OBJECT entry of a template or scene, under the object whose path is ctx.object
// ("" for a root). `pointer` is its JSON pointer; prefab records are filled when `prefab` is
// given. nullptr when the entry is not an object.
std::unique_ptr<GameObject> BuildObject(ContentValue entry, const std::string& pointer, ReadContext& ctx,
                                        const std::string& defaultName, class Prefab* prefab);
GameObject* InstantiateCopy(const GameObject& original, World* world, Transform* parent, bool worldPositionStays,
                            CloneContext& ctx);
// The same, placed at a world position and rotation (when both are given) before it joins.
GameObject* InstantiateCopy(const GameObject& original, World* world, Transform* parent, bool worldPositionStays,
                            CloneContext& ctx, const Vector3* position, const Quaternion* rotation);
}  // namespace detail

class Prefab : public Asset {
    ENG_OBJECT_TYPE(Prefab)
public:
    Prefab();
    ~Prefab() override;

    // The prototype: outside any world, its components created but never woken. Changing its
    // fields changes what later instances get (and what Save writes).
    GameObject* Root() const { return m_root.get(); }
    const std::filesystem::path& File() const { return m_file; }

    // Writes the prototype's changed component fields and transforms back into the template's
    // file, keeping everything else in the file as it was (unknown keys, key order), through a
    // temporary file and a rename. Objects or components added to the prototype since loading,
    // name, tag, layer or active changes, and the components a nested template brings (save
    // that template instead) are not written. False (and a log line) on failure.
    bool Save();
    // Takes the field values and child transforms of a live instance of this template into the
    // prototype, then saves. The instance must still have the template's shape (same objects
    // and components); its root's own transform is where it was placed and is not taken.
    bool SaveFrom(const GameObject& instance);

private:
    friend class Resources;
    friend std::unique_ptr<GameObject> detail::BuildObject(ContentValue, const std::string&, ReadContext&,
                                                           const std::string&, Prefab*);
    // The file as loaded and, per object and component, where its entry sits and what it held
    // when loaded or last saved (what Save compares against).
    struct Records;
    bool Build(const std::string& path, const std::filesystem::path& file, const std::string& text,
               ContentValue document);
    void TakeBaselines();

    std::unique_ptr<GameObject> m_root;
    std::filesystem::path m_file;
    std::unique_ptr<Records> m_records;
    size_t m_height = 0;  // levels of objects, the root's included
    bool m_loading = false;
};

// A copy of the template in the current world (or `world`), under `parent`. Fields are copied
// before the copy joins the world, so Awake sees them. nullptr (and a log line) without a world.
GameObject* Instantiate(const Prefab& prefab, Transform* parent = nullptr, bool worldPositionStays = false);
GameObject* Instantiate(const Prefab& prefab, World& world, Transform* parent = nullptr,
                        bool worldPositionStays = false);
// At a world position and rotation.
GameObject* Instantiate(const Prefab& prefab, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
// Loads the template at a resource path first; nullptr (and a log line) when it names none.
GameObject* Instantiate(std::string_view prefabPath, Transform* parent = nullptr, bool worldPositionStays = false);
// A copy of any object and its children, references inside it relinked. A copy of a live object
// (one in a world) is named "<name>(Clone)"; a copy of a template prototype keeps the name.
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr, bool worldPositionStays = false);

// Copies the component's object and returns the copy's matching component.
template <class T>
requires std::is_base_of_v<Component, T> T* Instantiate(const T& component, Transform* parent = nullptr,
                                                        bool worldPositionStays = false) {
    CloneContext ctx;
    World* world = component.GetGameObject().GetWorld();
    if (!detail::InstantiateCopy(component.GetGameObject(), world, parent, worldPositionStays, ctx)) return nullptr;
    auto it = ctx.map.find(&component);
    return it == ctx.map.end() ? nullptr : static_cast<T*>(it->second);
}

}  // namespace eng
