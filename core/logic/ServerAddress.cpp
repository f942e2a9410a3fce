/*
 * Splits a server setting into host and port, falling back to the port setting and then to 5432,
 * PostgreSQL's usual port.
 */
#include "core/logic/ServerAddress.h"

namespace core {

ServerAddress serverAddressOf(const QString& server, const QString& portSetting)
{
    ServerAddress a;
    QString host = server.trimmed();
    int port = 0;
    if (host.startsWith(QLatin1Char('['))) {
        const int close = host.indexOf(QLatin1Char(']'));
        if (close > 0) {
            const QString rest = host.mid(close + 1);
            if (rest.startsWith(QLatin1Char(':')))
                port = rest.mid(1).toInt();
            host = host.mid(1, close - 1);
        }
    } else if (host.count(QLatin1Char(':')) == 1) {
        // A single colon means host:port; a bare IPv6 address has several and stays whole. When
        // the text after the colon is no number, the host keeps it.
        bool ok = false;
        const int p = host.section(QLatin1Char(':'), 1).toInt(&ok);
        if (ok) {
            port = p;
            host = host.section(QLatin1Char(':'), 0, 0);
        }
    }
    if (port <= 0 || port > 65535) {
        bool ok = false;
        port = portSetting.trimmed().toInt(&ok);
        if (!ok || port <= 0 || port > 65535)
            port = 5432;
    }
    a.host = host;
    a.port = port;
    return a;
}

} // namespace core
