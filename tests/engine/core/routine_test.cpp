// Frame routines: starting runs to the first wait, waits in game and real time under slow motion, stopping,
// the end-of-frame wait, resume order, and ownership by the component.
#include "engine/core/routine.h"

#include <gtest/gtest.h>

#include "app/allocation_counter.h"
#include "support/probe.h"
#include "support/sanitized.h"
#include "support/test_world.h"

namespace {

using engine::Routine;

struct Flag {
  bool* set;
  ~Flag() { *set = true; }
};

class RoutineTest : public ::testing::Test {
 protected:
  RoutineTest() {
    host_ = &w_->CreateObject("Host");
    probe_ = &host_->AddComponent<test::Probe>();
    probe_->logUpdates = false;
  }

  // Records the frame in which the routine got past its wait.
  static Routine WaitThenRecord(engine::World* world, engine::WaitFor wait, uint64_t* resumedAt,
                                bool* began) {
    *began = true;
    co_await wait;
    *resumedAt = world->time().FrameCount();
  }

  test::TestWorld w_{1.0 / 60.0};
  engine::GameObject* host_;
  test::Probe* probe_;
};

TEST_F(RoutineTest, StartRunsToTheFirstWaitAtOnce) {
  uint64_t resumed = 0;
  bool began = false;
  probe_->StartRoutine(WaitThenRecord(&w_.world(), engine::NextFrame(), &resumed, &began));
  EXPECT_TRUE(began);
  EXPECT_EQ(resumed, 0u);
  w_.Step();
  EXPECT_EQ(resumed, w_->time().FrameCount());
}

TEST_F(RoutineTest, WaitsInGameAndRealTimeUnderSlowMotion) {
  struct Case {
    float scale;
    bool realTime;
    double seconds;
    int frames;  // frames after the start until it resumes; -1 never (within 2000 frames)
  };
  const Case cases[] = {
      {1.0f, false, 0.5, 30}, {0.2f, false, 0.5, 150}, {0.0f, false, 0.5, -1},
      {1.0f, true, 0.5, 30},  {0.2f, true, 0.5, 30},   {0.0f, true, 0.5, 30},
      {1.0f, false, 0.0, 1},  {0.0f, false, -1.0, 1},  {1.0f, true, 1.0 / 60.0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << (c.realTime ? " real " : " game ")
                                    << c.seconds);
    test::TestWorld w(1.0 / 60.0);
    auto& p = w->CreateObject("Host").AddComponent<test::Probe>();
    w.Step();  // the clocks are running, as in play
    w->time().SetScale(c.scale);
    w.Step();
    uint64_t resumed = 0;
    bool began = false;
    const uint64_t start = w->time().FrameCount();
    p.StartRoutine(WaitThenRecord(
        &w.world(), c.realTime ? engine::WaitRealSeconds(c.seconds) : engine::WaitGameSeconds(c.seconds),
        &resumed, &began));
    for (int i = 0; i < 2000 && resumed == 0; ++i) w.Step();
    if (c.frames < 0) {
      EXPECT_EQ(resumed, 0u);
    } else {
      EXPECT_EQ(static_cast<int>(resumed - start), c.frames);
    }
  }
}

TEST_F(RoutineTest, StopDropsTheRoutineAtItsWait) {
  bool destroyed = false;
  int passes = 0;
  auto loop = [](bool* d, int* n) -> Routine {
    Flag f{d};
    for (;;) {
      ++*n;
      co_await engine::NextFrame();
    }
  };
  engine::RoutineHandle h = probe_->StartRoutine(loop(&destroyed, &passes));
  w_.Step(3);
  EXPECT_EQ(passes, 4);
  EXPECT_TRUE(w_->routines().IsRunning(h));
  probe_->StopRoutine(h);
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(w_->routines().IsRunning(h));
  w_.Step(3);
  EXPECT_EQ(passes, 4);
  probe_->StopRoutine(h);  // stopping again is harmless
}

TEST_F(RoutineTest, RoutinesResumeInTheOrderTheyStarted) {
  std::vector<int> order;
  auto tagged = [](std::vector<int>* out, int tag, double wait) -> Routine {
    co_await engine::WaitGameSeconds(wait);
    out->push_back(tag);
  };
  // Same resume frame, different wait lengths and kinds: start order decides.
  probe_->StartRoutine(tagged(&order, 1, 0.05));
  probe_->StartRoutine(tagged(&order, 2, 0.0));
  auto& other = w_->CreateObject("Other").AddComponent<test::Probe>();
  other.StartRoutine(tagged(&order, 3, 0.01));
  w_.SetDelta(0.1);
  w_.Step();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(RoutineTest, EndOfFrameResumesAfterLateUpdateOfTheSameFrame) {
  std::vector<std::string>& log = test::ProbeLog();
  probe_->logUpdates = true;
  w_.Step();
  log.clear();
  auto eof = [](test::Probe* p) -> Routine {
    co_await engine::NextFrame();
    p->Log("routine");
    co_await engine::EndOfFrame();
    p->Log("endOfFrame");
  };
  probe_->StartRoutine(eof(probe_));
  w_.Step();
  EXPECT_EQ(log, (std::vector<std::string>{"probe:Update", "probe:routine", "probe:LateUpdate",
                                           "probe:endOfFrame"}));
}

TEST_F(RoutineTest, OwnershipDeactivationDropsDisablingDoesNotDestroyEnds) {
  struct Case {
    const char* what;
    void (*act)(engine::GameObject&, test::Probe&);
    bool dropped;
  };
  const Case cases[] = {
      {"disabling the component keeps it", [](engine::GameObject&, test::Probe& p) { p.SetEnabled(false); },
       false},
      {"deactivating the object drops it", [](engine::GameObject& o, test::Probe&) { o.SetActive(false); },
       true},
      {"removing the object ends it", [](engine::GameObject& o, test::Probe&) { o.world().Destroy(&o); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared before the world: a routine still alive is ended when the world goes, and writes the flag.
    bool destroyed = false;
    auto loop = [](bool* d) -> Routine {
      Flag f{d};
      for (;;) co_await engine::NextFrame();
    };
    test::TestWorld w;
    auto& o = w->CreateObject("Host");
    auto& p = o.AddComponent<test::Probe>();
    p.StartRoutine(loop(&destroyed));
    w.Step();
    c.act(o, p);
    w.Step();
    EXPECT_EQ(destroyed, c.dropped);
    EXPECT_EQ(w->routines().Count(), c.dropped ? 0u : 1u);
  }
}

TEST_F(RoutineTest, ARoutineMayStopItselfOrStartAnother) {
  int inner = 0;
  engine::RoutineHandle self;
  auto child = [](int* n) -> Routine {
    ++*n;
    co_await engine::NextFrame();
    ++*n;
  };
  auto parent = [&](test::Probe* p) -> Routine {
    co_await engine::NextFrame();
    p->StartRoutine(child(&inner));
    p->StopRoutine(self);  // stops the routine that is running now, at its next wait
    co_await engine::NextFrame();
    ADD_FAILURE() << "a stopped routine resumed";
  };
  self = probe_->StartRoutine(parent(probe_));
  w_.Step();
  EXPECT_EQ(inner, 1);
  w_.Step();
  EXPECT_EQ(inner, 2);
  EXPECT_EQ(w_->routines().Count(), 0u);
}

// Under the address sanitizer routine frames are not pooled, so that it sees each one come and go.
constexpr bool kFramesPooled = !test::kAddressSanitized;

// A routine with a larger frame: the locals that live across its wait.
Routine Holding(int* sum) {
  int values[40] = {};
  for (int i = 0; i < 40; ++i) values[i] = i;
  co_await engine::NextFrame();
  for (int v : values) *sum += v;
}

TEST_F(RoutineTest, RoutinesStartedOverAndOverReuseTheirFramesAndStillRunWhole) {
  uint64_t resumed = 0;
  bool began = false;
  int sum = 0;
  auto round = [&] {
    probe_->StartRoutine(WaitThenRecord(&w_.world(), engine::NextFrame(), &resumed, &began));
    probe_->StartRoutine(Holding(&sum));
    w_.Step();
  };
  for (int i = 0; i < 3; ++i) round();  // the pool and the scheduler's lists reach their size
  sum = 0;
  const uint64_t before = railshot::AllocationsOnThisThread();
  for (int i = 0; i < 50; ++i) round();
  const uint64_t allocations = railshot::AllocationsOnThisThread() - before;
  EXPECT_EQ(sum, 50 * (39 * 40 / 2));
  EXPECT_EQ(resumed, w_->time().FrameCount());
  if (kFramesPooled) {
    EXPECT_EQ(allocations, 0u);
  } else {
    EXPECT_GE(allocations, 100u);  // each frame its own, for the sanitizer to watch
  }
  EXPECT_EQ(w_->routines().Count(), 0u);
}

// A routine whose frame, when it goes, stops another routine of the same owner.
struct StopsOnEnd {
  test::Probe* owner;
  engine::RoutineHandle* other;
  int* ended;
  ~StopsOnEnd() {
    ++*ended;
    owner->StopRoutine(*other);
  }
};

TEST_F(RoutineTest, DroppingAllOfAnOwnersRoutinesSurvivesOnesThatEndOthersAndKeepsTheirOrder) {
  // The owner's routines are a list through the scheduler's slots: routines ending in any order, one ending
  // another from its destructor while all are dropped, and a second owner's routines untouched.
  auto& other = w_->CreateObject("Other").AddComponent<test::Probe>();
  other.logUpdates = false;
  int ended = 0;
  int otherRuns = 0;
  auto counted = [](int* e) -> Routine {
    struct Count {
      int* e;
      ~Count() { ++*e; }
    } c{e};
    for (;;) co_await engine::NextFrame();
  };
  auto stopping = [](test::Probe* p, engine::RoutineHandle* h, int* e) -> Routine {
    StopsOnEnd s{p, h, e};
    for (;;) co_await engine::NextFrame();
  };
  auto ticking = [](int* n) -> Routine {
    for (;;) {
      ++*n;
      co_await engine::NextFrame();
    }
  };
  other.StartRoutine(ticking(&otherRuns));
  engine::RoutineHandle handles[6];
  handles[0] = probe_->StartRoutine(counted(&ended));
  handles[1] = probe_->StartRoutine(counted(&ended));
  handles[2] = probe_->StartRoutine(counted(&ended));
  // The newest goes first when all are dropped: it stops handles[1], an older one the walk has not reached.
  handles[4] = probe_->StartRoutine(counted(&ended));
  handles[3] = probe_->StartRoutine(stopping(probe_, &handles[1], &ended));
  w_.Step();
  probe_->StopRoutine(handles[4]);  // one from the middle of the list
  EXPECT_EQ(ended, 1);
  w_.Step();
  probe_->StopAllRoutines();
  EXPECT_EQ(ended, 5);
  EXPECT_EQ(w_->routines().Count(), 1u);
  // The owner starts afresh on an empty list.
  handles[5] = probe_->StartRoutine(counted(&ended));
  w_.Step();
  probe_->StopAllRoutines();
  EXPECT_EQ(ended, 6);
  const int before = otherRuns;
  w_.Step();
  EXPECT_EQ(otherRuns, before + 1);
  EXPECT_EQ(w_->routines().Count(), 1u);
}

TEST_F(RoutineTest, FreshComponentsStartingTheirFirstRoutinesInPlayAllocateNothing) {
  // An encounter starts the first routines of many components at once, of kinds never run before: the
  // routine lists are the scheduler's, and frames of every size wait in the pool from the world's start.
  std::vector<test::Probe*> probes;
  for (int i = 0; i < 12; ++i) {
    auto& p = w_->CreateObject("Enemy").AddComponent<test::Probe>();
    p.logUpdates = false;
    probes.push_back(&p);
  }
  w_.Step();
  int sum = 0;
  uint64_t resumed = 0;
  bool began = false;
  const uint64_t before = railshot::AllocationsOnThisThread();
  for (test::Probe* p : probes) {
    p->StartRoutine(Holding(&sum));
    p->StartRoutine(WaitThenRecord(&w_.world(), engine::WaitGameSeconds(0.05), &resumed, &began));
  }
  w_.Step();
  const uint64_t allocations = railshot::AllocationsOnThisThread() - before;
  if (kFramesPooled) {
    EXPECT_EQ(allocations, 0u);
  }
  EXPECT_EQ(sum, 12 * (39 * 40 / 2));
  for (int i = 0; i < 4; ++i) w_.Step();
  EXPECT_GT(resumed, 0u);  // the timed waits ran out and every routine ended
  EXPECT_EQ(w_->routines().Count(), 0u);
}

}  // namespace
