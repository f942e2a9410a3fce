#pragma once
#include <QByteArray>
#include <QString>
#include <memory>

namespace platform {

// Statuses a Mifare reader answers; 0 is success. kStatusNoKey is ours: a read refused
// before the reader is touched because no key text was given.
inline constexpr int kCardOk = 0;
inline constexpr int kCardNoCard = 8;
inline constexpr int kCardAuthError = 12;
inline constexpr int kCardReadError = 13;
inline constexpr int kCardWriteError = 14;
inline constexpr int kCardNoDriver = 23;
inline constexpr int kCardNoKey = -1;

// The values every program passes, so that a card written by one opens in all of them.
inline constexpr int kCardControl = 0x17;
inline constexpr int kCardArea = 8;
inline constexpr int kCardKeyMode = 1;
inline constexpr int kCardBlockSize = 48;
inline constexpr int kCardTextMax = 47;
inline constexpr int kCardBeepMs = 50;

// The reader's own message for a status; empty for a status that has none.
QString cardStatusText(int status);

// A Mifare reader as the programs use it: is one attached, read a card's data block, beep.
// Writing cards and changing their keys belong to the card screens and come on top.
class CardReader
{
public:
    virtual ~CardReader() = default;
    virtual bool devicePresent() = 0;
    virtual void beep(int milliseconds) = 0;
    // Reads the 48-byte block of `area` with the six-byte sector key; the card's serial
    // number (four bytes) and the block are given back on success.
    virtual int readBlock(int control, int area, int keyMode, const QByteArray& key,
                          QByteArray* serial, QByteArray* block) = 0;
};

// A workstation without a reader.
class NoCardReader : public CardReader
{
public:
    bool devicePresent() override { return false; }
    void beep(int) override {}
    int readBlock(int, int, int, const QByteArray&, QByteArray*, QByteArray*) override
    {
        return kCardNoDriver;
    }
};

// A reader in memory: tests and demonstration machines put cards on it. A card keyed with
// an empty key text opens with the factory key only; `anyKey` cards open with every key.
class SimulatedCardReader : public CardReader
{
public:
    bool attached = true;
    int failStatus = 0;        // answered by every read while set (a reader fault)
    int beeps = 0;
    int reads = 0;

    void putCard(const QString& text, const QString& keyText, bool anyKey = false,
                 const QByteArray& serial = QByteArray::fromHex("0A0B0C0D"));
    void putBlock(const QByteArray& block, const QByteArray& key, bool anyKey = false);
    void removeCard() { m_hasCard = false; }
    bool hasCard() const { return m_hasCard; }

    bool devicePresent() override { return attached; }
    void beep(int) override { ++beeps; }
    int readBlock(int control, int area, int keyMode, const QByteArray& key, QByteArray* serial,
                  QByteArray* block) override;

private:
    bool m_hasCard = false;
    bool m_anyKey = false;
    QByteArray m_key;
    QByteArray m_block;
    QByteArray m_serial = QByteArray::fromHex("0A0B0C0D");
};

// The six-byte sector key of a key text: a lead byte, the text's first five bytes (GBK) at
// most, then fill bytes; an empty text gives the factory key of a new card (six 0xFF).
QByteArray sectorKey(const QString& keyText);
// The data block of a card text: its length (at most 47 bytes) and the text, 0xFF after.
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
// KALO_CARD_READER ("sim": a simulated reader, with the card text of KALO_SIM_CARD on it
// when set; anything else: none).
CardReader& cardReader();
std::shared_ptr<CardReader> installCardReader(std::shared_ptr<CardReader> reader);

} // namespace platform
