// How a grid shows its cells and footers: the display formats and the footer kinds of the grid dictionary.
#pragma once
#include "core/logic/Money.h"

#include <QString>
#include <QTime>
#include <QVariant>

namespace core {

enum class ColumnFormat {
    Text,            // the value as it stands
    Quantity,        // a number in its shortest exact form ("3", "12.5")
    Money,           // "￥#0.00": "￥12.50", "-￥3.00"
    ChineseCapital,  // "壹拾贰元伍角"
    Date,            // "YYYY-MM-DD"
    DateTime,        // "YYYY-MM-DD HH:MM:SS"
    Check,           // a 0/1 column shown as a check box
    Time,            // "HH:MM": a time of day, whatever date it is stored with
};

// What a column's footer cell shows.
enum class FooterKind { None, Label, Sum, Count };

// The static footer text of a label footer.
inline QString footerLabelText() { return QStringLiteral("合计"); }

// The text of one cell. Null shows empty; a value that does not read as a number in a number
// format shows as it stands rather than as a wrong amount.
QString formatCell(const QVariant& value, ColumnFormat format);
// The amount texts the formats give.
QString formatYuan(Money amount);

bool isNumberFormat(ColumnFormat format);

// The time of day a value holds: a QTime, a date and time of either engine, or the text
// "HH:MM" (or "HH:MM:SS"); invalid for anything else.
QTime timeOfDay(const QVariant& value);

// A footer cell: the label, the sum (in the column's format; a text column's sum as a
// quantity) or the row count.
QString footerText(FooterKind kind, ColumnFormat format, Money sum, qint64 count);

} // namespace core
