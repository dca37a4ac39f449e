#pragma once
// The table of what clips can animate. A property belongs to a component type (by registered
// name) and has 1 to 4 float channels written through a setter and read through a getter, so
// the animator needs no knowledge of the types it drives. Modules add their own properties at
// start-up (an image's "color", a canvas group's "alpha"); this module registers the
// transform's and the game object's.
//
//   eng::AnimationProperties::Register("Image", "color", 4,
//       [](eng::Component& c, const float* v) { static_cast<Image&>(c).SetColor({v[0], v[1], v[2], v[3]}); },
//       [](const eng::Component& c, float* v) { auto k = static_cast<const Image&>(c).GetColor(); ... });
//
// A curve names a whole property ("localPosition": one curve per channel) or one channel of it
// with a suffix: ".x" ".y" ".z" ".w" or ".r" ".g" ".b" ".a" (channels 0 to 3).
//
// Built in:
//   Transform  localPosition (3), localScale (3), localEulerAngles (3, degrees), localRotation
//              (4, quaternion x y z w)
//   GameObject active (1, discrete: above 0.5 is active); the setter receives the object's
//              Transform, as every GameObject binding does.
#include <functional>
#include <string>
#include <string_view>

namespace eng {

class Component;

struct AnimatedProperty {
    using Setter = std::function<void(Component&, const float*)>;
    using Getter = std::function<void(const Component&, float*)>;

    std::string typeName;  // "Transform", "GameObject", "Image"
    std::string name;      // "localPosition"
    int channels = 1;
    // Holds between keys instead of blending (booleans); curves on it are always steps.
    bool discrete = false;
    Setter set;
    Getter get;
};

// What a curve's (type, "property[.channel]") pair names.
struct PropertyBinding {
    const AnimatedProperty* property = nullptr;
    int channel = -1;  // -1: every channel of the property
};

class AnimationProperties {
public:
    // Adds a property, or replaces the functions of one registered before (bindings made
    // earlier keep working and see the new functions). channels is clamped to 1..4.
    static void Register(std::string typeName, std::string property, int channels, AnimatedProperty::Setter set,
                         AnimatedProperty::Getter get, bool discrete = false);
    // The property registered for exactly this type name, or nullptr.
    static const AnimatedProperty* Find(std::string_view typeName, std::string_view property);
    // Resolves a curve's binding: the type itself or, for a registered engine type, any of its
    // base types; then the property, with an optional channel suffix. False and `why` filled
    // when nothing matches.
    static bool Resolve(std::string_view typeName, std::string_view spelled, PropertyBinding& out, std::string& why);
};

}  // namespace eng
