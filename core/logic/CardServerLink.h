// The branch's link to the chain card server: finding the server and connecting to it.
#pragma once
#include "core/logic/Db.h"

#include <QString>
#include <functional>
#include <memory>

namespace core {

class TDM;

// The card server's settings as the branch's stored-value settings hold them; DPwd opened
// (a sealed value is opened here too). `catalog` is the head office's catalog on that server.
struct CardServerSettings
{
    QString DServer, DUser, DPwd, DPort;
    QString catalog = QStringLiteral("kalodb101");
};

// Opens the link; throws DbError when the server cannot be reached.
using CardServerOpener = std::function<std::unique_ptr<Db>(const ServerAddress&)>;
// Finds the server's address from the settings; empty when unknown.
using CardServerResolver = std::function<QString(const CardServerSettings&)>;

// The default lookup: the host named by DServer ("host", "host:port", "[v6]:port").
QString defaultCardServerAddress(const CardServerSettings& s);

// Looks the server's address up and stores it (empty when none is found) as the last
// address obtained.
QString ResolveServerIP(const CardServerSettings& s, QString& cardServerAddress,
                        const CardServerResolver& resolve = {});

// True when the link is open afterwards. An open link is kept and answered at once. Else
// the link is made to the last address obtained (looked up first when there is none yet: an
// empty address would mean this workstation's own server) on the port DPort; after a failure
// the address is looked up again for the next attempt. DPort that is not a port number
// throws core::Error. The opener defaults to a PostgreSQL connection.
bool ConnectCardServer(std::unique_ptr<Db>& SocketCon, const CardServerSettings& s,
                       QString& cardServerAddress, const CardServerOpener& open = {},
                       const CardServerResolver& resolve = {});
// The same on the data module's link.
bool ConnectCardServer(TDM& dm, const CardServerSettings& s, QString& cardServerAddress,
                       const CardServerOpener& open = {}, const CardServerResolver& resolve = {});

} // namespace core
