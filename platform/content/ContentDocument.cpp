/*
 * Reads and edits component fields directly in a parsed JSON tree. Load guarantees that the root
 * is an object; each query or edit then goes through Search, which walks the roots and stops at
 * the first hit. The setters change the tree in memory only, and Text turns it back into a string
 * for the caller to store.
 */
#include "platform/content/ContentDocument.h"

#include <fstream>

#include <nlohmann/json.hpp>

namespace eng {

struct ContentDocument::Impl {
    nlohmann::json document;

    // The "fields" object of the first component of `type` below `object` (depth first).
    static nlohmann::json* Fields(nlohmann::json& object, const std::string& type, bool create) {
        // The result points into the document, so it is good only until that part of the tree
        // changes; callers use it at once.
        if (!object.is_object()) return nullptr;
        if (auto it = object.find("components"); it != object.end() && it->is_array())
            for (auto& component : *it)
                if (component.is_object() && component.value("type", "") == type) {
                    auto fields = component.find("fields");
                    if (fields != component.end() && fields->is_object()) return &*fields;
                    if (!create) return nullptr;
                    // Replaces a "fields" entry that is missing or not an object, such as null, so
                    // a setter has somewhere to write. Reads pass `create` as false and leave the
                    // document as it was.
                    component["fields"] = nlohmann::json::object();
                    return &component["fields"];
                }
        if (auto it = object.find("children"); it != object.end() && it->is_array())
            for (auto& child : *it)
                if (nlohmann::json* found = Fields(child, type, create)) return found;
        return nullptr;
    }
    // Matches on the type alone, without asking for "fields". A component that has none therefore
    // counts for HasComponent, though it offers StringList and ArrayLength nothing to read.
    static bool Has(const nlohmann::json& object, const std::string& type) {
        if (!object.is_object()) return false;
        if (auto it = object.find("components"); it != object.end() && it->is_array())
            for (const auto& component : *it)
                if (component.is_object() && component.value("type", "") == type) return true;
        if (auto it = object.find("children"); it != object.end() && it->is_array())
            for (const auto& child : *it)
                if (Has(child, type)) return true;
        return false;
    }

    // The roots: a scene's objects, or a template's root object.
    template <class Visit>
    auto Search(Visit visit) -> decltype(visit(document)) {
        if (auto it = document.find("template"); it != document.end())
            if (auto found = visit(*it)) return found;
        if (auto it = document.find("objects"); it != document.end() && it->is_array())
            for (auto& object : *it)
                if (auto found = visit(object)) return found;
        return {};
    }
    nlohmann::json* Find(const std::string& type, bool create) {
        return Search([&](nlohmann::json& root) { return Fields(root, type, create); });
    }
    // The cast is sound because a search with `create` false changes nothing.
    const nlohmann::json* Find(const std::string& type) const { return const_cast<Impl*>(this)->Find(type, false); }
};

ContentDocument::ContentDocument(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
// Defined here, where Impl is complete, as unique_ptr needs that to delete it.
ContentDocument::~ContentDocument() = default;

std::unique_ptr<ContentDocument> ContentDocument::Load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = file.string() + ": cannot read the file";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    // The last argument turns parse exceptions off; bad text, including an empty file, yields a
    // discarded value, which the next check catches.
    impl->document = nlohmann::json::parse(in, nullptr, false);
    if (impl->document.is_discarded() || !impl->document.is_object()) {
        error = file.string() + ": not a JSON object";
        return nullptr;
    }
    return std::unique_ptr<ContentDocument>(new ContentDocument(std::move(impl)));
}

bool ContentDocument::HasComponent(const std::string& type) const {
    return m_impl->Search([&](nlohmann::json& root) { return Impl::Has(root, type); });
}

// Its size can be smaller than ArrayLength for the same field: ["a", 3, "b"] gives two strings but
// a length of 3.
std::vector<std::string> ContentDocument::StringList(const std::string& type, const std::string& field) const {
    std::vector<std::string> out;
    if (const nlohmann::json* fields = m_impl->Find(type))
        if (auto it = fields->find(field); it != fields->end() && it->is_array())
            for (const auto& entry : *it)
                if (entry.is_string()) out.push_back(entry.get<std::string>());
    return out;
}

std::optional<size_t> ContentDocument::ArrayLength(const std::string& type, const std::string& field) const {
    if (const nlohmann::json* fields = m_impl->Find(type))
        if (auto it = fields->find(field); it != fields->end() && it->is_array()) return it->size();
    return std::nullopt;
}

// Replaces the whole field whatever it held, including entries StringList would skip; an empty
// `values` writes an empty array. The component must already exist, though its "fields" object
// need not.
bool ContentDocument::SetStringList(const std::string& type, const std::string& field,
                                    const std::vector<std::string>& values) {
    nlohmann::json* fields = m_impl->Find(type, true);
    if (!fields) return false;
    nlohmann::json list = nlohmann::json::array();
    for (const std::string& v : values) list.push_back(v);
    (*fields)[field] = std::move(list);
    return true;
}

bool ContentDocument::SetInteger(const std::string& type, const std::string& field, int64_t value) {
    nlohmann::json* fields = m_impl->Find(type, true);
    if (!fields) return false;
    (*fields)[field] = value;
    return true;
}

// nlohmann::json keeps object members sorted by key, so the text may order them differently from
// the loaded file; arrays keep their order. dump throws if a string set here is not valid UTF-8.
std::string ContentDocument::Text() const { return m_impl->document.dump(2); }

}  // namespace eng
