#pragma once
// What the cleaning loop asks of the level it is played in: the target in play, the share of
// its suds to wash off, and the end of the clean object's spin. The level flow sits above the
// cleaning loop and answers these; it names the instance that answers with SetFinder when its
// code is loaded, so the cleaning code never includes it.
namespace eng {
class Asset;
}
class CleaningTarget;

class CleaningLevel {
public:
    using Finder = CleaningLevel* (*)();

    // The level flow in play; none when no level flow is part of the program or the scene.
    static CleaningLevel* Current() { return s_finder ? s_finder() : nullptr; }
    static void SetFinder(Finder finder) { s_finder = finder; }

    // The target spawned for the current level; none between levels.
    virtual CleaningTarget* ActiveCleaningTarget() const = 0;
    // The current level's data asset, with `completion` set to the share of its soaped suds that
    // must go for the object to count as clean; none (and `completion` untouched) without a
    // playable level.
    virtual const eng::Asset* ActiveLevelCompletion(float& completion) const = 0;
    // The clean object's end sequence has finished.
    virtual void ObjectFullyCleaned() = 0;

protected:
    ~CleaningLevel() = default;

private:
    static inline Finder s_finder = nullptr;
};
