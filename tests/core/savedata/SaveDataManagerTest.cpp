/*
 * Exercises the save data store from typed values down to the text kept in preferences. A value
 * goes through the manager to the bucket that registered its key, and a save turns each changed
 * bucket into a JSON table, compressed and Base64 encoded inside a small JSON document under the
 * bucket's key. Most tests write values, save, build a second manager over the same preferences
 * and read back; others plant stored text or call a bucket directly to reach decoding, server
 * merging and failure handling. The preferences store must be installed before a manager is
 * initialised, because that is when stored buckets are loaded.
 */
#include "core/savedata/SaveDataManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/savedata/Buckets.h"
#include "core/savedata/Compression.h"
#include "core/savedata/JsonSerializer.h"
#include "core/savedata/ProjectSaveData.h"
#include "platform/core/Log.h"
#include "platform/prefs/Preferences.h"

#include <unistd.h>

using PLCore::BucketBase;
using PLCore::Compression;
using PLCore::JsonSerializer;
using PLCore::JsonTable;
using PLCore::JsonValue;
using PLCore::SaveDataManager;

namespace {

// Not the same as "BUCKET_GAMEPLAY", which is a separate bucket and the one that owns sample_ley.
constexpr const char* GAMEPLAY = "BUCKET_GAMEPLAYSUBMODULE";

// A store over an in-memory preferences store; Restart() is a new run of the program over the
// same preferences.
class SaveDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::PlayerPrefs::SetStore(&prefs);
        Restart();
    }
    // The preferences object belongs to the fixture, so the static pointer to it must not outlast
    // the test.
    void TearDown() override { eng::PlayerPrefs::SetStore(nullptr); }

    // Does not save first: values still in memory are lost, just as when a program ends without
    // saving.
    void Restart() {
        store = std::make_unique<SaveDataManager>();
        store->Initialise(&project);
    }
    void SaveAndRestart() {
        store->Save();
        Restart();
    }
    // The table a bucket's stored entry holds, decoded the way the loader does.
    JsonTable StoredTable(const std::string& bucketKey) {
        std::string error;
        // A failed decode is reported together with its reason and yields an empty table.
        std::optional<JsonTable> table = BucketBase::DecodeStoredText(prefs.GetString(bucketKey), error);
        EXPECT_TRUE(table) << bucketKey << ": " << error;
        return table.value_or(JsonTable{});
    }
    // The JSON text inside a stored document.
    std::string StoredInnerJson(const std::string& bucketKey) {
        // Unpacks the document one layer at a time without using the loader, so tests can compare
        // the exact inner text. Each layer that fails returns or leads to a marker string that
        // shows up in the comparison.
        std::optional<JsonValue> doc = JsonSerializer::JsonDecode(prefs.GetString(bucketKey));
        if (!doc || !doc->IsTable()) return "<not a document>";
        const std::string gz = Compression::Base64Decode(doc->AsTable().at("data").AsString()).value_or("");
        return Compression::GZipDecompress(gz).value_or("<not gzip>");
    }
    // Packs text the way a bucket's "data" member is packed, for building documents by hand. A
    // failed compression throws through value().
    static std::string Gzip64(const std::string& text) {
        return Compression::Base64Encode(Compression::GZipCompress(text).value());
    }

    eng::Preferences prefs;
    ProjectSaveDataInterface project;
    // Declared last, so it is destroyed before the project object it was initialised with.
    std::unique_ptr<SaveDataManager> store;
};

TEST_F(SaveDataTest, CreatesTheSixBucketsInOrderAndRegistersTheirKeys) {
    std::vector<std::string> keys;
    for (const auto& bucket : store->GetBuckets()) keys.push_back(bucket->GetBucketKey());
    // The package's four buckets come first and the project's two after them. When keys collide
    // the first owner wins, so this order decides who that is.
    EXPECT_EQ(keys, (std::vector<std::string>{"BUCKET_DEVICE", "BUCKET_USE_STATS", "Audio", "BUCKET_HAPTIC_MANAGER",
                                              GAMEPLAY, "BUCKET_GAMEPLAY"}));
    const std::map<std::string, std::vector<const char*>> owners = {
        {"BUCKET_DEVICE", {"vendor_id"}},
        {"BUCKET_USE_STATS",
         {"stats_session_count", "stats_boot_count", "stats_install_time", "stats_session_count_this_version",
          "stats_boot_count_this_version", "stats_session_finished_time_stamp", "accumulative_session_time",
          "total_number_of_plays", "interstitials_watched", "current_install_version", "original_install_version"}},
        {"Audio", {"MUSIC_ENABLED", "SFX_ENABLED"}},
        {"BUCKET_HAPTIC_MANAGER", {"haptic_enabled"}},
        {GAMEPLAY,
         {"simple_bank_money", "progress_manager_level", "upgrade_manager_upgrade", "while_away_time_stamp",
          "upgrade_purchased"}},
        {"BUCKET_GAMEPLAY", {"sample_ley"}},
    };
    // Looks up each item key on its own, so a key registered to the wrong bucket is named in the
    // failure.
    for (const auto& [bucketKey, itemKeys] : owners) {
        for (const char* item : itemKeys) {
            BucketBase* bucket = store->GetBucketForKey(item);
            ASSERT_NE(bucket, nullptr) << item;
            EXPECT_EQ(bucket->GetBucketKey(), bucketKey) << item;
        }
    }
    EXPECT_EQ(store->GetBucketForKey("Audio"), nullptr) << "a bucket key is not an item key";
}

TEST_F(SaveDataTest, FirstRunReadsDefaultsAndWritesOnlyDirtyBuckets) {
    EXPECT_EQ(store->GetInt("progress_manager_level", {}, 0), 0);
    EXPECT_EQ(store->GetLong("simple_bank_money", {}, 0), 0);
    EXPECT_TRUE(store->GetBool("MUSIC_ENABLED", {}, true));
    EXPECT_EQ(store->GetInt("while_away_time_stamp", {}, 1700000000), 1700000000);
    EXPECT_EQ(store->GetFloat("sample_ley", {}, 2.5f), 2.5f);
    EXPECT_EQ(store->GetString("vendor_id", {}, "none"), std::optional<std::string>("none"));
    // A default handed to a getter is only returned. Storing it would mark buckets as changed and
    // freeze the default of that moment into the save.
    EXPECT_TRUE(prefs.Entries().empty()) << "reads write nothing";

    store->SetInt("stats_boot_count", {}, 1);
    EXPECT_TRUE(prefs.Entries().empty()) << "writes stay in memory until a save";
    store->DoOnAppPause(false);
    EXPECT_TRUE(prefs.Entries().empty()) << "resuming saves nothing";
    // Going to the background is a save point. Only the statistics bucket was changed, so exactly
    // one entry appears and no empty documents are written for the other five.
    store->DoOnAppPause(true);
    ASSERT_EQ(prefs.Entries().size(), 1u);
    EXPECT_TRUE(prefs.HasKey("BUCKET_USE_STATS"));
    for (const auto& bucket : store->GetBuckets()) EXPECT_FALSE(bucket->NeedsSaveToDisk());
}

TEST_F(SaveDataTest, SavingWithNothingDirtyLeavesTheStoreAlone) {
    store->SetInt("progress_manager_level", {}, 4);
    store->Save();
    // Replaces the stored entry behind the manager's back. A save that ignored the changed flag
    // would overwrite this marker, and so would the quit handler.
    prefs.SetString(GAMEPLAY, "sentinel");
    store->Save();
    store->DoOnAppQuit();
    EXPECT_EQ(prefs.GetString(GAMEPLAY), "sentinel");
}

TEST_F(SaveDataTest, SubKeyedIntIsStoredUnderTheJoinedKey) {
    store->SetInt("upgrade_manager_upgrade", "upgrade_spray", 3);
    store->Save();
    // Item key and sub-key are joined with nothing between them. Changing that would make existing
    // saves unreadable under their old keys.
    EXPECT_EQ(StoredInnerJson(GAMEPLAY), R"({"upgrade_manager_upgradeupgrade_spray":3})");
    Restart();
    EXPECT_EQ(store->GetInt("upgrade_manager_upgrade", "upgrade_spray", 0), 3);
    // A different sub-key is a different entry, so it falls back to the default and does not see
    // the value 3.
    EXPECT_EQ(store->GetInt("upgrade_manager_upgrade", "upgrade_coins", 0), 0);
}

TEST_F(SaveDataTest, StoredDocumentHasItsThreeMembers) {
    store->SetBool("haptic_enabled", {}, false);
    store->Save();
    const std::string text = prefs.GetString("BUCKET_HAPTIC_MANAGER");
    // The expected document is built with the same compressor, so the full text comparison relies
    // on equal input giving equal compressed bytes. The bool is already stored as 0.
    const std::string data = Gzip64(R"({"haptic_enabled":0})");
    EXPECT_EQ(text, R"({"compressed":true, "data":")" + data + R"(", "version":"0.0.1.0"})");
    // Returns the outer document with its three members, not the table packed inside it.
    std::optional<JsonTable> doc = store->GetBucketByStorageKey("BUCKET_HAPTIC_MANAGER")->GetCompressedData();
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->at("version").AsString(), "0.0.1.0");
    EXPECT_TRUE(doc->at("compressed").AsBool());
}

TEST_F(SaveDataTest, LongAmountsAreDecimalText) {
    store->SetLong("simple_bank_money", {}, 12345678901234);
    store->SetInt("progress_manager_level", {}, 9);
    store->Save();
    // The amount is kept as a string, so JSON number handling cannot round it or cut it to 32
    // bits.
    EXPECT_EQ(StoredTable(GAMEPLAY).at("simple_bank_money"), JsonValue("12345678901234"));
    Restart();
    EXPECT_EQ(store->GetLong("simple_bank_money", {}, 0), 12345678901234);

    eng::LogCapture log;
    // Variants are not widened: a stored 32-bit value read as a long is a mismatch, giving the
    // caller's default and an error that names bucket and key.
    EXPECT_EQ(store->GetLong("progress_manager_level", {}, -1), -1) << "an int is not a long";
    EXPECT_TRUE(log.Contains(GAMEPLAY));
    EXPECT_TRUE(log.Contains("progress_manager_level"));

    // The smallest 64-bit value is the hard case for a parser, because its magnitude has no
    // positive counterpart in the same type.
    store->SetLong("simple_bank_money", {}, std::numeric_limits<std::int64_t>::min());
    SaveAndRestart();
    EXPECT_EQ(store->GetLong("simple_bank_money", {}, 0), std::numeric_limits<std::int64_t>::min());
}

TEST_F(SaveDataTest, LongTextThatIsNotDecimalReadsAsZero) {
    store->SetString("simple_bank_money", {}, "12abc");
    eng::LogCapture log;
    // Text of the right variant but with bad content gives 0 and not the default of 77, unlike a
    // variant mismatch. It is still logged as an error.
    EXPECT_EQ(store->GetLong("simple_bank_money", {}, 77), 0);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 1);
    // Spaces around the number and a leading minus are accepted.
    store->SetString("simple_bank_money", {}, " -42 ");
    EXPECT_EQ(store->GetLong("simple_bank_money", {}, 77), -42);
}

TEST_F(SaveDataTest, BoolsAreStoredAsOneAndZero) {
    store->SetBool("SFX_ENABLED", {}, true);
    store->SetBool("MUSIC_ENABLED", {}, false);
    store->Save();
    // Entries come out sorted by key: SFX_ENABLED was set first but is written second.
    EXPECT_EQ(StoredInnerJson("Audio"), R"({"MUSIC_ENABLED":0, "SFX_ENABLED":1})");
    Restart();
    EXPECT_TRUE(store->GetBool("SFX_ENABLED", {}, false));
    EXPECT_FALSE(store->GetBool("MUSIC_ENABLED", {}, true));
    // Any other number reads as false without consulting the default, which is true here to show
    // it.
    store->SetInt("SFX_ENABLED", {}, 2);
    EXPECT_FALSE(store->GetBool("SFX_ENABLED", {}, true)) << "only 1 is true";
}

TEST_F(SaveDataTest, FloatsReloadByValue) {
    store->SetFloat("sample_ley", "half", 0.5f);
    store->SetFloat("sample_ley", "whole", 3.0f);
    store->SetFloat("sample_ley", "tenth", 0.1f);
    store->SetFloat("sample_ley", "small", 1e-5f);
    store->Save();
    // Floats are written with up to 15 significant digits, so 0.1f appears as 0.100000001490116.
    // That is more than a float needs to come back exactly.
    EXPECT_EQ(
        StoredInnerJson("BUCKET_GAMEPLAY"),
        R"({"sample_leyhalf":0.5, "sample_leysmall":9.99999974737875E-06, "sample_leytenth":0.100000001490116, "sample_leywhole":3})");
    Restart();
    EXPECT_EQ(store->GetFloat("sample_ley", "half", 0), 0.5f);
    EXPECT_EQ(store->GetFloat("sample_ley", "whole", 0), 3.0f);
    EXPECT_EQ(store->GetFloat("sample_ley", "tenth", 0), 0.1f);
    EXPECT_EQ(store->GetFloat("sample_ley", "small", 0), 1e-5f);
    // 3.0f is written as plain 3, so after a reload the entry is an integer. GetFloat converts it,
    // and GetInt accepts it directly.
    EXPECT_EQ(store->GetInt("sample_ley", "whole", 0), 3) << "a whole float comes back as an integer";
}

TEST_F(SaveDataTest, FloatReadConvertsOtherVariants) {
    struct Case {
        JsonValue stored;
        float expected;
    };
    // The default is -1, so the rows can tell a conversion from a refusal: null converts to 0,
    // while unreadable text and a list give -1. The second row is 2 to the power 40, which a float
    // holds exactly.
    const Case cases[] = {
        {JsonValue(std::int32_t{7}), 7.0f},
        {JsonValue(std::int64_t{1} << 40), 1099511627776.0f},
        {JsonValue("2.5"), 2.5f},
        {JsonValue(nullptr), 0.0f},
        {JsonValue("not a number"), -1.0f},  // mismatch: the default
        {JsonValue(PLCore::JsonList{}), -1.0f},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(store->SetValue("sample_ley", {}, c.stored));
        EXPECT_EQ(store->GetFloat("sample_ley", {}, -1.0f), c.expected);
    }
}

TEST_F(SaveDataTest, NonFiniteFloatsAreRefused) {
    store->SetFloat("sample_ley", {}, 1.0f);
    eng::LogCapture log;
    // JSON has no form for infinity or NaN. Refusing them when they are set keeps one bad value
    // from making the whole bucket unwritable later.
    store->SetFloat("sample_ley", {}, std::numeric_limits<float>::infinity());
    store->SetList<float>("sample_ley", "list", {std::numeric_limits<float>::quiet_NaN()});
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 2);
    EXPECT_EQ(store->GetFloat("sample_ley", {}, 0), 1.0f);
    store->Save();
    // One entry means that the refused list left nothing behind under its joined key either.
    EXPECT_EQ(StoredTable("BUCKET_GAMEPLAY").size(), 1u);
}

TEST_F(SaveDataTest, TypeMismatchIsReportedAndLeavesTheValue) {
    // Each key gets the variant its usual getter does not expect: text where an int is read, and
    // an int where text is read.
    store->SetString("progress_manager_level", {}, "five");
    store->SetInt("vendor_id", {}, 5);
    eng::LogCapture log;
    EXPECT_EQ(store->GetInt("progress_manager_level", {}, 11), 11);
    EXPECT_EQ(store->GetString("vendor_id", {}, "dflt"), std::optional<std::string>("dflt"));
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 2);
    EXPECT_TRUE(log.Contains("\"BUCKET_GAMEPLAYSUBMODULE\", key \"progress_manager_level\""));
    EXPECT_TRUE(log.Contains("\"BUCKET_DEVICE\", key \"vendor_id\""));
    // The failed read did not erase or convert the entry, so it is still available to a reader
    // that asks for the right type.
    EXPECT_EQ(store->GetString("progress_manager_level", {}, ""), std::optional<std::string>("five"));
}

TEST_F(SaveDataTest, NullTextRoundTrips) {
    store->SetString("vendor_id", {}, std::nullopt);
    SaveAndRestart();
    // A stored null is a value of its own: the getter returns no text, and not the default it
    // would give for a missing key.
    EXPECT_EQ(store->GetString("vendor_id", {}, "dflt"), std::nullopt);
    EXPECT_TRUE(StoredTable("BUCKET_DEVICE").at("vendor_id").IsNull());
}

TEST_F(SaveDataTest, UnregisteredKeysAreUsageErrors) {
    // Puts a value where the fallback for old entries would find it, to show that an unregistered
    // key is turned away before that lookup.
    prefs.SetInt("not_a_key", 5);
    eng::LogCapture log;
    EXPECT_EQ(store->GetInt("not_a_key", {}, 1), 1) << "the preferences store is not consulted";
    store->SetInt("not_a_key", {}, 2);
    store->DeleteKey("not_a_key", {});
    // One error each for the read, the write and the delete, and none of them may leave a trace in
    // a bucket.
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 3);
    for (const auto& bucket : store->GetBuckets()) {
        EXPECT_TRUE(bucket->GetData().empty());
        EXPECT_FALSE(bucket->NeedsSaveToDisk());
    }
}

TEST_F(SaveDataTest, LegacyEntriesUnderTheBareItemKeyAreAFallback) {
    prefs.SetInt("progress_manager_level", 7);
    prefs.SetInt("upgrade_manager_upgrade", 2);
    prefs.SetFloat("sample_ley", 1.25f);
    prefs.SetString("vendor_id", "old-id");
    prefs.SetString("simple_bank_money", "500");
    Restart();
    EXPECT_EQ(store->GetInt("progress_manager_level", {}, 0), 7);
    // The fallback drops the sub-key, so every sub-key without a bucket value of its own reads the
    // same old entry, 2 here.
    EXPECT_EQ(store->GetInt("upgrade_manager_upgrade", "upgrade_spray", 0), 2) << "item key alone";
    EXPECT_EQ(store->GetFloat("sample_ley", "any", 0.0f), 1.25f);
    EXPECT_EQ(store->GetString("vendor_id", {}, std::nullopt), std::optional<std::string>("old-id"));
    // The old entry holds "500", yet the default 3 is returned: GetLong never looks outside the
    // bucket.
    EXPECT_EQ(store->GetLong("simple_bank_money", {}, 3), 3) << "no fallback for 64-bit amounts";

    // Once the key has a bucket value the old entry under the bare key is no longer read, although
    // it is still there.
    store->SetInt("progress_manager_level", {}, 8);
    EXPECT_EQ(store->GetInt("progress_manager_level", {}, 0), 8) << "a bucket value wins";
}

TEST_F(SaveDataTest, PlainDocumentsLoadAsTheTable) {
    // Without "compressed" set to true the document itself is taken as the table. The first case
    // lacks the member and the second sets it to false.
    const std::string cases[] = {
        R"({"progress_manager_level":6, "version":"0.0.0.9"})",
        R"({"progress_manager_level":6, "compressed":false})",
    };
    for (const std::string& text : cases) {
        prefs.SetString(GAMEPLAY, text);
        Restart();
        EXPECT_EQ(store->GetInt("progress_manager_level", {}, 0), 6) << text;
        // Loading the plain form does not mark the bucket as changed, so the entry keeps that form
        // until some value is set.
        EXPECT_FALSE(store->GetBucketByStorageKey(GAMEPLAY)->NeedsSaveToDisk());
    }
}

TEST_F(SaveDataTest, DeletingKeys) {
    store->SetInt("progress_manager_level", {}, 1);
    store->SetInt("upgrade_purchased", "upgrade_coins", 1);
    store->Save();
    BucketBase* bucket = store->GetBucketForKey("progress_manager_level");

    // Deletes a sub-key that was never set. Since the table stays the same, there is nothing to
    // save.
    store->DeleteKey("upgrade_purchased", "upgrade_spray");
    EXPECT_FALSE(bucket->NeedsSaveToDisk()) << "an absent key changes nothing";
    store->DeleteKey("upgrade_purchased", "upgrade_coins");
    EXPECT_TRUE(bucket->NeedsSaveToDisk());
    SaveAndRestart();
    EXPECT_FALSE(store->GetBool("upgrade_purchased", "upgrade_coins", false));
    EXPECT_EQ(store->GetInt("progress_manager_level", {}, 0), 1);

    store->SetInt("haptic_enabled", {}, 0);
    store->Save();
    // Clears the stored entries at once and also marks all buckets as changed, so a later save
    // writes out their empty tables.
    store->DeleteAll();
    EXPECT_TRUE(prefs.Entries().empty());
    for (const auto& b : store->GetBuckets()) {
        EXPECT_TRUE(b->GetData().empty());
        EXPECT_TRUE(b->NeedsSaveToDisk());
    }
    SaveAndRestart();
    EXPECT_EQ(store->GetInt("progress_manager_level", {}, -1), -1);
}

TEST_F(SaveDataTest, UnreadableStoredTextIsReportedAndKept) {
    // Spaces compress extremely well, so a short stored text expands to ten bytes more than the
    // decompression limit. It tests that the limit applies to the output size.
    const std::string bomb = Compression::Base64Encode(
        Compression::GZipCompress(std::string(Compression::MAX_DECOMPRESSED_SIZE + 10, ' ')).value());
    struct Case {
        const char* name;
        std::string text;
    };
    // The rows follow the decoding steps in order, from outer JSON through document shape, Base64
    // and GZip to the inner JSON, and end with the size limit. Each step needs its own clean
    // refusal.
    const Case cases[] = {
        {"not JSON", "level=5"},
        {"truncated JSON", R"({"compressed":true, "data":"H4sI)"},
        {"JSON array", "[1, 2]"},
        {"data missing", R"({"compressed":true})"},
        {"data not text", R"({"compressed":true, "data":5})"},
        {"not Base64", R"({"compressed":true, "data":"@@@@"})"},
        {"Base64 of no GZip", R"({"compressed":true, "data":"bm90IGd6aXA="})"},
        {"GZip of no JSON", R"({"compressed":true, "data":")" + Gzip64("progress=5") + "\"}"},
        {"GZip of an array", R"({"compressed":true, "data":")" + Gzip64("[5]") + "\"}"},
        {"bad number inside",
         R"({"compressed":true, "data":")" + Gzip64(R"({"progress_manager_level":1.2.3})") + "\"}"},
        {"inflates too far", R"({"compressed":true, "data":")" + bomb + "\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous row stored, so each row starts with the damaged entry alone.
        prefs.DeleteAll();
        prefs.SetString(GAMEPLAY, c.text);
        {
            // The inner block limits the capture to the load, which must log exactly one error,
            // however deep in the layers the fault lies.
            eng::LogCapture log;
            Restart();
            EXPECT_EQ(log.Count(eng::LogLevel::Error), 1);
            EXPECT_TRUE(log.Contains(GAMEPLAY));
        }
        EXPECT_TRUE(store->GetBucketByStorageKey(GAMEPLAY)->LoadFailed());
        // The bucket is still usable after a failed load: its keys stay registered and read as
        // defaults.
        EXPECT_EQ(store->GetInt("progress_manager_level", {}, 42), 42);

        // Saving other buckets leaves the unreadable text as it was.
        store->SetInt("stats_boot_count", {}, 3);
        store->Save();
        EXPECT_EQ(prefs.GetString(GAMEPLAY), c.text);
        Restart();
        EXPECT_EQ(prefs.GetString(GAMEPLAY), c.text);

        // This store keeps nothing aside (it is in memory), so the text is the only copy: the
        // bucket's values of this run stay in memory, its own save leaves the text as it was,
        // and the run counts a failed save (once a load).
        EXPECT_TRUE(store->GetBucketByStorageKey(GAMEPLAY)->KeepsStoredText());
        // The number is taken here and compared later, not expected as a fixed value, because only
        // its growth during the next save matters.
        const int failures = prefs.SaveFailures();
        EXPECT_GE(failures, 1);
        store->SetInt("progress_manager_level", {}, 5);
        // Save still returns true although this bucket was held back. The failure was already
        // counted at load time and must not be counted again.
        EXPECT_TRUE(store->Save());
        EXPECT_EQ(store->GetInt("progress_manager_level", {}, 0), 5);
        EXPECT_EQ(prefs.GetString(GAMEPLAY), c.text);
        EXPECT_EQ(prefs.SaveFailures(), failures);
    }
}

TEST_F(SaveDataTest, ListsAndDictionariesRoundTrip) {
    const std::vector<int> ints{1, -2, 2147483647};
    // Includes the largest 64-bit value, which would lose its last digits if it passed through a
    // double.
    const std::vector<std::int64_t> longs{std::numeric_limits<std::int64_t>::max(), -3};
    // 3.0f is stored as a whole number, so reading the list back needs the same conversion from
    // integer that GetFloat does.
    const std::vector<float> floats{0.5f, 3.0f, -1e-3f};
    const std::vector<bool> bools{true, false};
    // Covers an empty string, a multi-byte UTF-8 character and a quote that has to be escaped.
    const std::vector<std::string> texts{"a", "", "\xE2\x82\xAC\""};
    const std::map<std::string, int> byName{{"spray", 3}, {"coins", 1}};
    const std::map<int, std::string> byLevel{{0, "duck"}, {7, "car"}};
    store->SetList("sample_ley", "ints", ints);
    store->SetList("sample_ley", "longs", longs);
    store->SetList("sample_ley", "floats", floats);
    // The element type is spelled out because it cannot be deduced from a braced list.
    store->SetList<bool>("sample_ley", "bools", {true, false});
    store->SetList("sample_ley", "texts", texts);
    store->SetDictionary("sample_ley", "byName", byName);
    store->SetDictionary("sample_ley", "byLevel", byLevel);
    SaveAndRestart();
    EXPECT_EQ(store->GetList<int>("sample_ley", "ints"), ints);
    EXPECT_EQ(store->GetList<std::int64_t>("sample_ley", "longs"), longs);
    EXPECT_EQ(store->GetList<float>("sample_ley", "floats"), floats);
    EXPECT_EQ(store->GetList<bool>("sample_ley", "bools"), (std::vector<bool>{true, false}));
    EXPECT_EQ(store->GetList<std::string>("sample_ley", "texts"), texts);
    EXPECT_EQ((store->GetDictionary<std::string, int>("sample_ley", "byName")), byName);
    EXPECT_EQ((store->GetDictionary<int, std::string>("sample_ley", "byLevel")), byLevel);

    const JsonTable stored = StoredTable("BUCKET_GAMEPLAY");
    // A list is wrapped in an object under "savedList". A dictionary becomes two parallel arrays
    // in which position i of "key" belongs to position i of "value", so integer keys work although
    // JSON object names must be strings.
    EXPECT_EQ(JsonSerializer::JsonEncode(stored.at("sample_leyints")), R"({"savedList":[1, -2, 2147483647]})");
    EXPECT_EQ(JsonSerializer::JsonEncode(stored.at("sample_leybyName")),
              R"({"key":["coins", "spray"], "value":[1, 3]})");

    // A missing list is simply empty and not an error, so this is read before the log capture
    // starts.
    EXPECT_TRUE(store->GetList<int>("sample_ley", "missing").empty());
    eng::LogCapture log;
    EXPECT_TRUE(store->GetList<int>("sample_ley", "texts").empty()) << "wrong element type";
    EXPECT_TRUE((store->GetDictionary<std::string, int>("sample_ley", "ints").empty())) << "wrong shape";
    store->SetInt("sample_ley", "plain", 1);
    EXPECT_TRUE(store->GetList<int>("sample_ley", "plain").empty());
    // One error for each wrong read: elements of another type, a list read as a dictionary, and a
    // plain int read as a list.
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 3);
}

TEST_F(SaveDataTest, ServerDataFillsOnlyMissingKeys) {
    store->SetInt("progress_manager_level", {}, 4);
    // Saving first clears the changed flag, so the check after the merge shows that the merge
    // itself set it.
    store->Save();
    BucketBase* bucket = store->GetBucketByStorageKey(GAMEPLAY);
    bucket->KeysToIgnoreOnServerLoad().insert("while_away_time_stamp");
    const std::string inner = R"({"progress_manager_level":9, "simple_bank_money":"100", "while_away_time_stamp":5})";
    JsonTable compressedDoc;
    compressedDoc.emplace("compressed", JsonValue(true));
    compressedDoc.emplace("data", JsonValue(Gzip64(inner)));
    // Merges three server values: the level is skipped because a local 4 exists, the money is
    // added, and the time stamp is skipped because its key is in the ignore set.
    bucket->HandleServerData(compressedDoc);
    EXPECT_TRUE(bucket->NeedsSaveToDisk());
    EXPECT_EQ(store->GetInt("progress_manager_level", {}, 0), 4) << "local values win";
    EXPECT_EQ(store->GetLong("simple_bank_money", {}, 0), 100);
    EXPECT_EQ(store->GetInt("while_away_time_stamp", {}, -1), -1) << "ignored key";

    BucketBase* audio = store->GetBucketByStorageKey("Audio");
    // The server document may also be a bare table with no "compressed" member, in which case its
    // entries are merged directly.
    JsonTable plainDoc;
    plainDoc.emplace("SFX_ENABLED", JsonValue(std::int32_t{0}));
    audio->HandleServerData(plainDoc);
    EXPECT_FALSE(store->GetBool("SFX_ENABLED", {}, true));

    JsonTable server;
    server.emplace("progress_manager_level", JsonValue(std::int32_t{9}));
    server.emplace("simple_bank_money", JsonValue(std::int32_t{9}));
    // The two parts join into "progress_manager_level". The server's 9 is larger than the local 4,
    // so it is taken over, which makes the same comparison fail the second time.
    EXPECT_TRUE(bucket->CompareKeysGreater(server, "progress_manager_", "level"));
    EXPECT_EQ(store->GetInt("progress_manager_level", {}, 0), 9);
    EXPECT_FALSE(bucket->CompareKeysGreater(server, "progress_manager_level", "")) << "not larger";
    // The local amount is the text "100" merged above, and text is not compared with the server's
    // integer.
    EXPECT_FALSE(bucket->CompareKeysGreater(server, "simple_bank_money", "")) << "local is text";
}

// Random damage to a good stored document must never crash the loader, and every rejection says
// why.
TEST_F(SaveDataTest, DamagedDocumentsAreRejectedCleanly) {
    store->SetLong("simple_bank_money", {}, 12345678901234);
    store->SetInt("upgrade_manager_upgrade", "upgrade_spray", 3);
    store->Save();
    const std::string good = prefs.GetString(GAMEPLAY);
    std::optional<JsonValue> doc = JsonSerializer::JsonDecode(good);
    ASSERT_TRUE(doc);
    // Unpacked only as far as the compressed bytes, so that damage can be placed inside the GZip
    // data while Base64 and the outer JSON stay valid.
    const std::string payload = Compression::Base64Decode(doc->AsTable().at("data").AsString()).value();

    // The fixed seed gives the same damage on every run, so a failure can be repeated.
    std::mt19937 random(1234);
    int rejected = 0;
    for (int i = 0; i < 3000; ++i) {
        // Alternate between damaging the outer text and damaging the compressed payload.
        std::string text;
        if (i % 2 == 0) {
            text = good;
            // Only even i get here, so i % 4 is 0 or 2 and one or three bytes are overwritten.
            // Multiples of 14 are also cut short at a random length.
            for (int k = 0; k < 1 + i % 4; ++k) text[random() % text.size()] = static_cast<char>(random());
            if (i % 7 == 0) text.resize(random() % text.size());
        } else {
            std::string bytes = payload;
            for (int k = 0; k < 1 + i % 3; ++k) bytes[random() % bytes.size()] = static_cast<char>(random());
            if (i % 5 == 1) bytes.resize(random() % bytes.size());
            text = R"({"compressed":true, "data":")" + Compression::Base64Encode(bytes) + "\"}";
        }
        std::string error;
        std::optional<JsonTable> table = BucketBase::DecodeStoredText(text, error);
        // Not every damaged text has to be refused, since a changed byte can leave a document that
        // still decodes. What is required is that a refusal carries a reason.
        if (!table) {
            ++rejected;
            EXPECT_FALSE(error.empty()) << text;
        }
    }
    // More than half of the 3000 attempts must be refused, which guards against a decoder that
    // accepts nearly anything.
    EXPECT_GT(rejected, 1500);
}

// A table that cannot be written keeps the last stored copy and stays dirty.
TEST_F(SaveDataTest, UnwritableTableKeepsTheStoredCopy) {
    // Deriving from the bucket base gives access to its protected table and flag. The probe
    // belongs to no manager, so the test calls SaveToDisk on it directly.
    class Probe : public BucketBase {
    public:
        std::string GetBucketKey() const override { return "BUCKET_PROBE"; }
        void Poison() {
            // Writes straight into the table because the float setters refuse NaN. The flag is
            // then set by hand, since this route skips the code that would normally do it.
            m_data.insert_or_assign("bad", JsonValue(std::numeric_limits<float>::quiet_NaN()));
            m_needsSaveToDisk = true;
        }
    } probe;
    probe.SetValue("good", JsonValue(std::int32_t{1}));
    ASSERT_TRUE(probe.SaveToDisk());
    const std::string stored = prefs.GetString("BUCKET_PROBE");
    ASSERT_FALSE(stored.empty());
    probe.Poison();
    eng::LogCapture log;
    EXPECT_FALSE(probe.SaveToDisk());
    EXPECT_TRUE(log.Contains("BUCKET_PROBE"));
    EXPECT_EQ(prefs.GetString("BUCKET_PROBE"), stored);
    // Staying marked as changed means that a later save tries again, so the values in memory are
    // not forgotten.
    EXPECT_TRUE(probe.NeedsSaveToDisk());
}

// A provider whose buckets collide with the package's own.
class CollidingProject : public PLCore::SaveDataInterface {
public:
    // Repeats the key of the package's audio bucket, so both would read and write the same stored
    // entry.
    class SecondAudio : public BucketBase {
    public:
        std::string GetBucketKey() const override { return "Audio"; }
        void AddKeys(PLCore::KeyBucketMap& map) override { RegisterKey(map, "second_audio_key"); }
    };
    // Has a bucket key of its own but claims one item key that already has an owner, next to one
    // that is free.
    class Thief : public BucketBase {
    public:
        std::string GetBucketKey() const override { return "BUCKET_THIEF"; }
        void AddKeys(PLCore::KeyBucketMap& map) override {
            RegisterKey(map, "haptic_enabled");
            RegisterKey(map, "thief_key");
        }
    };
    // Ownership of the new buckets passes to the caller's list.
    void CreateProjectBuckets(std::vector<std::unique_ptr<BucketBase>>& buckets) override {
        buckets.push_back(std::make_unique<SecondAudio>());
        buckets.push_back(std::make_unique<Thief>());
    }
};

TEST_F(SaveDataTest, CollidingBucketsAndKeysKeepTheFirstOwner) {
    CollidingProject colliding;
    eng::LogCapture log;
    SaveDataManager other;
    other.Initialise(&colliding);
    // The four package buckets plus Thief. SecondAudio is dropped as a whole, so its item key is
    // never registered.
    EXPECT_EQ(other.GetBuckets().size(), 5u);
    EXPECT_EQ(other.GetBucketForKey("second_audio_key"), nullptr) << "the second Audio bucket is ignored";
    EXPECT_EQ(other.GetBucketForKey("haptic_enabled")->GetBucketKey(), "BUCKET_HAPTIC_MANAGER");
    EXPECT_EQ(other.GetBucketForKey("thief_key")->GetBucketKey(), "BUCKET_THIEF");
    EXPECT_TRUE(log.Contains("\"haptic_enabled\""));
    // Only the contested item key is logged as an error; leaving out the duplicate bucket does not
    // add to the count.
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 1);
}

TEST_F(SaveDataTest, StoreWithoutProjectHasOnlyThePackageBuckets) {
    SaveDataManager bare;
    bare.Initialise(nullptr);
    EXPECT_EQ(bare.GetBuckets().size(), 4u);
    eng::LogCapture log;
    // This key comes from a project bucket, so without a project it is unregistered and the write
    // is refused with an error.
    bare.SetInt("progress_manager_level", {}, 1);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 1);
}

// The stored entry is readable with standard tools: JSON, Base64 and GZip from Python.
TEST_F(SaveDataTest, StoredBucketDecodesWithPythonStandardModules) {
    // A nonzero status from this trial command means the interpreter cannot be run, and the test
    // is then skipped instead of failing.
    if (std::system("python3 -c 'pass' > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not available";
    store->SetLong("simple_bank_money", {}, 98765432101234);
    store->SetInt("upgrade_manager_upgrade", "upgrade_spray", 3);
    store->SetBool("upgrade_purchased", "upgrade_coins", true);
    // Accented and quoted text checks that the stored bytes are valid UTF-8 and that the escapes
    // follow standard JSON.
    store->SetString("while_away_time_stamp", "note", "caf\xC3\xA9 \"quoted\"");
    store->Save();

    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("lather_savedata_py_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path entry = dir / "entry.txt";
    const std::filesystem::path script = dir / "decode.py";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before Python opens it.
    std::ofstream(entry, std::ios::binary) << prefs.GetString(GAMEPLAY);
    std::ofstream(script) << R"PY(import base64, gzip, json, sys
doc = json.load(open(sys.argv[1], encoding="utf-8"))
assert doc["compressed"] is True and doc["version"] == "0.0.1.0"
table = json.loads(gzip.decompress(base64.b64decode(doc["data"], validate=True)).decode("utf-8"))
print(table["simple_bank_money"])
print(table["upgrade_manager_upgradeupgrade_spray"])
print(table["upgrade_purchasedupgrade_coins"])
print(table["while_away_time_stampnote"] == "caf\u00e9 \"quoted\"")
)PY";
    // Error output is merged into the pipe, so a Python traceback appears in the failure message.
    // The quotes keep paths with spaces in one piece.
    const std::string command = "python3 '" + script.string() + "' '" + entry.string() + "' 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
        // A failed assert in the script ends it with a nonzero status, which is caught here even
        // if the printed lines look right.
        EXPECT_EQ(pclose(pipe), 0) << output;
    }
    std::filesystem::remove_all(dir);
    // The amount prints as its stored text, the true bool as 1, and the last line is Python's own
    // comparison of the accented string.
    EXPECT_EQ(output, "98765432101234\n3\n1\nTrue\n");
}

}  // namespace
