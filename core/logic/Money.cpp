#include "core/logic/Money.h"
#include "core/logic/Errors.h"

#include <cmath>
#include <limits>

namespace core {

namespace {

constexpr qint64 pow10(int n)
{
    qint64 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

// Integer division rounding half away from zero.
__int128 divRound(__int128 num, __int128 den)
{
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const __int128 half = den / 2;
    return num >= 0 ? (num + half) / den : -((-num + half) / den);
}

qint64 checked(__int128 v)
{
    if (v > std::numeric_limits<qint64>::max() || v < std::numeric_limits<qint64>::min())
        throw UserError(QStringLiteral("金额超出范围"));
    return qint64(v);
}

enum class ParseFault { None, Format, Grouping, Exponent, Range };

// More decimals than this is no amount anyone typed or any driver printed.
constexpr int kMaxDecimals = 30;
constexpr int kMaxExponent = 30;

bool allDigits(QStringView s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Thousands commas stand between groups of three digits of the whole part: "1,234,567".
bool groupsInPlace(QStringView whole)
{
    const auto groups = whole.split(QLatin1Char(','));
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const qsizetype n = groups[i].size();
        if (i == 0 ? (n < 1 || n > 3) : n != 3)
            return false;
    }
    return true;
}

// Reads "[+-]digits[.digits]" with optional thousands commas (and, when `exponent`, an
// "e" part) into four decimals, rounding half away from zero. Works on the digits as text,
// so no length of input can overflow the arithmetic.
ParseFault readNumber(const QString& input, bool exponent, core::Money* out)
{
    const QString t = input.trimmed();
    qsizetype i = 0;
    bool neg = false;
    if (!t.isEmpty() && (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+'))) {
        neg = t[0] == QLatin1Char('-');
        i = 1;
    }
    QStringView mant = QStringView(t).mid(i);
    int shift = 0;
    bool hasExponent = false;
    const qsizetype e = mant.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    if (e >= 0) {
        QStringView ex = mant.mid(e + 1);
        mant = mant.left(e);
        bool negShift = false;
        if (!ex.isEmpty() && (ex[0] == QLatin1Char('-') || ex[0] == QLatin1Char('+'))) {
            negShift = ex[0] == QLatin1Char('-');
            ex = ex.mid(1);
        }
        if (ex.isEmpty() || ex.size() > 3 || !allDigits(ex))
            return ParseFault::Format;
        shift = ex.toInt() * (negShift ? -1 : 1);
        hasExponent = true;
    }
    const qsizetype point = mant.indexOf(QLatin1Char('.'));
    QStringView whole = point < 0 ? mant : mant.left(point);
    const QStringView frac = point < 0 ? QStringView() : mant.mid(point + 1);
    if (frac.contains(QLatin1Char('.')))
        return ParseFault::Format;
    QString wholeDigits = whole.toString();
    if (whole.contains(QLatin1Char(','))) {
        if (!groupsInPlace(whole))
            return ParseFault::Grouping;
        wholeDigits.remove(QLatin1Char(','));
    }
    if (frac.contains(QLatin1Char(',')))
        return ParseFault::Grouping;
    if ((wholeDigits.isEmpty() && frac.isEmpty()) || !allDigits(wholeDigits) || !allDigits(frac))
        return ParseFault::Format;
    if (hasExponent && !exponent)
        return ParseFault::Exponent;
    if (shift > kMaxExponent || shift < -kMaxExponent)
        return ParseFault::Format;
    const int decimals = int(frac.size()) - shift;
    if (decimals > kMaxDecimals)
        return ParseFault::Format;

    // The digits of the amount in units of 1/10000, and the fifth decimal that rounds them.
    QString digits = wholeDigits + frac.toString();
    QChar roundDigit = QLatin1Char('0');
    if (decimals <= 4) {
        digits += QString(4 - decimals, QLatin1Char('0'));
    } else {
        const qsizetype keep = digits.size() - (decimals - 4);
        if (keep >= 0 && keep < digits.size())
            roundDigit = digits[keep];
        digits.truncate(qMax<qsizetype>(keep, 0));
    }
    qsizetype lead = 0;
    while (lead < digits.size() && digits[lead] == QLatin1Char('0'))
        ++lead;
    if (digits.size() - lead > 19)
        return ParseFault::Range;
    __int128 units = 0;
    for (qsizetype k = lead; k < digits.size(); ++k)
        units = units * 10 + (digits[k].unicode() - '0');
    if (roundDigit >= QLatin1Char('5'))
        ++units;
    if (neg)
        units = -units;
    if (units > std::numeric_limits<qint64>::max() || units < std::numeric_limits<qint64>::min())
        return ParseFault::Range;
    *out = core::Money::fromRaw(qint64(units));
    return ParseFault::None;
}

QString faultMessage(ParseFault fault, const QString& text)
{
    // A pasted page of digits is not repeated whole in a message box.
    const QString shown = text.size() > 40 ? text.left(40) + QStringLiteral("…") : text;
    switch (fault) {
    case ParseFault::Grouping:
        return QStringLiteral("金额或数量的千位分隔符位置不对：%1").arg(shown);
    case ParseFault::Exponent:
        return QStringLiteral("金额或数量不能写成科学计数法：%1").arg(shown);
    case ParseFault::Range:
        return QStringLiteral("金额或数量超出范围：%1").arg(shown);
    default:
        return QStringLiteral("金额或数量格式不正确：%1").arg(shown);
    }
}

} // namespace

Money Money::fromDouble(double v)
{
    if (!std::isfinite(v))
        throw UserError(QStringLiteral("金额无效"));
    const long double scaled = std::roundl(static_cast<long double>(v) * Scale);
    if (std::fabs(scaled) >= 9223372036854775808.0L)   // 2^63
        throw UserError(QStringLiteral("金额超出范围"));
    // Below 1e11 fifteen significant digits cover four decimals, and a short decimal text
    // of v rounds the way the user typed it (2.675 is 2.67499... as a double). Above it the
    // double is simply the nearest one to the stored amount, so the nearest 1/10000 is it.
    if (std::fabs(v) < 1e11) {
        Money m;
        if (readNumber(QString::number(v, 'g', 15), true, &m) == ParseFault::None)
            return m;
    }
    return fromRaw(qint64(scaled));
}

bool Money::tryParse(const QString& input, Money* out)
{
    return readNumber(input, false, out) == ParseFault::None;
}

Money Money::parse(const QString& text)
{
    Money m;
    const ParseFault fault = readNumber(text, false, &m);
    if (fault != ParseFault::None)
        throw UserError(faultMessage(fault, text));
    return m;
}

Money Money::fromVariant(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>();
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return fromInt(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(v.toDouble());
    default: {
        const QString s = v.toString();
        if (s.trimmed().isEmpty())
            return {};
        // A driver or a model may print a number with an exponent ("1e-05"); nobody types it.
        Money m;
        const ParseFault fault = readNumber(s, true, &m);
        if (fault != ParseFault::None)
            throw UserError(faultMessage(fault, s));
        return m;
    }
    }
}

Money Money::rounded(int places) const
{
    places = qBound(0, places, 4);
    const qint64 unit = pow10(4 - places);
    return fromRaw(checked(divRound(m_units, unit) * unit));
}

Money Money::truncated(int places) const
{
    places = qBound(0, places, 4);
    const qint64 unit = pow10(4 - places);
    return fromRaw((m_units / unit) * unit);
}

Money Money::ceiled(int places) const
{
    places = qBound(0, places, 4);
    const qint64 unit = pow10(4 - places);
    qint64 q = m_units / unit;
    if (m_units % unit != 0 && m_units > 0)
        ++q;
    return fromRaw(q * unit);
}

Money Money::floored(int places) const
{
    places = qBound(0, places, 4);
    const qint64 unit = pow10(4 - places);
    qint64 q = m_units / unit;
    if (m_units % unit != 0 && m_units < 0)
        --q;
    return fromRaw(q * unit);
}

QString Money::toString(int places) const
{
    const bool neg = m_units < 0;
    const quint64 a = neg ? quint64(-(m_units + 1)) + 1 : quint64(m_units);
    QString whole = QString::number(a / Scale);
    QString frac = QStringLiteral("%1").arg(a % Scale, 4, 10, QLatin1Char('0'));
    if (places < 0) {
        while (frac.endsWith(QLatin1Char('0')))
            frac.chop(1);
    } else {
        // Fixed places show the amount rounded half away from zero, never cut.
        if (places < 4) {
            const Money r = rounded(places);
            if (r != *this)
                return r.toString(places);
        }
        frac = frac.left(qBound(0, places, 4));
    }
    QString s = (neg && m_units != 0) ? QStringLiteral("-") : QString();
    s += whole;
    if (!frac.isEmpty())
        s += QLatin1Char('.') + frac;
    return s;
}

Money operator*(Money a, Money b)
{
    return Money::fromRaw(checked(divRound(__int128(a.m_units) * b.m_units, Money::Scale)));
}

Money operator/(Money a, Money b)
{
    if (b.m_units == 0)
        throw UserError(QStringLiteral("除数不能为零"));
    return Money::fromRaw(checked(divRound(__int128(a.m_units) * Money::Scale, b.m_units)));
}

} // namespace core

namespace core {

namespace {

// num ÷ den rounded to an integer, a half going to the even neighbour.
__int128 divHalfEven128(__int128 num, __int128 den)
{
    if (den == 0)
        throw UserError(QStringLiteral("除数不能为零"));
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const bool neg = num < 0;
    const __int128 a = neg ? -num : num;
    __int128 q = a / den;
    const __int128 twiceRest = (a % den) * 2;
    if (twiceRest > den || (twiceRest == den && (q & 1) != 0))
        ++q;
    return neg ? -q : q;
}

__int128 mul128(__int128 a, __int128 b)
{
    __int128 r;
    if (__builtin_mul_overflow(a, b, &r))
        throw UserError(QStringLiteral("金额超出范围"));
    return r;
}

qint64 inRange(__int128 v)
{
    if (v > std::numeric_limits<qint64>::max() || v < std::numeric_limits<qint64>::min())
        throw UserError(QStringLiteral("金额超出范围"));
    return qint64(v);
}

} // namespace

Money mulHalfEven(Money a, Money b)
{
    return Money::fromRaw(inRange(divHalfEven128(mul128(a.raw(), b.raw()), Money::Scale)));
}

Money mulHalfEven(Money a, Money b, Money c)
{
    const __int128 abc = mul128(mul128(a.raw(), b.raw()), c.raw());
    return Money::fromRaw(inRange(divHalfEven128(abc, __int128(Money::Scale) * Money::Scale)));
}

Money mulDivHalfEven(Money a, Money b, Money divisor)
{
    // (a/S × b/S) ÷ (d/S) in units of 1/S is a × b ÷ d.
    return Money::fromRaw(inRange(divHalfEven128(mul128(a.raw(), b.raw()), divisor.raw())));
}

Money divHalfEven(Money a, Money divisor, int places)
{
    places = qBound(0, places, 4);
    const qint64 unit = pow10(4 - places);
    // The quotient counted in steps of 10^-places, then back to units of 1/10000.
    const __int128 steps = divHalfEven128(mul128(a.raw(), Money::Scale), mul128(divisor.raw(), unit));
    return Money::fromRaw(inRange(mul128(steps, unit)));
}

Money hoursHalfEven(qint64 seconds)
{
    return divHalfEven(Money::fromInt(seconds), Money::fromInt(3600), 2);
}

} // namespace core
