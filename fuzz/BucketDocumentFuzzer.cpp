// The bucket document decoder: stored text -> JSON document -> Base64 -> GZip -> the bucket's
// table. The first byte picks the layer the rest of the input lands on, so each is reached:
//   0: the rest is the stored text itself;
//   1: the rest is the gzip stream, wrapped in a document as Base64;
//   2: the rest is the table's JSON, gzipped and wrapped as the game writes it.
// A table that decodes and encodes again must decode again: the writer never stores text its own
// reader refuses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/savedata/BucketBase.h"
#include "core/savedata/Compression.h"
#include "core/savedata/JsonSerializer.h"
#include "platform/core/Log.h"

namespace {
std::string Wrap(const std::string& gzip) {
    return R"({"version":"0.0.1.0","compressed":true,"data":")" + PLCore::Compression::Base64Encode(gzip) + "\"}";
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (eng::Log::SetSink([](eng::LogLevel, std::string_view) {}), true);
    (void)quiet;
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string text;
    switch (data[0] % 3) {
        case 0: text = rest; break;
        case 1: text = Wrap(rest); break;
        default: {
            std::optional<std::string> gzip = PLCore::Compression::GZipCompress(rest);
            if (!gzip) return 0;
            text = Wrap(*gzip);
        }
    }
    std::string error;
    std::optional<PLCore::JsonTable> table = PLCore::BucketBase::DecodeStoredText(text, error);
    if (!table) return 0;
    std::optional<std::string> encoded = PLCore::JsonSerializer::JsonEncode(PLCore::JsonValue(*table));
    if (!encoded) return 0;
    std::optional<PLCore::JsonValue> again = PLCore::JsonSerializer::JsonDecode(*encoded);
    if (!again || !again->IsTable()) std::abort();
    return 0;
}
