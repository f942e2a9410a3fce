#include "platform/logic/CardReader.h"
#include "platform/logic/Gbk.h"

#include <QHash>
#include <mutex>

namespace platform {

namespace {

// Fixed bytes of every sector key made from a key text. Changing them would lock every
// card already keyed out of every program.
constexpr char kKeyLead = char(0x5B);
constexpr char kKeyFill = char(0x3A);

std::mutex g_readerMutex;
std::shared_ptr<CardReader> g_reader;

std::shared_ptr<CardReader> readerFromSetting()
{
    if (qEnvironmentVariable("KALO_CARD_READER").compare(QLatin1String("sim"), Qt::CaseInsensitive) == 0) {
        auto sim = std::make_shared<SimulatedCardReader>();
        const QString card = qEnvironmentVariable("KALO_SIM_CARD");
        if (!card.isEmpty())
            sim->putCard(card, QString(), true);
        return sim;
    }
    return std::make_shared<NoCardReader>();
}

} // namespace

QString cardStatusText(int status)
{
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

void SimulatedCardReader::putCard(const QString& text, const QString& keyText, bool anyKey,
                                  const QByteArray& serial)
{
    putBlock(cardBlockOf(text), sectorKey(keyText), anyKey);
    m_serial = serial;
}

void SimulatedCardReader::putBlock(const QByteArray& block, const QByteArray& key, bool anyKey)
{
    m_block = block.left(kCardBlockSize);
    m_block.append(QByteArray(kCardBlockSize - m_block.size(), char(0xFF)));
    m_key = key;
    m_anyKey = anyKey;
    m_hasCard = true;
}

int SimulatedCardReader::readBlock(int control, int area, int keyMode, const QByteArray& key,
                                   QByteArray* serial, QByteArray* block)
{
    ++reads;
    if (!attached)
        return kCardNoDriver;
    if (failStatus != 0)
        return failStatus;
    if (!m_hasCard)
        return kCardNoCard;
    if (control != kCardControl || area != kCardArea || keyMode != kCardKeyMode)
        return kCardReadError;
    if (!m_anyKey && key != m_key)
        return kCardAuthError;
    if (serial)
        *serial = m_serial;
    if (block)
        *block = m_block;
    return kCardOk;
}

QByteArray sectorKey(const QString& keyText)
{
    if (keyText.isEmpty())
        return QByteArray(6, char(0xFF));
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
    if (r.status != kCardOk)
        return r;
    r.text = cardTextOfBlock(block);
    reader.beep(kCardBeepMs);
    return r;
}

CardReader& cardReader()
{
    std::lock_guard<std::mutex> lock(g_readerMutex);
    if (!g_reader)
        g_reader = readerFromSetting();
    return *g_reader;
}

std::shared_ptr<CardReader> installCardReader(std::shared_ptr<CardReader> reader)
{
    std::lock_guard<std::mutex> lock(g_readerMutex);
    std::swap(g_reader, reader);
    return reader;
}

} // namespace platform
