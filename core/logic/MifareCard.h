// Reading, writing and re-keying Mifare cards, the key texts they use, and the one-second card poll.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/ProgramKind.h"
#include "platform/logic/CardReader.h"

#include <QString>

namespace core {

// The back office tells the operator what went wrong with a card; the front desks read
// silently, since their card reads run on a timer in front of customers.
enum class CardNotices { Shown, Silent };
CardNotices cardNoticesOf(ProgramKind kind);

// The card's text read with the sector key of `KeyText`; empty when nothing was read. An
// empty key text and the statuses 12, 13 and 14 throw UserError with their message (only
// with Shown); every other failure gives an empty text.
QString ReadCard(platform::CardReader& reader, const QString& KeyText,
                 CardNotices notices = CardNotices::Shown);

// Writes `CardText` (its first 47 bytes of GBK) into the card's data block; an empty key
// text is the factory key of a new card. An empty card text and the statuses 12 and 14
// throw UserError; any other failure gives false.
bool WriteCard(platform::CardReader& reader, const QString& KeyText, const QString& CardText);

// Changes the sector key of the card on the reader from `OldKeyText` (empty: the factory
// key) to `NewKeyText`, and remembers the new key text of its kind in S_CardPwdHistory
// (sealed, once per kind and key). An empty new key text and every reader status that has
// a message throw UserError; other failures give false. Nothing is written on a failure.
bool ChangeCardKey(Db& db, platform::CardReader& reader, const QString& OldKeyText,
                   const QString& NewKeyText, const QString& Kind);

// The plain text of a stored key text: sealed values are opened (core::Error when this
// site cannot open one), values in the older enciphered form deciphered, anything else is
// older plain text and read as it stands.
QString openStoredKey(const QString& stored);
// The key texts ever written to cards of `Kind`, opened.
QStringList cardKeyHistory(Db& db, const QString& Kind);

// The Mifare poll of a dialog that waits for a card: one read per tick and none while one
// is still running (a message box of the read would otherwise let the next tick in). The
// back office reports the read errors ReadCard reports; the front desks read silently.
class CardPoll
{
public:
    CardPoll(platform::CardReader& reader, bool showErrors) : m_reader(reader), m_show(showErrors) {}
    CardPoll(platform::CardReader& reader, CardNotices notices)
        : CardPoll(reader, notices == CardNotices::Shown) {}

    // The card's text, empty when no card was read. A reader error that the program reports
    // is refused (UserError, for the screen to show) once, not on every tick, until a read
    // succeeds or the error changes.
    QString tick(const QString& keyText);
    bool busy() const { return m_busy; }
    platform::CardReader& reader() const { return m_reader; }

private:
    platform::CardReader& m_reader;
    bool m_show;
    bool m_busy = false;
    QString m_lastShown;
};

} // namespace core
