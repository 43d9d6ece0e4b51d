/*
 * Exercises CallInChild from both sides: a callable that returns has its answer copied back to the
 * parent, and one that hangs yields an empty result once the time limit passes.
 */
#include "support/child_call.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

using namespace std::chrono_literals;
using support::CallInChild;

namespace {

struct Answer {
  int value;
  bool fds[4];  // whether the child still had standard input, output, error and the test's pipe
};

// Only EBADF means closed; another fcntl error still counts as open.
bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

}  // namespace

TEST(CallInChild, CopiesTheAnswerBackFromAChildHoldingNoFileOfOurs) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  // Captured by value, so the child tests the same descriptor number.
  const int ours = pipeFds[1];
  auto answer = CallInChild<Answer>(10s, [ours] {
    return Answer{42, {IsOpen(0), IsOpen(1), IsOpen(2), IsOpen(ours)}};
  });
  close(pipeFds[0]);
  close(pipeFds[1]);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->value, 42);
  for (bool open : answer->fds) EXPECT_FALSE(open);
}

TEST(CallInChild, GivesNothingForACallThatNeverReturns) {
  auto answer = CallInChild<int>(200ms, [] {
    while (true) pause();
    return 0;
  });
  EXPECT_FALSE(answer);
}
