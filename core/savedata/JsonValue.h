#pragma once
// The value model of the persistent store: what a bucket table holds and what the stored-document
// JSON codec reads and writes.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace PLCore {

class JsonValue;

// Tables compare keys with std::less<> so lookups by string_view need no temporary string.
using JsonTable = std::map<std::string, JsonValue, std::less<>>;
using JsonList = std::vector<JsonValue>;

class JsonValue {
public:
    enum class Type { Null, Bool, Int, Long, Float, String, List, Table };

    JsonValue() = default;
    JsonValue(std::nullptr_t) {}
    JsonValue(bool value) : m_value(value) {}
    JsonValue(std::int32_t value) : m_value(value) {}
    JsonValue(std::int64_t value) : m_value(value) {}
    JsonValue(float value) : m_value(value) {}
    JsonValue(std::string value) : m_value(std::move(value)) {}
    JsonValue(const char* value) : m_value(std::string(value)) {}
    JsonValue(JsonList value) : m_value(std::move(value)) {}
    JsonValue(JsonTable value) : m_value(std::move(value)) {}

    Type GetType() const { return static_cast<Type>(m_value.index()); }
    bool IsNull() const { return GetType() == Type::Null; }
    bool IsBool() const { return GetType() == Type::Bool; }
    bool IsInt() const { return GetType() == Type::Int; }
    bool IsLong() const { return GetType() == Type::Long; }
    bool IsFloat() const { return GetType() == Type::Float; }
    bool IsString() const { return GetType() == Type::String; }
    bool IsList() const { return GetType() == Type::List; }
    bool IsTable() const { return GetType() == Type::Table; }

    // Unchecked accessors: call only after testing the type.
    bool AsBool() const { return std::get<bool>(m_value); }
    std::int32_t AsInt() const { return std::get<std::int32_t>(m_value); }
    std::int64_t AsLong() const { return std::get<std::int64_t>(m_value); }
    float AsFloat() const { return std::get<float>(m_value); }
    const std::string& AsString() const { return std::get<std::string>(m_value); }
    const JsonList& AsList() const { return std::get<JsonList>(m_value); }
    JsonList& AsList() { return std::get<JsonList>(m_value); }
    const JsonTable& AsTable() const { return std::get<JsonTable>(m_value); }
    JsonTable& AsTable() { return std::get<JsonTable>(m_value); }

    bool operator==(const JsonValue& other) const { return m_value == other.m_value; }

    // "integer", "text", ... for error messages.
    static const char* TypeName(Type type);
    const char* TypeName() const { return TypeName(GetType()); }

private:
    // Order matches Type.
    std::variant<std::nullptr_t, bool, std::int32_t, std::int64_t, float, std::string, JsonList, JsonTable> m_value;
};

}  // namespace PLCore
