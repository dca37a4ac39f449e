/*
 * Keeps one shared table of animatable properties and turns a curve's type and property names into
 * a pointer to an entry. The table fills itself with the built-in properties on first use, and
 * Register adds to it or overwrites entries. Resolve tries the full spelling on the type and its
 * bases before it splits off a channel suffix. Bindings hold plain pointers, which works because
 * entries are boxed and never removed.
 */
#include "platform/anim/AnimationProperties.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeInfo.h"

namespace eng {
namespace {

struct Registry {
    // Boxed so the pointers bindings hold stay valid as the table grows.
    std::vector<std::unique_ptr<AnimatedProperty>> properties;

    AnimatedProperty* FindMutable(std::string_view typeName, std::string_view property) {
        for (auto& p : properties)
            if (p->typeName == typeName && p->name == property) return p.get();
        return nullptr;
    }

    void Add(std::string typeName, std::string property, int channels, AnimatedProperty::Setter set,
             AnimatedProperty::Getter get, bool discrete) {
        channels = std::clamp(channels, 1, 4);
        // An existing entry is changed in place, not swapped for a new one, so its address and the
        // bindings to it survive.
        AnimatedProperty* p = FindMutable(typeName, property);
        if (!p) {
            properties.push_back(std::make_unique<AnimatedProperty>());
            p = properties.back().get();
            p->typeName = std::move(typeName);
            p->name = std::move(property);
        }
        p->channels = channels;
        p->discrete = discrete;
        p->set = std::move(set);
        p->get = std::move(get);
    }
};

// Wraps a Transform setter and getter as a three-channel property. The casts are unchecked, so the
// component passed in must really be a Transform.
void AddVector3(Registry& r, const char* name, void (Transform::*setter)(const Vector3&),
                Vector3 (*getter)(const Transform&)) {
    r.Add(
        "Transform", name, 3,
        [setter](Component& c, const float* v) { (static_cast<Transform&>(c).*setter)(Vector3(v[0], v[1], v[2])); },
        [getter](const Component& c, float* v) {
            Vector3 value = getter(static_cast<const Transform&>(c));
            v[0] = value.x;
            v[1] = value.y;
            v[2] = value.z;
        },
        false);
}

void RegisterBuiltins(Registry& r) {
    AddVector3(r, "localPosition", &Transform::SetLocalPosition, [](const Transform& t) { return t.LocalPosition(); });
    AddVector3(r, "localScale", &Transform::SetLocalScale, [](const Transform& t) { return t.LocalScale(); });
    AddVector3(r, "localEulerAngles", &Transform::SetLocalEulerAngles,
               [](const Transform& t) { return t.LocalEulerAngles(); });
    r.Add(
        "Transform", "localRotation", 4,
        [](Component& c, const float* v) {
            // This constructor takes w first while the channels run x, y, z, w, hence v[3] in
            // front.
            static_cast<Transform&>(c).SetLocalRotation(Quaternion(v[3], v[0], v[1], v[2]));
        },
        [](const Component& c, float* v) {
            const Quaternion& q = static_cast<const Transform&>(c).LocalRotation();
            v[0] = q.x;
            v[1] = q.y;
            v[2] = q.z;
            v[3] = q.w;
        },
        false);
    // The component serves only as the way to its object. A value of exactly 0.5 counts as
    // inactive, and the getter reports the object's own flag, not its parents'.
    r.Add(
        "GameObject", "active", 1, [](Component& c, const float* v) { c.GetGameObject().SetActive(v[0] > 0.5f); },
        [](const Component& c, float* v) { v[0] = c.GetGameObject().ActiveSelf() ? 1.0f : 0.0f; }, true);
}

Registry& GetRegistry() {
    // The built-ins go in while the static is being initialised, so they come before any lookup or
    // Register call, and a later Register with the same names overrides them. RegisterBuiltins is
    // handed the table because calling GetRegistry from there would re-enter this initialisation.
    static Registry registry = [] {
        Registry r;
        RegisterBuiltins(r);
        return r;
    }();
    return registry;
}

// Position and colour letters share numbers, so ".g" and ".y" both mean channel 1. Capitals,
// longer suffixes and an empty one give -1.
int ChannelOfSuffix(std::string_view suffix) {
    if (suffix.size() != 1) return -1;
    switch (suffix[0]) {
        case 'x':
        case 'r': return 0;
        case 'y':
        case 'g': return 1;
        case 'z':
        case 'b': return 2;
        case 'w':
        case 'a': return 3;
        default: return -1;
    }
}

// The type and its bases' names, most derived first (just the name for unregistered types).
std::vector<std::string_view> TypeChain(std::string_view typeName) {
    // The first entry is a view of the caller's string, so the chain must not outlive it.
    std::vector<std::string_view> chain{typeName};
    if (const TypeInfo* type = TypeRegistry::Find(typeName))
        for (const TypeInfo* base = type->Base(); base; base = base->Base()) chain.push_back(base->Name());
    return chain;
}

}  // namespace

void AnimationProperties::Register(std::string typeName, std::string property, int channels,
                                   AnimatedProperty::Setter set, AnimatedProperty::Getter get, bool discrete) {
    GetRegistry().Add(std::move(typeName), std::move(property), channels, std::move(set), std::move(get), discrete);
}

const AnimatedProperty* AnimationProperties::Find(std::string_view typeName, std::string_view property) {
    return GetRegistry().FindMutable(typeName, property);
}

bool AnimationProperties::Resolve(std::string_view typeName, std::string_view spelled, PropertyBinding& out,
                                  std::string& why) {
    // Reset first, so a failed call leaves an empty binding and not an earlier result.
    out = {};
    if (typeName.empty()) {
        why = "no target type";
        return false;
    }
    const std::vector<std::string_view> chain = TypeChain(typeName);
    // The full spelling goes first, so a property whose own name contains a dot is found whole.
    // The most derived type wins, and the channel stays -1 for the whole property.
    for (std::string_view type : chain)
        if (const AnimatedProperty* whole = Find(type, spelled)) {
            out.property = whole;
            return true;
        }
    // "name.c": one channel of a property with at least c+1 channels.
    if (size_t dot = spelled.rfind('.'); dot != std::string_view::npos) {
        std::string_view base = spelled.substr(0, dot);
        int channel = ChannelOfSuffix(spelled.substr(dot + 1));
        for (std::string_view type : chain)
            if (const AnimatedProperty* p = Find(type, base)) {
                // The first type that has the property decides; a bad suffix fails here without
                // trying further bases. "localPosition.w" asks for channel 3 of a property with
                // three channels, 0 to 2, and is refused.
                if (channel < 0 || channel >= p->channels) {
                    why = "'" + std::string(spelled) + "': " + std::string(typeName) + "." + std::string(base) +
                          " has " + std::to_string(p->channels) + " channel" + (p->channels == 1 ? "" : "s") +
                          " and no channel '" + std::string(spelled.substr(dot + 1)) + "'";
                    return false;
                }
                out.property = p;
                out.channel = channel;
                return true;
            }
    }
    why = "no animatable property '" + std::string(spelled) + "' on " + std::string(typeName);
    return false;
}

}  // namespace eng
