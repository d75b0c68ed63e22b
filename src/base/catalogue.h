// The catalogue of every text the plugin shows through the panel: the
// limits page, the plugin's own pages, the error document and the
// notifications, each in every language the plugin speaks. Code asks for a
// text by its phrase and the request's language. The log and the streams
// of -init and -debug are not translated.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace qx {

/// The languages of the panel. Russian is the panel's own and the one
/// spoken when the document names no other.
enum class Lang : uint8_t { kRu, kEn };
inline constexpr size_t kLangCount = 2;

/// The language that the panel's `lang` attribute names: "en" is English,
/// anything else (or nothing) Russian.
Lang LangFromCode(std::string_view code);
/// The `lang` attribute value of `lang`: "ru", "en".
std::string_view LangCode(Lang lang);

/// Every text of the catalogue, by what it says.
enum class Phrase : uint16_t {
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
  // The error document.
  kProgramError,
  kUserInfoError,
  kDecodeError,
  kEncodeError,
  kParseError,
  kPresetEmpty,
  kPresetShort,
  kNotInitialised,
  kSiteNameEmpty,
  kSiteOwnerNotFound,
  // Notifications; %1, %2 stand for the names and failures they report.
  kLimitsNotApplied,
  kIsolationUnknown,
  kDefaultModeUnknown,
  kUserDatabaseUnreadable,
  kRemountUnknown,
  kRemountFailed,
  kPresetListFailed,
  kPresetUsersUnknown,
  kRemovalFailed,
  // The statistics list.
  kStatsTitle,
  kStatsTime,
  kStatsLogin,
  kStatsFails,
  kStatsDanger,
  kStatsFullName,
  kStatsState,
  kDetailedReport,
  // The usage report.
  kReportUser,
  kReportDate,
  kReportCpuUsage,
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

/// One text of the catalogue in every language, in the order of Lang.
struct CatalogueEntry {
  Phrase phrase;
  std::array<std::string_view, kLangCount> text;
};

/// The whole catalogue, one entry per phrase in the order of Phrase.
std::span<const CatalogueEntry> Catalogue();

/// The text of `phrase` in `lang`.
std::string_view Say(Phrase phrase, Lang lang);

/// The text of `phrase` in `lang` with each "%N" (N from 1 to 9) replaced
/// by the Nth of `args`. The arguments are placed as they are: a "%" in
/// them is not read again.
std::string SayWith(Phrase phrase, Lang lang, std::initializer_list<std::string_view> args);

}  // namespace qx
