#pragma once
// Runs part of a test in a forked child process, for what the test process itself must not do
// (drop its user, limit its file size). The child reports by its exit code.

#include <sys/types.h>

#include <functional>
#include <optional>

namespace test_support {

// A user that owns nothing of the test's files: "nobody". Empty when it does not exist.
struct UserIds {
  uid_t uid;
  gid_t gid;
};
std::optional<UserIds> UnprivilegedUser();

// Runs the body in a forked child and returns the code it returns (0 for success), or -1 when
// the child could not run or ended otherwise (a signal).
int RunInChild(const std::function<int()>& body);

// In a child: takes the user's group and user id for good; false when the system refuses.
bool BecomeUser(const UserIds& user);

}  // namespace test_support
