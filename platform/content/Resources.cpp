/*
 * Turns resource paths without extensions into loaded assets that are owned by one process-wide
 * cache and handed out as raw pointers. A request that misses the cache is checked lexically,
 * matched to a file under the resource root, then built either from JSON (a template or a data
 * asset) or by the loader registered for its extension. Reading an asset's fields can request
 * further assets, so loading is re-entrant and limited by a per-thread depth count. Clearing the
 * cache, changing the content root or unloading unused assets destroys the objects, and pointers
 * obtained earlier then dangle.
 */
#include "platform/content/Resources.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <unordered_set>

#include "platform/content/ContentJson.h"
#include "platform/content/Prefab.h"
#include "platform/content/Reflection.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace eng {
namespace {
namespace fs = std::filesystem;

struct Store {
    fs::path contentRoot;
    bool rootSet = false;
    // Kept in registration order, which is also the order in which extensions are tried when a
    // path is looked up.
    std::vector<std::pair<std::string, Resources::Loader>> loaders;
    // Keyed by the path as requested, without an extension. The transparent comparator lets a
    // string_view be looked up without building a string first.
    std::map<std::string, std::unique_ptr<Asset>, std::less<>> cache;
};

Store& GetStore() {
    // Never destroyed: cached assets would otherwise be freed after the handle table at exit.
    static Store* store = new Store;
    return *store;
}

// The lexical checks: what a path may contain before it is looked up at all.
bool CheckPath(std::string_view path, std::string& why) {
    const std::string quoted = "'" + std::string(path) + "'";
    if (path.empty()) {
        why = "an empty resource path";
        return false;
    }
    if (path.find('\0') != std::string_view::npos) {
        why = "refused resource path " + quoted + ": it contains a NUL character";
        return false;
    }
    if (path.find('\\') != std::string_view::npos) {
        why = "refused resource path " + quoted + ": it contains a backslash (use '/')";
        return false;
    }
    if (path.front() == '/') {
        why = "refused resource path " + quoted + ": it is absolute (paths are relative to the resource root)";
        return false;
    }
    size_t start = 0;
    // Only a whole part equal to ".." is refused, so "a/../b" fails while "a/..b" passes. The <=
    // lets a trailing slash end normally: for "a/" the second pass starts at 2, sees an empty
    // part, finds no further slash and breaks.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string_view part =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part == "..") {
            why = "refused resource path " + quoted + ": '..' would leave the resource root";
            return false;
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

// Compares component by component rather than as text, so a root of /data/Res does not accept
// /data/Res2/x. Both paths must already be canonical, because links and ".." are not resolved
// here.
bool Inside(const fs::path& root, const fs::path& candidate) {
    auto r = root.begin(), c = candidate.begin();
    for (; r != root.end(); ++r, ++c)
        if (c == candidate.end() || *r != *c) return false;
    return true;
}

// Only creates the object; its fields are read later by ReadAssetFields, once the asset is in the
// cache. The caller must have checked that "asset" exists, since the iterator is used without a
// test against end().
std::unique_ptr<Asset> LoadDataAsset(const std::string& path, const Json& document, std::string& why, Store& store) {
    const std::string file = Resources::FileLabel(path);
    auto typeIt = document.find("asset");
    if (!typeIt->is_string()) {
        why = file + ": \"asset\" must name the asset's type";
        return nullptr;
    }
    const std::string typeName = typeIt->get<std::string>();
    const TypeInfo* type = TypeRegistry::Find(typeName);
    // The IsA test is what makes the static_cast below valid, so it has to stay ahead of the
    // creation.
    if (!type || !type->IsA(Asset::StaticType()) || !type->CanCreate()) {
        why = file + ": '" + typeName + "' is not a data asset type";
        return nullptr;
    }
    std::unique_ptr<Object> created = type->Create();
    std::unique_ptr<Asset> asset(static_cast<Asset*>(created.release()));
    (void)store;
    return asset;
}

// Fills the asset through its reflected fields. A missing "fields" leaves the values the asset was
// created with, and an unknown name is reported and skipped, so one bad entry doesn't stop the
// others from being read.
void ReadAssetFields(Asset& asset, const std::string& path, const Json& document) {
    ReadContext ctx;
    ctx.file = Resources::FileLabel(path);
    ctx.mode = PathMode::None;
    auto fieldsIt = document.find("fields");
    if (fieldsIt == document.end()) return;
    if (!fieldsIt->is_object()) {
        ctx.Error("fields: expected an object, got " + detail::Describe(*fieldsIt));
        return;
    }
    const TypeInfo& type = asset.GetType();
    for (auto it = fieldsIt->begin(); it != fieldsIt->end(); ++it) {
        const FieldBase* field = type.FindField(it.key());
        if (!field) {
            ctx.Error("unknown field '" + it.key() + "' of " + type.Name());
            continue;
        }
        field->Read(ViewOf(*it), asset, ctx);
    }
    // Must come after the loop, so that work the field readers postponed runs when every known
    // field has been read.
    ctx.RunDeferred();
}

// An installed game keeps its content beside the binary's prefix (bin/ and share/lather/); a
// build-tree binary falls back to the checkout it was built from.
fs::path InstalledContentRoot() {
#ifdef LATHER_INSTALLED_CONTENT_FROM_BIN
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    // Resolved from the executable's directory, not the working directory. For example, /opt/g/bin
    // joined with ../share/lather normalizes to /opt/g/share/lather.
    const fs::path candidate = (exe.parent_path() / LATHER_INSTALLED_CONTENT_FROM_BIN).lexically_normal();
    // The settings file marks a real content directory; without it the result is empty and the
    // caller moves on to its next choice.
    if (fs::is_regular_file(candidate / "ProjectSettings.json", ec)) return candidate;
#endif
    return {};
}

// The order of precedence is the environment variable, the installed layout, then the source tree.
// A variable that is set but empty counts as unset.
fs::path DefaultContentRoot() {
    if (const char* env = std::getenv("LATHER_CONTENT_DIR"); env && *env) return env;
    if (fs::path installed = InstalledContentRoot(); !installed.empty()) return installed;
    return fs::path(LATHER_SOURCE_DIR) / "content";
}
}  // namespace

// Cache keys are relative to the root, so entries from the old root would answer for files of the
// new one if they were kept. Registered loaders stay.
void Resources::SetContentRoot(const fs::path& contentDir) {
    Store& s = GetStore();
    s.cache.clear();
    s.contentRoot = contentDir;
    s.rootSet = true;
}

// Until a root is set explicitly, the default is worked out again on each call and not stored.
fs::path Resources::ContentRoot() {
    Store& s = GetStore();
    return s.rootSet ? s.contentRoot : DefaultContentRoot();
}

fs::path Resources::ResourceRoot() { return ContentRoot() / "Resources"; }

// Builds the name used in messages: "ui/button" with ".png" gives "Resources/ui/button.png". Load
// tests for this "Resources/" prefix, so the two must change together.
std::string Resources::FileLabel(std::string_view path, std::string_view extension) {
    std::string label = "Resources/";
    label += path;
    label += extension;
    return label;
}

// Accepts "png" and ".png" alike by adding the missing dot. Registering an extension again
// replaces its loader in place, so there is one entry per extension and its position in the search
// order is kept. A loader for ".json" would not be called, because Find sends that extension to
// LoadJsonFile.
void Resources::RegisterLoader(std::string extension, Loader loader) {
    if (extension.empty() || extension[0] != '.') extension.insert(extension.begin(), '.');
    Store& s = GetStore();
    for (auto& entry : s.loaders)
        if (entry.first == extension) {
            entry.second = std::move(loader);
            return;
        }
    s.loaders.emplace_back(std::move(extension), std::move(loader));
}

fs::path Resources::Locate(std::string_view path, std::string& why) {
    if (!CheckPath(path, why)) return {};
    std::error_code ec;
    // Made canonical because Inside compares it with a canonical file path; a root reached through
    // a link would otherwise fail to match its own files.
    const fs::path root = fs::canonical(ResourceRoot(), ec);
    if (ec) {
        why = "the resource root " + ResourceRoot().string() + " does not exist";
        return {};
    }
    // JSON is tried first and the first existing file wins, so with both a.json and a.png present,
    // "a" means a.json.
    std::vector<std::string> extensions{".json"};
    for (const auto& entry : GetStore().loaders) extensions.push_back(entry.first);
    std::string tried;
    for (const std::string& ext : extensions) {
        fs::path candidate = root / (std::string(path) + ext);
        if (!fs::is_regular_file(candidate, ec)) {
            tried += (tried.empty() ? "" : ", ") + ext;
            continue;
        }
        // The lexical checks can't see links, so containment is tested again on the resolved path.
        fs::path real = fs::canonical(candidate, ec);
        if (ec || !Inside(root, real)) {
            why = "refused resource path '" + std::string(path) +
                  "': it resolves outside the resource root (through a symbolic link)";
            return {};
        }
        return real;
    }
    why = "no resource at '" + std::string(path) + "' (looked for " + tried + ")";
    return {};
}

namespace {
// Loads in progress on this thread: a load reads fields that load more.
int& NestedLoads() {
    static thread_local int depth = 0;
    return depth;
}
// Counts a load for as long as the scope lives, so early returns and exceptions also restore the
// depth. A copy would decrement twice, hence the deleted copy operations.
struct LoadScope {
    LoadScope() { ++NestedLoads(); }
    ~LoadScope() { --NestedLoads(); }
    LoadScope(const LoadScope&) = delete;
    LoadScope& operator=(const LoadScope&) = delete;
};

// "ui/button" gives "button"; a key without a slash is returned whole.
std::string BaseName(const std::string& key) {
    return key.substr(key.rfind('/') == std::string::npos ? 0 : key.rfind('/') + 1);
}

}  // namespace

// Builds a template or a data asset and puts it in the cache under the key. The returned pointer
// is owned by the cache; on failure it is null and why is filled in. If a document has both keys,
// "template" wins.
Asset* Resources::LoadJsonFile(const std::string& key, const fs::path& file, std::string& why) {
    Store& s = GetStore();
    const std::string label = Resources::FileLabel(key);
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    Json document;
    if (!detail::ParseDocument(text, label, document, why)) return nullptr;
    if (!document.is_object() || (!document.contains("template") && !document.contains("asset"))) {
        why = label + ": expected {\"template\": ...} or {\"asset\": ...}";
        return nullptr;
    }
    if (document.contains("template")) {
        auto prefab = std::make_unique<Prefab>();
        // Taken before the unique_ptr moves into the cache, since the prefab is still needed for
        // building.
        Prefab* raw = prefab.get();
        raw->m_resourcePath = key;
        raw->SetName(BaseName(key));
        // Cached before its objects are built, so a template nesting itself is caught.
        s.cache.emplace(key, std::move(prefab));
        bool built = false;
        try {
            built = raw->Build(key, file, text, ViewOf(document));
        } catch (const std::exception& e) {
            // Every reader reports what it meets; this is the net under a reader that throws.
            Log::Error(label + ": " + e.what());
        }
        if (!built) {
            // The early cache entry has to go, or the next request would be given a half-built
            // template. This destroys the prefab, so raw must not be used afterwards.
            s.cache.erase(key);
            why = label + ": the template could not be loaded (see the errors above)";
            return nullptr;
        }
        return raw;
    }
    std::unique_ptr<Asset> loaded = LoadDataAsset(key, document, why, s);
    if (!loaded) return nullptr;
    loaded->m_resourcePath = key;
    loaded->SetName(BaseName(key));
    Asset* asset = loaded.get();
    // Cached first: assets may refer to each other in a cycle.
    s.cache.emplace(key, std::move(loaded));
    // Unlike a template, a data asset whose fields throw stays cached and is returned with
    // whatever was read up to that point.
    try {
        ReadAssetFields(*asset, key, document);
    } catch (const std::exception& e) {
        Log::Error(label + ": " + e.what());
    }
    return asset;
}

// Reports failure only through why and logs nothing for it, so callers choose where the message
// goes. A cache hit skips the path checks, the disk and the depth limit, but still has to pass the
// type test.
Asset* Resources::Find(std::string_view path, const TypeInfo& type, std::string& why) {
    Store& s = GetStore();
    Asset* asset = nullptr;
    if (auto it = s.cache.find(path); it != s.cache.end()) {
        asset = it->second.get();
    } else {
        // Tested before the scope below adds this load. With a limit of 8, eight loads could be in
        // progress and a ninth would be refused.
        if (NestedLoads() >= kMaxNestedLoads) {
            why = "'" + std::string(path) + "': templates and assets nest deeper than " +
                  std::to_string(kMaxNestedLoads) + " loads; refused";
            return nullptr;
        }
        LoadScope scope;
        fs::path file = Locate(path, why);
        if (file.empty()) return nullptr;
        const std::string key(path);
        std::string extension = file.extension().string();
        if (extension == ".json") {
            asset = LoadJsonFile(key, file, why);
            if (!asset) return nullptr;
        } else {
            std::unique_ptr<Asset> loaded;
            for (const auto& entry : s.loaders)
                if (entry.first == extension) loaded = entry.second(file, key);
            if (!loaded) {
                why = FileLabel(key, extension) + ": could not be read (see the errors above)";
                return nullptr;
            }
            loaded->m_resourcePath = key;
            // A name chosen by the loader is kept; the path supplies one only when the loader left
            // it empty.
            if (loaded->Name().empty()) loaded->SetName(BaseName(key));
            asset = loaded.get();
            s.cache.emplace(key, std::move(loaded));
        }
    }
    // A mismatch refuses this request but leaves the asset cached, so a later request for the
    // right type succeeds without reading the file again.
    if (!asset->GetType().IsA(type)) {
        why = "'" + std::string(path) + "' is a " + asset->TypeName() + ", not a " + type.Name();
        return nullptr;
    }
    return asset;
}

Asset* Resources::Load(std::string_view path, const TypeInfo& type) {
    std::string why;
    Asset* asset = Find(path, type, why);
    // Problems inside a file already name it; the others are named by the path asked for.
    if (!asset) Log::Error(why.rfind("Resources/", 0) == 0 ? why : FileLabel(path, "") + ": " + why);
    return asset;
}

namespace {
// Writes every field of a tree into JSON that is thrown away. The useful result is the side
// effect: assets met while writing are gathered in the set that w.referencedAssets points to.
void CollectFromTree(const GameObject& o, WriteContext& w) {
    std::vector<const FieldBase*> fields;
    for (const auto& c : o.Components()) {
        fields.clear();
        c->GetType().CollectFields(fields);
        for (const FieldBase* f : fields) {
            Json ignored;
            f->Write(*c, WriterOf(ignored), w);
        }
    }
    for (const auto& child : o.Children()) CollectFromTree(*child, w);
}
}  // namespace

// Works as mark and sweep: start from the current world's objects, follow references until the set
// stops growing, then erase the rest. Only references held in reflected fields count, so an asset
// kept solely by a raw pointer in other code is destroyed. With no current world, nothing is
// marked and the cache is emptied.
size_t Resources::UnloadUnused() {
    Store& s = GetStore();
    std::unordered_set<const Asset*> referenced;
    WriteContext w;
    w.mode = PathMode::Absolute;
    w.referencedAssets = &referenced;
    if (World* world = World::Current())
        for (const auto& root : world->Roots()) CollectFromTree(*root, w);
    // Kept assets keep what they refer to, until nothing new turns up.
    std::unordered_set<const Asset*> visited;
    // If the world uses A, and A and B refer to each other, pass one visits A and adds B, pass two
    // visits B, and pass three finds nothing new and stops.
    for (bool grew = true; grew;) {
        grew = false;
        // Copied out first, because writing fields inserts into referenced, which could invalidate
        // iterators into that set.
        std::vector<const Asset*> pending;
        for (const Asset* a : referenced)
            if (!visited.count(a)) pending.push_back(a);
        for (const Asset* a : pending) {
            visited.insert(a);
            grew = true;
            std::vector<const FieldBase*> fields;
            a->GetType().CollectFields(fields);
            WriteContext aw;
            aw.mode = PathMode::None;
            aw.referencedAssets = &referenced;
            for (const FieldBase* f : fields) {
                Json ignored;
                f->Write(*a, WriterOf(ignored), aw);
            }
            // A prefab's object tree is walked as well, so assets used only inside a kept template
            // are kept too.
            if (auto* prefab = dynamic_cast<const Prefab*>(a); prefab && prefab->Root()) {
                WriteContext pw;
                pw.mode = PathMode::Relative;
                pw.root = prefab->Root();
                pw.referencedAssets = &referenced;
                CollectFromTree(*prefab->Root(), pw);
            }
        }
    }
    size_t dropped = 0;
    for (auto it = s.cache.begin(); it != s.cache.end();) {
        if (referenced.count(it->second.get())) {
            ++it;
        } else {
            it = s.cache.erase(it);
            ++dropped;
        }
    }
    return dropped;
}

// Destroys every cached asset, referenced or not. The content root and the loaders remain, so
// later requests load from disk again.
void Resources::UnloadAll() { GetStore().cache.clear(); }

size_t Resources::LoadedCount() { return GetStore().cache.size(); }

namespace detail {
// The way back into loading from a field reader: it calls Find, so nested requests share the cache
// and the depth limit, and the failure goes to the context of the file being read instead of
// straight to the log.
Asset* LoadAssetForField(const std::string& path, const TypeInfo& type, ReadContext& ctx) {
    std::string why;
    Asset* asset = Resources::Find(path, type, why);
    if (!asset) ctx.Error(why);
    return asset;
}
}  // namespace detail

}  // namespace eng
