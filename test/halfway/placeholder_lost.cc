// expect: PlaceholdersDiffer
// A translation that drops what the text reports.
#include "base/catalogue.h"

enum class Halfway { kFailed, kCount };
constexpr qx::CatalogueEntry<Halfway> kEntries[] = {
    {Halfway::kFailed, qx::TextKind::kNotice,
     {.ru = "Не удалось перемонтировать %1 (%2)", .en = "Could not remount %1."}},
};
static_assert(qx::IsCatalogueOf<kEntries>());
