/*
 * Turns bytes into GZip data and back through zlib, and into Base64 text and back by hand. The two
 * pairs are independent and hold no state, so a caller that needs text output runs GZipCompress
 * and then Base64Encode, and undoes them in reverse order. Failures come back as an empty
 * optional, and GZipDecompress can also give a reason.
 */
#include "core/savedata/Compression.h"

#include <zlib.h>

#include <climits>
#include <cstdint>

namespace PLCore {

namespace {

// 15 window bits plus 16: zlib writes and reads the GZip wrapper instead of the zlib one.
constexpr int GZIP_WINDOW_BITS = 15 + 16;

void SetError(std::string* error, const char* what) {
    if (error) *error = what;
}

}  // namespace

std::optional<std::string> Compression::GZipCompress(std::string_view data) {
    // zlib counts bytes in uInt. Stopping at half its range leaves room for the output bound,
    // which can be slightly larger than the input.
    if (data.size() > UINT_MAX / 2) return std::nullopt;
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, GZIP_WINDOW_BITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return std::nullopt;
    }
    // deflateBound needs the initialized stream, because the bound depends on its settings and
    // wrapper. With a buffer this large, one deflate call with Z_FINISH can complete the whole
    // stream.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const uLong written = stream.total_out;
    deflateEnd(&stream);
    if (result != Z_STREAM_END) return std::nullopt;
    // The bound is a worst case, so the unused tail has to be cut off or zero bytes would follow
    // the GZip member.
    out.resize(written);
    return out;
}

std::optional<std::string> Compression::GZipDecompress(std::string_view gzip, std::size_t maxSize, std::string* error) {
    if (gzip.size() > UINT_MAX) {
        SetError(error, "compressed data too large");
        return std::nullopt;
    }
    z_stream stream{};
    if (inflateInit2(&stream, GZIP_WINDOW_BITS) != Z_OK) {
        SetError(error, "zlib could not start");
        return std::nullopt;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
    stream.avail_in = static_cast<uInt>(gzip.size());

    std::string out;
    constexpr std::size_t CHUNK = 16 * 1024;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        // One byte of room past the limit tells "exactly at the limit" from "beyond it".
        const std::size_t room = maxSize + 1 - out.size();
        const std::size_t grow = room < CHUNK ? room : CHUNK;
        const std::size_t used = out.size();
        out.resize(used + grow);
        // Set again on every pass, since the resize above may have moved the buffer.
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + used);
        stream.avail_out = static_cast<uInt>(grow);
        result = inflate(&stream, Z_NO_FLUSH);
        // Drops the part zlib did not fill, so out.size() is again the exact number of bytes
        // produced, which the next pass and the limit checks rely on.
        out.resize(used + (grow - stream.avail_out));
        if (result == Z_STREAM_END) break;
        // No progress with no input left means the member never reached its end. Empty input ends
        // here as well.
        if (result == Z_BUF_ERROR && stream.avail_in == 0) {
            SetError(error, "truncated GZip stream");
            inflateEnd(&stream);
            return std::nullopt;
        }
        if (result != Z_OK && result != Z_BUF_ERROR) {
            SetError(error, result == Z_DATA_ERROR ? "corrupt GZip stream" : "zlib failed");
            inflateEnd(&stream);
            return std::nullopt;
        }
        if (out.size() > maxSize) {
            SetError(error, "GZip stream inflates past the size limit");
            inflateEnd(&stream);
            return std::nullopt;
        }
    }
    // inflate stops at the end of the first member, so a second member appended to it also counts
    // as trailing bytes.
    const bool trailing = stream.avail_in != 0;
    inflateEnd(&stream);
    // The loop leaves on Z_STREAM_END before its own limit check, so a stream that ends just as it
    // fills the extra byte is caught here.
    if (out.size() > maxSize) {
        SetError(error, "GZip stream inflates past the size limit");
        return std::nullopt;
    }
    if (trailing) {
        SetError(error, "bytes after the GZip stream");
        return std::nullopt;
    }
    return out;
}

namespace {

const char BASE64_ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Digit(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

// Packs three bytes into 24 bits and emits them as four 6-bit digits. A remainder is padded with
// zero bits and '=': "M" (77) gives digits 19 and 16, hence "TQ==".
std::string Compression::Base64Encode(std::string_view data) {
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    const auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(data[k])); };
    for (; i + 3 <= data.size(); i += 3) {
        const std::uint32_t v = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
        out += BASE64_ALPHABET[(v >> 18) & 63];
        out += BASE64_ALPHABET[(v >> 12) & 63];
        out += BASE64_ALPHABET[(v >> 6) & 63];
        out += BASE64_ALPHABET[v & 63];
    }
    const std::size_t rest = data.size() - i;
    if (rest == 1) {
        const std::uint32_t v = byte(i) << 16;
        out += BASE64_ALPHABET[(v >> 18) & 63];
        out += BASE64_ALPHABET[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        const std::uint32_t v = (byte(i) << 16) | (byte(i + 1) << 8);
        out += BASE64_ALPHABET[(v >> 18) & 63];
        out += BASE64_ALPHABET[(v >> 12) & 63];
        out += BASE64_ALPHABET[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<std::string> Compression::Base64Decode(std::string_view text) {
    std::string digits;
    digits.reserve(text.size());
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        digits += c;
    }
    if (digits.size() % 4 != 0) return std::nullopt;
    // Counts at most two '='. A third one stays among the significant digits and fails the digit
    // lookup below.
    std::size_t padding = 0;
    while (padding < 2 && padding < digits.size() && digits[digits.size() - 1 - padding] == '=') {
        ++padding;
    }
    std::string out;
    out.reserve(digits.size() / 4 * 3);
    const std::size_t significant = digits.size() - padding;
    std::uint32_t accumulator = 0;
    int bits = 0;
    for (std::size_t k = 0; k < significant; ++k) {
        const int digit = Base64Digit(static_cast<unsigned char>(digits[k]));
        if (digit < 0) return std::nullopt;  // includes '=' anywhere but the end
        // Old bits fall off the top of the unsigned value harmlessly, as at most six unread bits
        // are carried over. "TQ==" collects 12 bits, emits the upper eight as "M" and drops the
        // last four.
        accumulator = (accumulator << 6) | static_cast<std::uint32_t>(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((accumulator >> bits) & 0xFF);
        }
    }
    return out;
}

}  // namespace PLCore
