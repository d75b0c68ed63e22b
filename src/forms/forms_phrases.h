// The texts of the error document and the notifications of the forms, in every language.
#pragma once

#include <cstdint>
#include <span>

#include "base/catalogue.h"

namespace qx {

/// Every text of the error document and the notifications of the forms.
enum class FormsPhrase : uint16_t {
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
  kIsolationUnknown,
  kDefaultModeUnknown,
  kDefaultModeNotToggled,
  kRemountUnknown,
  kRemountFailed,
  kPresetListFailed,
  kPresetUsersUnknown,
  kRemovalFailed,
  kAddonMissing,
  kAddonFilesNotCreated,
  kPanelNotRestarted,
  /// Not a phrase: how many there are.
  kCount,
};

/// One entry per phrase, in the order of FormsPhrase.
std::span<const CatalogueEntry<FormsPhrase>> Catalogue(FormsPhrase phrase);

}  // namespace qx
