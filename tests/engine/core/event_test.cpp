// Events: order of callbacks, removal of the first match, and changes made while an event is raised.
#include "engine/core/event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Listener {
  std::vector<std::string>* log;
  std::string name;
  engine::Event<int>* event = nullptr;
  Listener* victim = nullptr;    // unsubscribed from inside the raise
  Listener* newcomer = nullptr;  // subscribed from inside the raise

  void OnValue(int v) {
    log->push_back(name + std::to_string(v));
    if (victim) event->Unsubscribe<&Listener::OnValue>(victim);
    if (newcomer) event->Subscribe<&Listener::OnValue>(newcomer);
  }
  void Other(int v) { log->push_back(name + "other" + std::to_string(v)); }
};

TEST(Event, RaisesInSubscriptionOrderAndNothingWithoutSubscribers) {
  engine::Event<int> e;
  e.Raise(1);  // no subscribers: nothing happens
  std::vector<std::string> log;
  Listener a{&log, "a"}, b{&log, "b"};
  e.Subscribe<&Listener::OnValue>(&b);
  e.Subscribe<&Listener::OnValue>(&a);
  e.Subscribe<&Listener::Other>(&a);
  e.Raise(7);
  EXPECT_EQ(log, (std::vector<std::string>{"b7", "a7", "aother7"}));
  EXPECT_EQ(e.Count(), 3u);
}

TEST(Event, UnsubscribeRemovesOnlyTheFirstMatch) {
  engine::Event<int> e;
  std::vector<std::string> log;
  Listener a{&log, "a"};
  e.Subscribe<&Listener::OnValue>(&a);
  e.Subscribe<&Listener::OnValue>(&a);
  e.Unsubscribe<&Listener::OnValue>(&a);
  e.Unsubscribe<&Listener::Other>(&a);  // not subscribed: nothing happens
  e.Raise(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a1"}));
  EXPECT_EQ(e.Count(), 1u);
}

TEST(Event, ChangesDuringARaise) {
  struct Case {
    const char* what;
    bool removeLater;  // a removes c during the raise
    bool addNew;       // a adds d during the raise
    std::vector<std::string> first, second;
  };
  const Case cases[] = {
      {"removed during raise is not called afterwards", true, false, {"a1", "b1"}, {"a2", "b2"}},
      {"added during raise waits for the next raise",
       false,
       true,
       {"a1", "b1", "c1"},
       {"a2", "b2", "c2", "d2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Event<int> e;
    std::vector<std::string> log;
    Listener a{&log, "a", &e}, b{&log, "b"}, cc{&log, "c"}, d{&log, "d"};
    if (c.removeLater) a.victim = &cc;
    if (c.addNew) a.newcomer = &d;
    e.Subscribe<&Listener::OnValue>(&a);
    e.Subscribe<&Listener::OnValue>(&b);
    e.Subscribe<&Listener::OnValue>(&cc);
    e.Raise(1);
    EXPECT_EQ(log, c.first);
    log.clear();
    e.Raise(2);  // a adds d again here; only the d added in the first raise is called
    EXPECT_EQ(log, c.second);
  }
}

TEST(Event, ASubscriberMayRemoveItselfAndRaiseAgain) {
  engine::Event<int> e;
  std::vector<std::string> log;
  struct Self {
    engine::Event<int>* e;
    std::vector<std::string>* log;
    void Once(int v) {
      log->push_back("once" + std::to_string(v));
      e->Unsubscribe<&Self::Once>(this);
      if (v == 1) e->Raise(2);  // nested raise sees the removal at once
    }
  } s{&e, &log};
  Listener b{&log, "b"};
  e.Subscribe<&Self::Once>(&s);
  e.Subscribe<&Listener::OnValue>(&b);
  e.Raise(1);
  EXPECT_EQ(log, (std::vector<std::string>{"once1", "b2", "b1"}));
  EXPECT_EQ(e.Count(), 1u);
}

}  // namespace
