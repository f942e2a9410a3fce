// The enciphered form older data keeps passwords and key texts in, read and written.
#pragma once
#include <QString>

namespace core {

// A text of n bytes (GBK) becomes 2n + 2 characters, and deciphering gives it back exactly.
// It is an obfuscation, not a protection: it is kept only so that such stored values are
// recognised and replaced by a hash at the next successful login. Deciphering a text that
// is not of this form gives the text back unchanged (never one of (length - 2) div 2 bytes).
QString EncryptText(const QString& text, bool encipher);

// Whether a stored value is in the enciphered form: its deciphered text has exactly
// n = (length - 2) div 2 bytes (n = 0 for values shorter than 3).
bool isLegacyEnciphered(const QString& stored);

} // namespace core
