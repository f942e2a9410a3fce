/*
 * Turns cell values and footer totals into the text a grid shows, with the column's format
 * choosing the path. formatCell sends the number formats through readNumber, which brings engine
 * numbers, Money values and numeric text to one Money, and the date and time formats through
 * parseDbDateTime or timeOfDay. A value its format cannot read falls back to its own text.
 * footerText uses the same amount writers, so the total of an amount column looks like its cells.
 * No state is kept between calls.
 */
#include "core/logic/GridFormat.h"
#include "core/logic/CapitalAmount.h"
#include "core/logic/Db.h"

#include <QDate>
#include <QDateTime>

namespace core {

namespace {

bool readNumber(const QVariant& v, Money* out)
{
    if (v.isNull() || !v.isValid())
        return false;
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        try {
            *out = Money::fromVariant(v);
            return true;
        } catch (const Error&) {
            return false;
        }
    default:
        break;
    }
    // Money is not a built-in type with a constant id, so it cannot be a case of the switch and is
    // compared by its meta type here. What is left, mostly text, has to parse as a number.
    if (v.metaType() == QMetaType::fromType<Money>()) {
        *out = v.value<Money>();
        return true;
    }
    return Money::tryParse(v.toString(), out);
}

} // namespace

QString formatYuan(Money amount)
{
    // Rounding comes before the sign test, so an amount that rounds to zero shows no minus: -0.004
    // gives "￥0.00". A real negative is negated first to put the sign before the currency mark.
    const Money m = amount.rounded(2);
    if (m.isNegative())
        return QStringLiteral("-￥") + (-m).toString(2);
    return QStringLiteral("￥") + m.toString(2);
}

QTime timeOfDay(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return {};
    if (value.metaType().id() == QMetaType::QTime)
        return value.toTime();
    const QString text = value.toString().trimmed();
    // Each pattern has to match the whole text, so "09:05:30" fails the first two and is read by
    // the third. Only text that fits none is tried as a date and time.
    for (const char* f : {"HH:mm", "H:mm", "HH:mm:ss"}) {
        const QTime t = QTime::fromString(text, QString::fromLatin1(f));
        if (t.isValid())
            return t;
    }
    const QDateTime dt = parseDbDateTime(value);
    return dt.isValid() ? dt.time() : QTime();
}

bool isNumberFormat(ColumnFormat format)
{
    return format == ColumnFormat::Quantity || format == ColumnFormat::Money
        || format == ColumnFormat::ChineseCapital;
}

QString formatCell(const QVariant& value, ColumnFormat format)
{
    if (value.isNull() || !value.isValid())
        return QString();
    switch (format) {
    case ColumnFormat::Text:
    case ColumnFormat::Check:
        if (value.metaType().id() == QMetaType::QDateTime)
            return dbDateTimeText(value.toDateTime());
        if (value.metaType() == QMetaType::fromType<Money>())
            return value.value<Money>().toString(-1);
        // A double goes through Money so that a text column shows the short decimal form rather
        // than the digits of the binary value.
        if (value.metaType().id() == QMetaType::Double)
            return Money::fromDouble(value.toDouble()).toString(-1);
        return value.toString();
    case ColumnFormat::Quantity:
    case ColumnFormat::Money:
    case ColumnFormat::ChineseCapital: {
        Money m;
        if (!readNumber(value, &m))
            return value.toString();
        if (format == ColumnFormat::Quantity)
            return m.toString(-1);
        if (format == ColumnFormat::Money)
            return formatYuan(m);
        return capitalAmount(m);
    }
    case ColumnFormat::Date: {
        const QDateTime dt = parseDbDateTime(value);
        return dt.isValid() ? dt.date().toString(QStringLiteral("yyyy-MM-dd")) : value.toString();
    }
    case ColumnFormat::DateTime: {
        const QDateTime dt = parseDbDateTime(value);
        return dt.isValid() ? dbDateTimeText(dt) : value.toString();
    }
    case ColumnFormat::Time: {
        const QTime t = timeOfDay(value);
        return t.isValid() ? t.toString(QStringLiteral("HH:mm")) : value.toString();
    }
    }
    return value.toString();
}

QString footerText(FooterKind kind, ColumnFormat format, Money sum, qint64 count)
{
    switch (kind) {
    case FooterKind::None:
        return QString();
    case FooterKind::Label:
        return footerLabelText();
    case FooterKind::Count:
        return QString::number(count);
    case FooterKind::Sum:
        if (format == ColumnFormat::Money)
            return formatYuan(sum);
        if (format == ColumnFormat::ChineseCapital)
            return capitalAmount(sum);
        // Quantity and the formats that are no amounts share this plain number.
        return sum.toString(-1);
    }
    return QString();
}

} // namespace core
