/*
 * Reads, writes and re-keys cards through a CardReader and turns its status into a UserError, an
 * empty text or false. ReadCard and CardPoll::tick share readWithNotice and readNotice; the poll
 * adds a guard against overlapping reads and a memory of the last notice. ChangeCardKey also keeps
 * the key history, in a fixed order: read the history, change the card, then record the key.
 */
#include "core/logic/MifareCard.h"
#include "core/logic/Errors.h"
#include "core/logic/LegacyCipher.h"
#include "core/logic/Secrets.h"
#include "platform/logic/Gbk.h"

namespace core {

namespace {

bool isReadNotice(int status)
{
    return status == platform::kCardAuthError || status == platform::kCardReadError
           || status == platform::kCardWriteError;
}

// The message ReadCard gives for the outcome of a read; empty for the silent ones.
QString readNotice(int status)
{
    if (status == platform::kCardNoKey)
        return QStringLiteral("读卡密码错误，请检查");
    if (isReadNotice(status))
        return platform::cardStatusText(status);
    return QString();
}

// The status goes back beside the text because an empty text alone does not tell a failed read
// from a good read of an empty card.
QString readWithNotice(platform::CardReader& reader, const QString& keyText, int* status)
{
    const platform::CardRead r = platform::readCardText(reader, keyText);
    *status = r.status;
    return r.ok() ? r.text : QString();
}

} // namespace

CardNotices cardNoticesOf(ProgramKind kind)
{
    return kind == ProgramKind::Corvane ? CardNotices::Shown : CardNotices::Silent;
}

QString ReadCard(platform::CardReader& reader, const QString& KeyText, CardNotices notices)
{
    int status = platform::kCardOk;
    const QString text = readWithNotice(reader, KeyText, &status);
    const QString notice = readNotice(status);
    // A status without a notice falls through to the return even with Shown, so callers must still
    // expect an empty text.
    if (notices == CardNotices::Shown && !notice.isEmpty())
        throw UserError(notice);
    return text;
}

bool WriteCard(platform::CardReader& reader, const QString& KeyText, const QString& CardText)
{
    if (CardText.isEmpty())
        throw UserError(QStringLiteral("写卡内容错误，请检查"));
    QByteArray serial(4, char(0));
    const int status = reader.writeBlock(platform::kCardControl, platform::kCardArea,
                                         platform::kCardKeyMode, platform::sectorKey(KeyText),
                                         &serial, platform::cardBlockOf(CardText));
    // Only these two statuses are reported by text; any other failure reaches the caller as false,
    // without a beep.
    if (status == platform::kCardAuthError || status == platform::kCardWriteError)
        throw UserError(platform::cardStatusText(status));
    if (status != platform::kCardOk)
        return false;
    reader.beep(platform::kCardBeepMs);
    return true;
}

QString openStoredKey(const QString& stored)
{
    // The stored form is recognised from the value itself, and a value that neither test claims is
    // passed on unchanged.
    if (isSealedSecret(stored))
        return openSecret(stored);
    if (isLegacyEnciphered(stored))
        return EncryptText(stored, false);
    return stored;
}

QStringList cardKeyHistory(Db& db, const QString& Kind)
{
    // Oldest first. If one stored key cannot be opened, the exception ends the whole call and no
    // partial list is returned.
    QStringList keys;
    // Older rows may carry no kind at all; they belong to the kind without a name.
    for (const Row& r : db.query(QStringLiteral("SELECT epwd FROM S_CardPwdHistory "
                                                "WHERE COALESCE(ctype, '') = COALESCE(:kind, '') ORDER BY Aut_ID"),
                                 {{QStringLiteral(":kind"), Kind}}))
        keys.append(openStoredKey(r.text(QStringLiteral("epwd"))));
    return keys;
}

bool ChangeCardKey(Db& db, platform::CardReader& reader, const QString& OldKeyText,
                   const QString& NewKeyText, const QString& Kind)
{
    if (NewKeyText.isEmpty())
        throw UserError(QStringLiteral("新密码错误，请检查！"));
    // The history is read before the card changes, so a history that cannot be opened
    // leaves the card as it was.
    const bool known = cardKeyHistory(db, Kind).contains(NewKeyText);
    QByteArray serial(4, char(0));
    const int status = reader.changeKey(platform::kCardKeyControl, platform::kCardArea,
                                        platform::kCardKeyMode, platform::sectorKey(OldKeyText),
                                        platform::sectorKey(NewKeyText), &serial);
    if (status != platform::kCardOk) {
        // Whether the failure throws or gives false depends solely on the status having a text.
        // Both ways leave before the insert, so the history gains no key that the card did not
        // take.
        const QString text = platform::cardStatusText(status);
        if (!text.isEmpty())
            throw UserError(text);
        return false;
    }
    // `known` was worked out on opened texts, so a key already stored as plain text or in the
    // older cipher also counts and is not added again in sealed form.
    if (!known)
        db.exec(QStringLiteral("INSERT INTO S_CardPwdHistory (ctype, epwd) VALUES (COALESCE(:kind, ''), :key)"),
                {{QStringLiteral(":kind"), Kind}, {QStringLiteral(":key"), sealSecret(NewKeyText)}});
    reader.beep(platform::kCardBeepMs);
    return true;
}

QString CardPoll::tick(const QString& keyText)
{
    // A tick that arrives during a read returns at once and touches neither the reader nor
    // m_lastShown.
    if (m_busy)
        return QString();
    m_busy = true;
    // The flag is released by a destructor so that it also clears when the notice below is thrown;
    // otherwise one error would block all later ticks.
    struct Release
    {
        bool& flag;
        ~Release() { flag = false; }
    } release{m_busy};

    int status = platform::kCardOk;
    const QString text = readWithNotice(m_reader, keyText, &status);
    const QString notice = m_show ? readNotice(status) : QString();
    if (status == platform::kCardOk || status == platform::kCardNoCard) {
        // A good read, or no card on the reader: the next error is news again.
        m_lastShown.clear();
        return text;
    }
    // If the same error comes on three ticks in a row, only the first throws and the others return
    // an empty text. A failure without a notice leaves m_lastShown alone, so it does not make the
    // earlier error news again.
    if (!notice.isEmpty() && notice != m_lastShown) {
        m_lastShown = notice;
        throw UserError(notice);
    }
    return QString();
}

} // namespace core
