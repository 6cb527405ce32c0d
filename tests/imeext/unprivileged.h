// Running part of a test as a user without privileges: root reads and writes whatever the
// permission bits say, and CI runs as root, so a test of a file its user may not read or write
// gives up root in a child process first.
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace unprivileged {

struct User {
  uid_t uid;
  gid_t gid;
};

// The user nobody.
inline User nobody() {
  const passwd* entry = ::getpwnam("nobody");
  return entry ? User{entry->pw_uid, entry->pw_gid} : User{65534, 65534};
}

// A second user without privileges, for files that are neither nobody's nor root's: daemon,
// which Linux and macOS both have.
inline User another_user() {
  const passwd* entry = ::getpwnam("daemon");
  return entry ? User{entry->pw_uid, entry->pw_gid} : User{1, 1};
}

// In a child process of root: becomes `user`; false when that cannot be done.
inline bool become(const User& user) {
  return ::setgroups(0, nullptr) == 0 && ::setgid(user.gid) == 0 && ::setuid(user.uid) == 0;
}

// Runs `check` as the user nobody: where this process is root, in a child process that first
// becomes that user, whose failed expectations are printed as they happen and fail this test.
inline void run(const std::function<void()>& check) {
  if (::geteuid() != 0) {
    check();
    return;
  }
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!become(nobody())) {
      std::fprintf(stderr, "cannot give up root\n");
      ::_exit(2);
    }
    check();
    std::fflush(nullptr);
    ::_exit(testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the unprivileged run failed";
}

}  // namespace unprivileged
