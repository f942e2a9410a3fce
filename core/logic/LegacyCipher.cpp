#include "core/logic/LegacyCipher.h"
#include "platform/logic/Gbk.h"

namespace core {

namespace {

// The older form's check byte and stream; it must stay as it is to read old values.
quint8 checkByteOf(const QByteArray& plain)
{
    quint32 sum = 0xA7;
    for (char c : plain)
        sum = (sum * 31 + quint8(c)) & 0xFF;
    return quint8(sum);
}

quint8 streamByte(int i, quint8 check)
{
    return quint8((0x3D + 29 * i + check) & 0xFF);
}

// The form's digits: sixteen letters that no number and no hexadecimal text contains, so
// an older plain password made of digits (the usual kind) is never taken for this form.
const QLatin1String kDigits("GHJKLMNPQRSTUVWX");

int formDigit(QChar c)
{
    return int(kDigits.indexOf(c));
}

QString encipher(const QString& text)
{
    const QByteArray plain = platform::toGbk(text);
    const quint8 check = checkByteOf(plain);
    QByteArray out;
    out.append(char(check));
    for (int i = 0; i < plain.size(); ++i)
        out.append(char(quint8(plain.at(i)) ^ streamByte(i, check)));
    QString form;
    for (char b : std::as_const(out)) {
        form += kDigits.at(quint8(b) >> 4);
        form += kDigits.at(quint8(b) & 0x0F);
    }
    return form;
}

QString decipher(const QString& text)
{
    const int len = int(text.size());
    if (len < 2 || len % 2 != 0)
        return text;
    QByteArray bytes;
    for (int i = 0; i < len; i += 2) {
        const int hi = formDigit(text.at(i));
        const int lo = formDigit(text.at(i + 1));
        if (hi < 0 || lo < 0)
            return text;
        bytes.append(char(hi * 16 + lo));
    }
    const quint8 check = quint8(bytes.at(0));
    QByteArray plain;
    for (int i = 1; i < bytes.size(); ++i)
        plain.append(char(quint8(bytes.at(i)) ^ streamByte(i - 1, check)));
    if (checkByteOf(plain) != check)
        return text;
    return platform::fromGbk(plain);
}

} // namespace

QString EncryptText(const QString& text, bool encipher_)
{
    return encipher_ ? encipher(text) : decipher(text);
}

bool isLegacyEnciphered(const QString& stored)
{
    const int len = int(stored.size());
    const int n = len < 3 ? 0 : (len - 2) / 2;
    return platform::toGbk(EncryptText(stored, false)).size() == n;
}

} // namespace core
