#include "core/logic/AboutBranding.h"
#include "core/logic/Db.h"
#include "platform/logic/ProgramFolder.h"

#include <QFileInfo>

namespace core {

AboutBranding readAboutBranding()
{
    AboutBranding b;
    const QString path = platform::programPath(QStringLiteral("tmp/Temp.db"));
    // Opening a missing file would make an empty one where the shipped file belongs.
    if (!QFileInfo::exists(path))
        return b;
    auto db = Db::openSqlite(path);
    const Rows rows = db->query(QStringLiteral("SELECT Title, About, AboutImg FROM DBOEM ORDER BY Aut_ID"));
    if (rows.isEmpty())
        return b;
    b.Title = rows[0].text(QStringLiteral("Title"));
    b.About = rows[0].text(QStringLiteral("About"));
    b.AboutImg = rows[0].value(QStringLiteral("AboutImg")).toByteArray();
    return b;
}

} // namespace core
