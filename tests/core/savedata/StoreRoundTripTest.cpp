// What the store saves it loads, what it could not load it refuses to save (keeping the old
// copy), and stored data it cannot read is kept aside before anything can overwrite it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/savedata/BucketBase.h"
#include "core/savedata/Compression.h"
#include "core/savedata/JsonSerializer.h"
#include "core/savedata/ProjectSaveData.h"
#include "core/savedata/SaveDataManager.h"
#include "platform/core/Log.h"
#include "platform/prefs/Preferences.h"

namespace fs = std::filesystem;
using PLCore::BucketBase;
using PLCore::Compression;
using PLCore::JsonList;
using PLCore::JsonSerializer;
using PLCore::JsonTable;
using PLCore::JsonValue;
using PLCore::SaveDataManager;

namespace {

constexpr const char* GAMEPLAY = "BUCKET_GAMEPLAYSUBMODULE";

// Binary mode keeps the bytes as they are for exact comparison. A file that cannot be opened gives
// an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Compares representations, because == treats 0.0 and -0.0 as equal.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A store over a preferences file in a scratch directory; Restart() is a new run of the program.
class StoreRoundTripTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id plus test name gives a directory of its own to each running test. Anything
        // left by an earlier process with the same id is removed before use.
        dir = fs::temp_directory_path() / ("lather-store-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        Restart();
    }
    void TearDown() override {
        // The manager goes first, then the global pointer, then the preferences it points to, so
        // nothing is left referring to a destroyed object.
        store.reset();
        eng::PlayerPrefs::SetStore(nullptr);
        prefs.reset();
        std::error_code ec;
        // With an error code, remove_all does not throw when cleaning up fails.
        fs::remove_all(dir, ec);
    }
    // A new process: the preferences file read again, the store loaded from it.
    void Restart() {
        store.reset();
        eng::PlayerPrefs::SetStore(nullptr);
        // The new object reads the file before the assignment destroys the old one. Values a test
        // sets directly on prefs therefore need a Flush() first to reach the next run.
        prefs = std::make_unique<eng::Preferences>(dir / "prefs.json");
        eng::PlayerPrefs::SetStore(prefs.get());
        store = std::make_unique<SaveDataManager>();
        store->Initialise(&project);
    }
    // Progress that must survive whatever else goes wrong in its bucket.
    void StoreProgress() {
        // Covers three forms at once: a 64-bit value kept as text, a plain int and an int under a
        // joined key.
        store->SetLong("simple_bank_money", {}, 123456789012LL);
        store->SetInt("progress_manager_level", {}, 17);
        store->SetInt("upgrade_manager_upgrade", "upgrade_spray", 4);
    }
    void ExpectProgress() {
        // The default -1 is none of the stored values, so a lost one shows up.
        EXPECT_EQ(store->GetLong("simple_bank_money", {}, -1), 123456789012LL);
        EXPECT_EQ(store->GetInt("progress_manager_level", {}, -1), 17);
        EXPECT_EQ(store->GetInt("upgrade_manager_upgrade", "upgrade_spray", -1), 4);
    }
    // Finds the files the loader made for unreadable entries by the ".corrupt-" in their names.
    // Directory order is unspecified, so callers rely on the count or on there being a single
    // file.
    std::vector<fs::path> CopiesAside() const {
        std::vector<fs::path> out;
        for (const auto& item : fs::directory_iterator(dir))
            if (item.path().filename().string().find(".corrupt-") != std::string::npos) out.push_back(item.path());
        return out;
    }

    fs::path dir;
    std::unique_ptr<eng::Preferences> prefs;
    ProjectSaveDataInterface project;
    std::unique_ptr<SaveDataManager> store;
};

TEST_F(StoreRoundTripTest, FloatsAtTheEdgesOfTheRangeComeBackAndTakeNothingWithThem) {
    // Covers the largest, smallest normal and smallest subnormal floats, and negative zero.
    // 16777217 is 2^24 + 1, which a float cannot hold, so the literal is already rounded to
    // 16777216.
    const std::vector<float> edges = {FLT_MAX, -FLT_MAX, FLT_MIN, -FLT_MIN, FLT_TRUE_MIN, 0.1f, 16777217.0f, -0.0f};
    StoreProgress();
    for (size_t i = 0; i < edges.size(); ++i) store->SetFloat("sample_ley", std::to_string(i), edges[i]);
    // In the bucket with the progress as well, where a failed load would cost the most.
    store->SetFloat("while_away_time_stamp", "float", FLT_MAX);
    ASSERT_TRUE(store->Save());

    eng::LogCapture log;
    Restart();
    // An empty log shows that no bucket reported trouble while loading.
    EXPECT_EQ(log.Text(), "");
    ExpectProgress();
    EXPECT_EQ(store->GetFloat("while_away_time_stamp", "float", 0.0f), FLT_MAX);
    for (size_t i = 0; i < edges.size(); ++i) {
        const float back = store->GetFloat("sample_ley", std::to_string(i), 99.0f);
        // 15 digits keep six significant ones of every float exactly, not all of its bits; the
        // nearest float to what was written is what must come back, and it is finite.
        const float written = static_cast<float>(std::stod(JsonSerializer::JsonEncode(JsonValue(edges[i])).value()));
        // Either the bits match, or the value equals what the written text rounds to. The second
        // test uses ==, so the sign of zero may be lost here.
        EXPECT_TRUE(SameBits(back, edges[i]) || back == written) << i << ": " << back;
    }
    // The text written for FLT_MAX, 3.40282346638529E+38, is slightly above FLT_MAX itself, so a
    // reader that refused everything larger would lose the value and the bucket with it.
    EXPECT_EQ(store->GetFloat("sample_ley", "0", 0.0f), FLT_MAX);
    EXPECT_EQ(store->GetFloat("sample_ley", "1", 0.0f), -FLT_MAX);
}

TEST_F(StoreRoundTripTest, NumbersReadAsTheNearestFloatAndOnlyThoseNearerInfinityFail) {
    struct Case {
        const char* text;
        bool ok;
        float value;
    };
    // Rounding to nearest sets the boundary: text below the midpoint between FLT_MAX and 2^128
    // becomes FLT_MAX, text above it would become infinity and is refused. At the small end
    // nothing is refused; 1E-50 becomes zero and keeps its sign.
    const std::vector<Case> cases = {
        {"3.40282346638529E+38", true, FLT_MAX},  // what the writer makes of FLT_MAX
        {"-3.40282346638529E+38", true, -FLT_MAX},
        {"3.4028235677973366E+38", true, FLT_MAX},  // just below the midpoint to 2^128
        {"3.4028235677973367E+38", false, 0.0f},
        {"1E+39", false, 0.0f},
        {"1.17549435082229E-38", true, FLT_MIN},
        {"1.40129846432482E-45", true, FLT_TRUE_MIN},
        {"1E-50", true, 0.0f},  // the nearest float is zero
        {"-1E-50", true, -0.0f},
    };
    for (const Case& c : cases) {
        std::optional<JsonValue> v = JsonSerializer::JsonDecode(c.text);
        ASSERT_EQ(v.has_value(), c.ok) << c.text;
        if (!c.ok) continue;
        ASSERT_TRUE(v->IsFloat()) << c.text;
        EXPECT_TRUE(SameBits(v->AsFloat(), c.value)) << c.text << " -> " << v->AsFloat();
    }
}

// A value that would make its bucket's table one load refuses is refused when it is set, naming
// bucket, key and size; the value before it stays and the rest of the bucket keeps saving.
TEST_F(StoreRoundTripTest, ValueThatLoadWouldRefuseIsRefusedWhenSetAndTheBucketKeepsSaving) {
    StoreProgress();
    store->SetInt("while_away_time_stamp", "blob", 5);
    ASSERT_TRUE(store->Save());

    struct Case {
        const char* name;
        JsonValue value;
        const char* said;
    };
    JsonValue deep(std::int32_t{1});
    for (int i = 0; i < JsonSerializer::MAX_DEPTH - 1; ++i) deep = JsonValue(JsonList{std::move(deep)});
    // Nested as deep as the table allows: one list less than the refused one.
    JsonValue deepest = deep;
    deep = JsonValue(JsonList{std::move(deep)});
    std::vector<Case> cases;
    cases.push_back({"9 MiB of text", JsonValue(std::string(9u << 20, 'x')), "9437186 bytes"});
    // Within the limit alone, over it beside what the bucket holds already.
    cases.push_back({"just over the limit with the rest",
                     JsonValue(std::string(Compression::MAX_DECOMPRESSED_SIZE - 40, 'x')), "bytes of JSON"});
    cases.push_back({"nested past the depth limit", std::move(deep), "nesting"});
    for (int level = 18; Case & c : cases) {
        SCOPED_TRACE(c.name);
        eng::LogCapture log;
        EXPECT_FALSE(store->SetValue("while_away_time_stamp", "blob", std::move(c.value)));
        EXPECT_EQ(log.Count(eng::LogLevel::Error), 1) << log.Text();
        EXPECT_TRUE(log.Contains(GAMEPLAY)) << log.Text();
        EXPECT_TRUE(log.Contains("while_away_time_stampblob")) << log.Text();
        EXPECT_TRUE(log.Contains(c.said)) << log.Text();
        EXPECT_EQ(store->GetInt("while_away_time_stamp", "blob", -1), 5);

        store->SetInt("progress_manager_level", {}, level);
        EXPECT_TRUE(store->Save());
        EXPECT_EQ(prefs->SaveFailures(), 0);
        Restart();
        EXPECT_EQ(store->GetInt("progress_manager_level", {}, -1), level++);
        EXPECT_EQ(store->GetInt("while_away_time_stamp", "blob", -1), 5);
    }
    // A table of exactly the limit is stored (the running size is the encoder's to the byte).
    BucketBase* gameplay = store->GetBucketByStorageKey(GAMEPLAY);
    const std::size_t before = JsonSerializer::JsonEncode(JsonValue(gameplay->GetData()))->size();
    // Replacing the blob's 1-character value with n characters and two quotes adds n + 1.
    const std::size_t n = Compression::MAX_DECOMPRESSED_SIZE - before - 1;
    EXPECT_FALSE(store->SetValue("while_away_time_stamp", "blob", JsonValue(std::string(n + 1, 'y'))));
    ASSERT_TRUE(store->SetValue("while_away_time_stamp", "blob", JsonValue(std::string(n, 'y'))));
    EXPECT_EQ(JsonSerializer::JsonEncode(JsonValue(gameplay->GetData()))->size(), Compression::MAX_DECOMPRESSED_SIZE);
    ASSERT_TRUE(store->Save());
    Restart();
    EXPECT_EQ(store->GetString("while_away_time_stamp", "blob", "none")->size(), n);

    // What fits is stored, and comes back.
    ASSERT_TRUE(store->SetValue("while_away_time_stamp", "blob", JsonValue(deepest)));
    ASSERT_TRUE(store->Save());
    Restart();
    BucketBase* bucket = nullptr;
    ASSERT_TRUE(bucket = store->GetBucketByStorageKey(GAMEPLAY));
    ASSERT_TRUE(bucket->FindValue("while_away_time_stampblob"));
    EXPECT_EQ(*bucket->FindValue("while_away_time_stampblob"), deepest);
}

// Past the store's own checks (a bucket written directly), a table that load would refuse is
// still not saved: the stored copy stays and the bucket stays dirty until it can be written.
TEST_F(StoreRoundTripTest, TableThatLoadWouldRefuseIsNotSavedAndTheStoredCopyStays) {
    StoreProgress();
    ASSERT_TRUE(store->Save());
    const std::string stored = prefs->GetString(GAMEPLAY);

    struct Case {
        const char* name;
        JsonValue value;
    };
    JsonValue deep(std::int32_t{1});
    for (int i = 0; i < JsonSerializer::MAX_DEPTH; ++i) deep = JsonValue(JsonList{std::move(deep)});
    std::vector<Case> cases;
    cases.push_back({"over the decompressed limit", JsonValue(std::string(Compression::MAX_DECOMPRESSED_SIZE, 'x'))});
    cases.push_back({"nested past the depth limit", std::move(deep)});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->SetInt("progress_manager_level", {}, 18);
        store->GetBucketByStorageKey(GAMEPLAY)->SetValue("while_away_time_stampblob", std::move(c.value));
        eng::LogCapture log;
        EXPECT_FALSE(store->Save());
        EXPECT_TRUE(log.Contains(GAMEPLAY)) << log.Text();
        EXPECT_EQ(prefs->GetString(GAMEPLAY), stored);
        EXPECT_TRUE(store->GetBucketByStorageKey(GAMEPLAY)->NeedsSaveToDisk());
        EXPECT_EQ(prefs->SaveFailures(), 1) << "a refused bucket is a failed save";

        Restart();
        ExpectProgress();
    }
    // Once the value that cannot load is gone the bucket saves again.
    store->SetInt("progress_manager_level", {}, 19);
    ASSERT_TRUE(store->Save());
    Restart();
    EXPECT_EQ(store->GetInt("progress_manager_level", {}, -1), 19);
}

TEST_F(StoreRoundTripTest, TextThatIsNotUtf8IsRefusedRatherThanChangedOnTheNextSave) {
    store->SetString("sample_ley", "good", "caf\xc3\xa9");
    eng::LogCapture log;
    // The literal is split because a hex escape takes in all hex digits that follow, and b is one
    // of them.
    store->SetString("sample_ley", "bad",
                     std::string("a\xff"
                                 "b"));
    store->SetString("sample_ley", "\xc3\x28", "key not UTF-8");
    JsonTable table;
    // Here the bad bytes are a member name inside a nested table, so the check has to look below
    // the top level and at names as well as values.
    table.emplace("\xed\xa0\x80", JsonValue("surrogate key"));
    EXPECT_FALSE(store->SetValue("sample_ley", "table", JsonValue(std::move(table))));
    // One error each for the value, the sub key and the nested table.
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 3) << log.Text();
    EXPECT_EQ(store->GetString("sample_ley", "bad", "none"), "none");
    EXPECT_EQ(store->GetString("sample_ley", "\xc3\x28", "none"), "none");
    EXPECT_FALSE(JsonSerializer::JsonEncode(JsonValue(std::string("a\xff"))));

    ASSERT_TRUE(store->Save());
    Restart();
    EXPECT_EQ(store->GetString("sample_ley", "good", "none"), "caf\xc3\xa9");

    // Raw bytes that are not UTF-8 inside stored text are refused on read, not turned into U+FFFD.
    for (const std::string& text : {std::string("\"a\xff\""), std::string("{\"k\xc0\xaf\":1}")}) {
        std::string error;
        EXPECT_FALSE(JsonSerializer::JsonDecode(text, &error)) << text;
        EXPECT_NE(error.find("UTF-8"), std::string::npos) << error;
    }
}

// Broken stored text in the bucket that holds the progress: what the loader cannot read is
// copied into a file of its own before any later save replaces it in the file and the backup.
TEST_F(StoreRoundTripTest, UnreadableBucketTextIsKeptAsideBeforeAnythingOverwritesIt) {
    StoreProgress();
    ASSERT_TRUE(store->Save());
    const std::string good = prefs->GetString(GAMEPLAY);
    std::string error;
    const std::string data = JsonSerializer::JsonDecode(good)->AsTable().at("data").AsString();
    const std::string gzip = Compression::Base64Decode(data).value();
    std::string deepJson = "{\"progress_manager_level\":";
    for (int i = 0; i < 300; ++i) deepJson += '[';
    for (int i = 0; i < 300; ++i) deepJson += ']';
    deepJson += '}';
    auto document = [](const std::string& payload) {
        return R"({"compressed":true, "data":")" + payload + R"(", "version":"0.0.1.0"})";
    };
    std::string changed = data;
    // Swaps one character for another from the Base64 alphabet, and picks B if an A is already
    // there, so the text always changes. Base64 decoding still succeeds, and the damage has to be
    // noticed after it.
    changed[changed.size() / 2] = changed[changed.size() / 2] == 'A' ? 'B' : 'A';
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"one Base64 character changed", document(changed)},
        {"truncated gzip", document(Compression::Base64Encode(gzip.substr(0, gzip.size() - 5)))},
        {"too deep JSON", document(Compression::Base64Encode(Compression::GZipCompress(deepJson).value()))},
        {"float out of range", document(Compression::Base64Encode(
                                   Compression::GZipCompress(R"({"progress_manager_level":1.0E+39})").value()))},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        // Removes the copies from the previous case, so that the one found below belongs to this
        // case.
        for (const fs::path& old : CopiesAside()) fs::remove(old);
        // Makes sure the case is unreadable before it is planted; otherwise the checks below would
        // prove nothing.
        ASSERT_FALSE(BucketBase::DecodeStoredText(text, error));
        prefs->SetString(GAMEPLAY, text);
        // Restart() reads the file, so the planted text has to be on disk first.
        ASSERT_TRUE(prefs->Flush());

        eng::LogCapture log;
        Restart();
        EXPECT_EQ(log.Count(eng::LogLevel::Error), 1) << log.Text();
        const std::vector<fs::path> aside = CopiesAside();
        ASSERT_EQ(aside.size(), 1u) << log.Text();
        EXPECT_EQ(ReadFile(aside[0]), text);
        EXPECT_TRUE(log.Contains(aside[0].string())) << log.Text();
        EXPECT_TRUE(log.Contains(GAMEPLAY)) << log.Text();

        // Two played levels later the text is gone from the file and its backup, not from the copy.
        for (int level = 1; level <= 2; ++level) {
            store->SetInt("progress_manager_level", {}, level);
            ASSERT_TRUE(store->Save());
        }
        // Opens the file and its backup as new Preferences objects, so the check sees what is on
        // disk and not what the running store has in memory.
        EXPECT_EQ(eng::Preferences(dir / "prefs.json").GetString(GAMEPLAY).find(text), std::string::npos);
        EXPECT_NE(eng::Preferences(eng::Preferences::BackupFile(dir / "prefs.json")).GetString(GAMEPLAY), text);
        EXPECT_EQ(ReadFile(aside[0]), text);
    }
}

TEST_F(StoreRoundTripTest, BucketStoredAsAnEntryThatIsNotTextIsReportedAndKeptAside) {
    // An entry of the wrong type has no text to decode, so the log describes it by type and value.
    // The two buckets fail separately, giving two errors and two files.
    prefs->SetInt(GAMEPLAY, 5);
    prefs->SetFloat("Audio", 0.5f);
    ASSERT_TRUE(prefs->Flush());
    eng::LogCapture log;
    Restart();
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 2) << log.Text();
    EXPECT_TRUE(log.Contains(std::string("\"") + GAMEPLAY + "\"")) << log.Text();
    EXPECT_TRUE(log.Contains("32-bit integer entry (5)")) << log.Text();
    EXPECT_TRUE(log.Contains("float entry (0.5)")) << log.Text();
    EXPECT_TRUE(store->GetBucketByStorageKey(GAMEPLAY)->LoadFailed());
    EXPECT_EQ(CopiesAside().size(), 2u);
}

TEST_F(StoreRoundTripTest, SwitchesThatAreNeitherOnNorOffLoadAsOffWithALogLine) {
    // SetInt stores any integer under a switch key, so the check happens at load. Of the five
    // values 2, -5 and 7 are out of range and give three warnings, while 1 and 0 pass quietly.
    store->SetInt("MUSIC_ENABLED", {}, 2);
    store->SetInt("SFX_ENABLED", {}, 1);
    store->SetInt("haptic_enabled", {}, -5);
    store->SetInt("upgrade_purchased", "upgrade_spray", 7);
    store->SetInt("upgrade_purchased", "upgrade_coins", 0);
    ASSERT_TRUE(store->Save());
    eng::LogCapture log;
    Restart();
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 3) << log.Text();
    EXPECT_TRUE(log.Contains("\"MUSIC_ENABLED\" = 2")) << log.Text();
    EXPECT_TRUE(log.Contains("\"haptic_enabled\" = -5")) << log.Text();
    EXPECT_TRUE(log.Contains("\"upgrade_purchasedupgrade_spray\" = 7")) << log.Text();
    // The default 9 shows that the 0 really is in the table and the key was not just dropped.
    EXPECT_EQ(store->GetInt("MUSIC_ENABLED", {}, 9), 0);
    EXPECT_EQ(store->GetInt("haptic_enabled", {}, 9), 0);
    EXPECT_EQ(store->GetInt("upgrade_purchased", "upgrade_spray", 9), 0);
    EXPECT_TRUE(store->GetBool("SFX_ENABLED", {}, false));
    // Stored corrected at the next save.
    ASSERT_TRUE(store->Save());
    // Drops the earlier warnings, so the empty log below speaks for the second load alone. It
    // would not be empty if the corrected values had not been written.
    log.Clear();
    Restart();
    EXPECT_EQ(log.Text(), "");
}

}  // namespace
