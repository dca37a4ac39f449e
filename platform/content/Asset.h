#pragma once
#include <string>

#include "platform/core/Object.h"
#include "platform/core/TypeInfo.h"

namespace eng {

// Base of data assets: objects loaded from the resource store by path and shared by everything
// that refers to them. Derive, add fields, reflect them and define the type with
// ENG_DEFINE_TYPE(MyAsset, eng::Asset); the file Resources/<path>.json is
// {"asset": "MyAsset", "fields": {...}}.
class Asset : public Object {
    ENG_OBJECT_TYPE(Asset)
public:
    // The path it was loaded from ("Levels/Level01"); empty for assets made in code. Name() is
    // the path's last part.
    const std::string& ResourcePath() const { return m_resourcePath; }

private:
    friend class Resources;
    std::string m_resourcePath;
};

}  // namespace eng
