// Reading a server's host and port from the way the settings write them.
#pragma once
#include "core/logic/Db.h"

#include <QString>

namespace core {

// Where the network catalog is: "host", "host:port" or "[v6]:port" in DBServer, else the
// port from DBPort, else the server's default port.
ServerAddress serverAddressOf(const QString& server, const QString& portSetting);

} // namespace core
