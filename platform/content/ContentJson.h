#pragma once
// The parser behind content values, for the content module's own files (and its tests and fuzz
// targets): the views over parsed nodes, and the document helpers the loaders share. No header
// outside platform/content may include this one.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/content/ContentValue.h"
#include "platform/content/Contexts.h"

namespace eng {

using Json = nlohmann::json;

struct ContentNodes {
    static ContentValue View(const Json& node) { return ContentValue(&node); }
    static ContentWriter Writer(Json& node) { return ContentWriter(&node); }
    // The node a view shows; a view of nothing shows a shared null.
    static const Json& Node(ContentValue value) {
        static const Json none;
        return value.m_node ? *static_cast<const Json*>(value.m_node) : none;
    }
    static Json& Node(ContentWriter writer) { return *static_cast<Json*>(writer.m_node); }
};

inline ContentValue ViewOf(const Json& node) { return ContentNodes::View(node); }
inline ContentWriter WriterOf(Json& node) { return ContentNodes::Writer(node); }
inline const Json& JsonOf(ContentValue value) { return ContentNodes::Node(value); }
inline Json& JsonOf(ContentWriter writer) { return ContentNodes::Node(writer); }

namespace detail {
// Content files nest arrays and objects at most this deep; anything deeper is refused whole, so
// no recursive walk over a document (reading, printing, comparing) can exhaust the stack.
constexpr size_t kMaxDocumentDepth = 200;
// Parses a content file. False, with `why` = "<file>: what is wrong", when the text is not JSON,
// holds a number no double can represent, or nests deeper than kMaxDocumentDepth.
bool ParseDocument(const std::string& text, const std::string& file, Json& out, std::string& why);
// How deeply `value` nests arrays and objects (a scalar is 1), without recursion.
size_t DocumentDepth(const Json& value);
// A value as quoted in messages (shortened).
std::string Describe(const Json& value);
// A float as the shortest decimal that reads back to it.
Json FloatJson(float v);
void ReportUnknownKeys(const Json& j, const std::vector<std::string>& known, ReadContext& ctx);
}  // namespace detail

}  // namespace eng
