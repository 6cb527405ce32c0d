// Notification centres: the default (in-process), the workspace's and the distributed one.
// Posting is synchronous: every matching observer runs before `post` returns, unless it
// asked for delivery on the main queue.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

struct MainLoop;

// Names of the notices the front end observes.
inline constexpr const char* kWorkspaceDidActivateApplication = "WorkspaceDidActivateApplication";
inline constexpr const char* kWorkspaceActiveSpaceDidChange = "WorkspaceActiveSpaceDidChange";
inline constexpr const char* kApplicationDidChangeScreenParameters =
    "ApplicationDidChangeScreenParameters";
inline constexpr const char* kWindowDidMove = "WindowDidMove";
inline constexpr const char* kSelectedKeyboardInputSourceChanged =
    "SelectedKeyboardInputSourceChanged";

struct Notification {
  std::string name;
  const void* object = nullptr;  // the sender; null for none
  std::map<std::string, std::string> user_info;
};

enum class Delivery { Immediate, MainQueue };

using ObserverId = std::uint64_t;

struct NotificationCenter {
  // Observes `name` from `sender` (null: any sender). MainQueue delivery needs `main`.
  ObserverId add_observer(std::string name, const void* sender,
                          std::function<void(const Notification&)> fn,
                          Delivery delivery = Delivery::Immediate, MainLoop* main = nullptr);
  void remove_observer(ObserverId id);
  void post(const Notification& n);
  void post(const std::string& name, const void* object = nullptr) {
    post(Notification{name, object, {}});
  }
  std::size_t observer_count() const;

 private:
  struct Observer {
    ObserverId id = 0;
    std::string name;
    const void* sender = nullptr;
    std::function<void(const Notification&)> fn;
    Delivery delivery = Delivery::Immediate;
    MainLoop* main = nullptr;
  };
  mutable std::mutex mutex_;
  std::vector<Observer> observers_;
  ObserverId next_id_ = 1;
};

}  // namespace plat
