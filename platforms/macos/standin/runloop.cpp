// The main run loop (virtual and real), the serial queue and the resettable once.
#include "runloop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace plat {

// Shared by every `Timer` handle and by the item queued for it; `valid` is atomic because
// `invalidate` writes it without the loop's mutex.
struct TimerState {
  std::int64_t interval_us = 0;
  bool repeats = false;
  LoopMode mode = LoopMode::Default;
  std::function<void(const Timer&)> fire;
  std::atomic<bool> valid{true};
};

// Only marks the state; `run_one_due` later drops the queued item, and `pending` already stops
// counting it.
void Timer::invalidate() const {
  if (state) state->valid = false;
}
bool Timer::valid() const {
  return state && state->valid;
}

namespace {
std::int64_t steady_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
// Zero or negative delays become 0; 1.5 s becomes 1,500,000 µs.
std::int64_t to_us(double secs) {
  return secs <= 0 ? 0 : static_cast<std::int64_t>(std::llround(secs * 1e6));
}
}  // namespace

// Real time is measured from construction, so a real loop's `now_us` also starts near 0.
MainLoop::MainLoop(Kind k) : kind(k), real_origin_us_(steady_us()) {}
MainLoop::~MainLoop() = default;

std::int64_t MainLoop::now_us() const {
  if (kind == Kind::Real) return steady_us() - real_origin_us_;
  std::lock_guard lock(mutex_);
  return virtual_now_;
}

double MainLoop::wall_seconds() const {
  if (kind == Kind::Real)
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  // After `advance(2.5)` a virtual loop reads `virtual_wall_start + 2.5`.
  return virtual_wall_start + static_cast<double>(now_us()) / 1e6;
}

// The caller holds `mutex_`. `seq_` orders items with equal due times by scheduling order, and the
// notify wakes `run` so that it can recompute its wait for an earlier item.
void MainLoop::insert_locked(std::int64_t due, Item item) {
  items_.emplace(Key{due, seq_++}, std::move(item));
  wake_.notify_all();
}

Timer MainLoop::schedule_timer(double interval_secs, bool repeats, LoopMode mode,
                               std::function<void(const Timer&)> fire) {
  auto state = std::make_shared<TimerState>();
  // A repeating timer gets at least 1 µs, so its next due time is always later than the current
  // one and the catch-up division below never divides by zero.
  state->interval_us = std::max<std::int64_t>(to_us(interval_secs), repeats ? 1 : 0);
  state->repeats = repeats;
  state->mode = mode;
  state->fire = std::move(fire);
  std::int64_t now = now_us();
  std::lock_guard lock(mutex_);
  insert_locked(now + state->interval_us, Item{state, {}});
  return Timer{state};
}

void MainLoop::async(std::function<void()> fn) {
  after(0, std::move(fn));
}

void MainLoop::after(double delay_secs, std::function<void()> fn) {
  std::int64_t now = now_us();
  std::lock_guard lock(mutex_);
  insert_locked(now + to_us(delay_secs), Item{nullptr, std::move(fn)});
}

std::size_t MainLoop::pending() const {
  std::lock_guard lock(mutex_);
  return std::size_t(std::count_if(items_.begin(), items_.end(), [](const auto& entry) {
    return !entry.second.timer || entry.second.timer->valid;
  }));
}

void MainLoop::set_tracking(bool tracking) {
  std::lock_guard lock(mutex_);
  tracking_ = tracking;
  wake_.notify_all();
}

// Runs the earliest item due at or before `limit`; a virtual loop moves its clock to the
// item's due time first, so a callback that reads the clock sees its own due time.
bool MainLoop::run_one_due(std::int64_t limit) {
  Item item;
  std::int64_t due = 0;
  {
    std::lock_guard lock(mutex_);
    auto it = items_.begin();
    // Walks in due order, skipping invalid timers and, while tracking, default-mode timers, and
    // stops at the first runnable item or at the first item past `limit`.
    for (; it != items_.end() && it->first.first <= limit; ++it) {
      const auto& t = it->second.timer;
      if (t && !t->valid) continue;  // dropped below
      if (t && tracking_ && t->mode == LoopMode::Default) continue;
      break;
    }
    // Invalid timers ahead of the chosen item are simply dropped.
    for (auto d = items_.begin(); d != it;) {
      if (d->second.timer && !d->second.timer->valid)
        d = items_.erase(d);
      else
        ++d;
    }
    if (it == items_.end() || it->first.first > limit) return false;
    due = it->first.first;
    item = std::move(it->second);
    items_.erase(it);
    // The virtual clock never moves backward: an overdue item runs with the clock left where it
    // is.
    if (kind == Kind::Virtual && due > virtual_now_) virtual_now_ = due;
    if (item.timer && item.timer->repeats) {
      // A timer that fell behind (held during tracking) fires once and then keeps its beat
      // instead of firing every missed tick in a row.
      std::int64_t now = kind == Kind::Virtual ? virtual_now_ : steady_us() - real_origin_us_;
      std::int64_t interval = item.timer->interval_us;
      std::int64_t next = due + interval;
      // Interval 100, due 1000, now 1350: next = 1000 + 100 × (350 / 100 + 1) = 1400.
      if (next <= now) next = due + interval * ((now - due) / interval + 1);
      // Requeued before `fire` runs, so the callback can still invalidate it through the `Timer`
      // it receives.
      insert_locked(next, Item{item.timer, {}});
    }
  }
  // Callbacks run with the lock released, so they may schedule, invalidate or stop.
  if (item.timer) {
    // A one-shot timer is marked invalid before it fires, so `valid()` inside its callback already
    // reads false.
    if (!item.timer->repeats) item.timer->valid = false;
    item.timer->fire(Timer{item.timer});
  } else {
    item.call();
  }
  return true;
}

void MainLoop::run_due() {
  if (kind != Kind::Virtual) std::abort();
  while (run_one_due(now_us())) {
  }
}

void MainLoop::advance(double secs) {
  if (kind != Kind::Virtual) std::abort();
  // The target is fixed first; items that callbacks schedule before it also run within this call.
  std::int64_t target = now_us() + to_us(secs);
  while (run_one_due(target)) {
  }
  std::lock_guard lock(mutex_);
  // The clock ends exactly at the target even when nothing fell due.
  virtual_now_ = target;
}

void MainLoop::run() {
  if (kind != Kind::Real) std::abort();
  for (;;) {
    // `stopping_` is checked after each item, so a `stop` from a callback takes effect once that
    // item returns.
    while (run_one_due(now_us())) {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
    }
    std::unique_lock lock(mutex_);
    // Cleared so that a later `run` can start again.
    if (stopping_) {
      stopping_ = false;
      return;
    }
    // Sleep until the earliest item that could run, or until something is scheduled.
    std::int64_t next = -1;
    for (const auto& [key, item] : items_) {
      if (item.timer && tracking_ && item.timer->mode == LoopMode::Default) continue;
      next = key.first;
      break;
    }
    // With nothing eligible it waits at most one second; a wakeup from `insert_locked`,
    // `set_tracking` or `stop` ends the wait early, and the outer loop checks again.
    std::int64_t wait_us = next < 0 ? 1'000'000 : next - (steady_us() - real_origin_us_);
    if (wait_us > 0) wake_.wait_for(lock, std::chrono::microseconds(wait_us));
  }
}

void MainLoop::stop() {
  std::lock_guard lock(mutex_);
  stopping_ = true;
  wake_.notify_all();
}

SerialQueue::SerialQueue(bool threaded) : threaded_(threaded) {
  if (threaded_) thread_ = std::thread([this] { worker(); });
}

SerialQueue::~SerialQueue() {
  if (!threaded_) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void SerialQueue::async(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(fn));
  }
  cv_.notify_all();
}

void SerialQueue::worker() {
  std::unique_lock lock(mutex_);
  for (;;) {
    cv_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
    // The worker returns only when it is stopping and the queue is empty, so tasks queued before
    // destruction still run.
    if (tasks_.empty()) return;
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    // `busy_` lets a threaded `drain` wait for the task in progress, not only for an empty queue.
    busy_ = true;
    lock.unlock();
    task();
    lock.lock();
    busy_ = false;
    cv_.notify_all();
  }
}

void SerialQueue::drain() {
  if (threaded_) {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return tasks_.empty() && !busy_; });
    return;
  }
  // Tasks that a running task queues during a manual drain run in the same call, because the loop
  // checks again until the queue is empty.
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

// `fn` runs under the lock, so concurrent callers wait; if `fn` throws, `done_` stays false and
// the next call runs it again.
void Once::call(const std::function<void()>& fn) {
  std::lock_guard lock(mutex_);
  if (done_) return;
  fn();
  done_ = true;
}

void Once::reset() {
  std::lock_guard lock(mutex_);
  done_ = false;
}

}  // namespace plat
