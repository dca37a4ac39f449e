/*
 * Exercises the global gameplay events: who a send calls and in what order, which subscription an
 * unsubscribe removes, and what happens when the list changes during a send or from several
 * threads. Many tests subscribe Listener objects, fire the matching Send function and compare the
 * shared trace with the expected names. The events outlive a single test and store the addresses
 * of its locals, so the fixture empties them after every test. The typed-argument and threading
 * tests use delegates of their own and leave the globals alone.
 */
#include "core/events/GameplayEvents.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Appends its name to a shared trace each time one of its handlers runs.
struct Listener {
    std::string name;
    // Borrowed pointer: it refers to the fixture's trace, so entries from several listeners land
    // in one list and their relative order can be compared.
    std::vector<std::string>* trace;
    void OnEvent() { trace->push_back(name); }
    // The suffix tells two handlers on the same receiver apart in the trace.
    void OnOther() { trace->push_back(name + ".other"); }
};

class GameplayEventsTest : public ::testing::Test {
protected:
    // Runs after the test body has returned, when subscribed locals are already gone. Clearing
    // here stops the next test's send from calling into dead objects, so a further global event
    // used by these tests has to join this list.
    void TearDown() override {
        for (GameplayEvents::BasicDelegate* e :
             {&GameplayEvents::DummyEvent, &GameplayEvents::FinisedSoapingEvent,
              &GameplayEvents::ObjectFullyCleanedEvent, &GameplayEvents::ObjectLoadedEvent,
              &GameplayEvents::LevelComplete, &GameplayEvents::GameOver, &GameplayEvents::RestartedGame,
              &GameplayEvents::GameStarted}) {
            e->Clear();
        }
    }
    std::vector<std::string> trace;
};

// An event with no handlers must accept a send, and sending must not add anything to its list.
TEST_F(GameplayEventsTest, SendWithoutSubscribersDoesNothing) {
    EXPECT_TRUE(GameplayEvents::GameStarted.Empty());
    GameplayEvents::SendGameStartedEvent();
    EXPECT_TRUE(GameplayEvents::GameStarted.Empty());
}

// Gives each event one listener named after its table index, then fires the sends one at a time. A
// send wired to the wrong event would show a different index.
TEST_F(GameplayEventsTest, EachSendReachesOnlyItsOwnEvent) {
    struct Case {
        GameplayEvents::BasicDelegate* event;
        void (*send)();
    };
    const Case cases[] = {
        {&GameplayEvents::DummyEvent, &GameplayEvents::SendDummyEvent},
        {&GameplayEvents::FinisedSoapingEvent, &GameplayEvents::SendFinisedSoapingEvent},
        {&GameplayEvents::ObjectFullyCleanedEvent, &GameplayEvents::SendObjectFullyCleanedEvent},
        {&GameplayEvents::ObjectLoadedEvent, &GameplayEvents::SendObjectLoadedEvent},
        {&GameplayEvents::LevelComplete, &GameplayEvents::SendLevelCompleteEvent},
        {&GameplayEvents::GameOver, &GameplayEvents::SendGameOverEvent},
        {&GameplayEvents::RestartedGame, &GameplayEvents::SendRestartGameEvent},
        {&GameplayEvents::GameStarted, &GameplayEvents::SendGameStartedEvent},
    };
    std::vector<Listener> listeners;
    for (std::size_t i = 0; i < std::size(cases); ++i) listeners.push_back({std::to_string(i), &trace});
    // Subscribing waits until the vector is full. Subscribing inside the first loop would let a
    // later push_back reallocate the vector and leave earlier subscriptions pointing at freed
    // memory.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        cases[i].event->Subscribe<&Listener::OnEvent>(&listeners[i]);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        trace.clear();
        cases[i].send();
        // Comparing the whole trace catches missing, extra and misdirected calls at once: case 3
        // must leave exactly {"3"}.
        EXPECT_EQ(trace, std::vector<std::string>{std::to_string(i)}) << "send #" << i;
    }
}

// The list does not merge equal handlers. Two subscriptions of a give two calls, and one
// unsubscribe takes away just one of them.
TEST_F(GameplayEventsTest, DuplicateSubscriptionsRunOncePerSubscription) {
    Listener a{"a", &trace};
    auto& e = GameplayEvents::LevelComplete;
    e.Subscribe<&Listener::OnEvent>(&a);
    e.Subscribe<&Listener::OnEvent>(&a);
    GameplayEvents::SendLevelCompleteEvent();
    EXPECT_EQ(trace, (std::vector<std::string>{"a", "a"}));

    trace.clear();
    e.Unsubscribe<&Listener::OnEvent>(&a);
    GameplayEvents::SendLevelCompleteEvent();
    EXPECT_EQ(trace, std::vector<std::string>{"a"});
}

TEST_F(GameplayEventsTest, HandlerEqualityIsReceiverAndOperation) {
    Listener a{"a", &trace};
    Listener b{"b", &trace};
    auto& e = GameplayEvents::ObjectLoadedEvent;
    e.Subscribe<&Listener::OnEvent>(&a);
    e.Subscribe<&Listener::OnOther>(&a);
    e.Subscribe<&Listener::OnEvent>(&b);

    // Same operation on another receiver, and another operation on the same receiver, are
    // different handlers: nothing of a's OnEvent subscription may go.
    e.Unsubscribe<&Listener::OnOther>(&b);
    // The list is a.OnEvent, a.OnOther, b.OnEvent at this point. Only the first entry matches both
    // receiver and method, which leaves "a.other" and "b" in their original order.
    e.Unsubscribe<&Listener::OnEvent>(&a);
    GameplayEvents::SendObjectLoadedEvent();
    EXPECT_EQ(trace, (std::vector<std::string>{"a.other", "b"}));
}

TEST_F(GameplayEventsTest, UnsubscribeRemovesTheLastEqualSubscription) {
    Listener a{"a", &trace};
    Listener b{"b", &trace};
    auto& e = GameplayEvents::FinisedSoapingEvent;
    e.Subscribe<&Listener::OnEvent>(&a);
    e.Subscribe<&Listener::OnEvent>(&b);
    e.Subscribe<&Listener::OnEvent>(&a);
    // The list is a, b, a. Removing the last match leaves a, b; removing the first would leave b,
    // a, so the order of the trace shows which one went.
    e.Unsubscribe<&Listener::OnEvent>(&a);
    GameplayEvents::SendFinisedSoapingEvent();
    EXPECT_EQ(trace, (std::vector<std::string>{"a", "b"}));
}

// An unsubscribe without a match is a harmless no-op, both on an empty list and on one holding a
// different receiver.
TEST_F(GameplayEventsTest, UnsubscribingAnAbsentHandlerLeavesTheListAlone) {
    Listener a{"a", &trace};
    Listener stranger{"x", &trace};
    auto& e = GameplayEvents::GameStarted;
    e.Unsubscribe<&Listener::OnEvent>(&stranger);  // on an empty list
    e.Subscribe<&Listener::OnEvent>(&a);
    e.Unsubscribe<&Listener::OnEvent>(&stranger);
    EXPECT_EQ(e.Count(), 1u);
    GameplayEvents::SendGameStartedEvent();
    EXPECT_EQ(trace, std::vector<std::string>{"a"});
}

// A handler that changes the list of the event it is being called for.
struct Meddler {
    std::vector<std::string>* trace;
    Listener* victim;
    Listener* newcomer;
    void OnEvent() {
        trace->push_back("meddler");
        if (victim) GameplayEvents::ObjectFullyCleanedEvent.Unsubscribe<&Listener::OnEvent>(victim);
        if (newcomer) GameplayEvents::ObjectFullyCleanedEvent.Subscribe<&Listener::OnEvent>(newcomer);
        // Clearing both pointers limits the change to the first call. Without it the second send
        // would subscribe the newcomer once more.
        victim = nullptr;
        newcomer = nullptr;
    }
};

// The first send works through the list as it was at the start: victim still runs although meddler
// has just removed it, and newcomer does not run yet. A receiver unsubscribed during a send must
// therefore stay alive until that send ends.
TEST_F(GameplayEventsTest, ChangesDuringASendApplyFromTheNextSend) {
    Listener victim{"victim", &trace};
    Listener newcomer{"newcomer", &trace};
    Meddler meddler{&trace, &victim, &newcomer};
    auto& e = GameplayEvents::ObjectFullyCleanedEvent;
    e.Subscribe<&Meddler::OnEvent>(&meddler);
    e.Subscribe<&Listener::OnEvent>(&victim);

    GameplayEvents::SendObjectFullyCleanedEvent();
    EXPECT_EQ(trace, (std::vector<std::string>{"meddler", "victim"}));

    trace.clear();
    GameplayEvents::SendObjectFullyCleanedEvent();
    EXPECT_EQ(trace, (std::vector<std::string>{"meddler", "newcomer"}));
}

// The first send calls the handler, which removes itself; the second finds an empty list, so the
// count stays at 1.
TEST_F(GameplayEventsTest, HandlerMayUnsubscribeItselfDuringTheSend) {
    struct Once {
        int calls = 0;
        void OnEvent() {
            ++calls;
            GameplayEvents::GameOver.Unsubscribe<&Once::OnEvent>(this);
        }
    } once;
    GameplayEvents::GameOver.Subscribe<&Once::OnEvent>(&once);
    GameplayEvents::SendGameOverEvent();
    GameplayEvents::SendGameOverEvent();
    EXPECT_EQ(once.calls, 1);
    EXPECT_TRUE(GameplayEvents::GameOver.Empty());
}

// The listeners of GameStarted in the game: player controller, cleaning target, two cannons.
TEST_F(GameplayEventsTest, GameStartedReachesEveryListenerInOneSend) {
    struct PlayerController {
        int state = 0;
        void OnGameStarted() { state = 1; }
    } player;
    struct CleaningTarget {
        bool soaping = false;
        void OnGameStarted() { soaping = true; }
    } target;
    struct SudsCannon {
        int entered = 0;
        void OnGameStarted() { ++entered; }
    } left, right;
    // One list holds receivers of unrelated types. The two cannons share type and method and
    // differ only by address, yet each must be called exactly once.
    auto& e = GameplayEvents::GameStarted;
    e.Subscribe<&PlayerController::OnGameStarted>(&player);
    e.Subscribe<&CleaningTarget::OnGameStarted>(&target);
    e.Subscribe<&SudsCannon::OnGameStarted>(&left);
    e.Subscribe<&SudsCannon::OnGameStarted>(&right);

    GameplayEvents::SendGameStartedEvent();
    EXPECT_EQ(player.state, 1);
    EXPECT_TRUE(target.soaping);
    EXPECT_EQ(left.entered, 1);
    EXPECT_EQ(right.entered, 1);
}

TEST_F(GameplayEventsTest, TypedListsPassTheirArgument) {
    GameplayEvents::StringDelegate texts;
    GameplayEvents::LongDelegate longs;
    struct Sink {
        std::string text;
        std::int64_t value = 0;
        void OnText(const std::string& t) { text += t; }
        void OnLong(std::int64_t v) { value += v; }
    } sink;
    texts.Subscribe<&Sink::OnText>(&sink);
    longs.Subscribe<&Sink::OnLong>(&sink);
    texts.Invoke("suds");
    // 1 << 40 needs more than 32 bits, so an argument narrowed on the way would arrive as 0. Since
    // the sink adds up what it gets, a repeated call would show as well.
    longs.Invoke(std::int64_t{1} << 40);
    EXPECT_EQ(sink.text, "suds");
    EXPECT_EQ(sink.value, std::int64_t{1} << 40);
}

void FreeHandler() {}

TEST_F(GameplayEventsTest, FreeFunctionHandlersCompareByFunction) {
    auto& e = GameplayEvents::RestartedGame;
    // A free function has no receiver, so two handlers built separately from the same function
    // must compare equal for the removal to work.
    e.Subscribe(GameplayEvents::BasicDelegate::Handler::Of<&FreeHandler>());
    e.Unsubscribe(GameplayEvents::BasicDelegate::Handler::Of<&FreeHandler>());
    EXPECT_TRUE(e.Empty());
}

// Subscribe and unsubscribe replace the list with compare-and-swap: concurrent writers must not
// lose each other's changes.
TEST_F(GameplayEventsTest, ConcurrentSubscribersLoseNoChange) {
    GameplayEvents::IntDelegate e;
    constexpr int THREADS = 4;
    constexpr int PER_THREAD = 300;
    struct Counter {
        std::atomic<int>* hits;
        void On(int) { hits->fetch_add(1); }
    };
    std::atomic<int> hits{0};
    // Sized in full before the threads start, so the element addresses stay valid. Every
    // subscription has its own Counter, so an unsubscribe can match only the entry its own thread
    // added.
    std::vector<Counter> counters(THREADS * PER_THREAD, Counter{&hits});
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([&, t] {
            for (int i = 0; i < PER_THREAD; ++i) e.Subscribe<&Counter::On>(&counters[t * PER_THREAD + i]);
            // Removes the even indices, 150 of 300 per thread, so 600 of the 1200 subscriptions
            // remain after the join.
            for (int i = 0; i < PER_THREAD; i += 2) e.Unsubscribe<&Counter::On>(&counters[t * PER_THREAD + i]);
            e.Invoke(0);
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(e.Count(), static_cast<std::size_t>(THREADS * PER_THREAD / 2));
    // The invokes inside the threads hit a number of handlers that depends on timing, so the
    // counter restarts before the one exact check.
    hits = 0;
    e.Invoke(7);
    EXPECT_EQ(hits.load(), THREADS * PER_THREAD / 2);
}

}  // namespace
