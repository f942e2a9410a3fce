/*
 * Checks its input, then hands a URL to QDesktopServices and returns that call's answer.
 */
#include "platform/screens/Desktop.h"

#include "platform/logic/WebAddress.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace platform {

bool openWebAddress(const QString& address)
{
    if (!isWebAddress(address))
        return false;
    // Trimmed and parsed as in isWebAddress, so the address opened is the one checked.
    return QDesktopServices::openUrl(QUrl(address.trimmed(), QUrl::StrictMode));
}

bool openDocument(const QString& path)
{
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.isFile())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(fi.absoluteFilePath()));
}

} // namespace platform
