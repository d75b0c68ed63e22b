// The texts of the limits: their page, notices and usage report captions, in every language.
#pragma once

#include <cstdint>
#include <span>

#include "base/catalogue.h"

namespace qx {

/// Every text of the limits: their page, notices and usage report captions.
enum class LimitsPhrase : uint16_t {
  // The limits page: captions, hints and the texts of its fields.
  kIsolationSwitch,
  kLimitsPage,
  kLimitsPageDefaults,
  kCpuCaption,
  kMemCaption,
  kSwapCaption,
  kProcCaption,
  kCpuUnlimited,
  kCpuDefault,
  kMemUnlimited,
  kMemDefault,
  kSwapUnlimited,
  kSwapDefault,
  kSwapOff,
  kProcUnlimited,
  kProcDefault,
  kDefaultNotLimited,
  kDefaultSwapOff,
  kPercentValue,
  kMiBValue,
  kCountValue,
  // Notifications; %1, %2 stand for the names and failures they report.
  kLastOfNames,
  kLimitsNotApplied,
  kDefaultLimitsNotApplied,
  kIsolationNotSwitched,
  kUserDatabaseUnreadable,
  // What the host totals lack; %1 is the file.
  kNoMemoryTotals,
  kNoProcessor,
  // The usage report: the captions of each limit.
  kReportCpu,
  kReportCpuLimit,
  kReportMem,
  kReportMemLimit,
  kReportSwap,
  kReportSwapLimit,
  kReportProc,
  kReportProcLimit,
  kReportCpuFaults,
  kReportMemFaults,
  kReportSwapFaults,
  kReportProcFaults,
  /// Not a phrase: how many there are.
  kCount,
};

/// One entry per phrase, in the order of LimitsPhrase.
std::span<const CatalogueEntry<LimitsPhrase>> Catalogue(LimitsPhrase phrase);

}  // namespace qx
