/*
 * Holds the relay's terminal texts in Russian and English as one constant table, built and checked
 * at compile time. Code elsewhere names a phrase and a language, as GeneratePassword and the PID
 * file inspection do, and gets the text from here. Some entries are whole console messages, others
 * are pieces that end up inside another text: the password failure, for one, is handed to SysError
 * together with the errno.
 */
#include "relay/relay_phrases.h"

#include <iterator>

namespace qx {

namespace {

using P = RelayPhrase;
using K = TextKind;

// Entries stand in the order of RelayPhrase, so a new phrase goes to the same place in both. %1
// and %2 mark the arguments by number, and both languages of an entry must use the same numbers:
// for the process id 4711, kCheckPidProcessEnded reads "process 4711 has ended".
constexpr CatalogueEntry<RelayPhrase> kCatalogue[] = {
    {P::kDebugAlreadyRunning, K::kConsole,
     {.ru = "Процесс с параметром -debug уже запущен. Завершаем работу.",
      .en = "A debug server (-debug) is already running. Exiting."}},
    {P::kAnswerNotWritten, K::kConsole,
     {.ru = "Не удалось вывести ответ: %1",
      .en = "Could not write the answer: %1"}},
    {P::kDebugModeOn, K::kConsole,
     {.ru = "Режим отладки включен",
      .en = "Debug mode is on"}},
    {P::kServerStarting, K::kConsole,
     {.ru = "Server starting on port %1...",
      .en = "Starting the debug server on port %1..."}},
    {P::kServerNotStarted, K::kConsole,
     {.ru = "Could not start server: %1",
      .en = "Could not start the debug server: %1"}},
    {P::kPidFileNotWritten, K::kConsole,
     {.ru = "Ошибка записи PID: %1",
      .en = "Could not write the PID file: %1"}},
    {P::kPasswordNotMade, K::kConsole,
     {.ru = "Ошибка: %1",
      .en = "Error: %1"}},
    {P::kPasswordNotGenerated, K::kPiece,
     {.ru = "ошибка генерации пароля",
      .en = "could not generate a password"}},
    {P::kPasswordFileNotWritten, K::kConsole,
     {.ru = "Ошибка записи PWD: %1",
      .en = "Could not write the password file: %1"}},
    {P::kConnectionRefused, K::kConsole,
     {.ru = "Соединение отклонено: %1",
      .en = "Connection refused: %1"}},
    {P::kConnectionsRefused, K::kConsole,
     {.ru = "Соединений отклонено: %1, последнее: %2",
      .en = "%1 connections refused; the last: %2"}},
    {P::kNotLoopback, K::kPiece,
     {.ru = "соединение идёт не через 127.0.0.1",
      .en = "the connection does not run over 127.0.0.1"}},
    {P::kClientNotFound, K::kPiece,
     {.ru = "клиента не найти: он уже отключился или привязан к сетевому устройству",
      .en = "the client cannot be found: it has gone, or it is bound to a network device"}},
    {P::kClientGone, K::kPiece,
     {.ru = "клиент отключился раньше, чем его соединение было принято",
      .en = "the client disconnected before its connection was accepted"}},
    {P::kClientOtherUser, K::kPiece,
     {.ru = "клиент работает от другого пользователя (uid %1)",
      .en = "the client runs as another user (uid %1)"}},
    {P::kNoPassword, K::kConsole,
     {.ru = "Пароль не найден или имеет неверный тип",
      .en = "Request without a password, or its password is not a string"}},
    {P::kNoMessage, K::kConsole,
     {.ru = "Сообщение не найдено или имеет неверный тип",
      .en = "Request without a message, or its message is not a string"}},
    {P::kNoEnvironment, K::kConsole,
     {.ru = "Переменные окружения не найдены или имеют неверный тип",
      .en = "Request without an environment, or its environment is not an array"}},
    {P::kCheckPidFileNoPid, K::kPiece,
     {.ru = "в нём нет номера процесса",
      .en = "it holds no process id"}},
    {P::kCheckPidProcessEnded, K::kPiece,
     {.ru = "процесс %1 завершился",
      .en = "process %1 has ended"}},
    {P::kCheckPidFileNotOurs, K::kPiece,
     {.ru = "процесс %1 работает, но это не наш отладочный сервер",
      .en = "process %1 is running, but it is not our debug server"}},
};

// The array takes its size from its entries, so a forgotten one would merely shorten it; this
// stops the build instead of letting a phrase show its neighbour's text.
static_assert(IsCatalogueOf<kCatalogue>(),
              "one entry per phrase, in the order of RelayPhrase");

}  // namespace

// The argument's value is ignored: its type alone selects this function, and the whole table is
// returned. The span stays valid for the life of the program, as the table is static.
std::span<const CatalogueEntry<RelayPhrase>> Catalogue(RelayPhrase) { return kCatalogue; }

}  // namespace qx
