/*
 * Finds the chain card server and opens the branch's link to it. ConnectCardServer fills two
 * things its caller keeps between calls: the link, and the last address, which is looked up when
 * empty and again after a failed attempt. One call makes at most one attempt, so a retry is the
 * caller's next call.
 */
#include "core/logic/CardServerLink.h"
#include "core/logic/DataModule.h"
#include "core/logic/Errors.h"
#include "core/logic/Secrets.h"
#include "core/logic/ServerAddress.h"

namespace core {

QString defaultCardServerAddress(const CardServerSettings& s)
{
    // Only the host is kept; the connection takes its port from DPort, even if DServer names one.
    return serverAddressOf(s.DServer, s.DPort).host;
}

QString ResolveServerIP(const CardServerSettings& s, QString& cardServerAddress,
                        const CardServerResolver& resolve)
{
    cardServerAddress = resolve ? resolve(s) : defaultCardServerAddress(s);
    return cardServerAddress;
}

bool ConnectCardServer(std::unique_ptr<Db>& SocketCon, const CardServerSettings& s,
                       QString& cardServerAddress, const CardServerOpener& open,
                       const CardServerResolver& resolve)
{
    if (SocketCon)
        return true;
    bool ok = false;
    // The port is checked before the address, so a bad DPort throws ahead of any lookup or
    // connection.
    const int port = s.DPort.trimmed().toInt(&ok);
    if (!ok || port <= 0 || port > 65535)
        throw Error(QStringLiteral("储值卡服务器端口“%1”不是有效的端口号").arg(s.DPort));
    if (cardServerAddress.isEmpty())
        ResolveServerIP(s, cardServerAddress, resolve);
    if (cardServerAddress.isEmpty())
        return false;

    ServerAddress where;
    where.host = cardServerAddress;
    where.port = port;
    where.user = s.DUser;
    where.password = isSealedSecret(s.DPwd) ? openSecret(s.DPwd) : s.DPwd;
    where.database = s.catalog;
    // Only DbError counts as a failed attempt; other exceptions reach the caller and leave the
    // address as it was.
    try {
        SocketCon = open ? open(where) : Db::openPostgres(where);
    } catch (const DbError&) {
        SocketCon.reset();
    }
    if (SocketCon)
        return true;
    // The server may have moved: the next attempt uses a fresh address.
    ResolveServerIP(s, cardServerAddress, resolve);
    return false;
}

bool ConnectCardServer(TDM& dm, const CardServerSettings& s, QString& cardServerAddress,
                       const CardServerOpener& open, const CardServerResolver& resolve)
{
    return ConnectCardServer(dm.SocketCon, s, cardServerAddress, open, resolve);
}

} // namespace core
