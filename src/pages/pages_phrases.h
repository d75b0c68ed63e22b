// The texts of the plugin's own pages, in every language.
#pragma once

#include <cstdint>
#include <span>

#include "base/catalogue.h"

namespace qx {

/// Every text of the plugin's own pages.
enum class PagesPhrase : uint16_t {
  // The statistics list.
  kStatsTitle,
  kStatsTime,
  kStatsLogin,
  kStatsFails,
  kStatsDanger,
  kStatsFullName,
  kStatsState,
  kDetailedReport,
  kProcessesButton,
  // The usage report.
  kReportUser,
  kReportDate,
  kReportCpuUsage,
  kReportCpuInfo,
  kReportPeriod,
  kReportAveraging,
  kReportRefresh,
  k10Minutes,
  k30Minutes,
  k1Hour,
  k1Day,
  kNoAveraging,
  k3Hours,
  k6Hours,
  k2Days,
  k4Days,
  kWeek,
  kMonth,
  // The container list.
  kContainersTitle,
  kColumnContainer,
  kColumnNumber,
  kColumnCommand,
  kColumnPid,
  kColumnCpu,
  kColumnMemory,
  kColumnVirtualMemory,
  // The period list of the statistics list.
  kCurrentDay,
  kCurrentWeek,
  kCurrentMonth,
  kCurrentYear,
  kLastDay,
  kLastWeek,
  kLastMonth,
  kLastYear,
  kPeriodWeek,
  kPeriodMonth,
  kPeriodQuarter,
  kPeriodHalfYear,
  kPeriodYear,
  kPeriodOther,
  kPeriodAllTime,
  /// Not a phrase: how many there are.
  kCount,
};

/// One entry per phrase, in the order of PagesPhrase.
std::span<const CatalogueEntry<PagesPhrase>> Catalogue(PagesPhrase phrase);

}  // namespace qx
