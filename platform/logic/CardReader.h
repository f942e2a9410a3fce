// The Mifare card reader: its calls, the card layout every program shares, and the readers behind it.
#pragma once
#include <QByteArray>
#include <QString>
#include <memory>

namespace platform {

// Statuses a Mifare reader answers; 0 is success. kStatusNoKey is ours: a read refused
// before the reader is touched because no key text was given.
inline constexpr int kCardOk = 0;
inline constexpr int kCardNoCard = 8;
inline constexpr int kCardSerialError = 9;
inline constexpr int kCardSelectError = 10;
inline constexpr int kCardLoadKeyError = 11;
inline constexpr int kCardAuthError = 12;
inline constexpr int kCardReadError = 13;
inline constexpr int kCardWriteError = 14;
inline constexpr int kCardNoLibrary = 21;
inline constexpr int kCardDriverFault = 22;
inline constexpr int kCardNoDriver = 23;
inline constexpr int kCardTimeout = 24;
inline constexpr int kCardNoKey = -1;

// The values every program passes, so that a card written by one opens in all of them.
inline constexpr int kCardControl = 0x17;        // reading and writing
inline constexpr int kCardKeyControl = 0;        // changing a key
inline constexpr int kCardArea = 8;
inline constexpr int kCardKeyMode = 1;
inline constexpr int kCardBlockSize = 48;
inline constexpr int kCardTextMax = 47;
inline constexpr int kCardBeepMs = 50;
inline constexpr int kCardKeySize = 6;

// The reader's own message for a status; empty for a status that has none.
QString cardStatusText(int status);

// A Mifare reader as the programs use it. Every call opens the reader and releases it
// again: nothing stays open between calls. `serial` receives the card's four-byte serial.
class CardReader
{
public:
    virtual ~CardReader() = default;
    // 0 when a reader is attached, with its device number.
    virtual int deviceNumber(quint32* number) = 0;
    virtual void beep(int milliseconds) = 0;
    // Reads the 48-byte data block of sector `area` with the six-byte sector key.
    virtual int readBlock(int control, int area, int keyMode, const QByteArray& key,
                          QByteArray* serial, QByteArray* block) = 0;
    // Writes the 48-byte data block of sector `area`.
    virtual int writeBlock(int control, int area, int keyMode, const QByteArray& key,
                           QByteArray* serial, const QByteArray& block) = 0;
    // Replaces the sector key of `keyMode` that `oldKey` opens by `newKey`.
    virtual int changeKey(int control, int area, int keyMode, const QByteArray& oldKey,
                          const QByteArray& newKey, QByteArray* serial) = 0;

    bool devicePresent()
    {
        quint32 number = 0;
        return deviceNumber(&number) == kCardOk;
    }
};

// A workstation without a reader.
class NoCardReader : public CardReader
{
public:
    int deviceNumber(quint32*) override { return kCardNoDriver; }
    void beep(int) override {}
    int readBlock(int, int, int, const QByteArray&, QByteArray*, QByteArray*) override
    {
        return kCardNoDriver;
    }
    int writeBlock(int, int, int, const QByteArray&, QByteArray*, const QByteArray&) override
    {
        return kCardNoDriver;
    }
    int changeKey(int, int, int, const QByteArray&, const QByteArray&, QByteArray*) override
    {
        return kCardNoDriver;
    }
};

// A reader for tests and machines without one. The card on it has a serial, a sector key
// and a data block; the key must match for every call, as on a real card. With a file the
// card lives in that file (read before and written after every call), so that a card
// keyed or written by one program opens in another one; without a file it lives in memory.
class SimulatedCardReader : public CardReader
{
public:
    SimulatedCardReader() = default;
    explicit SimulatedCardReader(const QString& cardFile) : m_file(cardFile) {}

    bool attached = true;
    int failStatus = 0;        // answered by every card call while set (a reader fault)
    int beeps = 0;
    int reads = 0;
    int writes = 0;

    // A card keyed with `keyText` (empty: the factory key of a new card) holding `text`.
    void putCard(const QString& text, const QString& keyText,
                 const QByteArray& serial = QByteArray::fromHex("0A0B0C0D"));
    void putBlock(const QByteArray& block, const QByteArray& key,
                  const QByteArray& serial = QByteArray::fromHex("0A0B0C0D"));
    void removeCard();
    bool hasCard();
    QByteArray cardKey();
    QByteArray cardBlock();

    int deviceNumber(quint32* number) override;
    void beep(int) override { ++beeps; }
    int readBlock(int control, int area, int keyMode, const QByteArray& key, QByteArray* serial,
                  QByteArray* block) override;
    int writeBlock(int control, int area, int keyMode, const QByteArray& key, QByteArray* serial,
                   const QByteArray& block) override;
    int changeKey(int control, int area, int keyMode, const QByteArray& oldKey,
                  const QByteArray& newKey, QByteArray* serial) override;

private:
    struct Card
    {
        bool present = false;
        QByteArray serial, key, block;
    };
    Card load();
    void save(const Card& card);
    // The status of a call before the card's key is looked at.
    int reach(int area, int keyMode, const Card& card) const;

    QString m_file;
    Card m_card;
};

// The six-byte sector key of a key text: a lead byte, the text's first five bytes (GBK) at
// most, then fill bytes; an empty text gives the factory key of a new card (six 0xFF).
QByteArray sectorKey(const QString& keyText);
// The data block of a card text: its length (at most 47 bytes of GBK) and the text, 0xFF after.
QByteArray cardBlockOf(const QString& text);
// The text of a data block: the bytes its length byte counts, without 0x00 and 0xFF.
QString cardTextOfBlock(const QByteArray& block);

struct CardRead
{
    int status = kCardNoCard;
    QString text;
    bool ok() const { return status == kCardOk; }
};
// Reads the card's text with the key built from `keyText`, beeping on success; an empty
// key text is refused (kCardNoKey) without touching the reader. Shows nothing: the caller
// decides which statuses are worth a message.
CardRead readCardText(CardReader& reader, const QString& keyText);

// The workstation's reader: installed by a program or a test, else chosen by the setting
// KALO_CARD_READER: "sim" is a simulated reader whose card lives in the file named by
// KALO_SIM_CARD_FILE (in memory without it); anything else is the PC/SC reader, which
// reports no reader while none is plugged in.
CardReader& cardReader();
std::shared_ptr<CardReader> installCardReader(std::shared_ptr<CardReader> reader);

} // namespace platform
