// expect: TextMissing
// A text that a language lacks.
#include "base/catalogue.h"

enum class Halfway { kGreeting, kCount };
constexpr qx::CatalogueEntry<Halfway> kEntries[] = {
    {Halfway::kGreeting, qx::TextKind::kCaption, {.ru = "Привет"}},
};
static_assert(qx::IsCatalogueOf<kEntries>());
