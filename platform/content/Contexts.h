#pragma once
// The state a field codec sees while reading, writing or copying: where in which file it is (for
// error messages), how object paths resolve, and the original-to-copy map of an instantiation.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace eng {

class Object;
class GameObject;
class Component;
class TypeInfo;
class Asset;
class World;

// How "path" strings in reference fields name objects.
enum class PathMode {
    None,      // data assets: no scene objects to refer to
    Relative,  // templates: relative to the template root ("" or "." is the root)
    Absolute,  // scenes: "/Root/Child" from the scene's roots
};

struct ReadContext {
    std::string file;    // as shown in messages: "Prefabs/Target.json"
    std::string object;  // path of the object being read: "Target/Suds"
    std::string field;   // field being read, nested as "m_clips[2].volume"
    PathMode mode = PathMode::None;
    GameObject* root = nullptr;           // Relative: the template root
    std::vector<GameObject*> sceneRoots;  // Absolute: the roots being loaded
    World* world = nullptr;               // Absolute: also searched (objects that survived)
    int errors = 0;
    size_t objectDepth = 0;    // how deep the object being read sits (a root is 1)
    size_t deepestObject = 0;  // the deepest object read so far, nested templates included

    // Logs "file: object: field: what" (empty parts left out) as an error.
    void Error(std::string_view what);
    // Runs `fixup` once the whole tree exists (references may point forward), with the object
    // and field context of the moment it was deferred.
    void Defer(std::function<void(ReadContext&)> fixup);
    void RunDeferred();

    // Resolves an object path by the mode; nullptr and `why` filled when it names nothing.
    GameObject* ResolveObject(std::string_view path, std::string& why) const;
    // "path", "path#TypeName" or "path#TypeName[1]": the component on that object. With no
    // type name, the first component that `accepts`.
    Component* ResolveComponent(std::string_view reference, const std::function<bool(const Component&)>& accepts,
                                const TypeInfo* required, std::string& why) const;

private:
    struct Pending {
        std::string object, field;
        std::function<void(ReadContext&)> fixup;
    };
    std::vector<Pending> m_pending;
};

// Appends ".name" (or "[i]") to the field path while alive.
class FieldScope {
public:
    FieldScope(ReadContext& ctx, std::string_view name);
    FieldScope(ReadContext& ctx, size_t index);
    ~FieldScope();
    FieldScope(const FieldScope&) = delete;
    FieldScope& operator=(const FieldScope&) = delete;

private:
    ReadContext& m_ctx;
    size_t m_length;
};

struct WriteContext {
    PathMode mode = PathMode::Relative;
    const GameObject* root = nullptr;  // Relative: the template root
    // When set, every asset a written field refers to is added (the resource store's sweep).
    std::unordered_set<const Asset*>* referencedAssets = nullptr;
    mutable std::string error;  // last problem met (a reference that can't be written)

    // The path string for an object under the mode ("" when it lies outside).
    std::string PathOf(const GameObject& object) const;
};

struct CloneContext {
    std::unordered_map<const Object*, Object*> map;  // original -> copy

    // The copy of `original` if it was copied, else `original` itself (external references stay).
    template <class T>
    T* Remap(T* original) const {
        if (!original) return nullptr;
        auto it = map.find(original);
        return it == map.end() ? original : static_cast<T*>(it->second);
    }
};

}  // namespace eng
