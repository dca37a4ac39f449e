/*
 * Turns template JSON into a detached prototype tree, copies that tree into worlds, and writes
 * edits of the prototype back to its file. Build reads the objects first, then runs the deferred
 * references, then takes baselines; Save compares the prototype with those baselines and touches
 * just the entries that differ. The link between a live object and its JSON entry is a record
 * holding a JSON pointer, made while the tree is built. Copying goes through CloneTree, which
 * serves both instances and nested templates, and its original-to-copy map is what relinks
 * references. SaveFrom runs that mapping backwards, from an instance to the prototype, before
 * calling Save.
 */
#include "platform/content/Prefab.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <typeinfo>

#include "platform/content/ContentJson.h"
#include "platform/content/Reflection.h"
#include "platform/content/Resources.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/World.h"

namespace eng {

ENG_DEFINE_TYPE(Asset, Object)
ENG_DEFINE_TYPE(Prefab, Asset)

struct Prefab::Records {
    struct Object {
        Ref<GameObject> object;
        std::string pointer;  // JSON pointer to the object's entry in the document
        // Baseline from WriteTransform, retaken after loading and after a successful save; a
        // record is pushed with this empty and TakeBaselines fills it.
        Json transform;
    };
    struct Component {
        // Qualified because this struct's own name hides the engine's Component inside Records.
        Ref<eng::Component> component;
        std::string pointer;  // to the component's entry
        Json fields;
    };
    // A second parse of the same text into the ordered type, so Save can edit it and dump the keys
    // in the order the file had.
    nlohmann::ordered_json document;
    std::vector<Object> objects;
    std::vector<Component> components;
};

Prefab::Prefab() : m_records(std::make_unique<Records>()) {}
// Defined here because destroying m_records needs the full Records type, which the header just
// declares.
Prefab::~Prefab() = default;

namespace {

// Applies each key on its own: a key that is absent or fails to read leaves that part of the
// transform as it was. For an entry that copies another template, this means the inner root's own
// position, rotation or scale stays in force unless the entry gives a readable one.
void ReadTransform(const Json& j, Transform& t, ReadContext& ctx) {
    if (!j.is_object()) {
        FieldScope scope(ctx, "transform");
        ctx.Error("expected {\"position\", \"rotation\", \"scale\"}, got " + detail::Describe(j));
        return;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        FieldScope scope(ctx, "transform." + it.key());
        if (it.key() == "position") {
            Vector3 v;
            if (Codec<Vector3>::Read(ViewOf(*it), v, ctx)) t.SetLocalPosition(v);
        } else if (it.key() == "rotation") {
            Quaternion q;
            if (Codec<Quaternion>::Read(ViewOf(*it), q, ctx)) t.SetLocalRotation(q);
        } else if (it.key() == "scale") {
            Vector3 v;
            if (Codec<Vector3>::Read(ViewOf(*it), v, ctx)) t.SetLocalScale(v);
        } else {
            Log::Warning(ctx.file + ": " + ctx.object + ": unknown key 'transform." + it.key() + "' (ignored)");
        }
    }
}

// Produces the form used both for baselines and for the comparison in Save, so equal values give
// equal JSON. The default context is enough because vectors and quaternions hold no object
// references.
Json WriteTransform(const Transform& t) {
    WriteContext w;
    Json out = Json::object();
    Codec<Vector3>::Write(t.LocalPosition(), WriterOf(out["position"]), w);
    Codec<Quaternion>::Write(t.LocalRotation(), WriterOf(out["rotation"]), w);
    Codec<Vector3>::Write(t.LocalScale(), WriterOf(out["scale"]), w);
    return out;
}

// Adds one component from its entry. The checks up to Create reject the whole entry with an error
// and leave the object as it was; after the component is attached, a bad key or field costs just
// that key or field, and the others are still read.
void ReadComponent(const Json& entry, GameObject& object, ReadContext& ctx, const std::string& pointer,
                   std::vector<std::pair<Component*, std::string>>* records) {
    if (!entry.is_object()) {
        ctx.Error("expected a component {\"type\", \"fields\"}, got " + detail::Describe(entry));
        return;
    }
    auto typeIt = entry.find("type");
    if (typeIt == entry.end() || !typeIt->is_string()) {
        ctx.Error("a component needs a \"type\" name");
        return;
    }
    const std::string typeName = typeIt->get<std::string>();
    const TypeInfo* type = TypeRegistry::Find(typeName);
    if (!type) {
        ctx.Error("unknown component type '" + typeName + "' (the object loads without it)");
        return;
    }
    // The object already has its transform from creation, so a second one is refused here.
    if (type == &Transform::StaticType()) {
        ctx.Error("the transform is set with the object's \"transform\" key, not as a component");
        return;
    }
    if (!type->IsComponent() || !type->CanCreate()) {
        ctx.Error("'" + typeName + "' is not a component type that can be created");
        return;
    }
    std::unique_ptr<Object> created = type->Create();
    // The cast from Object relies on the IsComponent check above. The raw pointer stays usable
    // after ownership moves to the object, which holds the component from here on.
    auto* component = static_cast<Component*>(created.release());
    object.AttachComponent(std::unique_ptr<Component>(component));
    // Recorded before the fields are read, so a component with a faulty field is still tracked for
    // Save.
    if (records) records->emplace_back(component, pointer);
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        if (it.key() == "type") continue;
        if (it.key() == "enabled") {
            if (it->is_boolean()) component->SetEnabled(it->get<bool>());
            else ctx.Error(typeName + ".enabled: expected true or false, got " + detail::Describe(*it));
        } else if (it.key() == "fields") {
            if (!it->is_object()) {
                ctx.Error(typeName + ".fields: expected an object, got " + detail::Describe(*it));
                continue;
            }
            for (auto f = it->begin(); f != it->end(); ++f) {
                const FieldBase* field = type->FindField(f.key());
                if (!field) {
                    ctx.Error("unknown field '" + f.key() + "' of " + typeName);
                    continue;
                }
                field->Read(ViewOf(*f), *component, ctx);
            }
        } else {
            Log::Warning(ctx.file + ": " + ctx.object + ": " + typeName + ": unknown key '" + it.key() + "' (ignored)");
        }
    }
}

}  // namespace

namespace detail {

// Builds an object and, by recursion, its subtree. The name and the nested template are settled
// first because they decide which object the remaining keys apply to; the loop then applies those
// keys on top. Problems below the entry level are reported through ctx and do not stop the build,
// so a template with mistakes still yields a tree.
std::unique_ptr<GameObject> BuildObject(ContentValue value, const std::string& pointer, ReadContext& ctx,
                                        const std::string& defaultName, Prefab* prefab) {
    const Json& entry = JsonOf(value);
    if (!entry.is_object()) {
        ctx.Error("expected an object entry, got " + Describe(entry));
        return nullptr;
    }
    std::string name = defaultName;
    bool named = false;
    if (auto it = entry.find("name"); it != entry.end()) {
        if (it->is_string()) {
            name = it->get<std::string>();
            named = true;
        } else {
            ctx.Error("name: expected a string, got " + Describe(*it));
        }
    }
    // The path grows and shrinks in place: copying it per level would cost the square of the depth.
    const size_t parentLength = ctx.object.size();
    // Rewrites the part of the path after the parent's. With a parent path "Target" of length 6,
    // setPath("Suds") gives "Target/Suds"; a second call with another name cuts back to "Target"
    // first. A root has parent length 0 and gets no slash.
    auto setPath = [&ctx, parentLength](const std::string& own) {
        ctx.object.resize(parentLength);
        if (parentLength > 0) ctx.object += '/';
        ctx.object += own;
    };
    setPath(name);
    // Undoes the path and depth changes when the function returns, so the next sibling starts from
    // the same parent path and level. The return for a non-object entry comes earlier, before
    // either has changed.
    struct Restore {
        ReadContext& ctx;
        size_t length;
        ~Restore() {
            ctx.object.resize(length);
            --ctx.objectDepth;
        }
    } restore{ctx, parentLength};
    ++ctx.objectDepth;
    // The maximum survives the decrement in Restore; Build takes it as the template's height once
    // the tree is read.
    ctx.deepestObject = std::max(ctx.deepestObject, ctx.objectDepth);

    std::unique_ptr<GameObject> object;
    if (auto it = entry.find("prefab"); it != entry.end()) {
        std::string why;
        Prefab* inner = nullptr;
        if (!it->is_string()) {
            why = "prefab: expected a template path, got " + Describe(*it);
        } else if (Asset* a = Resources::Find(it->get<std::string>(), Prefab::StaticType(), why)) {
            inner = static_cast<Prefab*>(a);
            // Build keeps m_loading set while it reads, so a template met again during its own
            // load, directly or through others, is caught here instead of recursing without end or
            // cloning a half-built tree.
            if (inner->m_loading || !inner->Root()) {
                why = "prefab: '" + it->get<std::string>() + "' contains itself";
                inner = nullptr;
            } else if (ctx.objectDepth + inner->m_height - 1 > kMaxObjectDepth) {
                why = "prefab: '" + it->get<std::string>() + "' would nest objects deeper than " +
                      std::to_string(kMaxObjectDepth) + " levels; left out";
                inner = nullptr;
            }
        } else {
            why = "prefab: " + why;
        }
        if (inner) {
            CloneContext clone;
            // The inner prototype is cloned, so changes made by this entry do not reach it. The
            // cloned components and children get no records, which is why Save leaves them to
            // their own template.
            object = CloneTree(*inner->Root(), clone);
            // An explicit name wins over the inner root's; without one the object takes the inner
            // name, and the path is redone so later messages show it.
            if (named) object->SetName(name);
            else name = object->Name();
            setPath(name);
            // The clone's lower levels never pass through BuildObject, so their depth is added
            // here. Without it, the height of the enclosing template would be too small and the
            // depth check would let deeper nesting through.
            ctx.deepestObject = std::max(ctx.deepestObject, ctx.objectDepth + inner->m_height - 1);
        } else {
            ctx.Error(why);
        }
    }
    // Also reached when the nested template could not be used: the entry then becomes a plain
    // object and still receives its own components and children.
    if (!object) object = GameObject::CreateDetached(name);
    // The outermost object of a nested template is recorded too, under the entry that placed it,
    // so a changed transform is saved as an override in this file.
    if (prefab) prefab->m_records->objects.push_back({object.get(), pointer, {}});

    // Collected only for a template; building a scene passes no prefab and keeps no records.
    std::vector<std::pair<Component*, std::string>> componentRecords;
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        const std::string& key = it.key();
        if (key == "name" || key == "prefab") continue;
        if (key == "active") {
            if (it->is_boolean()) object->SetActive(it->get<bool>());
            else ctx.Error("active: expected true or false, got " + Describe(*it));
        } else if (key == "tag") {
            const auto& tags = ProjectSettings::Current().tags;
            if (!it->is_string()) {
                ctx.Error("tag: expected a string, got " + Describe(*it));
            } else if (std::find(tags.begin(), tags.end(), it->get<std::string>()) == tags.end()) {
                ctx.Error("tag: unknown tag " + Describe(*it) + " (not in the project's tags)");
            } else {
                object->SetTag(it->get<std::string>());
            }
        } else if (key == "layer") {
            if (it->is_string()) {
                int layer = LayerMask::NameToLayer(it->get<std::string>());
                if (layer < 0) ctx.Error("layer: unknown layer " + Describe(*it) + " (not in the project's layers)");
                else object->SetLayer(layer);
            } else if (it->is_number_integer() && it->get<int64_t>() >= 0 && it->get<int64_t>() <= 31) {
                object->SetLayer(it->get<int>());
            } else {
                ctx.Error("layer: expected a layer name or a number 0..31, got " + Describe(*it));
            }
        } else if (key == "transform") {
            ReadTransform(*it, object->GetTransform(), ctx);
        } else if (key == "components") {
            if (!it->is_array()) {
                ctx.Error("components: expected a list, got " + Describe(*it));
                continue;
            }
            // The index becomes part of the JSON pointer, for example
            // "/template/children/0/components/1". These pointers stay right because Save does not
            // add, remove or reorder list entries.
            for (size_t i = 0; i < it->size(); ++i)
                ReadComponent((*it)[i], *object, ctx, pointer + "/components/" + std::to_string(i),
                              prefab ? &componentRecords : nullptr);
        } else if (key == "children") {
            if (!it->is_array()) {
                ctx.Error("children: expected a list, got " + Describe(*it));
                continue;
            }
            // An object at level 64 may exist but may not have children. An empty list adds no
            // level and raises no error.
            if (!it->empty() && ctx.objectDepth >= kMaxObjectDepth) {
                ctx.Error("children: objects nest deeper than " + std::to_string(kMaxObjectDepth) +
                          " levels; the children are left out");
                continue;
            }
            for (size_t i = 0; i < it->size(); ++i)
                if (auto child = BuildObject(ViewOf((*it)[i]), pointer + "/children/" + std::to_string(i), ctx,
                                             "GameObject", prefab))
                    object->AddChild(std::move(child));
        } else {
            Log::Warning(ctx.file + ": " + ctx.object + ": unknown key '" + key + "' (ignored)");
        }
    }
    if (prefab)
        for (auto& [component, ptr] : componentRecords) prefab->m_records->components.push_back({component, ptr, {}});
    return object;
}

namespace {
// Kept beside the map because the map has no order and also holds objects and transforms; this
// list has just the components whose fields need copying, in tree order.
struct ClonePair {
    const Component* original;
    Component* copy;
};

// First pass of a clone: creates the objects and components with their plain properties and fills
// ctx.map, without touching reflected fields. Objects and components waiting to be destroyed are
// skipped and get no map entry, as are components that cannot be created.
std::unique_ptr<GameObject> CopyStructure(const GameObject& original, CloneContext& ctx,
                                          std::vector<ClonePair>& pairs) {
    auto copy = GameObject::CreateDetached(original.Name());
    copy->SetTag(original.Tag());
    copy->SetLayer(original.Layer());
    copy->SetActive(original.ActiveSelf());
    const Transform& ot = original.GetTransform();
    Transform& ct = copy->GetTransform();
    ct.SetLocalPositionAndRotation(ot.LocalPosition(), ot.LocalRotation());
    ct.SetLocalScale(ot.LocalScale());
    ctx.map[&original] = copy.get();
    ctx.map[&ot] = &ct;
    for (const auto& c : original.Components()) {
        // The copy already has a transform, whose local values were set above and which is mapped
        // there, so it must not be created again.
        if (c.get() == &ot || c->IsDestroyPending()) continue;
        const TypeInfo& type = c->GetType();
        if (!type.CanCreate() || &type == &Component::StaticType()) {
            Log::Error("Instantiate: " + original.Name() + ": a " + type.Name() +
                       " component can't be copied (its type is not defined with ENG_DEFINE_TYPE)");
            continue;
        }
        std::unique_ptr<Object> created = type.Create();
        // A class without its own type record reports its base's and would be copied as one.
        const Object& made = *created;
        const Component& source = *c;
        // If B derives from A without a record, GetType on a B gives A's record and Create makes
        // an A. The exact class comparison exposes this; the unsuitable object is freed when the
        // loop continues.
        if (typeid(made) != typeid(source)) {
            Log::Error(
                "Instantiate: " + original.Name() + ": a component of a class derived from " + type.Name() +
                " can't be copied (the class has no type record of its own: ENG_OBJECT_TYPE and ENG_DEFINE_TYPE)");
            continue;
        }
        auto* component = static_cast<Component*>(created.release());
        copy->AttachComponent(std::unique_ptr<Component>(component));
        component->SetEnabled(c->Enabled());
        ctx.map[c.get()] = component;
        pairs.push_back({c.get(), component});
    }
    for (const auto& child : original.Children()) {
        if (child->IsDestroyPending()) continue;
        copy->AddChild(CopyStructure(*child, ctx, pairs));
    }
    return copy;
}
}  // namespace

// Second pass over the pairs. If a field were copied while the structure was still growing, a
// reference to a later sibling would not be in the map yet, and Remap would leave it pointing at
// the original.
std::unique_ptr<GameObject> CloneTree(const GameObject& original, CloneContext& ctx) {
    std::vector<ClonePair> pairs;
    auto copy = CopyStructure(original, ctx, pairs);
    // Fields after the whole structure exists, so references anywhere in the tree relink.
    std::vector<const FieldBase*> fields;
    for (const ClonePair& p : pairs) {
        fields.clear();
        p.original->GetType().CollectFields(fields);
        for (const FieldBase* f : fields) f->Copy(*p.original, *p.copy, ctx);
    }
    return copy;
}

GameObject* InstantiateCopy(const GameObject& original, World* world, Transform* parent, bool worldPositionStays,
                            CloneContext& ctx) {
    return InstantiateCopy(original, world, parent, worldPositionStays, ctx, nullptr, nullptr);
}

// Clones first, then names and places the copy, and hands it to the world last. A parent that is
// in a world decides the world, even over the one passed in; the current world is the fallback
// when neither gives one.
GameObject* InstantiateCopy(const GameObject& original, World* world, Transform* parent, bool worldPositionStays,
                            CloneContext& ctx, const Vector3* position, const Quaternion* rotation) {
    if (parent && parent->GetWorld()) world = parent->GetWorld();
    if (!world) world = World::Current();
    if (!world) {
        Log::Error("Instantiate '" + original.Name() + "': there is no current world");
        return nullptr;
    }
    // Prototypes are outside any world, so this tells a copy of a live object from an instance of
    // a template.
    bool live = original.GetWorld() != nullptr;
    auto copy = CloneTree(original, ctx);
    if (live) copy->SetName(original.Name() + "(Clone)");
    if (position && rotation) {
        // Placed before it joins the world, so Awake sees where it is.
        Transform& t = copy->GetTransform();
        // World values are converted to the parent's space. The local rotation is the inverse
        // parent rotation times the wanted one: with the parent turned 90 degrees about an axis
        // and 90 wanted about the same axis, the local rotation is none. Normalizing removes
        // rounding drift from the product.
        if (parent) {
            t.SetLocalPositionAndRotation(parent->InverseTransformPoint(*position),
                                          glm::normalize(Quat::Inverse(parent->Rotation()) * *rotation));
        } else {
            t.SetLocalPositionAndRotation(*position, *rotation);
        }
        // The local values are now final, so the request to preserve a world position while
        // parenting is dropped.
        worldPositionStays = false;
    }
    return world->Adopt(std::move(copy), parent, worldPositionStays);
}

}  // namespace detail

// The given world applies unless the parent belongs to another, since InstantiateCopy lets the
// parent's world win.
GameObject* Instantiate(const Prefab& prefab, World& world, Transform* parent, bool worldPositionStays) {
    if (!prefab.Root()) {
        Log::Error("Instantiate: the template '" + prefab.ResourcePath() + "' has no objects");
        return nullptr;
    }
    CloneContext ctx;
    ctx.map.reserve(64);
    return detail::InstantiateCopy(*prefab.Root(), &world, parent, worldPositionStays, ctx);
}

GameObject* Instantiate(const Prefab& prefab, Transform* parent, bool worldPositionStays) {
    World* world = parent && parent->GetWorld() ? parent->GetWorld() : World::Current();
    if (!world) {
        Log::Error("Instantiate '" + prefab.ResourcePath() + "': there is no current world");
        return nullptr;
    }
    return Instantiate(prefab, *world, parent, worldPositionStays);
}

GameObject* Instantiate(const Prefab& prefab, const Vector3& position, const Quaternion& rotation, Transform* parent) {
    if (!prefab.Root()) {
        Log::Error("Instantiate: the template '" + prefab.ResourcePath() + "' has no objects");
        return nullptr;
    }
    CloneContext ctx;
    // The null world leaves the choice to InstantiateCopy: the parent's world, else the current
    // one.
    return detail::InstantiateCopy(*prefab.Root(), nullptr, parent, false, ctx, &position, &rotation);
}

GameObject* Instantiate(std::string_view prefabPath, Transform* parent, bool worldPositionStays) {
    Prefab* prefab = Resources::Load<Prefab>(prefabPath);
    if (!prefab) return nullptr;
    return Instantiate(*prefab, parent, worldPositionStays);
}

GameObject* Instantiate(const GameObject& original, Transform* parent, bool worldPositionStays) {
    CloneContext ctx;
    // A live original gives its own world as the default for the copy; a prototype has none, so
    // the copy goes to the current world.
    return detail::InstantiateCopy(original, original.GetWorld(), parent, worldPositionStays, ctx);
}

// ---- loading ----

bool Prefab::Build(const std::string& path, const std::filesystem::path& file, const std::string& text,
                   ContentValue view) {
    // The parsed view is used for reading values, while the raw text is parsed again below for its
    // key order.
    const Json& document = JsonOf(view);
    m_file = file;
    m_loading = true;
    m_records->objects.clear();
    m_records->components.clear();
    ReadContext ctx;
    ctx.file = Resources::FileLabel(path);
    ctx.mode = PathMode::Relative;
    auto it = document.find("template");
    if (it == document.end() || !it->is_object()) {
        ctx.Error("expected {\"template\": {...}}");
        m_loading = false;
        return false;
    }
    // The last path segment names a root that has no name of its own: "Prefabs/Target" gives
    // "Target", and a path without a slash is used whole.
    std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    m_root = detail::BuildObject(ViewOf(*it), "/template", ctx, base, this);
    m_height = ctx.deepestObject;
    // Must be set before the deferred fixups run, because relative paths resolve from this root.
    ctx.root = m_root.get();
    ctx.RunDeferred();
    // Parsing without exceptions gives a discarded value on failure, which Save tests for before
    // using the document.
    m_records->document = nlohmann::ordered_json::parse(text, nullptr, false);
    // Taken after the fixups, so resolved references are part of the baseline and do not look like
    // edits at the first Save.
    TakeBaselines();
    m_loading = false;
    return m_root != nullptr;
}

// Records the prototype's current state as the point of comparison for Save. Everything is written
// out, including fields the file does not mention, so a default left alone is recognized as
// unchanged. Records whose object or component has since been destroyed are passed over.
void Prefab::TakeBaselines() {
    WriteContext w;
    w.mode = PathMode::Relative;
    w.root = m_root.get();
    for (Records::Object& r : m_records->objects)
        if (GameObject* o = r.object.Get()) r.transform = WriteTransform(o->GetTransform());
    std::vector<const FieldBase*> fields;
    for (Records::Component& r : m_records->components) {
        Component* c = r.component.Get();
        if (!c) continue;
        r.fields = Json::object();
        fields.clear();
        c->GetType().CollectFields(fields);
        // Indexing creates a null entry before the write. Save also starts from a null value, so a
        // field that writes nothing compares equal.
        for (const FieldBase* f : fields) f->Write(*c, WriterOf(r.fields[f->Name()]), w);
    }
}

// ---- write-back ----

namespace {
// Goes through text because the two JSON types differ in how they store objects.
nlohmann::ordered_json Ordered(const Json& j) { return nlohmann::ordered_json::parse(j.dump()); }

// Writes the full text to a temporary file and then renames it over the target, so a reader sees
// either the old content or the new. Each failure removes the temporary file, fills why and leaves
// the target as it was.
bool WriteAtomically(const std::filesystem::path& file, const std::string& text, std::string& why) {
    std::filesystem::path temp = file;
    // Next to the target, because a rename cannot cross file systems; the process id keeps two
    // processes from sharing one temporary file.
    temp += ".tmp" + std::to_string(::getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = "cannot create " + temp.string();
        return false;
    }
    size_t done = 0;
    // A write may take fewer bytes than asked: if 600 of 1000 are taken, the next round starts at
    // offset 600 with 400 left.
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            ::close(fd);
            std::filesystem::remove(temp);
            why = "cannot write " + temp.string();
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // The data is flushed before the rename, so that after a crash the name should not lead to
    // content that never reached the disk.
    bool synced = ::fsync(fd) == 0;
    ::close(fd);
    std::error_code ec;
    if (synced) std::filesystem::rename(temp, file, ec);
    if (!synced || ec) {
        std::filesystem::remove(temp);
        why = "cannot replace " + file.string() + (ec ? ": " + ec.message() : std::string());
        return false;
    }
    return true;
}
}  // namespace

// Edits a copy of the loaded document at the recorded pointers and writes it out. Values equal to
// their baseline are left alone, so keys the author omitted stay omitted.
bool Prefab::Save() {
    const std::string label = "Save '" + ResourcePath() + "'";
    const nlohmann::ordered_json& loaded = m_records->document;
    if (!m_root || m_file.empty() || loaded.is_discarded() || !loaded.is_object()) {
        Log::Error(label + ": the template was not loaded from a file");
        return false;
    }
    WriteContext w;
    w.mode = PathMode::Relative;
    w.root = m_root.get();
    // A copy, so a failed write leaves the stored document and baselines matching the file.
    nlohmann::ordered_json document = loaded;
    for (const Records::Object& r : m_records->objects) {
        GameObject* o = r.object.Get();
        if (!o) continue;
        Json now = WriteTransform(o->GetTransform());
        auto& entry = document[nlohmann::ordered_json::json_pointer(r.pointer)];
        for (const char* key : {"position", "rotation", "scale"}) {
            // Each part is compared separately: moving an object adds or replaces "position" and
            // leaves "rotation" and "scale" alone. A part missing from the baseline reads as null
            // and counts as changed.
            if (r.transform.is_object() && r.transform.value(key, Json()) == now[key]) continue;
            if (!entry.contains("transform") || !entry["transform"].is_object())
                entry["transform"] = nlohmann::ordered_json::object();
            entry["transform"][key] = Ordered(now[key]);
        }
    }
    std::vector<const FieldBase*> fields;
    for (const Records::Component& r : m_records->components) {
        Component* c = r.component.Get();
        if (!c) continue;
        auto& entry = document[nlohmann::ordered_json::json_pointer(r.pointer)];
        fields.clear();
        c->GetType().CollectFields(fields);
        for (const FieldBase* f : fields) {
            Json now;
            // The context is shared by all fields, so a message from the previous one must be
            // cleared or it would be reported again.
            w.error.clear();
            f->Write(*c, WriterOf(now), w);
            if (!w.error.empty())
                Log::Warning(label + ": " + c->GetGameObject().Path() + ": " + f->Name() + ": " + w.error);
            if (r.fields.is_object() && r.fields.contains(f->Name()) && r.fields[f->Name()] == now) continue;
            if (!entry.contains("fields") || !entry["fields"].is_object())
                entry["fields"] = nlohmann::ordered_json::object();
            entry["fields"][f->Name()] = Ordered(now);
        }
    }
    std::string why;
    if (!WriteAtomically(m_file, document.dump(2) + "\n", why)) {
        Log::Error(label + ": " + why);
        return false;
    }
    // From here the written state is the reference, so a second Save without edits changes no
    // entry.
    m_records->document = std::move(document);
    TakeBaselines();
    return true;
}

namespace {
// Walks both trees in step and fills the map from instance to prototype, the reverse of a clone.
// Components and children are matched by position, so the same parts in another order do not match
// when their types differ. On a mismatch the map is left partly filled and must not be used.
bool MatchShape(const GameObject& instance, const GameObject& proto, CloneContext& map, std::string& why) {
    map.map[&instance] = const_cast<GameObject*>(&proto);
    map.map[&instance.GetTransform()] = &proto.GetTransform();
    const auto& ic = instance.Components();
    const auto& pc = proto.Components();
    if (ic.size() != pc.size() || instance.Children().size() != proto.Children().size()) {
        // Appended piecewise: g++ 12 at -O3 misreports "'" + std::string as an overlapping copy.
        why = "'";
        why += instance.Path();
        why += "' no longer has the template's components and children";
        return false;
    }
    for (size_t i = 0; i < ic.size(); ++i) {
        if (&ic[i]->GetType() != &pc[i]->GetType()) {
            why = "'" + instance.Path() + "': component " + std::to_string(i) + " is a " + ic[i]->TypeName() +
                  ", the template has a " + pc[i]->TypeName();
            return false;
        }
        map.map[ic[i].get()] = pc[i].get();
    }
    for (size_t i = 0; i < instance.Children().size(); ++i)
        if (!MatchShape(*instance.Children()[i], *proto.Children()[i], map, why)) return false;
    return true;
}
}  // namespace

// Checks the whole shape before copying anything, so a mismatch leaves the prototype unchanged.
bool Prefab::SaveFrom(const GameObject& instance) {
    if (!m_root) {
        Log::Error("Save '" + ResourcePath() + "': the template has no objects");
        return false;
    }
    CloneContext map;
    std::string why;
    if (!MatchShape(instance, *m_root, map, why)) {
        Log::Error("Save '" + ResourcePath() + "': " + why);
        return false;
    }
    std::vector<const FieldBase*> fields;
    for (const auto& [from, to] : map.map) {
        // The map also holds the objects themselves, which fail this cast and are skipped; name,
        // tag, layer and active flag are therefore not taken.
        if (auto* ci = dynamic_cast<const Component*>(from)) {
            auto* cp = static_cast<Component*>(to);
            if (auto* ti = dynamic_cast<const Transform*>(ci)) {
                if (&ti->GetGameObject() == &instance) continue;
                auto* tp = static_cast<Transform*>(cp);
                tp->SetLocalPositionAndRotation(ti->LocalPosition(), ti->LocalRotation());
                tp->SetLocalScale(ti->LocalScale());
                continue;
            }
            fields.clear();
            ci->GetType().CollectFields(fields);
            // Passing the reversed map turns a reference to a part of the instance into one to the
            // matching part of the prototype, which Save can then write as a relative path.
            for (const FieldBase* f : fields) f->Copy(*ci, *cp, map);
        }
    }
    // The prototype already has the new values at this point and keeps them even if the file
    // cannot be written.
    return Save();
}

}  // namespace eng
