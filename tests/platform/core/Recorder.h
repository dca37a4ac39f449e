#pragma once
// A component that records its lifecycle calls into a shared journal.
#include <string>
#include <vector>

#include "platform/core/Engine.h"

namespace test {

inline std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

class Recorder : public eng::Component {
public:
    std::string label;
    void Note(const std::string& what) { Journal().push_back(label + "." + what); }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationPause(bool paused) override { Note(paused ? "Pause" : "Resume"); }
    void OnApplicationQuit() override { Note("Quit"); }
};

inline Recorder* AddRecorder(eng::GameObject* o, const std::string& label) {
    // The label must be set before Awake runs, as loaded fields would be.
    auto r = std::make_unique<Recorder>();
    r->label = label;
    return static_cast<Recorder*>(o->AttachComponent(std::move(r)));
}

}  // namespace test
