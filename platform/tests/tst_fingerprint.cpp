#include "platform/logic/Fingerprint.h"

#include <QStringList>
#include <QTest>

using namespace platform;

class TstFingerprint : public QObject
{
    Q_OBJECT

private slots:
    void enrolment_data();
    void enrolment();
    void enrolmentKeepsCapturesAway();
    void cancelAndNoReader();
};

// Each case is a list of presses "template:quality"; the recorded events show what the
// enrolment dialog would see: the quality of each press with the presses still needed,
// and the end once.
void TstFingerprint::enrolment_data()
{
    QTest::addColumn<QStringList>("presses");
    QTest::addColumn<QStringList>("events");
    QTest::newRow("three good presses")
        << QStringList{"A:0", "A:0", "A:0"}
        << QStringList{"q0 left2", "q0 left1", "q0 left0", "enrolled A"};
    QTest::newRow("a bad press does not count")
        << QStringList{"A:0", "A:5", "A:0", "A:0"}
        << QStringList{"q0 left2", "q5 left2", "q0 left1", "q0 left0", "enrolled A"};
    QTest::newRow("another finger fails it")
        << QStringList{"A:0", "B:0", "A:0"}
        << QStringList{"q0 left2", "q0 left2", "failed", "capture A"};
}

void TstFingerprint::enrolment()
{
    QFETCH(QStringList, presses);
    QFETCH(QStringList, events);
    SimulatedFingerprintReader reader;
    QStringList seen;
    reader.onFeatureInfo = [&](int quality) {
        seen << QStringLiteral("q%1 left%2").arg(quality).arg(reader.enrollIndex() - 1);
    };
    reader.onEnroll = [&](bool ok, const QString& t) {
        seen << (ok ? QStringLiteral("enrolled ") + t : QStringLiteral("failed"));
        QVERIFY(!reader.isRegister());
    };
    reader.onCapture = [&](const QString& t) { seen << QStringLiteral("capture ") + t; };
    QVERIFY(reader.initialise());
    QVERIFY(reader.beginEnroll());
    QVERIFY(reader.isRegister());
    QCOMPARE(reader.enrollIndex(), 4);
    for (const QString& p : std::as_const(presses)) {
        const QStringList parts = p.split(u':');
        reader.placeFinger(parts.at(0), parts.at(1).toInt());
    }
    QCOMPARE(seen, events);
    QCOMPARE(reader.sensorSN(), QStringLiteral("SIM-FP-0001"));
}

// While an enrolment runs, a login waiting on the same reader gets none of its presses;
// touching and leaving come with every press.
void TstFingerprint::enrolmentKeepsCapturesAway()
{
    SimulatedFingerprintReader reader;
    QStringList seen;
    reader.onCapture = [&](const QString& t) { seen << "capture " + t; };
    reader.onFingerTouching = [&] { seen << "touch"; };
    reader.onFingerLeaving = [&] { seen << "leave"; };
    reader.onImage = [&](const QByteArray& px, int w, int h) {
        QCOMPARE(px.size(), w * h);
        seen << "image";
    };
    reader.pressesNeeded = 1;
    reader.beginEnroll();
    reader.placeFinger("A");
    reader.placeFinger("A");
    QCOMPARE(seen, (QStringList{"touch", "image", "leave", "touch", "image", "capture A", "leave"}));
}

void TstFingerprint::cancelAndNoReader()
{
    SimulatedFingerprintReader reader;
    int ends = 0;
    reader.onEnroll = [&](bool, const QString&) { ++ends; };
    reader.beginEnroll();
    reader.placeFinger("A");
    reader.cancelEnroll();
    QVERIFY(!reader.isRegister());
    QCOMPARE(reader.enrollIndex(), 0);
    // A fresh enrolment starts from the beginning, not from the cancelled one's presses.
    reader.beginEnroll();
    reader.placeFinger("B");
    reader.placeFinger("B");
    QCOMPARE(ends, 0);
    reader.placeFinger("B");
    QCOMPARE(ends, 1);

    reader.ready = false;
    QVERIFY(!reader.beginEnroll());
    QVERIFY(reader.sensorSN().isEmpty());
    NoFingerprintReader none;
    QVERIFY(!none.beginEnroll());
    QVERIFY(!none.isRegister());
}

QTEST_GUILESS_MAIN(TstFingerprint)
#include "tst_fingerprint.moc"
