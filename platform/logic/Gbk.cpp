#include "platform/logic/Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace platform {

namespace {
// Qt reaches GBK through ICU. GB18030 is the superset that every GBK byte sequence
// decodes in the same way, kept as a second choice should a Qt build lack the GBK name.
const char* codecName()
{
    static const char* name = QStringEncoder("GBK").isValid() ? "GBK" : "GB18030";
    return name;
}
} // namespace

QByteArray toGbk(const QString& text)
{
    QStringEncoder enc(codecName());
    return enc.encode(text);
}

QString fromGbk(const QByteArray& bytes)
{
    QStringDecoder dec(codecName());
    return dec.decode(bytes);
}

} // namespace platform
