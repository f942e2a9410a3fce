/*
 * Builds two single-page keypad layouts, looping over the letters or digits and then adding the
 * special keys.
 */
#include "frontdesk/screens/SearchKeys.h"

namespace frontdesk {

core::KeypadLayout searchLetterPad()
{
    core::KeypadLayout l;
    QList<core::KeypadKey> keys;
    for (char c = 'A'; c <= 'Z'; ++c) {
        const QString t(QLatin1Char{c});
        keys << core::KeypadKey::character(QStringLiteral("key_") + t, t);
    }
    keys << core::KeypadKey::character(QStringLiteral("key_dot"), QStringLiteral("."));
    l.pages = {core::KeypadPage(QString(), keys)};
    // 26 letters and the dot make 27 keys, three full rows of nine.
    l.columns = 9;
    l.keySize = QSize(52, 44);
    return l;
}

core::KeypadLayout searchDigitPad()
{
    core::KeypadLayout l;
    QList<core::KeypadKey> keys;
    for (int d = 0; d <= 9; ++d)
        keys << core::KeypadKey::character(QStringLiteral("key_%1").arg(d), QString::number(d));
    keys << core::KeypadKey::character(QStringLiteral("key_dot"), QStringLiteral("."));
    // The caption is a word here, so the blank to be typed is passed separately.
    keys << core::KeypadKey::character(QStringLiteral("key_space"), QStringLiteral("空格"), QStringLiteral(" "));
    l.pages = {core::KeypadPage(QString(), keys)};
    // Ten digits, the dot and the blank make 12 keys, two full rows of six.
    l.columns = 6;
    l.keySize = QSize(52, 44);
    return l;
}

} // namespace frontdesk
