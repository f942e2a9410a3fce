#include "platform/logic/CardReader.h"
#include "platform/logic/PcscCardReader.h"

#include <QTemporaryDir>
#include <QTest>

using namespace platform;

class TstCardReader : public QObject
{
    Q_OBJECT

private slots:
    void readWriteWithKey_data();
    void readWriteWithKey();
    void changeKey();
    void cardLivesInItsFile();
    void gbkText();
    void pcscWithoutReader();
    void trailerCheck_data();
    void trailerCheck();
};

// A card opens only with the key it was keyed with, for reading and for writing alike;
// a refused write leaves the card as it was.
void TstCardReader::readWriteWithKey_data()
{
    QTest::addColumn<QString>("cardKey");
    QTest::addColumn<QString>("usedKey");
    QTest::addColumn<int>("status");
    QTest::newRow("right key") << "staff" << "staff" << kCardOk;
    QTest::newRow("first five count") << "staff1" << "staff2" << kCardOk;
    QTest::newRow("wrong key") << "staff" << "other" << kCardAuthError;
    QTest::newRow("factory card, factory key") << "" << "" << kCardOk;
    QTest::newRow("factory card, a key text") << "" << "staff" << kCardAuthError;
}

void TstCardReader::readWriteWithKey()
{
    QFETCH(QString, cardKey);
    QFETCH(QString, usedKey);
    QFETCH(int, status);
    SimulatedCardReader reader;
    reader.putCard("OLD", cardKey);
    QByteArray serial;
    QCOMPARE(reader.writeBlock(kCardControl, kCardArea, kCardKeyMode, sectorKey(usedKey), &serial,
                               cardBlockOf("NEW")),
             status);
    QByteArray block;
    QCOMPARE(reader.readBlock(kCardControl, kCardArea, kCardKeyMode, sectorKey(usedKey), &serial, &block),
             status);
    QCOMPARE(cardTextOfBlock(reader.cardBlock()), status == kCardOk ? QString("NEW") : QString("OLD"));
    if (status == kCardOk) {
        QCOMPARE(cardTextOfBlock(block), QStringLiteral("NEW"));
        QCOMPARE(serial, QByteArray::fromHex("0A0B0C0D"));
    }
    // Another sector is not the programs' own: refused as a real card would.
    QCOMPARE(reader.readBlock(kCardControl, 9, kCardKeyMode, sectorKey(usedKey), &serial, &block),
             kCardAuthError);
}

void TstCardReader::changeKey()
{
    SimulatedCardReader reader;
    reader.putCard("E01", "");
    QByteArray serial;
    QCOMPARE(reader.changeKey(kCardKeyControl, kCardArea, kCardKeyMode, sectorKey("wrong"),
                              sectorKey("new"), &serial),
             kCardAuthError);
    QCOMPARE(reader.cardKey(), sectorKey(""));
    QCOMPARE(reader.changeKey(kCardKeyControl, kCardArea, kCardKeyMode, sectorKey(""), sectorKey("new"),
                              &serial),
             kCardOk);
    QCOMPARE(readCardText(reader, "new").text, QStringLiteral("E01"));
    QCOMPARE(readCardText(reader, "").status, kCardNoKey);
    reader.removeCard();
    QCOMPARE(reader.changeKey(kCardKeyControl, kCardArea, kCardKeyMode, sectorKey("new"), sectorKey("x"),
                              &serial),
             kCardNoCard);
    reader.attached = false;
    QVERIFY(!reader.devicePresent());
    QCOMPARE(readCardText(reader, "new").status, kCardNoDriver);
}

// Two programs on one machine share the simulated card through its file: a card keyed and
// written by one reads in the other; no file is no card.
void TstCardReader::cardLivesInItsFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("card.json");
    SimulatedCardReader writer(file);
    SimulatedCardReader other(file);
    QVERIFY(!other.hasCard());
    QCOMPARE(readCardText(other, "k").status, kCardNoCard);
    writer.putCard("", "");
    QByteArray serial;
    QCOMPARE(writer.changeKey(kCardKeyControl, kCardArea, kCardKeyMode, sectorKey(""), sectorKey("k"),
                              &serial),
             kCardOk);
    QCOMPARE(writer.writeBlock(kCardControl, kCardArea, kCardKeyMode, sectorKey("k"), &serial,
                               cardBlockOf("会员88")),
             kCardOk);
    QCOMPARE(readCardText(other, "k").text, QStringLiteral("会员88"));
    QCOMPARE(readCardText(other, "").status, kCardNoKey);
    QCOMPARE(readCardText(other, "j").status, kCardAuthError);
    other.removeCard();
    QVERIFY(!writer.hasCard());

    // A damaged file is no card, not a card of the wrong shape.
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("{\"serial\":\"0a\",\"key\":\"zz\",\"block\":\"\"}");
    f.close();
    QCOMPARE(readCardText(other, "k").status, kCardNoCard);
}

// The card holds GBK bytes: 47 of them at most, so 23 Chinese characters and not 47.
void TstCardReader::gbkText()
{
    const QString chinese(30, QChar(0x5F20));   // 张, two bytes each in GBK
    const QByteArray block = cardBlockOf(chinese);
    QCOMPARE(int(quint8(block.at(0))), 47);
    QCOMPARE(cardTextOfBlock(block), chinese.left(23));
    QCOMPARE(cardTextOfBlock(cardBlockOf("A张")), QStringLiteral("A张"));
    // Keys count five bytes: two Chinese characters and one more.
    QCOMPARE(sectorKey("张三ab"), sectorKey("张三ac"));
    QVERIFY(sectorKey("张三") != sectorKey("张三a"));
}

// No PC/SC service or reader on this machine: the reader answers "no reader" at once.
void TstCardReader::pcscWithoutReader()
{
    PcscCardReader reader;
    if (reader.devicePresent())
        QSKIP("a PC/SC reader is plugged in here");
    quint32 number = 0;
    QVERIFY(reader.deviceNumber(&number) != kCardOk);
    QByteArray serial, block;
    QVERIFY(reader.readBlock(kCardControl, kCardArea, kCardKeyMode, sectorKey("k"), &serial, &block)
            != kCardOk);
    QVERIFY(reader.writeBlock(kCardControl, kCardArea, kCardKeyMode, sectorKey("k"), &serial,
                              cardBlockOf("x"))
            != kCardOk);
    reader.beep(kCardBeepMs);
}

void TstCardReader::trailerCheck_data()
{
    QTest::addColumn<QByteArray>("accessBits");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("transport configuration (001)") << QByteArray::fromHex("FF0780") << true;
    QTest::newRow("trailer condition 000") << QByteArray::fromHex("FF0F00") << true;
    QTest::newRow("keys read only (010)") << QByteArray::fromHex("7F0F08") << false;
    QTest::newRow("key B writes keys (011)") << QByteArray::fromHex("7F0788") << false;
    QTest::newRow("damaged complement") << QByteArray::fromHex("FF0781") << false;
}

// A key change keeps key B and the access bits, so it refuses a trailer it cannot keep.
void TstCardReader::trailerCheck()
{
    QFETCH(QByteArray, accessBits);
    QFETCH(bool, allowed);
    const QByteArray trailer = QByteArray(6, char(0)) + accessBits + char(0x69) + QByteArray(6, char(0xFF));
    QCOMPARE(trailerAllowsKeyAChange(trailer), allowed);
    QVERIFY(!trailerAllowsKeyAChange(trailer.left(15)));
}

QTEST_GUILESS_MAIN(TstCardReader)
#include "tst_cardreader.moc"
