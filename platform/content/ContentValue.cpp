/*
 * Gives content values their behaviour by resolving each handle to its JSON node with JsonOf and
 * working on that node in place. An absent value resolves to a shared null, so kind tests and
 * lookups on it need no special case and lookups can be chained. Writers change the document
 * itself, so replacing a value ends the life of handles to anything inside it.
 */
#include "platform/content/ContentValue.h"

#include "platform/content/ContentJson.h"

namespace eng {

// Tests m_node first because an absent value also resolves to a null node and would otherwise pass
// for a written null.
bool ContentValue::IsNull() const { return m_node && JsonOf(*this).is_null(); }
bool ContentValue::IsBool() const { return JsonOf(*this).is_boolean(); }
bool ContentValue::IsNumber() const { return JsonOf(*this).is_number(); }
bool ContentValue::IsInteger() const { return JsonOf(*this).is_number_integer(); }
bool ContentValue::IsUnsigned() const { return JsonOf(*this).is_number_unsigned(); }
bool ContentValue::IsFloat() const { return JsonOf(*this).is_number_float(); }
bool ContentValue::IsString() const { return JsonOf(*this).is_string(); }
bool ContentValue::IsArray() const { return JsonOf(*this).is_array(); }
bool ContentValue::IsObject() const { return JsonOf(*this).is_object(); }

bool ContentValue::Bool() const { return JsonOf(*this).get<bool>(); }
double ContentValue::Number() const { return JsonOf(*this).get<double>(); }
float ContentValue::Float() const { return JsonOf(*this).get<float>(); }
// The library converts between number kinds with a plain cast, so 2.5 would read as 2; test
// IsInteger first when that matters.
int64_t ContentValue::Integer() const { return JsonOf(*this).get<int64_t>(); }
uint64_t ContentValue::Unsigned() const { return JsonOf(*this).get<uint64_t>(); }
// Refers to the string inside the document, so it lasts only as long as that node is unchanged.
const std::string& ContentValue::String() const { return JsonOf(*this).get_ref<const std::string&>(); }

size_t ContentValue::Size() const {
    const Json& j = JsonOf(*this);
    // The parser counts a scalar as size 1, hence the test.
    return j.is_structured() ? j.size() : 0;
}

ContentValue ContentValue::operator[](size_t index) const {
    const Json& j = JsonOf(*this);
    // The parser's own operator[] does not check the index on a const array, so the range is
    // tested first.
    if (!j.is_array() || index >= j.size()) return {};
    return ViewOf(j[index]);
}

ContentValue ContentValue::Find(std::string_view key) const {
    const Json& j = JsonOf(*this);
    if (!j.is_object()) return {};
    auto it = j.find(key);
    return it == j.end() ? ContentValue() : ViewOf(*it);
}

void ContentValue::ForEachMember(const std::function<void(const std::string&, ContentValue)>& visit) const {
    const Json& j = JsonOf(*this);
    if (!j.is_object()) return;
    for (auto it = j.begin(); it != j.end(); ++it) visit(it.key(), ViewOf(*it));
}

std::string ContentValue::Describe() const { return detail::Describe(JsonOf(*this)); }

void ContentWriter::SetNull() { JsonOf(*this) = nullptr; }
void ContentWriter::SetBool(bool value) { JsonOf(*this) = value; }
void ContentWriter::SetInteger(int64_t value) { JsonOf(*this) = value; }
void ContentWriter::SetUnsigned(uint64_t value) { JsonOf(*this) = value; }
void ContentWriter::SetNumber(double value) { JsonOf(*this) = value; }
void ContentWriter::SetFloat(float value) { JsonOf(*this) = detail::FloatJson(value); }
void ContentWriter::SetString(std::string value) { JsonOf(*this) = std::move(value); }
void ContentWriter::Set(ContentValue value) { JsonOf(*this) = JsonOf(value); }
void ContentWriter::MakeArray() { JsonOf(*this) = Json::array(); }
void ContentWriter::MakeObject() { JsonOf(*this) = Json::object(); }

ContentWriter ContentWriter::Append() {
    Json& j = JsonOf(*this);
    // push_back turns a null node into an array. It may also move the elements, which is why
    // earlier element handles expire.
    j.push_back(nullptr);
    return WriterOf(j.back());
}

ContentWriter ContentWriter::Member(std::string_view key) {
    Json& j = JsonOf(*this);
    if (j.is_null()) j = Json::object();
    // Indexing adds a missing key with a null value and leaves an existing one as it is, so asking
    // twice reaches the same member.
    return WriterOf(j[std::string(key)]);
}

}  // namespace eng
