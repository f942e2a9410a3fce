// The exact fixed-point type of money and quantities, with the system's rounding rules.
#pragma once
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>

namespace core {

// Money and quantities: an exact count of 1/10000, the precision of the DECIMAL(19,4)
// columns. Doubles never carry an amount; they only arrive from SQLite and are rounded
// to four places at once.
class Money
{
public:
    static constexpr qint64 Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromRaw(qint64 units) { Money m; m.m_units = units; return m; }
    static constexpr Money fromInt(qint64 whole) { return fromRaw(whole * Scale); }
    // Rounds half away from zero to four places. A double holds four decimals exactly only
    // below about 5e11; above it the nearest 1/10000 is taken.
    static Money fromDouble(double v);
    // Accepts "12", "-12.5", "+0.0001", "1,234.5" (thousands commas), " 3 ". More than four
    // decimals are rounded half away from zero. Throws UserError on anything else, saying
    // whether the commas stand in the wrong place ("1,2,3"), an exponent was written
    // ("1e5"), the amount is beyond the range, or the text is no number at all.
    static Money parse(const QString& text);
    // As parse, but answers false instead of throwing.
    static bool tryParse(const QString& text, Money* out);
    // Reads a database or model value: null gives zero; text is parsed (an exponent as
    // drivers print it is read too); numbers are exact.
    static Money fromVariant(const QVariant& v);

    constexpr qint64 raw() const { return m_units; }
    double toDouble() const { return double(m_units) / Scale; }
    bool isZero() const { return m_units == 0; }
    bool isNegative() const { return m_units < 0; }

    // Round half away from zero to `places` decimals (0..4).
    Money rounded(int places) const;
    // Cut towards zero to `places` decimals.
    Money truncated(int places) const;
    // Round half away from zero up/down to the next multiple of 10^-places (ceil/floor).
    Money ceiled(int places) const;
    Money floored(int places) const;

    // Fixed places ("12.50" for places 2); places -1 gives the shortest exact text
    // ("3", "12.5", "0.0001"): what quantities look like in printed texts.
    QString toString(int places = -1) const;
    // The value bound to a statement: decimal text, which both engines take for DECIMAL.
    QVariant toVariant() const { return toString(4); }

    Money operator-() const { return fromRaw(-m_units); }
    Money& operator+=(Money o) { m_units += o.m_units; return *this; }
    Money& operator-=(Money o) { m_units -= o.m_units; return *this; }
    friend Money operator+(Money a, Money b) { return a += b; }
    friend Money operator-(Money a, Money b) { return a -= b; }
    // Product of two amounts (price × quantity), rounded half away from zero to four places.
    friend Money operator*(Money a, Money b);
    friend Money operator*(Money a, qint64 n) { return fromRaw(a.m_units * n); }
    // Quotient rounded half away from zero to four places; throws UserError on zero.
    friend Money operator/(Money a, Money b);
    // Scale by a percentage/rate given as Money (e.g. rate 0.88 for 88%).
    Money times(Money rate) const { return *this * rate; }

    friend constexpr bool operator==(Money, Money) = default;
    friend constexpr auto operator<=>(Money, Money) = default;

private:
    qint64 m_units = 0;
};

} // namespace core

Q_DECLARE_METATYPE(core::Money)

namespace core {

// The checkout's arithmetic: each result is worked out exactly and rounded once, where it
// is assigned, to the even neighbour on a half (0.00005 goes to 0.0000, 0.00015 to 0.0002),
// so the many rounded amounts of a bill do not drift upwards. All throw UserError when the
// result leaves the range of Money or a divisor is zero.
Money mulHalfEven(Money a, Money b);                    // a × b, four places
Money mulHalfEven(Money a, Money b, Money c);           // a × b × c, four places
Money mulDivHalfEven(Money a, Money b, Money divisor);  // a × b ÷ divisor, four places
Money divHalfEven(Money a, Money divisor, int places);  // a ÷ divisor, `places` (0..4)
// A stretch of time in hours to two places, as the room-time rows keep it.
Money hoursHalfEven(qint64 seconds);

} // namespace core
