/*
 * Checks the Base64 and gzip helpers in Compression, both for exact results and for refusing bad
 * input. Decoders return an optional that is empty on failure, and gzip decompression can also
 * report an error text. Corrupt streams are made by changing chosen bytes of a valid one, and the
 * size limit is tested right at its edge.
 */
#include "core/savedata/Compression.h"

#include <gtest/gtest.h>

#include <string>

using PLCore::Compression;

namespace {

TEST(Base64Test, EncodesAndDecodesTheStandardVectors) {
    struct Case {
        const char* plain;
        const char* encoded;
    };
    const Case cases[] = {{"", ""},
                          {"f", "Zg=="},
                          {"fo", "Zm8="},
                          {"foo", "Zm9v"},
                          {"foob", "Zm9vYg=="},
                          {"fooba", "Zm9vYmE="},
                          {"foobar", "Zm9vYmFy"}};
    for (const Case& c : cases) {
        EXPECT_EQ(Compression::Base64Encode(c.plain), c.encoded);
        EXPECT_EQ(Compression::Base64Decode(c.encoded), std::optional<std::string>(c.plain));
    }
    // The explicit length is needed because the first byte is zero, which would otherwise end the
    // string at once.
    const std::string bytes("\x00\xff\xfe\x3e\x3f", 5);
    EXPECT_EQ(Compression::Base64Encode(bytes), "AP/+Pj8=");  // uses '+' and '/'
    // Line breaks inside the encoded text are skipped when decoding.
    EXPECT_EQ(Compression::Base64Decode("AP/+\r\nPj8="), bytes);
}

// Covers missing, surplus and misplaced padding, characters outside the alphabet, the URL-safe '-'
// and '_', and non-ASCII bytes.
TEST(Base64Test, RejectsMalformedText) {
    const char* cases[] = {
        "Zg=", "Z", "Z===", "====", "Zg==Zg==", "Zm9v!A==", "Zm-v", "Zm_v", "Zg=a", "\xC3\xA9\xC3\xA9"};
    for (const char* text : cases) EXPECT_FALSE(Compression::Base64Decode(text)) << text;
}

TEST(GZipTest, RoundTripsAndWritesAGZipMember) {
    std::string data;
    for (int i = 0; i < 5000; ++i) data += "suds " + std::to_string(i) + "\n";
    std::optional<std::string> gz = Compression::GZipCompress(data);
    ASSERT_TRUE(gz);
    // A gzip member has a header of at least 10 bytes and a trailer of 8.
    ASSERT_GE(gz->size(), 18u);
    EXPECT_EQ(static_cast<unsigned char>((*gz)[0]), 0x1f);
    EXPECT_EQ(static_cast<unsigned char>((*gz)[1]), 0x8b);
    EXPECT_EQ((*gz)[2], 8);  // deflate
    EXPECT_LT(gz->size(), data.size());
    EXPECT_EQ(Compression::GZipDecompress(*gz), data);

    std::optional<std::string> empty = Compression::GZipCompress("");
    ASSERT_TRUE(empty);
    EXPECT_EQ(Compression::GZipDecompress(*empty), std::string());
}

TEST(GZipTest, RejectsCorruptStreams) {
    const std::string good = Compression::GZipCompress("{\"simple_bank_money\":\"12\"}").value();
    std::string badCrc = good;
    // The trailer is a 4-byte CRC followed by a 4-byte length, so size - 6 falls in the CRC and
    // size - 1 in the length. Index 12 below lies past the 10-byte header, in the compressed data.
    badCrc[badCrc.size() - 6] ^= 0x55;  // inside the CRC-32 of the trailer
    std::string badLength = good;
    badLength[badLength.size() - 1] ^= 0x01;
    std::string badBody = good;
    badBody[12] ^= 0xff;
    const std::string zlibWrapped("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);

    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"text", "not compressed at all"},
        {"header only", good.substr(0, 10)},
        {"truncated", good.substr(0, good.size() - 3)},
        {"bad crc", badCrc},
        {"bad length", badLength},
        {"bad body", badBody},
        {"trailing bytes", good + "xx"},
        {"zlib instead of gzip", zlibWrapped},
    };
    for (const Case& c : cases) {
        // Declared anew for each case, so a non-empty text must come from this call.
        std::string error;
        EXPECT_FALSE(Compression::GZipDecompress(c.bytes, Compression::MAX_DECOMPRESSED_SIZE, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(GZipTest, StopsAtTheSizeLimit) {
    const std::string hundred(100, 'x');
    const std::string gz = Compression::GZipCompress(hundred).value();
    // The limit is inclusive: 100 bytes pass with a limit of 100 and fail with 99.
    EXPECT_EQ(Compression::GZipDecompress(gz, 100), hundred);
    std::string error;
    EXPECT_FALSE(Compression::GZipDecompress(gz, 99, &error));
    EXPECT_NE(error.find("limit"), std::string::npos);

    // A small stream of zeros that would inflate past the default limit.
    const std::string bomb =
        Compression::GZipCompress(std::string(Compression::MAX_DECOMPRESSED_SIZE + 1, '\0')).value();
    // The input is one byte over the default limit, yet it compresses to under 64 KiB, so the
    // compressed size says nothing about the output size.
    EXPECT_LT(bomb.size(), 64u * 1024u);
    EXPECT_FALSE(Compression::GZipDecompress(bomb));
}

}  // namespace
