/*
 * Turns key texts and card texts into the bytes of a Mifare sector and back, answers reader calls
 * from a simulated card, and keeps the one reader the process shares. A read goes from
 * readCardText through sectorKey to the reader's readBlock, and the block comes back through
 * cardTextOfBlock. A simulated read, write or key change loads the card, passes reach and compares
 * the key; the two that change the card then save it. The shared reader is made on the first
 * cardReader call unless installCardReader has put one there before.
 */
#include "platform/logic/CardReader.h"
#include "platform/logic/Gbk.h"
#include "platform/logic/PcscCardReader.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <QHash>
#include <mutex>

namespace platform {

namespace {

// Fixed bytes of every sector key made from a key text. Changing them would lock every
// card already keyed out of every program.
constexpr char kKeyLead = char(0x5B);
constexpr char kKeyFill = char(0x3A);

// Guards the g_reader pointer; calls on the reader itself run after the lock is released.
std::mutex g_readerMutex;
std::shared_ptr<CardReader> g_reader;

std::shared_ptr<CardReader> readerFromSetting()
{
    // Case does not matter, so "SIM" works too. An unset variable reads as an empty string and
    // falls through to the PC/SC reader.
    if (qEnvironmentVariable("KALO_CARD_READER").compare(QLatin1String("sim"), Qt::CaseInsensitive) == 0)
        return std::make_shared<SimulatedCardReader>(qEnvironmentVariable("KALO_SIM_CARD_FILE"));
    return std::make_shared<PcscCardReader>();
}

} // namespace

QString cardStatusText(int status)
{
    // Built once, on the first call. A status without an entry, such as 0 or kCardNoKey (-1),
    // gives an empty text.
    static const QHash<int, QString> texts{
        {8, QStringLiteral("请将卡放在感应区")},
        {9, QStringLiteral("读序列吗错误")},
        {10, QStringLiteral("选卡错误")},
        {11, QStringLiteral("装载密码错误")},
        {12, QStringLiteral("密码认证错误")},
        {13, QStringLiteral("读卡错误")},
        {14, QStringLiteral("写卡错误")},
        {21, QStringLiteral("没有动态库")},
        {22, QStringLiteral("动态库或驱动程序异常")},
        {23, QStringLiteral("驱动程序错误或尚未安装")},
        {24, QStringLiteral("操作超时，一般是动态库没有反映")},
        {25, QStringLiteral("发送字数不够")},
        {26, QStringLiteral("发送的CRC错")},
        {27, QStringLiteral("接收的字数不够")},
        {28, QStringLiteral("接收的CRC错")},
    };
    return texts.value(status);
}

void SimulatedCardReader::putCard(const QString& text, const QString& keyText,
                                  const QByteArray& serial)
{
    putBlock(cardBlockOf(text), sectorKey(keyText), serial);
}

// Takes a block of any length and cuts it or pads it with 0xFF to 48 bytes: 10 bytes get 38 more.
// Key and serial are stored as given, so with a card file they must have 6 and 4 bytes, or load
// finds no card.
void SimulatedCardReader::putBlock(const QByteArray& block, const QByteArray& key,
                                   const QByteArray& serial)
{
    Card c;
    c.present = true;
    c.block = block.left(kCardBlockSize);
    c.block.append(QByteArray(kCardBlockSize - c.block.size(), char(0xFF)));
    c.key = key;
    c.serial = serial;
    save(c);
}

void SimulatedCardReader::removeCard()
{
    // A default Card is not present, which makes save delete the card file.
    save(Card{});
}

bool SimulatedCardReader::hasCard()
{
    return load().present;
}

QByteArray SimulatedCardReader::cardKey()
{
    return load().key;
}

QByteArray SimulatedCardReader::cardBlock()
{
    return load().block;
}

SimulatedCardReader::Card SimulatedCardReader::load()
{
    // With a file, m_card is not consulted, so a change another program made to the card shows on
    // the next call.
    if (m_file.isEmpty())
        return m_card;
    Card c;
    QFile f(m_file);
    if (!f.open(QIODevice::ReadOnly))
        return c;   // no file: no card on the reader
    // Text that is not JSON gives an empty object, and missing fields give empty arrays that fail
    // the size checks below. The hex fields of a whole card need 8, 12 and 96 digits, well within
    // the 4096 bytes read.
    const QJsonObject o = QJsonDocument::fromJson(f.read(4096)).object();
    c.serial = QByteArray::fromHex(o.value(QLatin1String("serial")).toString().toLatin1());
    c.key = QByteArray::fromHex(o.value(QLatin1String("key")).toString().toLatin1());
    c.block = QByteArray::fromHex(o.value(QLatin1String("block")).toString().toLatin1());
    // A damaged file is no card rather than a card of the wrong shape.
    c.present = c.serial.size() == 4 && c.key.size() == kCardKeySize
                && c.block.size() == kCardBlockSize;
    return c;
}

void SimulatedCardReader::save(const Card& card)
{
    m_card = card;
    if (m_file.isEmpty())
        return;
    if (!card.present) {
        QFile::remove(m_file);
        return;
    }
    QJsonObject o;
    o.insert(QLatin1String("serial"), QString::fromLatin1(card.serial.toHex()));
    o.insert(QLatin1String("key"), QString::fromLatin1(card.key.toHex()));
    o.insert(QLatin1String("block"), QString::fromLatin1(card.block.toHex()));
    // QSaveFile replaces the old file only on commit, so a program loading meanwhile finds the old
    // card or the new one, not a part of it.
    QSaveFile f(m_file);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QJsonDocument(o).toJson());
        f.commit();
    }
}

int SimulatedCardReader::deviceNumber(quint32* number)
{
    if (!attached)
        return kCardNoDriver;
    if (number)
        *number = 1;
    return kCardOk;
}

// The order decides which status wins: no reader, then the set fault, then no card, then a foreign
// sector or key mode.
int SimulatedCardReader::reach(int area, int keyMode, const Card& card) const
{
    if (!attached)
        return kCardNoDriver;
    if (failStatus != 0)
        return failStatus;
    if (!card.present)
        return kCardNoCard;
    // Only the programs' own sector and key are kept on the simulated card.
    if (area != kCardArea || keyMode != kCardKeyMode)
        return kCardAuthError;
    return kCardOk;
}

int SimulatedCardReader::readBlock(int control, int area, int keyMode, const QByteArray& key,
                                   QByteArray* serial, QByteArray* block)
{
    // Counted before the checks, so refused reads count too.
    ++reads;
    const Card c = load();
    if (const int status = reach(area, keyMode, c); status != kCardOk)
        return status;
    if (control != kCardControl)
        return kCardReadError;
    // The outputs are filled only after this check; a refused call leaves serial and block as the
    // caller set them.
    if (key != c.key)
        return kCardAuthError;
    if (serial)
        *serial = c.serial;
    if (block)
        *block = c.block;
    return kCardOk;
}

int SimulatedCardReader::writeBlock(int control, int area, int keyMode, const QByteArray& key,
                                    QByteArray* serial, const QByteArray& block)
{
    ++writes;
    Card c = load();
    if (const int status = reach(area, keyMode, c); status != kCardOk)
        return status;
    // The block must have exactly 48 bytes; nothing is padded here as putBlock does.
    if (control != kCardControl || block.size() != kCardBlockSize)
        return kCardWriteError;
    if (key != c.key)
        return kCardAuthError;
    c.block = block;
    save(c);
    if (serial)
        *serial = c.serial;
    return kCardOk;
}

int SimulatedCardReader::changeKey(int control, int area, int keyMode, const QByteArray& oldKey,
                                   const QByteArray& newKey, QByteArray* serial)
{
    // Key changes share this counter with block writes.
    ++writes;
    Card c = load();
    if (const int status = reach(area, keyMode, c); status != kCardOk)
        return status;
    // The old key is compared before the new one is measured, so a wrong old key answers
    // kCardAuthError even when the new key has the wrong length.
    if (oldKey != c.key)
        return kCardAuthError;
    if (control != kCardKeyControl || newKey.size() != kCardKeySize)
        return kCardWriteError;
    c.key = newKey;
    save(c);
    if (serial)
        *serial = c.serial;
    return kCardOk;
}

QByteArray sectorKey(const QString& keyText)
{
    if (keyText.isEmpty())
        return QByteArray(6, char(0xFF));
    // "12" gives 5B 31 32 3A 3A 3A. Bytes past the fifth do not count: "123456" gives the same key
    // as "12345".
    QByteArray key(6, kKeyFill);
    key[0] = kKeyLead;
    const QByteArray bytes = toGbk(keyText).left(5);
    for (int i = 0; i < bytes.size(); ++i)
        key[1 + i] = bytes.at(i);
    return key;
}

QByteArray cardBlockOf(const QString& text)
{
    QByteArray block(kCardBlockSize, char(0xFF));
    // Cutting to 47 leaves room for the length byte in the 48. "AB" gives 02 41 42 and then 45
    // bytes of 0xFF.
    const QByteArray bytes = toGbk(text).left(kCardTextMax);
    block[0] = char(bytes.size());
    for (int i = 0; i < bytes.size(); ++i)
        block[1 + i] = bytes.at(i);
    return block;
}

QString cardTextOfBlock(const QByteArray& block)
{
    if (block.isEmpty())
        return QString();
    // Without the cast to quint8 a length byte above 127 could turn negative. A block of nothing
    // but 0xFF counts as 255, is limited to 47, and still gives an empty text because the loop
    // drops each 0xFF.
    const int n = qMin(int(quint8(block.at(0))), kCardTextMax);
    QByteArray bytes;
    for (int i = 1; i <= n && i < block.size(); ++i) {
        const char c = block.at(i);
        if (c != char(0x00) && c != char(0xFF))
            bytes.append(c);
    }
    return fromGbk(bytes);
}

CardRead readCardText(CardReader& reader, const QString& keyText)
{
    CardRead r;
    if (keyText.isEmpty()) {
        r.status = kCardNoKey;
        return r;
    }
    QByteArray serial(4, char(0));
    QByteArray block(kCardBlockSize, char(0xFF));
    r.status = reader.readBlock(kCardControl, kCardArea, kCardKeyMode, sectorKey(keyText), &serial,
                                &block);
    // After a failed read the text stays empty and there is no beep.
    if (r.status != kCardOk)
        return r;
    r.text = cardTextOfBlock(block);
    reader.beep(kCardBeepMs);
    return r;
}

CardReader& cardReader()
{
    // Held while the reader is made, so two threads calling first get the same one. The returned
    // reference does not own the reader: after a later installCardReader, the pointer that call
    // returns must be kept for as long as the reference is used.
    std::lock_guard<std::mutex> lock(g_readerMutex);
    if (!g_reader)
        g_reader = readerFromSetting();
    return *g_reader;
}

std::shared_ptr<CardReader> installCardReader(std::shared_ptr<CardReader> reader)
{
    std::lock_guard<std::mutex> lock(g_readerMutex);
    // The parameter now holds the previous reader, null if there was none yet. Installing null
    // makes the next cardReader call choose by the setting again.
    std::swap(g_reader, reader);
    return reader;
}

} // namespace platform
