// Secrets that must be read back, sealed with the site key kept beside the machine settings.
#pragma once
#include <QString>

namespace core {

// Secrets that must be read back (the network password, card keys, server passwords) are
// kept sealed with a random key of this site, stored beside the settings with mode 0600 and
// never in the database or the code. A copied settings file or database alone gives nothing.
//
// The sealed text is "sealed1:" followed by base64 of nonce and cipher text.
QString sealSecret(const QString& plain);

// The plain text of a sealed value. A value without the marker is an older plain value and
// comes back as it stands (callers re-store it sealed). Throws core::Error when a sealed
// value cannot be opened (another site's key, or a damaged value).
QString openSecret(const QString& stored);

bool isSealedSecret(const QString& stored);

} // namespace core
