// The texts of the XML writer on the terminal, in every language.
#pragma once

#include <cstdint>
#include <span>

#include "base/catalogue.h"

namespace qx {

/// Every text of the XML writer on the terminal.
enum class XmlPhrase : uint16_t {
  kEncodingFailed,
  /// Not a phrase: how many there are.
  kCount,
};

/// One entry per phrase, in the order of XmlPhrase.
std::span<const CatalogueEntry<XmlPhrase>> Catalogue(XmlPhrase phrase);

}  // namespace qx
