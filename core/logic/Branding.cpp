/*
 * Turns the first DBOEM row into a Branding, with a column that is absent or null leaving its
 * field empty. readProgramBranding finds the local SQLite file, opens it and passes the connection
 * to readBranding, which can equally be given a connection that is already open.
 */
#include "core/logic/Branding.h"

#include "platform/logic/ProgramFolder.h"

#include <QFileInfo>

namespace core {

Branding readBranding(Db& oem)
{
    Branding b;
    const auto r = oem.one(QStringLiteral("SELECT * FROM DBOEM ORDER BY Aut_ID"));
    if (!r)
        return b;
    // Absence is tested before null because older files lack some columns, and reading a missing
    // one throws.
    auto present = [&](const char* column) {
        const QString c = QLatin1String(column);
        return r->has(c) && !r->isNull(c);
    };
    auto text = [&](const char* column) {
        return present(column) ? r->text(QLatin1String(column)) : QString();
    };
    auto bytes = [&](const char* column) {
        return present(column) ? r->value(QLatin1String(column)).toByteArray() : QByteArray();
    };
    b.Title = text("Title");
    b.Version = present("Version") ? r->money(QStringLiteral("Version")).toString(-1) : QString();
    b.Http = text("Http");
    b.Logo = bytes("Logo");
    b.Company = text("Company");
    b.About = text("About");
    b.AboutImg = bytes("AboutImg");
    return b;
}

Branding readProgramBranding()
{
    const QString path = platform::programPath(QStringLiteral("tmp/Temp.db"));
    // Opening a missing file would make an empty one where the shipped file belongs.
    if (!QFileInfo::exists(path))
        return {};
    auto db = Db::openSqlite(path);
    return readBranding(*db);
}

} // namespace core
