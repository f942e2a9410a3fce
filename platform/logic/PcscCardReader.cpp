/*
 * Talks to a Mifare card by exchanging short binary commands over PC/SC, with a local Session
 * doing the work behind each public method. Its constructor gets the context and the reader name,
 * and open() then connects, fetches the serial, loads the key and authenticates the sector. Block
 * reads and writes must come after open(), since they rely on that authentication. Commands go
 * through transmit(), which turns both transport errors and the card's own status bytes into kCard
 * codes. A first failure ends the operation and its code goes back to the caller.
 */
#include "platform/logic/PcscCardReader.h"

#include <PCSC/winscard.h>
#include <PCSC/wintypes.h>

#include <QByteArray>
#include <vector>

namespace platform {

namespace {

constexpr unsigned char kKeyTypeA = 0x60;
constexpr unsigned char kKeyTypeB = 0x61;
constexpr int kBlockBytes = 16;

// Folds the many PC/SC results into the few codes callers tell apart: a card that is removed,
// silent or without power counts as no card, and a missing service or reader as no driver.
int statusOf(LONG rv)
{
    switch (rv) {
    case SCARD_S_SUCCESS:
        return kCardOk;
    case SCARD_E_NO_SMARTCARD:
    case SCARD_W_REMOVED_CARD:
    case SCARD_W_UNRESPONSIVE_CARD:
    case SCARD_W_UNPOWERED_CARD:
        return kCardNoCard;
    case SCARD_E_TIMEOUT:
        return kCardTimeout;
    case SCARD_E_NO_READERS_AVAILABLE:
    case SCARD_E_NO_SERVICE:
    case SCARD_E_UNKNOWN_READER:
    case SCARD_E_READER_UNAVAILABLE:
        return kCardNoDriver;
    default:
        return kCardDriverFault;
    }
}

// One use of the reader: the context, the first reader's name and, once connected, the
// card. Released when the call ends, so nothing stays open between calls.
class Session
{
public:
    Session()
    {
        m_status = statusOf(SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &m_ctx));
        if (m_status != kCardOk) {
            m_ctx = 0;
            return;
        }
        m_hasContext = true;
        DWORD size = 0;
        // The first call passes no buffer and just obtains the size; the second fills the list. A
        // size below 2 cannot hold even a one-letter name with its terminator.
        LONG rv = SCardListReaders(m_ctx, nullptr, nullptr, &size);
        if (rv != SCARD_S_SUCCESS || size < 2) {
            m_status = kCardNoDriver;
            return;
        }
        std::vector<char> names(size);
        rv = SCardListReaders(m_ctx, nullptr, names.data(), &size);
        if (rv != SCARD_S_SUCCESS || names.empty() || names[0] == '\0') {
            m_status = kCardNoDriver;
            return;
        }
        // The list holds names separated by NUL characters, so building the string from a plain
        // char pointer stops after the first one.
        m_reader = QByteArray(names.data());
    }
    ~Session()
    {
        // The card handle belongs to the context, so it is given up first. The flags record what
        // was really obtained, so a session that failed halfway releases just that much.
        if (m_hasCard)
            SCardDisconnect(m_card, SCARD_LEAVE_CARD);
        if (m_hasContext)
            SCardReleaseContext(m_ctx);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    int status() const { return m_status; }

    int connect()
    {
        // A failure from the constructor is passed on here, so no connection is tried without a
        // context and a reader name.
        if (m_status != kCardOk)
            return m_status;
        DWORD protocol = 0;
        m_status = statusOf(SCardConnect(m_ctx, m_reader.constData(), SCARD_SHARE_SHARED,
                                         SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &m_card, &protocol));
        if (m_status == kCardOk) {
            m_hasCard = true;
            // The card settles on one of the two protocols offered, and transmit() must send with
            // the header that matches it.
            m_pci = protocol == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
        }
        return m_status;
    }

    // Sends one command; the answer without its status word, or the status it failed with.
    int transmit(const QByteArray& command, QByteArray* answer, int failStatus)
    {
        // Room for 256 data bytes and the two status bytes that end an answer.
        unsigned char buffer[258];
        DWORD length = sizeof buffer;
        const LONG rv = SCardTransmit(m_card, m_pci,
                                      reinterpret_cast<const unsigned char*>(command.constData()),
                                      DWORD(command.size()), nullptr, buffer, &length);
        // A transport failure keeps its own meaning, such as kCardNoCard for a card pulled away;
        // failStatus is for a command that was delivered but not answered with 90 00.
        if (rv != SCARD_S_SUCCESS)
            return statusOf(rv);
        if (length < 2 || buffer[length - 2] != 0x90 || buffer[length - 1] != 0x00)
            return failStatus;
        if (answer)
            *answer = QByteArray(reinterpret_cast<const char*>(buffer), int(length - 2));
        return kCardOk;
    }

    // Connects, reads the serial and authenticates the sector with the key.
    int open(int area, int keyMode, const QByteArray& key, QByteArray* serial)
    {
        if (const int s = connect(); s != kCardOk)
            return s;
        QByteArray uid;
        // Whatever goes wrong here, even a card removed at this moment, is reported as
        // kCardSerialError.
        if (transmit(QByteArray::fromHex("FFCA000000"), &uid, kCardSerialError) != kCardOk)
            return kCardSerialError;
        // Handed out before the key is tried, so the caller has the serial even when
        // authentication then fails. A longer serial is cut to its first four bytes.
        if (serial)
            *serial = uid.left(4);
        // The load command announces six key bytes, and sectors 0 to 15 give block numbers 0 to
        // 63, which fit the one-byte block field.
        if (key.size() != kCardKeySize || area < 0 || area > 15)
            return kCardLoadKeyError;
        if (transmit(QByteArray::fromHex("FF82000006") + key, nullptr, kCardLoadKeyError) != kCardOk)
            return kCardLoadKeyError;
        // The key was loaded into slot 0, which the last byte appended below names again. Sector 2
        // is authenticated through its first block, 2 * 4 = 8.
        QByteArray auth = QByteArray::fromHex("FF860000050100");
        auth.append(char(area * 4));
        auth.append(char(keyMode == kCardKeyMode ? kKeyTypeA : kKeyTypeB));
        auth.append(char(0x00));
        return transmit(auth, nullptr, kCardAuthError);
    }

    // Needs an authenticated sector and a non-null data. An answer of another length than 16 bytes
    // is a read error even when the card reports success.
    int readBlock(int block, QByteArray* data)
    {
        QByteArray cmd = QByteArray::fromHex("FFB000");
        cmd.append(char(block));
        cmd.append(char(kBlockBytes));
        const int s = transmit(cmd, data, kCardReadError);
        if (s == kCardOk && data->size() != kBlockBytes)
            return kCardReadError;
        return s;
    }

    // The command announces 16 bytes, so data must hold at least that many; more are cut off.
    int writeBlock(int block, const QByteArray& data)
    {
        QByteArray cmd = QByteArray::fromHex("FFD600");
        cmd.append(char(block));
        cmd.append(char(kBlockBytes));
        cmd.append(data.left(kBlockBytes));
        return transmit(cmd, nullptr, kCardWriteError);
    }

private:
    SCARDCONTEXT m_ctx = 0;
    SCARDHANDLE m_card = 0;
    const SCARD_IO_REQUEST* m_pci = SCARD_PCI_T1;
    QByteArray m_reader;
    bool m_hasContext = false;
    bool m_hasCard = false;
    int m_status = kCardNoDriver;
};

} // namespace

// Example: FF 07 80 passes the complement checks, and C1 (top bit of byte 7) and C2 (bit 3 of byte
// 8) are both 0, so the change is allowed. With 7F 07 88 the complements also match, but C2 is 1
// and the answer is false.
bool trailerAllowsKeyAChange(const QByteArray& trailer)
{
    if (trailer.size() != kBlockBytes)
        return false;
    const auto b6 = quint8(trailer.at(6)), b7 = quint8(trailer.at(7)), b8 = quint8(trailer.at(8));
    // Each access bit is stored with its complement; a mismatch is a damaged trailer.
    if ((b7 >> 4) != (~b6 & 0x0F) || (b8 & 0x0F) != ((~b6 >> 4) & 0x0F) || (b8 >> 4) != (~b7 & 0x0F))
        return false;
    const int c1 = (b7 >> 7) & 1, c2 = (b8 >> 3) & 1;
    // Trailer conditions 000 and 001 (C3 either way): key A writes key A, and key B reads back.
    return c1 == 0 && c2 == 0;
}

// Succeeds as soon as a reader is listed, with or without a card on it, and then reports the
// number 0. On failure number is left untouched.
int PcscCardReader::deviceNumber(quint32* number)
{
    Session s;
    if (s.status() == kCardOk && number)
        *number = 0;
    return s.status();
}

void PcscCardReader::beep(int milliseconds)
{
    // The buzzer is a reader command of its own that not every reader knows; a reader that
    // refuses it simply stays silent.
    Session s;
    if (s.connect() != kCardOk)
        return;
    QByteArray cmd = QByteArray::fromHex("FF00400004");
    // The length is sent in steps of 100 ms, rounded up and kept within one byte: 250 becomes 3,
    // while 0 still gives 1.
    cmd.append(char(qBound(1, (milliseconds + 99) / 100, 255)));
    cmd.append(char(0x00));
    cmd.append(char(0x01));
    cmd.append(char(0x01));
    s.transmit(cmd, nullptr, kCardOk);
}

int PcscCardReader::readBlock(int, int area, int keyMode, const QByteArray& key, QByteArray* serial,
                              QByteArray* block)
{
    Session s;
    if (const int st = s.open(area, keyMode, key, serial); st != kCardOk)
        return st;
    // Collected apart from the caller's block, which is thus set only once all three reads
    // succeed. Sector 2 gives blocks 8, 9 and 10.
    QByteArray all;
    for (int i = 0; i < 3; ++i) {
        QByteArray part;
        if (const int st = s.readBlock(area * 4 + i, &part); st != kCardOk)
            return st;
        all.append(part);
    }
    if (block)
        *block = all;
    return kCardOk;
}

int PcscCardReader::writeBlock(int, int area, int keyMode, const QByteArray& key, QByteArray* serial,
                               const QByteArray& block)
{
    if (block.size() != kCardBlockSize)
        return kCardWriteError;
    Session s;
    if (const int st = s.open(area, keyMode, key, serial); st != kCardOk)
        return st;
    // Stops at the first failure; blocks written before it keep their new bytes.
    for (int i = 0; i < 3; ++i)
        if (const int st = s.writeBlock(area * 4 + i, block.mid(i * kBlockBytes, kBlockBytes)); st != kCardOk)
            return st;
    return kCardOk;
}

int PcscCardReader::changeKey(int, int area, int keyMode, const QByteArray& oldKey,
                              const QByteArray& newKey, QByteArray* serial)
{
    // Only key A can be replaced here, so another key mode is refused before the reader is
    // touched.
    if (newKey.size() != kCardKeySize || keyMode != kCardKeyMode)
        return kCardLoadKeyError;
    Session s;
    if (const int st = s.open(area, keyMode, oldKey, serial); st != kCardOk)
        return st;
    // The trailer is the sector's fourth block, for example 11 in sector 2. It is written whole,
    // so it must be read and checked first: wrong access bits could lock the sector for good.
    const int trailerBlock = area * 4 + 3;
    QByteArray trailer;
    if (const int st = s.readBlock(trailerBlock, &trailer); st != kCardOk)
        return st;
    if (!trailerAllowsKeyAChange(trailer))
        return kCardWriteError;
    // Key A reads back as zeros; the access bits and key B are written as they were.
    return s.writeBlock(trailerBlock, newKey + trailer.mid(6, 4) + trailer.mid(10, 6));
}

} // namespace platform
