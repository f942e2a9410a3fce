/*
 * Pins down how Money reads, prints, rounds and calculates amounts, with four decimals as the
 * finest step. Most tests are pairs: the _data slot fills a table and the slot of the same name
 * runs once per row, fetching columns by name, so names and types must match on both sides. Text
 * goes through the strict parse, while values from a database go through fromVariant, which
 * accepts more forms. The tests share no state and can run in any order.
 */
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
    void readsWhatDriversPrint_data();
    void readsWhatDriversPrint();
};

void TstMoney::parseAndFormat_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shortest");
    QTest::addColumn<QString>("twoPlaces");
    QTest::newRow("whole") << "3" << "3" << "3.00";
    QTest::newRow("thousands") << "1,234.5" << "1234.5" << "1234.50";
    // At two places the amount rounds to zero, and zero must print without the minus sign.
    QTest::newRow("negative") << "-0.0001" << "-0.0001" << "0.00";
    // The fifth decimal is rounded on reading, half away from zero: 2.00005 becomes 2.0001, which
    // two places then show as 2.00.
    QTest::newRow("five places, half away") << "2.00005" << "2.0001" << "2.00";
    QTest::newRow("negative half away") << "-2.00005" << "-2.0001" << "-2.00";
    QTest::newRow("big") << "123456789.1234" << "123456789.1234" << "123456789.12";
    QTest::newRow("display rounds, not cuts") << "0.125" << "0.125" << "0.13";
    QTest::newRow("groups of three") << "-1,234,567.5" << "-1234567.5" << "-1234567.50";
    // Reading this through a double would land on 0.12345 and could give 0.1235; the digits
    // themselves lie below the half, so 0.1234 is right.
    QTest::newRow("many decimals") << "0.123449999999999999999999" << "0.1234" << "0.12";
    // This and the next row are the limits of a signed 64-bit count of ten-thousandths:
    // 9223372036854775807 and -9223372036854775808.
    QTest::newRow("largest") << "922337203685477.5807" << "922337203685477.5807" << "922337203685477.58";
    QTest::newRow("smallest") << "-922337203685477.5808" << "-922337203685477.5808" << "-922337203685477.58";
    QTest::newRow("leading zeros") << "000000000000000000000000012.5" << "12.5" << "12.50";
}

void TstMoney::parseAndFormat()
{
    QFETCH(QString, text);
    QFETCH(QString, shortest);
    QFETCH(QString, twoPlaces);
    const Money m = Money::parse(text);
    QCOMPARE(m.toString(), shortest);
    QCOMPARE(m.toString(2), twoPlaces);
    // Four places lose nothing, so printing and reading back must give the same amount.
    QCOMPARE(Money::parse(m.toString(4)), m);
}

void TstMoney::rounding_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("rounded");
    QTest::addColumn<QString>("truncated");
    QTest::newRow("half up to jiao") << "12.35" << 1 << "12.4" << "12.3";
    // Rounding goes away from zero and truncation towards it, so -12.35 gives -12.4 and -12.3; a
    // floor would wrongly cut to -12.4.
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
    QCOMPARE(Money::parse("12.5") * Money::parse("3"), Money::parse("37.5"));
    // The exact product is 0.16665, a tie at the fifth decimal.
    QCOMPARE(Money::parse("0.3333") * Money::parse("0.5"), Money::parse("0.1667"));   // half away
    QCOMPARE(Money::parse("10") / Money::parse("3"), Money::parse("3.3333"));
    QCOMPARE(Money::parse("-10") / Money::parse("3"), Money::parse("-3.3333"));
    // The result fits, but multiplying the two counts of ten-thousandths gives about 1.0e20,
    // beyond 64 bits, so the intermediate product needs more room.
    QCOMPARE(Money::parse("99999999") * Money::parse("9999"), Money::parse("999899990001"));
    // About 1.0e16 is above the largest amount of about 9.2e14: overflow must throw, not wrap.
    // Division by zero below throws the same type.
    QVERIFY_THROWS_EXCEPTION(core::UserError, Money::parse("99999999999") * Money::parse("99999"));
    QVERIFY_THROWS_EXCEPTION(core::UserError, Money::parse("1") / Money());
}

void TstMoney::rejectsGarbage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("says");
    const QString format = QStringLiteral("格式不正确");
    const QString groups = QStringLiteral("千位分隔符");
    const QString exponent = QStringLiteral("科学计数法");
    const QString range = QStringLiteral("超出范围");
    QTest::newRow("empty") << "" << format;
    QTest::newRow("letters") << "abc" << format;
    QTest::newRow("two points") << "1.2.3" << format;
    QTest::newRow("sql") << "1; DROP TABLE x" << format;
    QTest::newRow("sign only") << "-" << format;
    QTest::newRow("point only") << "." << format;
    // Unicode counts these as digits, so a general digit test would let them through.
    QTest::newRow("full-width digits") << "１２" << format;
    QTest::newRow("132 decimals") << QStringLiteral("0.") + QString(131, QLatin1Char('0')) + QLatin1Char('1') << format;
    QTest::newRow("a page of decimals") << QStringLiteral("1.") + QString(10000, QLatin1Char('5')) << format;
    QTest::newRow("digit groups of one") << "1,2,3" << groups;
    QTest::newRow("group of two") << "12,34" << groups;
    QTest::newRow("group of four") << "1,2345" << groups;
    QTest::newRow("leading comma") << ",123" << groups;
    QTest::newRow("trailing comma") << "123," << groups;
    QTest::newRow("comma in the decimals") << "1.234,5" << groups;
    QTest::newRow("exponent") << "1e5" << exponent;
    QTest::newRow("negative exponent") << "1.5E-3" << exponent;
    QTest::newRow("too big") << "99999999999999999999" << range;
    QTest::newRow("one unit above the largest") << "922337203685477.5808" << range;
    // Only the rounding to .5808 takes this past the limit, so the range has to hold after
    // rounding too.
    QTest::newRow("rounds above the largest") << "922337203685477.58075" << range;
    QTest::newRow("a page of digits") << QString(10000, QLatin1Char('9')) << range;
}

void TstMoney::rejectsGarbage()
{
    QFETCH(QString, text);
    QFETCH(QString, says);
    Money m;
    // Both entry points must refuse the text; if parse does not throw, message stays empty and the
    // last check fails.
    QVERIFY(!Money::tryParse(text, &m));
    QString message;
    try {
        Money::parse(text);
    } catch (const core::UserError& e) {
        message = e.text();
    }
    QVERIFY2(message.contains(says), qPrintable(message));
}

void TstMoney::readsWhatDriversPrint_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    // parse refuses exponents, but fromVariant must take them in text.
    QTest::newRow("exponent text") << QVariant(QStringLiteral("1e-04")) << "0.0001";
    QTest::newRow("decimal text") << QVariant(QStringLiteral("12.30")) << "12.3";
    QTest::newRow("integer") << QVariant(qlonglong(7)) << "7";
    QTest::newRow("null") << QVariant() << "0";
    QTest::newRow("double, binary error") << QVariant(2.675) << "2.675";
    QTest::newRow("double, sum error") << QVariant(0.1 + 0.2) << "0.3";
    QTest::newRow("double above 1e11") << QVariant(123456789012.3456) << "123456789012.3456";
    // Just below 2^39 doubles lie about 0.00006 apart, still finer than 0.0001; from 2^39 on the
    // gap is about 0.00012.
    QTest::newRow("double near 5e11") << QVariant(549755813887.9999) << "549755813887.9999";
    QTest::newRow("whole double at the top") << QVariant(922337203685477.0) << "922337203685477";
}

void TstMoney::readsWhatDriversPrint()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QCOMPARE(Money::fromVariant(value), Money::parse(expected));
}

QTEST_GUILESS_MAIN(TstMoney)
#include "tst_money.moc"
