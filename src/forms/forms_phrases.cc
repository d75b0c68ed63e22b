/*
 * Keeps the Russian and English wording of the forms' phrases in one constant table, each entry
 * tying a phrase to its kind and its two texts. The table is checked against the enum while
 * compiling and handed out as a read-only span, so nothing is built or allocated at run time.
 * Callers name a phrase, a language and the arguments; the wording itself stays here.
 */
#include "forms/forms_phrases.h"

#include <iterator>

namespace qx {

namespace {

using P = FormsPhrase;
using K = TextKind;

// The arguments of a call replace %1 and %2 by position, whichever language is chosen, so both
// texts must give a number the same meaning. For kPresetListFailed, ApplyToUsers passes the preset
// and then the run's summary, which become %1 and %2. The bar in the English kPresetUsersUnknown
// parts the wording for one user from that for several; the caller passes the number of users
// along. Some .ru texts are in English, and form_stream_test.cc compares four of them literally.
constexpr CatalogueEntry<FormsPhrase> kCatalogue[] = {
    {P::kProgramError, K::kCaption,
     {.ru = "Ошибка исполнения программы",
      .en = "Plugin error"}},
    {P::kUserInfoError, K::kNotice,
     {.ru = "QX user info get error",
      .en = "Could not read the QX limits from qxctl."}},
    {P::kDecodeError, K::kNotice,
     {.ru = "Error decoding XML",
      .en = "Could not read the panel's XML document."}},
    {P::kEncodeError, K::kNotice,
     {.ru = "Error encoding XML",
      .en = "Could not write the XML document back."}},
    {P::kParseError, K::kNotice,
     {.ru = "Error parsing XML",
      .en = "Could not add the QX limits page to the form."}},
    {P::kPresetEmpty, K::kNotice,
     {.ru = "preset empty",
      .en = "No preset was chosen."}},
    {P::kPresetShort, K::kNotice,
     {.ru = "Preset params count short",
      .en = "The preset does not hold every QX limit field. Run qx-isp-plugin -init, then save "
            "the preset."}},
    {P::kNotInitialised, K::kNotice,
     {.ru = "Ошибка: не настроен плагин QX. Выполните qx-isp-plugin --init",
      .en = "The QX plugin is not set up. Run qx-isp-plugin -init."}},
    {P::kSiteNameEmpty, K::kNotice,
     {.ru = "site name empty",
      .en = "No site name was given."}},
    {P::kSiteOwnerNotFound, K::kNotice,
     {.ru = "site owner not found",
      .en = "The owner of the site could not be found."}},
    {P::kIsolationUnknown, K::kNotice,
     {.ru = "Переключатель изоляции Zembra для %1 не применён: не удалось узнать, включена ли "
            "изоляция сейчас (%2)",
      .en = "The Zembra isolation switch for %1 was not applied: the current isolation status "
            "could not be read (%2)."}},
    {P::kDefaultModeUnknown, K::kNotice,
     {.ru = "Режим изоляции Zembra по умолчанию не изменён: не удалось узнать текущий режим "
            "(%1)",
      .en = "The default Zembra isolation mode was not changed: the current mode could not be "
            "read (%1)."}},
    {P::kDefaultModeNotToggled, K::kNotice,
     {.ru = "Режим изоляции Zembra по умолчанию не изменён (%1)",
      .en = "The default Zembra isolation mode was not changed (%1)."}},
    {P::kRemountUnknown, K::kNotice,
     {.ru = "Файловая система %1 не перемонтирована: не удалось узнать, включена ли изоляция "
            "(%2)",
      .en = "The file system of %1 was not remounted: its isolation status could not be read "
            "(%2)."}},
    {P::kRemountFailed, K::kNotice,
     {.ru = "Не удалось перемонтировать файловую систему %1 (%2)",
      .en = "Could not remount the file system of %1 (%2)."}},
    {P::kPresetListFailed, K::kNotice,
     {.ru = "Пресет %1 не применён ни к одному пользователю: не удалось получить список "
            "пользователей панели (%2)",
      .en = "Preset %1 was not applied to any user: the panel's user list could not be read "
            "(%2)."}},
    {P::kPresetUsersUnknown, K::kNotice,
     {.ru = "Пресет %1 не применён к %2: не удалось узнать пресет пользователя",
      .en = "Preset %1 was not applied to %2: the user's preset could not be read from the "
            "panel.|Preset %1 was not applied to %2: the users' presets could not be read from "
            "the panel."}},
    {P::kRemovalFailed, K::kNotice,
     {.ru = "Не удалось удалить лимиты QX пользователя %1 (%2)",
      .en = "Could not remove the QX limits of user %1 (%2)."}},
    {P::kAddonMissing, K::kPiece,
     {.ru = "%1 отсутствует",
      .en = "%1 is missing"}},
    {P::kAddonFilesNotCreated, K::kConsole,
     {.ru = "Не удалось создать файлы пресетов: %1",
      .en = "Could not create the preset addon files: %1"}},
    {P::kPanelNotRestarted, K::kConsole,
     {.ru = "Не удалось перезапустить панель: %1",
      .en = "Could not restart the panel: %1"}},
};

// A new phrase needs its enumerator before kCount and its entry at the same position here, or the
// build stops. For example, kDecodeError has the value 2 and is therefore the third entry.
static_assert(IsCatalogueOf<kCatalogue>(),
              "one entry per phrase, in the order of FormsPhrase");

}  // namespace

// The parameter is unnamed because only its type matters: it selects this overload among the
// catalogues, and any FormsPhrase gives the whole table. The span stays valid for the life of the
// program, since the array is static.
std::span<const CatalogueEntry<FormsPhrase>> Catalogue(FormsPhrase) { return kCatalogue; }

}  // namespace qx
