#pragma once
// Judging a volume's file system by its statfs figures against the usage thresholds.
#include <cstdint>
#include <string>

#include "icinga2/status.h"

namespace support {
struct FileSystemStats;
}

namespace commands {

struct UsageJudgement {
  icinga2::Status status = icinga2::STATUS_OK;
  std::string summary;
  std::string descriptionTail;                 // the usage and inode lines (and the raw figures), each after "\n"
  double spaceUsedPct = 0, inodesUsedPct = 0;  // NaN when the file system gives no figure
};

// A percentage above usedCritical is Critical, above usedWarning Warning; space counts
// blocks only root may still use as used, and a figure that is not a number never counts.
UsageJudgement JudgeUsage(const support::FileSystemStats& stats, int64_t usedWarning, int64_t usedCritical,
                          bool withRawFigures);

// The figures in braces, each as Name:value, in the order statfs(2) returns them.
std::string FormatRawStatfs(const support::FileSystemStats& stats);

}  // namespace commands
