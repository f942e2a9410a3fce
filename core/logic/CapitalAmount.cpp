/*
 * Writes an amount in Chinese capital numerals. capitalAmount rounds it and splits it into yuan,
 * jiao and fen; yuanText cuts the yuan into groups of four digits, and groupText spells each group
 * that isn't zero. Zeros inside a group are handled by groupText, gaps between groups by yuanText.
 */
#include "core/logic/CapitalAmount.h"

namespace core {

namespace {

const QString kDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
const QString kPlaces[] = {QString(), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟")};
const QString kGroups[] = {QString(), QStringLiteral("万"), QStringLiteral("亿"), QStringLiteral("万亿"),
                           QStringLiteral("亿亿")};

// One group of four digits (1..9999); zeros inside a group collapse into one "零".
QString groupText(int group)
{
    QString out;
    bool zero = false;
    for (int place = 3; place >= 0; --place) {
        int p = 1;
        for (int i = 0; i < place; ++i)
            p *= 10;
        const int d = (group / p) % 10;
        if (d == 0) {
            // Leading zeros are ignored and trailing ones never written, as 零 waits for the next
            // digit: 1050 gives 壹仟零伍拾.
            zero = !out.isEmpty();
            continue;
        }
        if (zero)
            out += kDigits.at(0);
        zero = false;
        out += kDigits.at(d) + kPlaces[place];
    }
    return out;
}

QString yuanText(qint64 n)
{
    QList<int> groups;
    while (n > 0) {
        groups.prepend(int(n % 10000));
        n /= 10000;
    }
    QString out;
    for (int i = 0; i < groups.size(); ++i) {
        const int g = groups.at(i);
        // Groups run from the highest down: 100000500 splits into 1, 0, 500 at levels 2, 1, 0 and
        // reads 壹亿零伍佰.
        const int level = int(groups.size()) - 1 - i;
        if (g == 0)
            continue;
        // A gap before this group (a zero group or a group under a thousand) reads as one 零.
        if (!out.isEmpty() && (g < 1000 || groups.at(i - 1) == 0))
            out += kDigits.at(0);
        out += groupText(g) + kGroups[level];
    }
    return out;
}

} // namespace

QString capitalAmount(Money amount)
{
    // Rounding comes before the sign test, so -0.004 is plain 零元整 without 负.
    const Money r = amount.rounded(2);
    if (r.isZero())
        return QStringLiteral("零元整");
    const bool negative = r.raw() < 0;
    // raw counts 1/10000 yuan, so 1.05 is 10500 there, 105 cents, and reads 壹元零伍分.
    const qint64 cents = (negative ? -r.raw() : r.raw()) / 100;
    const qint64 yuan = cents / 100;
    const int jiao = int(cents / 10 % 10);
    const int fen = int(cents % 10);

    QString out = negative ? QStringLiteral("负") : QString();
    if (yuan > 0)
        out += yuanText(yuan) + QStringLiteral("元");
    if (jiao == 0 && fen == 0)
        return out + QStringLiteral("整");
    if (jiao > 0)
        out += kDigits.at(jiao) + QStringLiteral("角");
    else if (yuan > 0)
        out += kDigits.at(0);
    if (fen > 0)
        out += kDigits.at(fen) + QStringLiteral("分");
    else
        out += QStringLiteral("整");
    return out;
}

} // namespace core
