/*
 * Turns the block and inode counts of a file system into percentages, a status and the text that
 * goes with it. JudgeUsage computes both percentages, tests them against the critical and then the
 * warning limit, and builds a one-line summary and a longer tail for the description.
 * FormatRawStatfs renders the untouched figures, which JudgeUsage appends to the tail on request.
 * Neither function keeps state or touches the disk.
 */
#include "commands/volume_usage.h"

#include "support/file_system.h"
#include "support/number_format.h"
#include "support/printf.h"

namespace commands {

UsageJudgement JudgeUsage(const support::FileSystemStats& stats, int64_t usedWarning, int64_t usedCritical,
                          bool withRawFigures) {
  // Everything is converted to double first, since integer division would truncate the ratios and
  // unsigned subtraction could wrap.
  const double blockSize = static_cast<double>(stats.Bsize);
  const double blocks = static_cast<double>(stats.Blocks);
  const double available = static_cast<double>(stats.Bavail);
  const double files = static_cast<double>(stats.Files);
  const double freeFiles = static_cast<double>(stats.Ffree);
  const double gibibyte = 1024.0 * 1024.0 * 1024.0;

  // With 4096-byte blocks, 2621440 in total and 655360 available, this gives 100 - 100 * 0.25 =
  // 75; usedSize below is then 7.5 and totalSize 10. Zero blocks with zero available is 0/0 and
  // gives NaN.
  const double diskUsedPct = 100 - 100 * (available / blocks);
  const double inodeUsedPct = 100 - 100 * (freeFiles / files);
  const double usedSize = (blockSize * blocks - blockSize * available) / gibibyte;
  const double totalSize = blockSize * blocks / gibibyte;

  // Comparisons with NaN are false, so an unknown percentage never raises the status.
  auto over = [&](int64_t threshold) {
    const double limit = static_cast<double>(threshold);
    // The comparison is strict and uses the unrounded figures: exactly 80 does not exceed a limit
    // of 80, while 80.004 does, although it prints as 80.00. Either figure alone is enough.
    return diskUsedPct > limit || inodeUsedPct > limit;
  };
  const std::string disk = support::FormatFixed(diskUsedPct, 2);
  const std::string inodes = support::FormatFixed(inodeUsedPct, 2);

  UsageJudgement judgement;
  // The judgement keeps the unrounded percentages; the two-decimal strings serve only the texts.
  judgement.spaceUsedPct = diskUsedPct;
  judgement.inodesUsedPct = inodeUsedPct;
  // Critical is tested first, so a figure above both limits is reported as critical, even if the
  // warning limit is set higher than the critical one.
  if (over(usedCritical)) {
    judgement.status = icinga2::STATUS_CRITICAL;
    judgement.summary =
        support::Sprintf("Volume usage is critical. Usage: %s%%, Inodes: %s%%", disk.c_str(), inodes.c_str());
  } else if (over(usedWarning)) {
    judgement.status = icinga2::STATUS_WARNING;
    judgement.summary =
        support::Sprintf("Volume usage is warning. Usage: %s%%, Inodes: %s%%", disk.c_str(), inodes.c_str());
  } else {
    judgement.status = icinga2::STATUS_OK;
    judgement.summary =
        support::Sprintf("Volume usage is OK. Used disk %s%%, Inodes: %s%%", disk.c_str(), inodes.c_str());
  }

  // The unit says GB while the divisor is 2^30: the line operators know reads so.
  judgement.descriptionTail =
      support::Sprintf("\nUsage: %s%%, %s/%s GB", disk.c_str(), support::FormatFixed(usedSize, 2).c_str(),
                       support::FormatFixed(totalSize, 2).c_str());
  judgement.descriptionTail += support::Sprintf(
      "\nInodes: %s%%, %s/%s", support::FormatFixedGrouped(inodeUsedPct, 2).c_str(),
      support::FormatFixedGrouped(freeFiles, 0).c_str(), support::FormatFixedGrouped(files, 0).c_str());
  if (withRawFigures) judgement.descriptionTail += "\nRaw Statfs: " + FormatRawStatfs(stats);
  return judgement;
}

std::string FormatRawStatfs(const support::FileSystemStats& s) {
  // The casts give each argument exactly the type its conversion expects, whatever integer type
  // the struct uses on a platform. Arguments must stay in the order of the names in the format.
  return support::Sprintf(
      "{Type:%lld Bsize:%lld Blocks:%llu Bfree:%llu Bavail:%llu Files:%llu Ffree:%llu Fsid:{Val:[%d %d]} "
      "Namelen:%lld Frsize:%lld Flags:%lld Spare:[%lld %lld %lld %lld]}",
      static_cast<long long>(s.Type), static_cast<long long>(s.Bsize), static_cast<unsigned long long>(s.Blocks),
      static_cast<unsigned long long>(s.Bfree), static_cast<unsigned long long>(s.Bavail),
      static_cast<unsigned long long>(s.Files), static_cast<unsigned long long>(s.Ffree), s.Fsid[0], s.Fsid[1],
      static_cast<long long>(s.Namelen), static_cast<long long>(s.Frsize), static_cast<long long>(s.Flags),
      static_cast<long long>(s.Spare[0]), static_cast<long long>(s.Spare[1]), static_cast<long long>(s.Spare[2]),
      static_cast<long long>(s.Spare[3]));
}

}  // namespace commands
