/*
 * Spells an amount in capital numerals from its decimal digits. ChineseCapitalAmount rounds to the
 * fen, splits off jiao and fen, and puts the sign in front last. yuanText walks the yuan digits
 * once, from the highest, carrying a pending zero from digit to digit.
 */
#include "core/logic/ChineseMoney.h"

namespace core {

namespace {

const QChar kDigits[] = {u'零', u'壹', u'贰', u'叁', u'肆', u'伍', u'陆', u'柒', u'捌', u'玖'};
const QChar kSmall[] = {QChar(), u'拾', u'佰', u'仟'};

// The yuan part; digit position p counts from the yuan (0) upwards.
QString yuanText(const QString& digits)
{
    QString out;
    // A zero is written only when a later digit needs it, so runs shrink to one and trailing zeros
    // vanish. The flag outlives a group's end: 101000 reads 壹拾万零壹仟.
    bool zeroPending = false;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        const int p = n - 1 - i;
        const int d = digits.at(i).digitValue();
        if (d == 0) {
            zeroPending = true;
        } else {
            if (zeroPending && !out.isEmpty())
                out += kDigits[0];
            zeroPending = false;
            out += kDigits[d];
            if (p % 4)
                out += kSmall[p % 4];
        }
        if (p > 0 && p % 4 == 0) {
            // A group of four digits ends at 万 or 亿. An empty 万 group is not named; the 亿
            // is, whenever anything stands above it (1 0000 0000 0000 reads 壹万亿).
            const bool groupHasDigit = [&] {
                for (int j = qMax(0, i - 3); j <= i; ++j)
                    if (digits.at(j) != QLatin1Char('0'))
                        return true;
                return false;
            }();
            // Groups ending at p = 4 and 12 take 万, the one at p = 8 takes 亿.
            const bool isYi = (p / 4) % 2 == 0;
            if (groupHasDigit || (isYi && !out.isEmpty()))
                out += isYi ? QChar(u'亿') : QChar(u'万');
        }
    }
    return out;
}

} // namespace

QString ChineseCapitalAmount(Money amount)
{
    const Money fen = amount.rounded(2);
    const bool negative = fen.isNegative();
    const qint64 raw = fen.raw();
    // Negating the lowest qint64 directly would overflow; adding 1 first and giving it back as
    // unsigned stays exact: -12300 becomes 12299 + 1.
    const quint64 abs = negative ? quint64(-(raw + 1)) + 1 : quint64(raw);
    const quint64 cents = abs / 100;   // raw counts 1/10000
    const quint64 yuan = cents / 100;
    const int jiao = int(cents / 10 % 10);
    const int fenDigit = int(cents % 10);

    QString out;
    if (yuan > 0)
        out = yuanText(QString::number(yuan)) + QChar(u'元');
    if (jiao == 0 && fenDigit == 0) {
        if (out.isEmpty())
            return QStringLiteral("零元整");
        out += QChar(u'整');
    } else {
        // A missing jiao is written only between yuan and fen: 1.05 reads 壹元零伍分, 0.05 just 伍分.
        // 1.50 ends at 角, without 整.
        if (jiao > 0)
            out += QString(kDigits[jiao]) + QChar(u'角');
        else if (!out.isEmpty())
            out += kDigits[0];
        if (fenDigit > 0)
            out += QString(kDigits[fenDigit]) + QChar(u'分');
    }
    return negative ? QChar(u'负') + out : out;
}

} // namespace core
