// The texts of the debug relay on its terminal, in every language.
#pragma once

#include <cstdint>
#include <span>

#include "base/catalogue.h"

namespace qx {

/// Every text of the debug relay on its terminal.
enum class RelayPhrase : uint16_t {
  kDebugAlreadyRunning,
  kAnswerNotWritten,
  kDebugModeOn,
  kServerStarting,
  kServerNotStarted,
  kPidFileNotWritten,
  kPasswordNotMade,
  kPasswordNotGenerated,
  kPasswordFileNotWritten,
  kConnectionRefused,
  kConnectionsRefused,
  kNotLoopback,
  kClientNotFound,
  kClientGone,
  kClientOtherUser,
  kNoPassword,
  kNoMessage,
  kNoEnvironment,
  kCheckPidFileNoPid,
  kCheckPidProcessEnded,
  kCheckPidFileNotOurs,
  /// Not a phrase: how many there are.
  kCount,
};

/// One entry per phrase, in the order of RelayPhrase.
std::span<const CatalogueEntry<RelayPhrase>> Catalogue(RelayPhrase phrase);

}  // namespace qx
