// expect: designator order
// Two languages' texts swapped.
#include "base/catalogue.h"

enum class Halfway { kGreeting, kCount };
constexpr qx::CatalogueEntry<Halfway> kEntries[] = {
    {Halfway::kGreeting, qx::TextKind::kCaption, {.en = "Hello", .ru = "Привет"}},
};
