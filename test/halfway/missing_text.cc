// expect: TextMissingIn
// A text that a language lacks.
#include "base/catalogue.h"

enum class Halfway { kGreeting, kCount };
constexpr qx::CatalogueEntry kEntries[] = {
    {Halfway::kGreeting, qx::TextKind::kCaption, {.ru = "Привет"}},
};
