/*
 * Forks a child to run a test's body and reads the result back from its exit status, with helpers
 * for giving up the user's rights there.
 */
#include "tests/support/ChildProcess.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace test_support {

std::optional<UserIds> UnprivilegedUser() {
  const passwd* user = ::getpwnam("nobody");
  if (user == nullptr) return std::nullopt;
  return UserIds{user->pw_uid, user->pw_gid};
}

int RunInChild(const std::function<int()>& body) {
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t child = ::fork();
  if (child < 0) return -1;
  // _exit skips the exit handlers inherited from the test process; the parent sees only the low
  // eight bits, so 256 reads as 0.
  if (child == 0) ::_exit(body());
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool BecomeUser(const UserIds& user) {
  // The groups go first: once setuid has given up root, the other calls would be refused.
  return ::setgroups(0, nullptr) == 0 && ::setgid(user.gid) == 0 && ::setuid(user.uid) == 0 && ::getuid() == user.uid;
}

}  // namespace test_support
