/*
 * Trims the text and parses it strictly, so malformed input is refused; the scheme is compared in
 * lower case.
 */
#include "platform/logic/WebAddress.h"

#include <QUrl>

namespace platform {

bool isWebAddress(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace platform
