/*
 * Pins the message for errno numbers, including the "errno N" fallback for numbers the table has
 * no text for. The bare numbers 73, 41 and 133 follow Linux numbering, so the rows hold on Linux
 * only.
 */
#include "support/os_error.h"

#include <gtest/gtest.h>

#include <cerrno>

// EHWPOISON has a name in the system header yet still expects the fallback, so having a macro does
// not imply having a text.
TEST(ErrnoText, ReadsAsGoWordsErrnoValues) {
  struct Case {
    int number;
    const char* text;
  } cases[] = {
      {ENOENT, "no such file or directory"},
      {EACCES, "permission denied"},
      {ENOTDIR, "not a directory"},
      {ELOOP, "too many levels of symbolic links"},
      {ENAMETOOLONG, "file name too long"},
      {EIO, "input/output error"},
      {ENOTCONN, "transport endpoint is not connected"},
      {ESTALE, "stale NFS file handle"},
      {EREMOTE, "object is remote"},
      {EMULTIHOP, "multihop attempted"},
      {73, "RFS specific error"},  // EDOTDOT: an abbreviation keeps its capitals
      {ERFKILL, "operation not possible due to RF-kill"},
      {41, "errno 41"},  // a gap in the table
      {EHWPOISON, "errno 133"},
      {0, "errno 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(support::ErrnoText(c.number), c.text) << c.number;
}
