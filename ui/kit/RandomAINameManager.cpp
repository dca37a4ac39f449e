/*
 * Hands out names one after another from two fixed tables, a full one in several scripts and a
 * shorter one in Latin letters only. The tables are copied into static lists, ShuffleList reorders
 * those copies in place, and each getter returns the entry at a cursor and moves the cursor on.
 * The getters draw nothing at random: without a shuffle, names come in table order. Both share one
 * cursor, so a call to one also changes what the other returns next.
 */
#include "ui/kit/RandomAINameManager.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Random.h"

namespace PLGameplay {

namespace {

// Male given names (62), in Chinese characters (20), in hiragana (11), in hangul (10), male
// nicknames (24); the same five groups of female names (61, 20, 11, 10, 24); two more names.
const std::array<const char*, 255> kNames = {{
    "Aiden",  "Adam",     "Alan",   "Albert", "Alex",    "Andrew",  "Anthony",  "Arthur", "Ben",    "Blake",   "Brian",
    "Bruno",  "Caleb",    "Carl",   "Carlos", "Charles", "Chris",   "Daniel",   "David",  "Dennis", "Diego",   "Dylan",
    "Edward", "Eric",     "Ethan",  "Felix",  "Frank",   "Gabriel", "George",   "Henry",  "Hugo",   "Isaac",   "Ivan",
    "Jack",   "Jacob",    "James",  "Jason",  "Joel",    "John",    "Jonas",    "Jose",   "Kevin",  "Leo",     "Liam",
    "Lucas",  "Luis",     "Marco",  "Mark",   "Martin",  "Max",     "Michael",  "Nathan", "Noah",   "Oliver",  "Oscar",
    "Paul",   "Peter",    "Robert", "Samuel", "Simon",   "Thomas",  "Victor",   "伟",     "强",     "磊",      "军",
    "洋",     "勇",       "杰",     "涛",     "明",      "超",      "刚",       "平",     "辉",     "鹏",      "华",
    "飞",     "鑫",       "波",     "斌",     "宇",      "たろう",  "けんた",   "しょう", "ゆうと", "はると",  "そうた",
    "りく",   "ひろし",   "まこと", "だいき", "かいと",  "민준",    "서준",     "도윤",   "예준",   "시우",    "하준",
    "주원",   "지호",     "지후",   "준서",   "Ace",     "Blaze",   "Buzz",     "Chip",   "Duke",   "Flash",   "Gizmo",
    "Hawk",   "Jet",      "Kid",    "Lucky",  "Moose",   "Nitro",   "Ozzy",     "Punch",  "Rex",    "Rocky",   "Scout",
    "Slim",   "Sparky",   "Tank",   "Turbo",  "Wolf",    "Zippy",   "Abby",     "Alice",  "Amanda", "Amelia",  "Anna",
    "Ava",    "Bella",    "Carla",  "Chloe",  "Clara",   "Daisy",   "Diana",    "Elena",  "Ella",   "Emily",   "Emma",
    "Eva",    "Fiona",    "Grace",  "Hannah", "Helen",   "Holly",   "Irene",    "Iris",   "Isabel", "Jade",    "Jane",
    "Julia",  "Kate",     "Laura",  "Lena",   "Lily",    "Lucy",    "Luna",     "Maria",  "Marta",  "Maya",    "Mia",
    "Nadia",  "Nina",     "Nora",   "Olivia", "Paula",   "Rachel",  "Rita",     "Rosa",   "Ruby",   "Sara",    "Sofia",
    "Sophie", "Stella",   "Susan",  "Tara",   "Tina",    "Vera",    "Victoria", "Wendy",  "Yara",   "Zara",    "Zoe",
    "Lisa",   "芳",       "娜",     "敏",     "静",      "丽",      "艳",       "娟",     "霞",     "秀英",    "婷",
    "雪",     "琳",       "慧",     "颖",     "倩",      "洁",      "玲",       "燕",     "红",     "晶",      "さくら",
    "ゆい",   "あおい",   "はな",   "ひなた", "めい",    "りん",    "みお",     "ゆな",   "えま",   "こはる",  "서연",
    "서윤",   "지우",     "하윤",   "민서",   "하은",    "지유",    "윤서",     "채원",   "수아",   "Bubbles", "Cookie",
    "Dolly",  "Fizz",     "Ginger", "Honey",  "Jazzy",   "Kiki",    "Lulu",     "Minnie", "Missy",  "Peaches", "Pepper",
    "Pixie",  "Princess", "Rosie",  "Sassy",  "Skye",    "Sunny",   "Sugar",    "Tiny",   "Trixie", "Twinkle", "Ziggy",
    "Robin",  "Sam",
}};

// The Latin-script names in the same order, less the first three male nicknames.
const std::array<const char*, 170> kNamesRestricted = {{
    "Aiden",  "Adam",    "Alan",   "Albert", "Alex",     "Andrew",  "Anthony",  "Arthur", "Ben",    "Blake",  "Brian",
    "Bruno",  "Caleb",   "Carl",   "Carlos", "Charles",  "Chris",   "Daniel",   "David",  "Dennis", "Diego",  "Dylan",
    "Edward", "Eric",    "Ethan",  "Felix",  "Frank",    "Gabriel", "George",   "Henry",  "Hugo",   "Isaac",  "Ivan",
    "Jack",   "Jacob",   "James",  "Jason",  "Joel",     "John",    "Jonas",    "Jose",   "Kevin",  "Leo",    "Liam",
    "Lucas",  "Luis",    "Marco",  "Mark",   "Martin",   "Max",     "Michael",  "Nathan", "Noah",   "Oliver", "Oscar",
    "Paul",   "Peter",   "Robert", "Samuel", "Simon",    "Thomas",  "Victor",   "Chip",   "Duke",   "Flash",  "Gizmo",
    "Hawk",   "Jet",     "Kid",    "Lucky",  "Moose",    "Nitro",   "Ozzy",     "Punch",  "Rex",    "Rocky",  "Scout",
    "Slim",   "Sparky",  "Tank",   "Turbo",  "Wolf",     "Zippy",   "Abby",     "Alice",  "Amanda", "Amelia", "Anna",
    "Ava",    "Bella",   "Carla",  "Chloe",  "Clara",    "Daisy",   "Diana",    "Elena",  "Ella",   "Emily",  "Emma",
    "Eva",    "Fiona",   "Grace",  "Hannah", "Helen",    "Holly",   "Irene",    "Iris",   "Isabel", "Jade",   "Jane",
    "Julia",  "Kate",    "Laura",  "Lena",   "Lily",     "Lucy",    "Luna",     "Maria",  "Marta",  "Maya",   "Mia",
    "Nadia",  "Nina",    "Nora",   "Olivia", "Paula",    "Rachel",  "Rita",     "Rosa",   "Ruby",   "Sara",   "Sofia",
    "Sophie", "Stella",  "Susan",  "Tara",   "Tina",     "Vera",    "Victoria", "Wendy",  "Yara",   "Zara",   "Zoe",
    "Lisa",   "Bubbles", "Cookie", "Dolly",  "Fizz",     "Ginger",  "Honey",    "Jazzy",  "Kiki",   "Lulu",   "Minnie",
    "Missy",  "Peaches", "Pepper", "Pixie",  "Princess", "Rosie",   "Sassy",    "Skye",   "Sunny",  "Sugar",  "Tiny",
    "Trixie", "Twinkle", "Ziggy",  "Robin",  "Sam",
}};

// Each array's declared size must equal its number of entries. A size that is too large compiles,
// but fills the rest with null pointers, from which no std::string may be built.
template <size_t N>
std::vector<std::string> ToList(const std::array<const char*, N>& names) {
    return std::vector<std::string>(names.begin(), names.end());
}

// Swaps each position, from the last down to the second, with an earlier one. For A, B, C the last
// place swaps with 0 or 1, then place 1 with 0, giving B, C, A or C, A, B. A second shuffle starts
// from that result, so it can bring names back to their table places.
void Shuffle(std::vector<std::string>& list) {
    // The test reads i before lowering it, so the body sees size - 1 down to 1. Lists of zero or
    // one entry skip the body.
    for (size_t i = list.size(); i-- > 1;) {
        // j from 0 to i - 1: an item never stays where it is.
        const size_t j = static_cast<size_t>(eng::Random::Range(0, static_cast<int>(i)));
        std::swap(list[i], list[j]);
    }
}

}  // namespace

// Position of the next name, used for both lists although their lengths differ.
int RandomAINameManager::m_currentIndex = 0;
// Filled during static initialization, so static initializers in other sources must not ask for
// names: the lists may still be empty then.
std::vector<std::string> RandomAINameManager::m_nameList = ToList(kNames);
std::vector<std::string> RandomAINameManager::m_nameListRestricted = ToList(kNamesRestricted);

// Reorders the lists from their present order, so a seed repeats a result only from the same
// starting order. The cursor is not reset; dealing goes on at the same position in the new order.
void RandomAINameManager::ShuffleList(int newSeed) {
    // Zero and negative values do not seed: the shuffle then continues from the generator's
    // current state.
    if (newSeed > 0) eng::Random::InitState(static_cast<std::uint64_t>(newSeed));
    Shuffle(m_nameList);
    // Shuffled second, after the full list has made its 254 draws. Changing the length of the full
    // table therefore also changes this list's order for a given seed.
    Shuffle(m_nameListRestricted);
}

// Each name comes up once in 255 calls, provided nothing else moves the cursor or reorders the
// list in between.
std::string RandomAINameManager::GetRandomName() {
    const int count = static_cast<int>(m_nameList.size());
    // Brings a cursor outside the list back to the start before it is used as an index.
    if (m_currentIndex < 0 || m_currentIndex >= count) m_currentIndex = 0;
    std::string name = m_nameList[static_cast<size_t>(m_currentIndex)];
    // Wraps after the last entry: from 254 the next position is 0.
    m_currentIndex = m_currentIndex + 1 >= count ? 0 : m_currentIndex + 1;
    return name;
}

std::string RandomAINameManager::GetRandomNameRestricted() {
    // Used as a divisor below, so this list must never be empty.
    const int count = static_cast<int>(m_nameListRestricted.size());
    // The shared index may stand past this shorter list (the other getter moves it up to 254):
    // it is read within the list, and counting goes on from there.
    if (m_currentIndex < 0) m_currentIndex = 0;
    // With 170 names, a cursor of 200 reads entry 30 and leaves 31 behind, so the full list also
    // goes on from 31 and not from 201. A cursor of 169 reads the last entry and wraps to 0.
    const int at = m_currentIndex % count;
    std::string name = m_nameListRestricted[static_cast<size_t>(at)];
    m_currentIndex = at + 1 >= count ? 0 : at + 1;
    return name;
}

// Rebuilds the lists from the tables because shuffling changes them in place. The random generator
// is left alone, so a repeatable order also needs a positive seed in the next ShuffleList call.
void RandomAINameManager::ResetForTests() {
    m_currentIndex = 0;
    m_nameList = ToList(kNames);
    m_nameListRestricted = ToList(kNamesRestricted);
}

}  // namespace PLGameplay
