#pragma once
// A scene or template file as its document, for tools that read or rewrite a component's fields
// without loading the file into a world (the design tool pins the arena's level list and reads
// back the placements a template save wrote).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eng {

class ContentDocument {
public:
    // Null, with the reason in `error` ("file: what is wrong"), when the file can't be read or is
    // not a JSON object.
    static std::unique_ptr<ContentDocument> Load(const std::filesystem::path& file, std::string& error);
    ~ContentDocument();
    ContentDocument(const ContentDocument&) = delete;
    ContentDocument& operator=(const ContentDocument&) = delete;

    // The calls below use the first component of `type`, searching a scene's objects or a
    // template's root, each object's components before its children.
    bool HasComponent(const std::string& type) const;
    // The strings of an array field (other entries skipped); empty when there is none.
    std::vector<std::string> StringList(const std::string& type, const std::string& field) const;
    // The length of an array field; nothing when the component or the array is missing.
    std::optional<size_t> ArrayLength(const std::string& type, const std::string& field) const;
    // False when the document has no such component.
    bool SetStringList(const std::string& type, const std::string& field, const std::vector<std::string>& values);
    bool SetInteger(const std::string& type, const std::string& field, int64_t value);

    // The document as a file holds it (two-space indents).
    std::string Text() const;

private:
    struct Impl;
    explicit ContentDocument(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace eng
