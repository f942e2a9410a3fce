#include "core/logic/Money.h"
#include "core/logic/Errors.h"

#include <QTest>

using core::Money;

class TstMoney : public QObject
{
    Q_OBJECT
private slots:
    void parseAndFormat_data();
    void parseAndFormat();
    void rounding_data();
    void rounding();
    void arithmetic();
    void rejectsGarbage_data();
    void rejectsGarbage();
};

void TstMoney::parseAndFormat_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shortest");
    QTest::addColumn<QString>("twoPlaces");
    QTest::newRow("whole") << "3" << "3" << "3.00";
    QTest::newRow("thousands") << "1,234.5" << "1234.5" << "1234.50";
    QTest::newRow("negative") << "-0.0001" << "-0.0001" << "0.00";
    QTest::newRow("five places, half away") << "2.00005" << "2.0001" << "2.00";
    QTest::newRow("negative half away") << "-2.00005" << "-2.0001" << "-2.00";
    QTest::newRow("big") << "123456789.1234" << "123456789.1234" << "123456789.12";
    QTest::newRow("display rounds, not cuts") << "0.125" << "0.125" << "0.13";
    QTest::newRow("exponent from a driver") << "1e-04" << "0.0001" << "0.00";
}

void TstMoney::parseAndFormat()
{
    QFETCH(QString, text);
    QFETCH(QString, shortest);
    QFETCH(QString, twoPlaces);
    const Money m = Money::parse(text);
    QCOMPARE(m.toString(), shortest);
    QCOMPARE(m.toString(2), twoPlaces);
    QCOMPARE(Money::parse(m.toString(4)), m);
}

void TstMoney::rounding_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("rounded");
    QTest::addColumn<QString>("truncated");
    QTest::newRow("half up to jiao") << "12.35" << 1 << "12.4" << "12.3";
    QTest::newRow("negative half away") << "-12.35" << 1 << "-12.4" << "-12.3";
    QTest::newRow("below half") << "12.3499" << 1 << "12.3" << "12.3";
    QTest::newRow("to yuan") << "12.5" << 0 << "13" << "12";
    QTest::newRow("negative to yuan") << "-12.5" << 0 << "-13" << "-12";
}

void TstMoney::rounding()
{
    QFETCH(QString, amount);
    QFETCH(int, places);
    QFETCH(QString, rounded);
    QFETCH(QString, truncated);
    QCOMPARE(Money::parse(amount).rounded(places), Money::parse(rounded));
    QCOMPARE(Money::parse(amount).truncated(places), Money::parse(truncated));
}

void TstMoney::arithmetic()
{
    QCOMPARE(Money::parse("0.1") + Money::parse("0.2"), Money::parse("0.3"));
    QCOMPARE(Money::fromDouble(0.1 + 0.2), Money::parse("0.3"));
    QCOMPARE(Money::fromDouble(2.675), Money::parse("2.675"));
    QCOMPARE(Money::parse("12.5") * Money::parse("3"), Money::parse("37.5"));
    QCOMPARE(Money::parse("0.3333") * Money::parse("0.5"), Money::parse("0.1667"));   // half away
    QCOMPARE(Money::parse("10") / Money::parse("3"), Money::parse("3.3333"));
    QCOMPARE(Money::parse("-10") / Money::parse("3"), Money::parse("-3.3333"));
    QCOMPARE(Money::parse("99999999") * Money::parse("9999"), Money::parse("999899990001"));
    QVERIFY_THROWS_EXCEPTION(core::UserError, Money::parse("99999999999") * Money::parse("99999"));
    QVERIFY_THROWS_EXCEPTION(core::UserError, Money::parse("1") / Money());
    QCOMPARE(Money::fromVariant(QVariant()), Money());
    QCOMPARE(Money::fromVariant(QStringLiteral("12.30")), Money::parse("12.3"));
    QCOMPARE(Money::fromVariant(qlonglong(7)), Money::fromInt(7));
}

void TstMoney::rejectsGarbage_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("letters") << "abc";
    QTest::newRow("two points") << "1.2.3";
    QTest::newRow("sql") << "1; DROP TABLE x";
    QTest::newRow("too big") << "99999999999999999999";
    QTest::newRow("sign only") << "-";
    QTest::newRow("full-width digits") << "１２";
}

void TstMoney::rejectsGarbage()
{
    QFETCH(QString, text);
    Money m;
    QVERIFY(!Money::tryParse(text, &m));
    QVERIFY_THROWS_EXCEPTION(core::UserError, Money::parse(text));
}

QTEST_GUILESS_MAIN(TstMoney)
#include "tst_money.moc"
