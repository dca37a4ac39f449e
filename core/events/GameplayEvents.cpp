#include "core/events/GameplayEvents.h"

// Constant-initialised so that a subscription made during another file's static
// initialisation never meets an unconstructed list.

constinit GameplayEvents::BasicDelegate GameplayEvents::DummyEvent;
constinit GameplayEvents::BasicDelegate GameplayEvents::FinisedSoapingEvent;
constinit GameplayEvents::BasicDelegate GameplayEvents::ObjectFullyCleanedEvent;
constinit GameplayEvents::BasicDelegate GameplayEvents::ObjectLoadedEvent;
constinit GameplayEvents::BasicDelegate GameplayEvents::LevelComplete;
constinit GameplayEvents::BasicDelegate GameplayEvents::GameOver;
constinit GameplayEvents::BasicDelegate GameplayEvents::RestartedGame;
constinit GameplayEvents::BasicDelegate GameplayEvents::GameStarted;
