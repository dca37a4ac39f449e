#pragma once
// GZip (RFC 1952, through zlib) and standard Base64 (with padding) for the stored bucket payload.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace PLCore {

class Compression {
public:
    Compression() = delete;

    // Stored payloads are small tables; anything that inflates past this is refused rather than
    // allowed to exhaust memory.
    static constexpr std::size_t MAX_DECOMPRESSED_SIZE = 8u * 1024u * 1024u;

    // One GZip member holding `data`. None only if zlib fails.
    static std::optional<std::string> GZipCompress(std::string_view data);
    // The content of one GZip member. None when the stream is not GZip, is corrupt or truncated,
    // fails its CRC or length check, has bytes after the member, or inflates past `maxSize`.
    static std::optional<std::string> GZipDecompress(std::string_view gzip, std::size_t maxSize = MAX_DECOMPRESSED_SIZE,
                                                     std::string* error = nullptr);

    static std::string Base64Encode(std::string_view data);
    // Standard alphabet; the length (ignoring ASCII whitespace) must be a multiple of four with
    // at most two '=' at the end. None for anything else.
    static std::optional<std::string> Base64Decode(std::string_view text);
};

}  // namespace PLCore
