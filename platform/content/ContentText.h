#pragma once
// A content value parsed from text and held, for code that has content as a string rather than
// a file: tools, and tests that set fields the way a scene file would. The parser stays behind
// the content module; this shows only the view.
#include <memory>
#include <string>

#include "platform/content/ContentValue.h"

namespace eng {

class ContentText {
public:
    // Null, with `why` = "<label>: what is wrong", when `text` is not a content value (not JSON,
    // a number no double holds, nested too deeply).
    static std::unique_ptr<ContentText> Parse(const std::string& text, const std::string& label, std::string& why);
    ~ContentText();
    ContentText(const ContentText&) = delete;
    ContentText& operator=(const ContentText&) = delete;

    // The parsed value, valid while this lives.
    ContentValue Value() const;

private:
    struct Impl;
    explicit ContentText(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace eng
