// Notification delivery: synchronous, filtered by sender, removable, or via the main queue.
#include "notifications.h"

#include <gtest/gtest.h>

#include "runloop.h"

namespace {

// An observer with a null sender hears every post of its name. One registered with &panel hears
// only posts from that object.
TEST(NotificationCenter, DeliversSynchronouslyToMatchingObservers) {
  plat::NotificationCenter c;
  int panel = 0;
  std::vector<std::string> seen;
  c.add_observer("VorlenUserDataChanged", nullptr,
                 [&](const plat::Notification& n) { seen.push_back("any:" + n.name); });
  c.add_observer(plat::kWindowDidMove, &panel,
                 [&](const plat::Notification&) { seen.push_back("panel"); });
  c.post("VorlenUserDataChanged");
  c.post(plat::kWindowDidMove, &seen);  // another window: not the panel's observer
  c.post(plat::kWindowDidMove, &panel);
  EXPECT_EQ(seen, (std::vector<std::string>{"any:VorlenUserDataChanged", "panel"}));
}

// The first handler removes the second during the very first post, and the second never runs even
// then. Only one observer is left afterwards.
TEST(NotificationCenter, RemovedObserversAreNotCalledEvenDuringAPost) {
  plat::NotificationCenter c;
  int first = 0, second = 0;
  plat::ObserverId second_id = 0;
  c.add_observer("n", nullptr, [&](const plat::Notification&) {
    ++first;
    c.remove_observer(second_id);  // the first handler tears the second one down
  });
  second_id = c.add_observer("n", nullptr, [&](const plat::Notification&) { ++second; });
  c.post("n");
  c.post("n");
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(c.observer_count(), 1u);
}

// With MainQueue delivery, post only queues the call on the given loop, and run_due is what
// finally runs it.
TEST(NotificationCenter, MainQueueDeliveryWaitsForTheLoop) {
  plat::MainLoop loop(plat::MainLoop::Kind::Virtual);
  plat::NotificationCenter c;
  int wiped = 0;
  c.add_observer(
      plat::kWorkspaceDidActivateApplication, nullptr, [&](const plat::Notification&) { ++wiped; },
      plat::Delivery::MainQueue, &loop);
  c.post(plat::kWorkspaceDidActivateApplication);
  EXPECT_EQ(wiped, 0);
  loop.run_due();
  EXPECT_EQ(wiped, 1);
}

}  // namespace
