// expect: FormsNotAsTheLanguageCounts
// A counted text with more forms than its language tells apart.
#include "base/catalogue.h"

enum class Halfway { kRecords, kCount };
constexpr qx::CatalogueEntry<Halfway> kEntries[] = {
    {Halfway::kRecords, qx::TextKind::kPiece,
     {.ru = "%1 запись|%1 записи|%1 записей", .en = "%1 record|%1 records|%1 recordses"}},
};
static_assert(qx::IsCatalogueOf<kEntries>());
