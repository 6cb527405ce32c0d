// Time and queues: the main run loop with its timers and main-queue calls, the serial queue
// for saves, a resettable once-only initialiser, and the wall and monotonic clocks.
// A loop is virtual (time moves only when a test advances it) or real (waits on the clock).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace plat {

// Timers in the default mode wait while the loop tracks a menu or a drag; timers in the
// common modes keep firing (the panel's idle fade must run during a drag).
enum class LoopMode { Default, Common };

struct TimerState;

// A scheduled timer. Invalidating it (or dropping the loop) stops it; firing a one-shot timer
// invalidates it.
struct Timer {
  std::shared_ptr<TimerState> state;
  void invalidate() const;
  bool valid() const;
};

// The main thread's loop. Every timer and every main-queue call runs on the thread that runs
// the loop, in due-time order and, for equal due times, in the order they were scheduled.
// Scheduling is safe from any thread.
struct MainLoop {
  enum class Kind { Virtual, Real };
  explicit MainLoop(Kind kind);
  ~MainLoop();
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;

  Timer schedule_timer(double interval_secs, bool repeats, LoopMode mode,
                       std::function<void(const Timer&)> fire);
  void async(std::function<void()> fn);
  void after(double delay_secs, std::function<void()> fn);

  // Monotonic time of this loop in microseconds; virtual loops start at 0.
  std::int64_t now_us() const;
  // Seconds since 1970-01-01 UTC; a virtual loop starts at `virtual_wall_start`.
  double wall_seconds() const;

  // Virtual loops: run what is due now, or move time forward by `secs` firing what falls due.
  void run_due();
  void advance(double secs);

  // Real loops: run until `stop`, waiting for the next due item between runs.
  void run();
  void stop();

  // Timers still valid and calls not yet run: what the loop would still do.
  std::size_t pending() const;

  // While tracking, default-mode timers hold their fire.
  void set_tracking(bool tracking);

  Kind kind;
  double virtual_wall_start = 1'700'000'000.0;

 private:
  struct Item {
    std::shared_ptr<TimerState> timer;  // null for a plain call
    std::function<void()> call;
  };
  using Key = std::pair<std::int64_t, std::uint64_t>;  // due time, scheduling order
  void insert_locked(std::int64_t due, Item item);
  bool run_one_due(std::int64_t limit);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::map<Key, Item> items_;
  std::uint64_t seq_ = 0;
  std::int64_t virtual_now_ = 0;
  std::int64_t real_origin_us_ = 0;
  bool tracking_ = false;
  bool stopping_ = false;
};

// A serial queue: tasks run one at a time in order. A threaded queue runs them on its own
// worker thread; a manual one (tests) runs them when `drain` is called.
struct SerialQueue {
  explicit SerialQueue(bool threaded);
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  void async(std::function<void()> fn);
  // Runs (manual) or waits for (threaded) every task queued so far.
  void drain();

 private:
  void worker();
  bool threaded_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

// Once-only initialiser that tests can reset between cases. Concurrent first callers wait
// for the one that runs `fn`.
struct Once {
  void call(const std::function<void()>& fn);
  void reset();

 private:
  std::mutex mutex_;
  bool done_ = false;
};

}  // namespace plat
