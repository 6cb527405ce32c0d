// The daily version check: one checker per process with an engine handle of its own, which
// keeps the day of the last check and any newer version found in the user data file and
// shows the update badge on the status panel while a newer version is known.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "VorlenEngine.h"

class VorlenUpdateChecker : public std::enable_shared_from_this<VorlenUpdateChecker> {
 public:
  // The single instance, created on first use from any thread.
  static std::shared_ptr<VorlenUpdateChecker> shared();
  // A new handle over the bundle's dictionary files without packs; null when a file is missing
  // or the engine cannot be built.
  static VorlenImePtr newEngine();
  // At every activation of a client session: sets the badge from the stored state and, when
  // no check ran today (local day), asks the version service.
  static void checkForNewVersionIfDue();

  VorlenUpdateChecker();
  ~VorlenUpdateChecker();
  VorlenUpdateChecker(const VorlenUpdateChecker&) = delete;
  VorlenUpdateChecker& operator=(const VorlenUpdateChecker&) = delete;

  ImeHandle* ime() const { return _ime.get(); }

 private:
  // The answer of a daily check started on `today`: exactly one of text and message is set.
  void finishCheck(const std::string& today, const std::optional<std::string>& text,
                   const std::optional<std::string>& message);

  VorlenImePtr _ime;
};
