// expect: one entry per phrase
// A phrase without its entry.
#include "base/catalogue.h"

enum class Halfway { kGreeting, kFarewell, kCount };
constexpr qx::CatalogueEntry<Halfway> kEntries[] = {
    {Halfway::kGreeting, qx::TextKind::kCaption, {.ru = "Привет", .en = "Hello"}},
};
static_assert(qx::IsCatalogueOf<kEntries>(), "one entry per phrase");
