// GBK text, as the suite's ini files, exports and device protocols are written.
#pragma once
#include <QByteArray>
#include <QString>

namespace platform {

// The suite's files (ini files, exported texts, device protocols) are GBK, as written by
// Chinese Windows. A character that GBK lacks is written as "?".
QByteArray toGbk(const QString& text);
QString fromGbk(const QByteArray& bytes);

} // namespace platform
