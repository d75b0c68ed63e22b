// The catalogue of every text the plugin shows: through the panel (the
// limits page, the plugin's own pages, the error document and the
// notifications) in the request's language, and on the terminal of the
// modes an administrator starts (the usage text, -init, -debug, -check) in
// the locale's. Code asks for a text by its phrase and a language. The log
// is not translated.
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

/// The language of a terminal whose locale variables are these (unset and
/// empty alike), read as gettext reads them: the locale is the first of
/// LC_ALL, LC_MESSAGES and LANG that is not empty. No locale, C or POSIX
/// (with or without a suffix such as ".UTF-8") is Russian, whatever
/// LANGUAGE says; otherwise the first entry of LANGUAGE, when there is
/// one, else the locale, names the language: one beginning with "ru" is
/// Russian, any other English.
Lang LocaleLang(std::string_view lc_all, std::string_view lc_messages, std::string_view lang,
                std::string_view language);
/// LocaleLang of this process's environment.
Lang TerminalLang();

/// What a text is, for the rules that its English keeps.
enum class TextKind : uint8_t {
  /// A caption, column, button, option or list item: sentence case, no
  /// full stop.
  kCaption,
  /// The start of a caption that a value or a title completes: sentence
  /// case, ending in a blank.
  kPrefix,
  /// Told to the operator through the panel (a notification, an error
  /// document): sentences, each ending with a full stop.
  kNotice,
  /// A line on the terminal, begun with a capital letter.
  kConsole,
  /// A piece that code puts into a line: a value with its unit, or what a
  /// -check line checked, found and advises.
  kPiece,
};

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
  kPercentValue,
  kMiBValue,
  kCountValue,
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
  kDefaultLimitsNotApplied,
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
  // The command line.
  kUsage,
  kUnknownOption,
  kBadOptionValue,
  kBadOptionSyntax,
  kOptionCheck,
  kOptionDebug,
  kOptionInit,
  kOptionReq,
  kOptionVar,
  kOptionVersion,
  kOptionXml,
  // The terminal of -init and -debug.
  kLogNotOpened,
  kAddonFilesNotCreated,
  kPanelNotRestarted,
  kEncodingFailed,
  kDebugAlreadyRunning,
  kDebugModeOn,
  kServerStarting,
  kServerNotStarted,
  kPidFileNotWritten,
  kPasswordNotMade,
  kPasswordNotGenerated,
  kPasswordFileNotWritten,
  kConnectionRefused,
  kConnectionsRefused,
  kNoPassword,
  kNoMessage,
  kNoEnvironment,
  // -check: the count, then each check's subject, findings and advice.
  kCheckCount,
  kCheckReinstall,
  kCheckPlugin,
  kCheckPluginLost,
  kCheckRelayExecutable,
  kCheckRelayExecutableLost,
  kCheckNotAFile,
  kCheckOwnerMode,
  kCheckOwnedByRoot,
  kCheckWritableByOthers,
  kCheckNotExecutable,
  kCheckAsPackaged,
  kCheckDescription,
  kCheckDescriptionAdvice,
  kCheckNotWellFormed,
  kCheckNoHandler,
  kCheckUnnamed,
  kCheckExtra,
  kCheckDescriptionOk,
  kCheckMenus,
  kCheckMenusAdvice,
  kCheckMenuEntryOfLevel,
  kCheckMenuUnlisted,
  kCheckModernMenuLacks,
  kCheckMenusOk,
  kCheckMenuIcons,
  kCheckIconNotServed,
  kCheckIconMissing,
  kCheckIconsAdvice,
  kCheckIconsOk,
  kCheckLog,
  kCheckLogAdvice,
  kCheckLogMissing,
  kCheckLogNotYet,
  kCheckLogAppendable,
  kCheckLogNotRotated,
  kCheckLogNotRegularAdvice,
  kCheckQxctlLost,
  kCheckQxpsLost,
  kCheckQxStatsLost,
  kCheckZbrctlLost,
  kCheckTool,
  kCheckInstallZembra,
  kCheckInstallQx,
  kCheckNotExecutableFile,
  kCheckExecutable,
  kCheckToolOnPath,
  kCheckIsolationReadsOff,
  kCheckFormsAnswer,
  kCheckPathFindsNone,
  kCheckPutOnPath,
  kCheckPathFindsSame,
  kCheckPathFindsOther,
  kCheckPathAdvice,
  kCheckListing,
  kCheckListingRunAdvice,
  kCheckNotAListing,
  kCheckListingSeeAdvice,
  kCheckRecords,
  kCheckNoDefaults,
  kCheckNoDefaultsAdvice,
  kCheckWithDefaults,
  kCheckIsolationMode,
  kCheckIsolationModeAdvice,
  kCheckUnknownMode,
  kCheckUnknownModeAdvice,
  kCheckPanelUsers,
  kCheckPanelUsersAdvice,
  kCheckUsers,
  kCheckUserRecords,
  kCheckNoneMissing,
  kCheckUsersWithout,
  kCheckAndMore,
  kCheckUsersWithoutAdvice,
  kCheckAddonFiles,
  kCheckAddonFilesAdvice,
  kCheckAddonFilesOk,
  kCheckHostTotals,
  kCheckHostTotalsAdvice,
  kCheckHostTotalsOk,
  kCheckDebugRelay,
  kCheckNoServer,
  kCheckServerRuns,
  kCheckStalePidFile,
  kCheckStalePidFileAdvice,
  kCheckPidFileIgnored,
  kCheckPidFileIgnoredAdvice,
  kCheckPidFileNoPid,
  kCheckPidFileNotOurs,
  /// Not a phrase: how many there are.
  kCount,
};

/// One text of the catalogue in every language, in the order of Lang. A
/// text said of a number of things (SayCount) gives its forms separated by
/// "|": one, or two (one thing; any other number), or, in Russian, three
/// (1, 21, 31 ...; 2-4, 22-24 ...; the rest).
struct CatalogueEntry {
  Phrase phrase;
  TextKind kind;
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

/// SayWith of the form of `phrase` in `lang` that agrees with `count`.
std::string SayCount(Phrase phrase, Lang lang, uint64_t count,
                     std::initializer_list<std::string_view> args);

}  // namespace qx
