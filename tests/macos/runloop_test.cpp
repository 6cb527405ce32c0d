// Timers, main-queue calls and the serial queue under the virtual clock.
#include "runloop.h"

#include "foundation.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using plat::LoopMode;
using plat::MainLoop;
using plat::Timer;

// Tags each firing with the virtual milliseconds passed since the loop started, for example
// "a@100" at 100000 us.
struct Recorder {
  MainLoop& loop;
  std::vector<std::string> fired;
  void note(const std::string& what) {
    fired.push_back(what + "@" + std::to_string(loop.now_us() / 1000));
  }
};

// The async call runs at time 0 before any timer. "b" and "c", both due at 300 ms, fire in the
// order they were scheduled. The clock ends exactly at the advanced time.
TEST(MainLoop, FiresByDueTimeThenSchedulingOrder) {
  MainLoop loop(MainLoop::Kind::Virtual);
  Recorder r{loop, {}};
  loop.after(0.3, [&] { r.note("b"); });
  loop.schedule_timer(0.1, false, LoopMode::Default, [&](const Timer&) { r.note("a"); });
  loop.after(0.3, [&] { r.note("c"); });
  loop.async([&] { r.note("now"); });
  loop.advance(1.0);
  EXPECT_EQ(r.fired, (std::vector<std::string>{"now@0", "a@100", "b@300", "c@300"}));
  EXPECT_EQ(loop.now_us(), 1'000'000);
}

// run_due fires only what is already due. 0.349 s falls short, and one more millisecond reaches
// the 0.35 s deadline.
TEST(MainLoop, NothingFiresUntilTimeIsAdvanced) {
  MainLoop loop(MainLoop::Kind::Virtual);
  int fired = 0;
  loop.after(0.35, [&] { ++fired; });
  loop.run_due();
  loop.advance(0.349);
  EXPECT_EQ(fired, 0);
  loop.advance(0.001);
  EXPECT_EQ(fired, 1);
}

// The ticks fall at 0.3, 0.6 and 0.9 s. Invalidating from inside the third tick drops the ones
// that would come at 1.2, 1.5 and 1.8 s, and leaves the handle invalid.
TEST(MainLoop, RepeatingTimerRepeatsUntilInvalidated) {
  MainLoop loop(MainLoop::Kind::Virtual);
  Recorder r{loop, {}};
  int ticks = 0;
  Timer t = loop.schedule_timer(0.3, true, LoopMode::Common, [&](const Timer& self) {
    r.note("tick");
    if (++ticks == 3) self.invalidate();  // a tick that stops its own timer
  });
  loop.advance(2.0);
  EXPECT_EQ(r.fired, (std::vector<std::string>{"tick@300", "tick@600", "tick@900"}));
  EXPECT_FALSE(t.valid());
}

TEST(MainLoop, InvalidatedAndOneShotTimers) {
  MainLoop loop(MainLoop::Kind::Virtual);
  int a = 0, b = 0;
  Timer one = loop.schedule_timer(60, false, LoopMode::Common, [&](const Timer&) { ++a; });
  Timer gone = loop.schedule_timer(0.15, false, LoopMode::Default, [&](const Timer&) { ++b; });
  loop.after(1, [] {});
  // pending counts both timers and after calls, and invalidating a timer takes it off at once.
  EXPECT_EQ(loop.pending(), 3u);
  gone.invalidate();
  EXPECT_EQ(loop.pending(), 2u) << "an invalidated timer will not fire";
  EXPECT_TRUE(one.valid());
  loop.advance(120);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  EXPECT_FALSE(one.valid());  // a one-shot timer is spent after firing
  EXPECT_EQ(loop.pending(), 0u);
}

// While tracking, only Common-mode timers fire, three times in 0.9 s. The Default-mode ticks
// missed meanwhile collapse into a single call at run_due.
TEST(MainLoop, DefaultModeTimersWaitWhileTracking) {
  MainLoop loop(MainLoop::Kind::Virtual);
  int common = 0, plain = 0;
  loop.schedule_timer(0.3, true, LoopMode::Common, [&](const Timer&) { ++common; });
  loop.schedule_timer(0.3, true, LoopMode::Default, [&](const Timer&) { ++plain; });
  loop.set_tracking(true);
  loop.advance(0.9);
  EXPECT_EQ(common, 3);
  EXPECT_EQ(plain, 0);
  loop.set_tracking(false);
  loop.run_due();
  EXPECT_EQ(plain, 1);  // the held tick fires once tracking ends, then the timer goes on
  // The next held-back tick is due at 1.2 s, which this advance reaches.
  loop.advance(0.3);
  EXPECT_EQ(plain, 2);
}

// The async call queued by the callback runs next. The nested after, due at 0.2 s, still falls
// inside this 0.5 s advance.
TEST(MainLoop, CallScheduledFromACallbackRunsInTheSameAdvance) {
  MainLoop loop(MainLoop::Kind::Virtual);
  std::vector<int> order;
  loop.after(0.1, [&] {
    order.push_back(1);
    loop.after(0.1, [&] { order.push_back(3); });
    loop.async([&] { order.push_back(2); });
  });
  loop.advance(0.5);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(MainLoop, VirtualWallClockFollowsTheMonotonicClock) {
  MainLoop loop(MainLoop::Kind::Virtual);
  loop.virtual_wall_start = 1000.5;
  // wall_seconds is virtual_wall_start plus the elapsed time: 1000.5 + 2.25 = 1002.75.
  loop.advance(2.25);
  EXPECT_DOUBLE_EQ(loop.wall_seconds(), 1002.75);
}

// run blocks the calling thread. A call posted from another thread runs on that thread, and stop
// makes run return.
TEST(MainLoop, RealLoopRunsCallsPostedFromAnotherThreadUntilStopped) {
  MainLoop loop(MainLoop::Kind::Real);
  std::thread::id ran_on;
  std::thread poster([&] {
    loop.async([&] {
      ran_on = std::this_thread::get_id();
      loop.stop();
    });
  });
  loop.run();
  poster.join();
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(MainLoop, WeakCallbacksDoNothingOnceTheirOwnerIsGone) {
  MainLoop loop(MainLoop::Kind::Virtual);
  struct Controller {
    int ticks = 0;
  };
  auto controller = std::make_shared<Controller>();
  int backstops = 0;
  // weakly holds only a weak reference. The tick at 0.3 s runs while the controller lives, and the
  // 0.35 s call comes after reset, so it does nothing.
  loop.schedule_timer(0.3, true, LoopMode::Common,
                      plat::weakly(controller, [](Controller& c, const Timer&) { ++c.ticks; }));
  loop.after(0.35, plat::weakly(controller, [&](Controller&) { ++backstops; }));
  loop.advance(0.3);
  EXPECT_EQ(controller->ticks, 1);
  controller.reset();
  loop.advance(1.0);  // neither the tick nor the delayed check touches the gone controller
  EXPECT_EQ(backstops, 0);
}

// The same order guarantee is checked inline and on a worker thread. drain returns only after all
// 50 tasks have run.
TEST(SerialQueue, RunsTasksInOrderOneAtATime) {
  for (bool threaded : {false, true}) {
    plat::SerialQueue q(threaded);
    std::vector<int> order;
    for (int i = 0; i < 50; ++i) q.async([&, i] { order.push_back(i); });
    q.drain();
    ASSERT_EQ(order.size(), 50u) << "threaded=" << threaded;
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i) << "threaded=" << threaded;
  }
}

TEST(Once, RunsOnceUntilReset) {
  plat::Once once;
  int runs = 0;
  std::vector<std::thread> threads;
  // Four threads race to call it, and exactly one body runs. After reset, the next call runs
  // again.
  for (int i = 0; i < 4; ++i) threads.emplace_back([&] { once.call([&] { ++runs; }); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(runs, 1);
  once.reset();
  once.call([&] { ++runs; });
  EXPECT_EQ(runs, 2);
}

}  // namespace
