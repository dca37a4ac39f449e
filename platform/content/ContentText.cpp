/*
 * Parses a string into a JSON document kept on the heap and hands out read views of it. Those
 * views point into the held document, so they must not outlive the ContentText.
 */
#include "platform/content/ContentText.h"

#include <utility>

#include "platform/content/ContentJson.h"

namespace eng {

struct ContentText::Impl {
    Json document;
};

std::unique_ptr<ContentText> ContentText::Parse(const std::string& text, const std::string& label, std::string& why) {
    auto impl = std::make_unique<Impl>();
    if (!detail::ParseDocument(text, label, impl->document, why)) return nullptr;
    return std::unique_ptr<ContentText>(new ContentText(std::move(impl)));
}

ContentText::ContentText(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
ContentText::~ContentText() = default;

ContentValue ContentText::Value() const { return ViewOf(m_impl->document); }

}  // namespace eng
