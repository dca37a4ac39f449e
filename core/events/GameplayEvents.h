#pragma once
// The gameplay event hub: components announce the phases of a level here without holding
// references to each other. Subscribe at creation (suds: when enabled), unsubscribe with an
// equal handler at destruction (suds: when disabled).
//
//   GameplayEvents::GameStarted.Subscribe<&PlayerController::OnGameStarted>(this);
//   GameplayEvents::SendGameStartedEvent();
#include <cstdint>
#include <string>

#include "core/events/EventList.h"

class GameplayEvents {
public:
    GameplayEvents() = delete;

    using BasicDelegate = PLCore::EventList<>;
    using IntDelegate = PLCore::EventList<int>;
    using StringDelegate = PLCore::EventList<const std::string&>;
    using BoolDelegate = PLCore::EventList<bool>;
    using FloatDelegate = PLCore::EventList<float>;
    using LongDelegate = PLCore::EventList<std::int64_t>;

    static BasicDelegate DummyEvent;               // placeholder; nothing sends or hears it
    static BasicDelegate FinisedSoapingEvent;      // soaping time used up; washing may begin
    static BasicDelegate ObjectFullyCleanedEvent;  // enough suds destroyed: the object is clean
    static BasicDelegate ObjectLoadedEvent;        // a new target spawned and had a frame to set up
    static BasicDelegate LevelComplete;            // end sequence done, level-complete screen up
    static BasicDelegate GameOver;                 // nothing sends or hears it
    static BasicDelegate RestartedGame;            // nothing sends or hears it
    static BasicDelegate GameStarted;              // the player left the start screen

    static void SendDummyEvent() { DummyEvent.Invoke(); }
    static void SendFinisedSoapingEvent() { FinisedSoapingEvent.Invoke(); }
    static void SendObjectFullyCleanedEvent() { ObjectFullyCleanedEvent.Invoke(); }
    static void SendObjectLoadedEvent() { ObjectLoadedEvent.Invoke(); }
    static void SendLevelCompleteEvent() { LevelComplete.Invoke(); }
    static void SendGameOverEvent() { GameOver.Invoke(); }
    static void SendRestartGameEvent() { RestartedGame.Invoke(); }
    static void SendGameStartedEvent() { GameStarted.Invoke(); }
};
