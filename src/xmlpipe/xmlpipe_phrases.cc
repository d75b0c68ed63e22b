/*
 * Holds the XML layer's terminal message in Russian and English and hands out the table, whose
 * order a static_assert ties to XmlPhrase at compile time.
 */
#include "xmlpipe/xmlpipe_phrases.h"

#include <iterator>

namespace qx {

namespace {

using P = XmlPhrase;
using K = TextKind;

constexpr CatalogueEntry<XmlPhrase> kCatalogue[] = {
    {P::kEncodingFailed, K::kConsole,
     {.ru = "Ошибка при кодировании XML",
      .en = "Could not write the XML document back"}},
};

static_assert(IsCatalogueOf<kCatalogue>(),
              "one entry per phrase, in the order of XmlPhrase");

}  // namespace

std::span<const CatalogueEntry<XmlPhrase>> Catalogue(XmlPhrase) { return kCatalogue; }

}  // namespace qx
