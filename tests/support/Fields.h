#pragma once
// Sets reflected fields from JSON the way a scene or template file's "fields" block does,
// through the content module's public view of a parsed value.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/content/ContentText.h"
#include "platform/content/Contexts.h"
#include "platform/content/Reflection.h"
#include "platform/core/World.h"

namespace testkit {

// Empty when every field named exists and read without an error; otherwise what went wrong.
// With `scenePaths`, object paths in the values resolve from the current world's roots, as in a
// scene file.
inline std::string SetFields(eng::Object& target, const nlohmann::json& fields, bool scenePaths = false) {
    std::string why;
    const std::unique_ptr<eng::ContentText> text = eng::ContentText::Parse(fields.dump(), "test", why);
    if (!text) return why;
    eng::ReadContext ctx;
    ctx.file = "test";
    if (scenePaths) {
        ctx.mode = eng::PathMode::Absolute;
        ctx.world = eng::World::Current();
    }
    text->Value().ForEachMember([&](const std::string& name, eng::ContentValue value) {
        if (const eng::FieldBase* field = target.GetType().FindField(name)) field->Read(value, target, ctx);
        else why += target.GetType().Name() + " has no field " + name + "; ";
    });
    ctx.RunDeferred();
    if (ctx.errors > 0) why += std::to_string(ctx.errors) + " field error(s), logged";
    return why;
}

}  // namespace testkit
