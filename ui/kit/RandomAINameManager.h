#pragma once
// Names for computer-controlled entrants, from two fixed lists: the full list (255 names: male
// and female given names in Latin script, Chinese characters, hiragana and hangul, and
// nicknames) and the restricted list (170 names: its Latin-script names only, for fonts without
// those scripts). Both getters walk the lists from one shared index and wrap around; without a
// shuffle the names come in list order, "Aiden" first.
#include <string>
#include <vector>

namespace PLGameplay {

class RandomAINameManager {
public:
    RandomAINameManager() = delete;

    // Reseeds the engine's random generator when newSeed > 0, then shuffles both lists in place
    // (each item moves: j is drawn from 0 to i - 1).
    static void ShuffleList(int newSeed);
    static std::string GetRandomName();
    static std::string GetRandomNameRestricted();

    static const std::vector<std::string>& NameList() { return m_nameList; }
    static const std::vector<std::string>& NameListRestricted() { return m_nameListRestricted; }
    static int CurrentIndex() { return m_currentIndex; }

    // The lists in their fixed order and the index at 0, as at start-up.
    static void ResetForTests();

private:
    static int m_currentIndex;
    static std::vector<std::string> m_nameList;
    static std::vector<std::string> m_nameListRestricted;
};

}  // namespace PLGameplay
