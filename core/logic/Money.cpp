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

} // namespace

Money Money::fromDouble(double v)
{
    if (!std::isfinite(v))
        throw UserError(QStringLiteral("金额无效"));
    const double scaled = v * double(Scale);
    if (std::fabs(scaled) > 9.2e18)
        throw UserError(QStringLiteral("金额超出范围"));
    // Rounding the scaled value to an integer first would carry the binary error of v
    // (2.675 is 2.67499...); a short decimal text of v rounds the way the user typed it.
    Money m;
    if (tryParse(QString::number(v, 'g', 15), &m))
        return m;
    return fromRaw(qint64(std::llround(scaled)));
}

bool Money::tryParse(const QString& input, Money* out)
{
    QString t = input.trimmed();
    t.remove(QLatin1Char(','));
    if (t.isEmpty())
        return false;
    bool neg = false;
    int i = 0;
    if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) {
        neg = t[0] == QLatin1Char('-');
        i = 1;
    }
    // Exponent forms arrive from doubles printed by drivers ("1e-05").
    const int e = t.indexOf(QLatin1Char('e'), i, Qt::CaseInsensitive);
    int exponent = 0;
    QString mant = t.mid(i);
    if (e >= 0) {
        bool ok = false;
        exponent = t.mid(e + 1).toInt(&ok);
        if (!ok || exponent > 30 || exponent < -30)
            return false;
        mant = t.mid(i, e - i);
    }
    __int128 digits = 0;
    int decimals = 0;
    bool seenPoint = false, seenDigit = false;
    for (QChar c : mant) {
        if (c == QLatin1Char('.')) {
            if (seenPoint)
                return false;
            seenPoint = true;
            continue;
        }
        if (!c.isDigit() || c.unicode() > '9')
            return false;
        seenDigit = true;
        if (digits > (__int128(1) << 100))
            return false;
        digits = digits * 10 + (c.unicode() - '0');
        if (seenPoint)
            ++decimals;
    }
    if (!seenDigit)
        return false;
    decimals -= exponent;
    __int128 units;
    if (decimals <= 4) {
        units = digits;
        for (int k = decimals; k < 4; ++k)
            units *= 10;
    } else {
        __int128 den = 1;
        for (int k = 4; k < decimals; ++k)
            den *= 10;
        units = divRound(digits, den);
    }
    if (neg)
        units = -units;
    if (units > std::numeric_limits<qint64>::max() || units < std::numeric_limits<qint64>::min())
        return false;
    *out = fromRaw(qint64(units));
    return true;
}

Money Money::parse(const QString& text)
{
    Money m;
    if (!tryParse(text, &m))
        throw UserError(QStringLiteral("金额或数量格式不正确：%1").arg(text));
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
        return parse(s);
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
