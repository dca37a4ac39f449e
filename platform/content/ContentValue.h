#pragma once
// Content values as field codecs see them: a read view of one parsed value of a content file and
// a write handle to one value being built. Neither owns anything; the document they point into
// outlives them. Only the content module knows the parser behind them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace eng {

struct ContentNodes;

// One value of a parsed document, or none (a member that is not there).
class ContentValue {
public:
    ContentValue() = default;

    // False for a member or element that is not there (null is there).
    bool Exists() const { return m_node != nullptr; }
    bool IsNull() const;
    bool IsBool() const;
    bool IsNumber() const;
    // A number written without a fraction or exponent (either sign).
    bool IsInteger() const;
    // An integer held unsigned (the parser keeps every integer written without a minus sign so).
    bool IsUnsigned() const;
    // A number written with a fraction or exponent.
    bool IsFloat() const;
    bool IsString() const;
    bool IsArray() const;
    bool IsObject() const;

    // The accessors below expect the kind they read (check it first); on another kind they throw.
    bool Bool() const;
    double Number() const;
    float Float() const;
    int64_t Integer() const;
    uint64_t Unsigned() const;
    const std::string& String() const;

    // Elements of an array, members of an object; 0 for anything else.
    size_t Size() const;
    // An array's element (none past the end or when this is no array).
    ContentValue operator[](size_t index) const;
    // An object's member (none when there is no such key or this is no object).
    ContentValue Find(std::string_view key) const;
    // Calls `visit` with each member of an object in the document's order; nothing otherwise.
    void ForEachMember(const std::function<void(const std::string& key, ContentValue value)>& visit) const;

    // The value as quoted in messages (shortened; "null" for none).
    std::string Describe() const;

private:
    friend struct ContentNodes;
    explicit ContentValue(const void* node) : m_node(node) {}
    const void* m_node = nullptr;
};

// A value being written. It starts as null; each Set or Make replaces what it held.
class ContentWriter {
public:
    void SetNull();
    void SetBool(bool value);
    void SetInteger(int64_t value);
    void SetUnsigned(uint64_t value);
    void SetNumber(double value);
    // A float as the shortest decimal that reads back to it (0.1f is written 0.1, not
    // 0.100000001); infinities and NaN become null, as JSON has no such numbers.
    void SetFloat(float value);
    void SetString(std::string value);
    // A copy of a value read from a document.
    void Set(ContentValue value);
    void MakeArray();
    void MakeObject();
    // Adds a null element to the array (making this an array first if it is null) and returns
    // it; the handle stays valid until the next Append to the same array.
    ContentWriter Append();
    // The member `key` of the object (making this an object first if it is null), null when new.
    ContentWriter Member(std::string_view key);

private:
    friend struct ContentNodes;
    explicit ContentWriter(void* node) : m_node(node) {}
    void* m_node;
};

}  // namespace eng
