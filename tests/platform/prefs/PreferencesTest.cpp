/*
 * Exercises the preferences store by writing through one instance and reading through a fresh one,
 * which shows what reached the disk and not just what is in memory. Loading happens in the
 * constructor and reports through the log, so a test that checks load messages starts its
 * LogCapture before it constructs the store. The failure tests damage the file, cap file sizes or
 * lock the directory, then check that old bytes survive, that values stay in memory and that a
 * later flush works. The last test covers the static PlayerPrefs front, whose current store is
 * shared by the whole process.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <vector>

#include "platform/core/Log.h"
#include "platform/prefs/Preferences.h"
#include "tests/platform/prefs/TempDir.h"

namespace fs = std::filesystem;
using eng::LogCapture;
using eng::LogLevel;
using eng::Preferences;
using prefs_test::ReadText;
using prefs_test::WriteText;

namespace {

// The paths are returned so that tests can compare the kept bytes. Directory iteration has no
// defined order, so an element may be picked by index only after checking that there is exactly
// one.
std::vector<fs::path> CorruptCopies(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& item : fs::directory_iterator(dir)) {
        if (item.path().filename().string().find(".corrupt-") != std::string::npos) out.push_back(item.path());
    }
    return out;
}

// Comparing bytes tells -0.0f from 0.0f, which == treats as equal.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class PreferencesTest : public prefs_test::TempDirTest {};

TEST_F(PreferencesTest, EveryTypeRoundTripsThroughTheFile) {
    const std::vector<std::pair<std::string, int>> ints = {
        {"zero", 0}, {"minus", -1}, {"max", INT32_MAX}, {"min", INT32_MIN}};
    // These are values that a decimal text form easily loses: the sign of zero, the smallest
    // denormal, the extremes and the infinities, for which JSON has no number. The literal
    // 16777217 is 2^24 + 1, which a float cannot hold, so it is already rounded to 16777216 before
    // it is stored.
    const std::vector<std::pair<std::string, float>> floats = {
        {"tenth", 0.1f},   {"third", 1.0f / 3.0f}, {"negzero", -0.0f},   {"denorm", FLT_TRUE_MIN},
        {"tiny", FLT_MIN}, {"huge", FLT_MAX},      {"lowest", -FLT_MAX}, {"big", 16777217.0f},
        {"inf", INFINITY}, {"neginf", -INFINITY},  {"pi", 3.14159265f}};
    // Values may hold any bytes: an embedded NUL, control characters, and sequences that are not
    // valid UTF-8, such as a lone 0xff or an encoded surrogate. The keys get the same treatment
    // with quotes, a newline and the empty key. The explicit length of 12 keeps the text after the
    // NUL.
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"empty", ""},
        {"unicode", "Zo\xc3\xab \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\x89"},
        {"quotes", "\"quoted\" and 'single' and \\backslash\\ and {\"json\": 1}"},
        {"newlines", "line 1\nline 2\r\n\ttabbed\n"},
        {"control", std::string("nul\0inside\x01\x1f", 12)},
        {"not utf8", "\xc3\x28 \xff \xed\xa0\x80"},
        {"k\u00e9y \"with\"\nnewline", "value"},
        {"", "empty key"}};

    {
        Preferences prefs(file);
        for (const auto& [k, v] : ints) prefs.SetInt("i." + k, v);
        for (const auto& [k, v] : floats) prefs.SetFloat("f." + k, v);
        // NaN stays out of the table because it is checked with isnan, which does not ask for the
        // same bits back.
        prefs.SetFloat("f.nan", NAN);
        // The prefixes keep the three groups from colliding, but the empty key goes in without
        // one, or it would no longer be empty.
        for (const auto& [k, v] : texts) prefs.SetString(k.empty() ? k : "t." + k, v);
        ASSERT_TRUE(prefs.Flush());
    }

    LogCapture log;
    Preferences loaded(file);
    EXPECT_EQ(log.Text(), "");
    // The extra 1 is the NaN entry: 4 ints + 11 floats + 1 + 8 texts make 24. A key that collided
    // or was dropped would lower the count.
    EXPECT_EQ(loaded.Entries().size(), ints.size() + floats.size() + 1 + texts.size());
    // The default is not among the stored values, so a missing key cannot pass as a match.
    for (const auto& [k, v] : ints) EXPECT_EQ(loaded.GetInt("i." + k, 12345), v) << k;
    for (const auto& [k, v] : floats) {
        EXPECT_TRUE(SameBits(loaded.GetFloat("f." + k, 12345.0f), v)) << k << " " << loaded.GetFloat("f." + k);
    }
    EXPECT_TRUE(std::isnan(loaded.GetFloat("f.nan")));
    for (const auto& [k, v] : texts) EXPECT_EQ(loaded.GetString(k.empty() ? k : "t." + k, "?"), v) << k;

    // The file is plain JSON any reader can use, with the documented shape.
    const auto doc = nlohmann::json::parse(ReadText(file));
    EXPECT_EQ(doc.at("format"), "lather-preferences");
    EXPECT_EQ(doc.at("version"), 1);
    // Each entry is an object whose single member names the type, which is how an int and a float
    // of equal value stay distinct in the file.
    EXPECT_EQ(doc.at("entries").at("i.max"), nlohmann::json({{"int", INT32_MAX}}));
    EXPECT_EQ(doc.at("entries").at("t.quotes").at("text"), texts[2].second);
    // Infinities are written as words in a string, because JSON numbers cannot express them.
    EXPECT_EQ(doc.at("entries").at("f.neginf").at("float"), "-inf");
}

TEST_F(PreferencesTest, RandomFloatBitPatternsRoundTripExactly) {
    // The fixed seed gives the same 4000 values on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<float> values;
    while (values.size() < 4000) {
        const std::uint32_t bits = random();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        // Random bits reach every exponent, denormals included. Patterns with all exponent bits
        // set are infinities or NaNs and are drawn again; the round trip test above covers those.
        if (std::isfinite(f)) values.push_back(f);
    }
    {
        Preferences prefs(file);
        for (size_t i = 0; i < values.size(); ++i) prefs.SetFloat(std::to_string(i), values[i]);
        ASSERT_TRUE(prefs.Flush());
    }
    Preferences loaded(file);
    ASSERT_EQ(loaded.Entries().size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        ASSERT_TRUE(SameBits(loaded.GetFloat(std::to_string(i)), values[i])) << values[i];
    }
}

TEST_F(PreferencesTest, MissingOrOtherTypedKeysReadAsTheDefault) {
    Preferences prefs;
    prefs.SetInt("int", 7);
    prefs.SetFloat("float", 2.5f);
    prefs.SetString("text", "hello");

    // Each key is read as all three types. HasKey ignores the type, while a getter answers only
    // for its own: "int" read as a float gives -9.5, not 7.0, because nothing is converted.
    for (const std::string key : {"missing", "int", "float", "text"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(prefs.HasKey(key), key != "missing");
        EXPECT_EQ(prefs.GetInt(key, -9), key == "int" ? 7 : -9);
        EXPECT_EQ(prefs.GetFloat(key, -9.5f), key == "float" ? 2.5f : -9.5f);
        EXPECT_EQ(prefs.GetString(key, "dflt"), key == "text" ? "hello" : "dflt");
    }
    EXPECT_EQ(prefs.GetInt("missing"), 0);
    EXPECT_EQ(prefs.GetFloat("missing"), 0.0f);
    EXPECT_EQ(prefs.GetString("missing"), "");
    EXPECT_FALSE(prefs.Get("missing").has_value());
    EXPECT_EQ(prefs.Get("float"), Preferences::Value(2.5f));

    // Writing another type replaces the entry rather than keeping both.
    prefs.SetString("int", "now text");
    // The old int must be gone and not hidden behind the text, which the count of three entries
    // below confirms as well.
    EXPECT_EQ(prefs.GetInt("int", -1), -1);
    EXPECT_EQ(prefs.GetString("int"), "now text");
    EXPECT_EQ(prefs.Entries().size(), 3u);
}

TEST_F(PreferencesTest, DeletesReachTheFile) {
    {
        Preferences prefs(file);
        prefs.SetInt("a", 1);
        prefs.SetInt("b", 2);
        prefs.SetString("c", "3");
        // One delete hits an entry that was never flushed and the next a key that never existed.
        // DeleteAll further down acts on entries loaded from the file.
        prefs.DeleteKey("b");
        prefs.DeleteKey("never there");
        ASSERT_TRUE(prefs.Flush());
    }
    {
        Preferences prefs(file);
        EXPECT_TRUE(prefs.HasKey("a"));
        EXPECT_FALSE(prefs.HasKey("b"));
        EXPECT_EQ(prefs.GetString("c"), "3");
        prefs.DeleteAll();
        EXPECT_TRUE(prefs.Entries().empty());
        ASSERT_TRUE(prefs.Flush());
    }
    LogCapture log;
    Preferences prefs(file);
    // Emptying a store that had entries still writes a document, unlike flushing a new store that
    // never held any. It loads as an ordinary empty store, without a warning.
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(prefs.Entries().empty());
    EXPECT_EQ(log.Text(), "");
}

TEST_F(PreferencesTest, MissingFileIsAnEmptyStoreAndFlushCreatesTheDirectory) {
    const fs::path nested = dir / "data" / "lather" / "prefs.json";
    LogCapture log;
    Preferences prefs(nested);
    EXPECT_TRUE(prefs.Entries().empty());
    EXPECT_EQ(log.Text(), "");
    // Opening a store must leave the disk alone. The two missing directory levels appear only at
    // the flush.
    EXPECT_FALSE(fs::exists(nested.parent_path()));

    prefs.SetInt("level", 3);
    ASSERT_TRUE(prefs.Flush());
    EXPECT_EQ(Preferences(nested).GetInt("level"), 3);
    EXPECT_EQ(log.Text(), "");
}

TEST_F(PreferencesTest, InMemoryStoreFlushesWithoutTouchingTheDisk) {
    Preferences prefs;
    prefs.SetInt("a", 1);
    // A store without a file reports success, so callers need not treat it as a special case.
    EXPECT_TRUE(prefs.Flush());
    EXPECT_TRUE(prefs.File().empty());
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(PreferencesTest, BackupHoldsThePreviousFlush) {
    Preferences prefs(file);
    prefs.SetInt("gen", 1);
    ASSERT_TRUE(prefs.Flush());
    EXPECT_FALSE(fs::exists(Preferences::BackupFile(file)));  // nothing to keep yet
    prefs.SetInt("gen", 2);
    ASSERT_TRUE(prefs.Flush());
    prefs.SetInt("gen", 3);
    ASSERT_TRUE(prefs.Flush());

    EXPECT_EQ(Preferences(file).GetInt("gen"), 3);
    // The backup has the same format as the main file, so it can be opened as a store itself.
    // After flushes of 1, 2 and 3, the main file holds 3 and the backup 2.
    EXPECT_EQ(Preferences(Preferences::BackupFile(file)).GetInt("gen"), 2);
    // Scratch files are gone after a good flush.
    EXPECT_FALSE(fs::exists(dir / "prefs.json.tmp"));
    EXPECT_FALSE(fs::exists(dir / "prefs.json.bak.tmp"));
}

// The name becomes part of the test name, so it may hold only letters, digits and underscores and
// must be unique. The contents are a std::string because one case contains a NUL byte.
struct Corruption {
    const char* name;
    std::string contents;
};

class UnusableFileTest : public prefs_test::TempDirTest, public ::testing::WithParamInterface<Corruption> {};

TEST_P(UnusableFileTest, IsMovedAsideAndTheBackupIsUsed) {
    {
        Preferences prefs(file);
        prefs.SetInt("gen", 1);
        prefs.SetString("name", "first");
        ASSERT_TRUE(prefs.Flush());
        prefs.SetInt("gen", 2);
        prefs.SetString("name", "second");
        ASSERT_TRUE(prefs.Flush());
    }
    const std::string bad = GetParam().contents;
    // Generation 2 existed only in the main file, so overwriting it here leaves generation 1 in
    // the backup as the newest readable state.
    WriteText(file, bad);

    LogCapture log;
    Preferences prefs(file);
    EXPECT_EQ(prefs.GetInt("gen"), 1);
    EXPECT_EQ(prefs.GetString("name"), "first");

    const auto aside = CorruptCopies(dir);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadText(aside[0]), bad);  // kept byte for byte
    // The bad file is moved, not copied, so no main file exists until the next flush.
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(file.string())) << log.Text();
    EXPECT_TRUE(log.Contains(aside[0].string())) << log.Text();
    EXPECT_TRUE(log.Contains("backup")) << log.Text();

    // The next flush writes a fresh file and leaves both the moved copy and the good backup alone.
    prefs.SetInt("gen", 3);
    ASSERT_TRUE(prefs.Flush());
    EXPECT_EQ(Preferences(file).GetInt("gen"), 3);
    // There was no good main file to turn into a backup, so generation 1 must still be there.
    // Making a backup from the bad file would have destroyed the last good state.
    EXPECT_EQ(Preferences(Preferences::BackupFile(file)).GetInt("gen"), 1);
    EXPECT_EQ(ReadText(aside[0]), bad);
}

// Also serves as a good backup in a later test, where the value 9 shows which file was read.
const std::string kGood = R"({"format":"lather-preferences","version":1,"entries":{"gen":{"int":9}}})";

// The cases fail at different depths: text that is not JSON, JSON of another shape, and a version
// newer than 1. An empty file counts as damaged, not as an empty store. Invalid UTF-8 outside the
// entries costs the whole file, since no single entry can be dropped for it.
INSTANTIATE_TEST_SUITE_P(
    Preferences, UnusableFileTest,
    ::testing::Values(Corruption{"Garbage", "{not json at all"}, Corruption{"Empty", ""},
                      Corruption{"Truncated", kGood.substr(0, kGood.size() / 2)},
                      Corruption{"BinaryNoise", std::string("\x00\xff\x7f{", 4)}, Corruption{"ArrayRoot", "[1, 2, 3]"},
                      Corruption{"OtherFormat", R"({"format":"other","version":1,"entries":{}})"},
                      Corruption{"NoFormat", R"({"version":1,"entries":{"gen":{"int":9}}})"},
                      Corruption{"NewerVersion", R"({"format":"lather-preferences","version":2,"entries":{}})"},
                      Corruption{"EntriesNotObject", R"({"format":"lather-preferences","version":1,"entries":[]})"},
                      Corruption{"InvalidUtf8OutsideTheEntries",
                                 "{\"format\":\"lather-preferences\xff\",\"version\":1,"
                                 "\"entries\":{\"k\":{\"text\":\"a\"}}}"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(PreferencesTest, UnusableFileAndBackupStartEmptyAndKeepBoth) {
    WriteText(file, "garbage main");
    WriteText(Preferences::BackupFile(file), "garbage backup");
    LogCapture log;
    Preferences prefs(file);
    EXPECT_TRUE(prefs.Entries().empty());
    // The main file and the backup are each moved aside, with one error for each, so neither is
    // lost when the store starts empty and saves.
    EXPECT_EQ(CorruptCopies(dir).size(), 2u);
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    EXPECT_TRUE(log.Contains(Preferences::BackupFile(file).string()));

    prefs.SetInt("fresh", 1);
    ASSERT_TRUE(prefs.Flush());
    EXPECT_EQ(Preferences(file).GetInt("fresh"), 1);
}

TEST_F(PreferencesTest, UnusableFileWithoutBackupStartsEmpty) {
    WriteText(file, "}{");
    LogCapture log;
    Preferences prefs(file);
    EXPECT_TRUE(prefs.Entries().empty());
    // The lack of a backup changes only what the store starts with. The unreadable bytes are still
    // kept.
    EXPECT_EQ(CorruptCopies(dir).size(), 1u);
    EXPECT_GE(log.Count(LogLevel::Error), 1);
}

TEST_F(PreferencesTest, MissingFileWithABackupStartsFromTheBackup) {
    WriteText(Preferences::BackupFile(file), kGood);
    LogCapture log;
    Preferences prefs(file);
    EXPECT_EQ(prefs.GetInt("gen"), 9);
    // A missing main file is not treated as damage: using the backup is logged, but not as an
    // error.
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_TRUE(log.Contains("backup"));
}

TEST_F(PreferencesTest, BadEntriesAreSkippedWithAWarningNamingTheKey) {
    // Of the 15 entries, 4 are good. A whole number is accepted as a float, and "text_hex" carries
    // bytes that JSON text cannot hold: c328 becomes 0xc3 0x28. The others fail on a wrong value
    // type, on range (5000000000 is above 2147483647), on having no type or two, or on hex with a
    // wrong digit or an odd length.
    WriteText(file, R"({"format":"lather-preferences","version":1,"entries":{
        "good int": {"int": -5},
        "good float": {"float": 2},
        "good text": {"text": "ok"},
        "good hex": {"text_hex": "c328"},
        "int as text": {"int": "5"},
        "int too big": {"int": 5000000000},
        "int fraction": {"int": 1.5},
        "two types": {"int": 1, "text": "a"},
        "no type": {},
        "unknown type": {"bool": true},
        "not an object": [1],
        "bad hex": {"text_hex": "zz"},
        "odd hex": {"text_hex": "abc"},
        "float word": {"float": "lots"},
        "text number": {"text": 3}
    }})");
    LogCapture log;
    Preferences prefs(file);
    EXPECT_EQ(prefs.GetInt("good int"), -5);
    EXPECT_EQ(prefs.GetFloat("good float"), 2.0f);
    EXPECT_EQ(prefs.GetString("good text"), "ok");
    EXPECT_EQ(prefs.GetString("good hex"), "\xc3\x28");
    EXPECT_EQ(prefs.Entries().size(), 4u);

    const std::vector<std::string> bad = {"int as text", "int too big",  "int fraction",  "two types",
                                          "no type",     "unknown type", "not an object", "bad hex",
                                          "odd hex",     "float word",   "text number"};
    EXPECT_EQ(log.Count(LogLevel::Warning), static_cast<int>(bad.size()));
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    for (const auto& key : bad) EXPECT_TRUE(log.Contains("\"" + key + "\"")) << key;
    // These entries are refused for their meaning while the file is sound JSON, so it stays in
    // place and no copy is made.
    EXPECT_TRUE(CorruptCopies(dir).empty());
    EXPECT_TRUE(fs::exists(file));
}

// Bytes that are not UTF-8 inside one entry, in its text, its type name, its key or nested
// deeper, cost that entry alone, with a warning naming its key.
TEST_F(PreferencesTest, BytesThatAreNotUtf8CostOnlyTheirEntry) {
    // Five of the eight entries hold bad bytes: a lone 0xe9 and a cut-off sequence, a stray 0xff,
    // an overlong form, a surrogate and 0xf8. The literal is split before "ey" because a hex
    // escape takes every hex digit that follows, so the "e" would otherwise be read as part of
    // \xaf.
    WriteText(file,
              "{\"format\":\"lather-preferences\",\"version\":1,\"entries\":{"
              "\"before\": {\"int\": 1},"
              "\"bad text\": {\"text\": \"caf\xe9 \\\"quoted\\\" \xc3\"},"
              "\"bad type\": {\"te\xffxt\": \"a\"},"
              "\"k\xc0\xaf"
              "ey\": {\"int\": 2},"
              "\"bad nested\": {\"text\": [\"\xed\xa0\x80\"]},"
              "\"esc\\u00e9aped\": {\"text\": \"\xf8\"},"
              "\"good text\": {\"text\": \"Zo\xc3\xab \\u00e9\"},"
              "\"after\": {\"float\": 0.5}}}");
    LogCapture log;
    Preferences prefs(file);
    EXPECT_EQ(prefs.GetInt("before"), 1);
    EXPECT_EQ(prefs.GetString("good text"), "Zo\xc3\xab \xc3\xa9");
    EXPECT_EQ(prefs.GetFloat("after"), 0.5f);
    EXPECT_EQ(prefs.Entries().size(), 3u);
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << log.Text();
    // One warning per refused entry, one naming the copy of the file as it was read.
    EXPECT_EQ(log.Count(LogLevel::Warning), 6) << log.Text();
    for (const char* key : {"\"bad text\"", "\"bad type\"",
                            "\"k\xef\xbf\xbd\xef\xbf\xbd"
                            "ey\"",
                            "\"bad nested\"",
                            "\"esc\xc3\xa9"
                            "aped\""})
        EXPECT_TRUE(log.Contains(key)) << key << "\n" << log.Text();
    const std::vector<fs::path> kept = CorruptCopies(dir);
    ASSERT_EQ(kept.size(), 1u);
    // The label "entries" sets this copy apart from a whole file moved aside. The original stays
    // in place because its three good entries are in use, but the next flush that writes will hold
    // only those, so the copy preserves the rest.
    EXPECT_EQ(kept[0].filename().string().rfind("prefs.json.entries.corrupt-", 0), 0u) << kept[0];
    EXPECT_EQ(ReadText(kept[0]), ReadText(file));
    // The second start reads the same bytes and finds the copy that was already kept. Without
    // that, each start would add another file.
    EXPECT_EQ(Preferences(file).Entries().size(), 3u) << "a second start keeps no second copy";
    EXPECT_EQ(CorruptCopies(dir).size(), 1u);
}

TEST_F(PreferencesTest, KeyThatIsNotUtf8IsRefused) {
    Preferences prefs(file);
    LogCapture log;
    // The setters return nothing, so a refusal shows only in the log and in the absent key. Unlike
    // values, which may hold any bytes, keys must be valid UTF-8.
    prefs.SetInt("bad\xff", 1);
    prefs.SetString("\xc0\x80", "overlong nul");
    EXPECT_FALSE(prefs.HasKey("bad\xff"));
    EXPECT_TRUE(prefs.Entries().empty());
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    prefs.SetInt("fine", 1);
    // The refused keys leave nothing behind that could make a later flush fail.
    EXPECT_TRUE(prefs.Flush());
}

TEST_F(PreferencesTest, FlushIntoAnUnusableDirectoryFailsAndKeepsTheValues) {
    // A regular file where a directory is needed blocks the flush even for root, whom permission
    // bits would not stop.
    WriteText(dir / "not-a-dir", "x");
    Preferences prefs(dir / "not-a-dir" / "prefs.json");
    prefs.SetInt("kept", 42);
    LogCapture log;
    EXPECT_FALSE(prefs.Flush());
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("not-a-dir")) << log.Text();
    // A failed flush must not drop what is in memory, or the player's values would be gone without
    // having been saved.
    EXPECT_EQ(prefs.GetInt("kept"), 42);
}

TEST_F(PreferencesTest, FailedFlushLeavesTheOldFileAndALaterFlushSucceeds) {
    Preferences prefs(file);
    prefs.SetInt("gen", 1);
    ASSERT_TRUE(prefs.Flush());
    const std::string before = ReadText(file);

    // A file size limit makes the write of the scratch file fail (as a full disk would), even
    // for root.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process. With the signal ignored, the write past the
    // limit returns an error that Flush can handle.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = saved;
    // Eight bytes is less than any preferences document needs. Only the soft limit is lowered, so
    // an unprivileged process may raise it again.
    tiny.rlim_cur = 8;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    prefs.SetInt("gen", 2);
    {
        LogCapture log;
        // The result is held back until the limit and the signal handler are restored, so that
        // test output going to a file is not cut off by the limit.
        const bool flushed = prefs.Flush();
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
        EXPECT_FALSE(flushed);
        EXPECT_EQ(log.Count(LogLevel::Error), 1);
        EXPECT_TRUE(log.Contains(file.string())) << log.Text();
    }
    EXPECT_EQ(ReadText(file), before);
    // The partly written scratch file must be removed as well, not just kept away from the main
    // file.
    EXPECT_FALSE(fs::exists(dir / "prefs.json.tmp"));
    EXPECT_EQ(prefs.GetInt("gen"), 2);

    // No value is set after the failure, so this writes generation 2 only if the failed flush left
    // the store marked as changed.
    ASSERT_TRUE(prefs.Flush());
    EXPECT_EQ(Preferences(file).GetInt("gen"), 2);
}

TEST_F(PreferencesTest, LeftoverScratchFilesAreReplacedNotWrittenThrough) {
    {
        Preferences prefs(file);
        prefs.SetInt("gen", 1);
        ASSERT_TRUE(prefs.Flush());
    }
    // What a crash mid-flush can leave behind; a link must not make Flush write elsewhere.
    const fs::path outside = dir / "outside.txt";
    WriteText(outside, "untouched");
    // Opening the scratch path for writing would follow this link and overwrite outside.txt. The
    // leftover has to be replaced as a directory entry.
    fs::create_symlink(outside, dir / "prefs.json.tmp");
    WriteText(dir / "prefs.json.bak.tmp", "half a backup");

    LogCapture log;
    Preferences prefs(file);
    EXPECT_EQ(prefs.GetInt("gen"), 1);
    prefs.SetInt("gen", 2);
    ASSERT_TRUE(prefs.Flush());
    // Leftovers are handled silently: neither the load nor the flush has anything to report.
    EXPECT_EQ(log.Text(), "");
    EXPECT_EQ(ReadText(outside), "untouched");
    EXPECT_EQ(Preferences(file).GetInt("gen"), 2);
    // The backup holds the complete previous generation, not the text found in its leftover
    // scratch file.
    EXPECT_EQ(Preferences(Preferences::BackupFile(file)).GetInt("gen"), 1);
}

// Makes a directory refuse new entries and renames, for root as well (which ignores modes).
class LockedDirectoryTest : public prefs_test::TempDirTest {
protected:
    // For an ordinary user, removing write permission is enough. Root passes permission checks, so
    // the immutable flag is used instead. That needs support from the file system and the right
    // capability, and false is returned where it cannot be set.
    bool SetLocked(bool on) {
        if (::geteuid() != 0) return ::chmod(dir.c_str(), on ? 0555 : 0755) == 0;
        const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            // The flags are read first and only one bit is changed, so other attributes of the
            // directory are kept.
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }
    void Lock() {
        // GTEST_SKIP returns from this function only. Each test must therefore check IsSkipped
        // after calling it, or it would go on with an unlocked directory.
        if (!SetLocked(true)) GTEST_SKIP() << "cannot make " << dir << " read-only here";
        locked = true;
    }
    void Unlock() {
        // If unlocking fails, the assertion returns before the flag is cleared, so TearDown tries
        // once more.
        ASSERT_TRUE(SetLocked(false));
        locked = false;
    }
    void TearDown() override {
        // A test stopped by a failed assertion can leave the directory locked. It is unlocked
        // before the base teardown because nothing inside could be deleted otherwise.
        if (locked) SetLocked(false);
        prefs_test::TempDirTest::TearDown();
    }
    bool locked = false;
};

TEST_F(LockedDirectoryTest, FlushFailsAndTheOldFileStays) {
    Preferences prefs(file);
    prefs.SetInt("gen", 1);
    ASSERT_TRUE(prefs.Flush());
    const std::string before = ReadText(file);

    Lock();
    if (IsSkipped()) return;
    prefs.SetInt("gen", 2);
    {
        LogCapture log;
        // The old file's own permissions are unchanged. What fails is adding and renaming entries
        // in the directory, which replacing a file needs.
        EXPECT_FALSE(prefs.Flush());
        EXPECT_EQ(log.Count(LogLevel::Error), 1);
    }
    EXPECT_EQ(ReadText(file), before);
    EXPECT_EQ(prefs.GetInt("gen"), 2);

    Unlock();
    // Generation 2 was not set again, so the change must have stayed pending through the failed
    // flush.
    ASSERT_TRUE(prefs.Flush());
    EXPECT_EQ(Preferences(file).GetInt("gen"), 2);
}

TEST_F(LockedDirectoryTest, UnusableFileThatCannotBeMovedIsNeverReplaced) {
    WriteText(file, "garbage");
    // Locked before the store is constructed, because the constructor is what tries to move the
    // bad file.
    Lock();
    if (IsSkipped()) return;
    LogCapture log;
    Preferences prefs(file);
    EXPECT_TRUE(log.Contains("could not be moved aside")) << log.Text();
    EXPECT_TRUE(prefs.Entries().empty());
    prefs.SetInt("gen", 1);
    // The bad file is the only copy of its contents, so saving has to fail for as long as it
    // cannot be moved.
    EXPECT_FALSE(prefs.Flush());
    EXPECT_EQ(ReadText(file), "garbage");
    Unlock();

    // The garbage is still in place: the flush moves it aside before writing rather than over it.
    ASSERT_TRUE(prefs.Flush());
    const auto aside = CorruptCopies(dir);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadText(aside[0]), "garbage");
    // The capture has been active since before the load, so it also records the move made by the
    // flush, which must name the new path just as a move at load does.
    EXPECT_TRUE(log.Contains(aside[0].string())) << log.Text();
    EXPECT_EQ(Preferences(file).GetInt("gen"), 1);
}

TEST_F(LockedDirectoryTest, UnusableFileRemovedMeanwhileDoesNotBlockSaving) {
    WriteText(file, "garbage");
    Lock();
    if (IsSkipped()) return;
    Preferences prefs(file);
    Unlock();
    // The store was loaded while the bad file could not be moved. By the time of the flush there
    // is nothing left to move, which must count as settled and not as a failed move.
    fs::remove(file);
    prefs.SetInt("gen", 1);
    ASSERT_TRUE(prefs.Flush());
    EXPECT_EQ(Preferences(file).GetInt("gen"), 1);
}

TEST(PlayerPrefsTest, UsesTheSetStoreOrAProcessWideMemoryStore) {
    // Passing null selects the built-in memory store, so the test does not depend on which store
    // was set before it.
    eng::PlayerPrefs::SetStore(nullptr);
    eng::PlayerPrefs::SetInt("facade", 1);
    EXPECT_EQ(eng::PlayerPrefs::GetInt("facade"), 1);
    EXPECT_TRUE(eng::PlayerPrefs::Store().File().empty());
    EXPECT_TRUE(eng::PlayerPrefs::Save());

    Preferences mine;
    eng::PlayerPrefs::SetStore(&mine);
    EXPECT_EQ(&eng::PlayerPrefs::Store(), &mine);
    // The stores are separate: a key written to the memory store must not show through the one now
    // set.
    EXPECT_FALSE(eng::PlayerPrefs::HasKey("facade"));
    eng::PlayerPrefs::SetFloat("f", 0.5f);
    eng::PlayerPrefs::SetString("s", "text");
    eng::PlayerPrefs::SetInt("gone", 3);
    eng::PlayerPrefs::DeleteKey("gone");
    EXPECT_EQ(mine.GetFloat("f"), 0.5f);
    EXPECT_EQ(eng::PlayerPrefs::GetString("s"), "text");
    EXPECT_FALSE(mine.HasKey("gone"));

    // "mine" is a local object, so the static pointer to it must be dropped before the test
    // returns.
    eng::PlayerPrefs::SetStore(nullptr);
    EXPECT_EQ(eng::PlayerPrefs::GetInt("facade"), 1);  // the memory store outlives the swap
    eng::PlayerPrefs::DeleteAll();
    EXPECT_FALSE(eng::PlayerPrefs::HasKey("facade"));
    // DeleteAll ran after the swap and so emptied only the memory store. "f" and "s" are the two
    // entries left in this one.
    EXPECT_EQ(mine.Entries().size(), 2u);
}

}  // namespace
