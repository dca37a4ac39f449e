#pragma once
// The resource store: templates, data assets and (through registered loaders) binary assets,
// loaded by path under <content dir>/Resources and cached for the process.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/content/Asset.h"

namespace eng {

class TypeInfo;

class Resources {
public:
    // Makes a binary asset from a file: the renderer registers ".png", audio ".wav", and so on.
    using Loader = std::function<std::unique_ptr<Asset>(const std::filesystem::path& file, const std::string& path)>;

    // The content directory (holding Resources/ and Scenes/). Default: $LATHER_CONTENT_DIR, else
    // an installed copy (<prefix>/share/lather/content beside <prefix>/bin), else the source
    // tree's content/. Changing it drops every cached asset.
    static void SetContentRoot(const std::filesystem::path& contentDir);
    static std::filesystem::path ContentRoot();
    static std::filesystem::path ResourceRoot();

    // The asset at `path` ("Prefabs/Screens/StartScreen": no extension, '/' separated), loaded on
    // first use. nullptr with a logged error when it is missing, refused or of another type.
    template <class T>
    static T* Load(std::string_view path) {
        return static_cast<T*>(Load(path, T::StaticType()));
    }
    static Asset* Load(std::string_view path, const TypeInfo& type);
    // As Load, but reports the problem in `why` instead of the log.
    static Asset* Find(std::string_view path, const TypeInfo& type, std::string& why);

    // Extensions are tried in a fixed order: ".json" first, then the loaders in the order they
    // were registered. Registering an extension again replaces its loader.
    static void RegisterLoader(std::string extension, Loader loader);

    // How messages name the file of a resource: relative to the content root, as a level
    // designer finds it ("Resources/Levels/Level01.json").
    static std::string FileLabel(std::string_view path, std::string_view extension = ".json");
    // How deeply loads may nest (a template nesting a template whose field names an asset...);
    // a deeper load is refused with an error rather than exhausting the stack.
    static constexpr int kMaxNestedLoads = 32;

    // The file `path` names, after checking that it stays inside the resource root; empty and
    // `why` filled when it is refused or nothing exists there.
    static std::filesystem::path Locate(std::string_view path, std::string& why);

    // Drops cached assets that nothing refers to. What counts as referring: a reflected field of
    // a component in the current world, or of an asset that is kept (templates' prototypes
    // included). A Ref held only by code outside the reflection tables reads as none afterwards,
    // and a plain pointer from Load dangles: keep assets you hold across a call in a reflected
    // field. Returns how many were dropped.
    static size_t UnloadUnused();
    // Drops every cached asset (references to them read as none).
    static void UnloadAll();
    static size_t LoadedCount();

private:
    static Asset* LoadJsonFile(const std::string& key, const std::filesystem::path& file, std::string& why);
};

}  // namespace eng
