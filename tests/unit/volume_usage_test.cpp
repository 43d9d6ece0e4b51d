/*
 * Checks the arithmetic and wording of JudgeUsage, which takes file system figures and two
 * percentage limits and returns a status, a summary and a tail for the description. The Stats
 * helper supplies the figures, and single tests then overwrite fields to separate values it sets
 * alike. The worse of space and inode use decides the status. FormatRawStatfs is checked on its
 * own and as the text that the verbose flag adds to the tail.
 */
#include "commands/volume_usage.h"

#include <gtest/gtest.h>

#include "support/file_system.h"

using commands::JudgeUsage;
using support::FileSystemStats;

namespace {

// Sets free and available blocks to the same number, so tests about reserved blocks must change
// Bfree afterwards.
FileSystemStats Stats(uint64_t blocks, uint64_t available, uint64_t files, uint64_t freeFiles,
                      int64_t blockSize = 4096) {
  FileSystemStats stats;
  stats.Bsize = blockSize;
  stats.Blocks = blocks;
  stats.Bfree = available;
  stats.Bavail = available;
  stats.Files = files;
  stats.Ffree = freeFiles;
  return stats;
}

}  // namespace

// A limit must be exceeded, not just reached: exactly 80% is still OK and exactly 90% still a
// warning. The comparison uses the unrounded value, so 80001 of 100000 blocks, 80.001%, warns
// although it prints as 80.00%. With a total of zero the share is NaN, which exceeds no limit, so
// the other figure decides alone; if both are NaN the result is OK.
TEST(JudgeUsage, StatusAndSummaryFollowTheWorseOfSpaceAndInodes) {
  struct Case {
    const char* what;
    FileSystemStats stats;
    icinga2::Status status;
    const char* summary;
  } cases[] = {
      {"little used", Stats(1000, 900, 100, 90), icinga2::STATUS_OK,
       "Volume usage is OK. Used disk 10.00%, Inodes: 10.00%"},
      {"space exactly at warning", Stats(1000, 200, 100, 90), icinga2::STATUS_OK,
       "Volume usage is OK. Used disk 80.00%, Inodes: 10.00%"},
      {"space just over warning", Stats(100000, 19999, 100, 90), icinga2::STATUS_WARNING,
       "Volume usage is warning. Usage: 80.00%, Inodes: 10.00%"},
      {"space exactly at critical", Stats(1000, 100, 100, 90), icinga2::STATUS_WARNING,
       "Volume usage is warning. Usage: 90.00%, Inodes: 10.00%"},
      {"space over critical", Stats(1000, 50, 100, 90), icinga2::STATUS_CRITICAL,
       "Volume usage is critical. Usage: 95.00%, Inodes: 10.00%"},
      {"inodes over warning", Stats(1000, 900, 100, 15), icinga2::STATUS_WARNING,
       "Volume usage is warning. Usage: 10.00%, Inodes: 85.00%"},
      {"inodes over critical", Stats(1000, 900, 100, 5), icinga2::STATUS_CRITICAL,
       "Volume usage is critical. Usage: 10.00%, Inodes: 95.00%"},
      {"no inodes: judged by space alone", Stats(1000, 900, 0, 0), icinga2::STATUS_OK,
       "Volume usage is OK. Used disk 10.00%, Inodes: NaN%"},
      {"no inodes, space critical", Stats(1000, 10, 0, 0), icinga2::STATUS_CRITICAL,
       "Volume usage is critical. Usage: 99.00%, Inodes: NaN%"},
      {"no blocks at all", Stats(0, 0, 100, 1), icinga2::STATUS_CRITICAL,
       "Volume usage is critical. Usage: NaN%, Inodes: 99.00%"},
      {"empty file system", Stats(0, 0, 0, 0), icinga2::STATUS_OK, "Volume usage is OK. Used disk NaN%, Inodes: NaN%"},
  };
  for (const auto& c : cases) {
    auto judgement = JudgeUsage(c.stats, 80, 90, false);
    EXPECT_EQ(judgement.status, c.status) << c.what;
    EXPECT_EQ(judgement.summary, c.summary) << c.what;
  }
}

TEST(JudgeUsage, ThresholdsComeFromTheOptions) {
  auto stats = Stats(1000, 400, 100, 90);  // 60 % used
  // 60 is over 50 but not over 70, hence a warning. The next two calls move the limits to just
  // below 60 and to exactly 60.
  EXPECT_EQ(JudgeUsage(stats, 50, 70, false).status, icinga2::STATUS_WARNING);
  EXPECT_EQ(JudgeUsage(stats, 50, 59, false).status, icinga2::STATUS_CRITICAL);
  EXPECT_EQ(JudgeUsage(stats, 60, 60, false).status, icinga2::STATUS_OK);
  // Nothing keeps the warning threshold below the critical one.
  EXPECT_EQ(JudgeUsage(stats, 95, 10, false).status, icinga2::STATUS_CRITICAL);
  // A negative limit is exceeded even by zero use, so it acts as a permanent warning for figures
  // that can be computed.
  EXPECT_EQ(JudgeUsage(stats, -1, 100, false).status, icinga2::STATUS_WARNING);
}

TEST(JudgeUsage, ReservedBlocksCountAsUsed) {
  auto stats = Stats(1000, 50, 100, 90);
  // Use is counted from Bavail: (1000 - 50) / 1000 = 95%. Counting from Bfree would give 10% and
  // an OK status.
  stats.Bfree = 900;  // free to root, but not to the volume's users
  auto judgement = JudgeUsage(stats, 80, 90, false);
  EXPECT_EQ(judgement.status, icinga2::STATUS_CRITICAL);
  EXPECT_EQ(judgement.summary, "Volume usage is critical. Usage: 95.00%, Inodes: 10.00%");
}

TEST(JudgeUsage, DescriptionTailShowsSizesAndInodeCounts) {
  // 1 GiB in 4 KiB blocks with a quarter available; 1,234,567 of 2,000,000 inodes free.
  auto judgement = JudgeUsage(Stats(262144, 65536, 2000000, 1234567), 80, 90, false);
  // Space is shown as used/total but inodes as free/total. Used inodes are 2,000,000 - 1,234,567 =
  // 765,433, or 38.27%.
  EXPECT_EQ(judgement.descriptionTail, "\nUsage: 75.00%, 0.75/1.00 GB\nInodes: 38.27%, 1,234,567/2,000,000");

  // Sizes keep two decimals without grouping, however large.
  judgement = JudgeUsage(Stats(2684354560, 268435456, 10, 10), 80, 90, false);
  // 2684354560 blocks of 4096 bytes are 10240 GiB, and nine tenths of that are 9216. The block
  // count exceeds 32 bits, so narrower arithmetic would show up here.
  EXPECT_EQ(judgement.descriptionTail, "\nUsage: 90.00%, 9216.00/10240.00 GB\nInodes: 0.00%, 10/10");

  judgement = JudgeUsage(Stats(0, 0, 0, 0), 80, 90, false);
  EXPECT_EQ(judgement.descriptionTail, "\nUsage: NaN%, 0.00/0.00 GB\nInodes: NaN%, 0/0");
}

TEST(JudgeUsage, RawFiguresOnlyWhenAsked) {
  FileSystemStats stats = Stats(256, 200, 100, 97);
  stats.Type = 0x01021994;
  // Differs by one from Bavail, so printing one field in place of the other would be noticed.
  stats.Bfree = 201;
  // Negative entries here and in Spare check that these arrays are printed as signed numbers.
  stats.Fsid[0] = -5;
  stats.Fsid[1] = 7;
  stats.Namelen = 255;
  stats.Frsize = 4096;
  stats.Flags = 4128;
  stats.Spare[3] = -1;
  const std::string raw =
      "{Type:16914836 Bsize:4096 Blocks:256 Bfree:201 Bavail:200 Files:100 Ffree:97 Fsid:{Val:[-5 7]} "
      "Namelen:255 Frsize:4096 Flags:4128 Spare:[0 0 0 -1]}";
  EXPECT_EQ(commands::FormatRawStatfs(stats), raw);

  auto plain = JudgeUsage(stats, 80, 90, false);
  auto verbose = JudgeUsage(stats, 80, 90, true);
  // Verbose output only appends to the tail; summary and status must not depend on the flag.
  EXPECT_EQ(verbose.descriptionTail, plain.descriptionTail + "\nRaw Statfs: " + raw);
  EXPECT_EQ(verbose.summary, plain.summary);
  EXPECT_EQ(verbose.status, plain.status);
}

TEST(FormatRawStatfs, PrintsUnsignedCountsInFull) {
  FileSystemStats stats;
  // The largest unsigned value would print as -1 if it passed through a signed type. Type takes
  // the opposite extreme, the smallest signed value.
  stats.Blocks = UINT64_MAX;
  stats.Type = INT64_MIN;
  EXPECT_EQ(commands::FormatRawStatfs(stats),
            "{Type:-9223372036854775808 Bsize:0 Blocks:18446744073709551615 Bfree:0 Bavail:0 Files:0 Ffree:0 "
            "Fsid:{Val:[0 0]} Namelen:0 Frsize:0 Flags:0 Spare:[0 0 0 0]}");
}
