#include "core/logic/Branding.h"

namespace core {

Branding ReadBranding(Db& oem)
{
    Branding b;
    const auto r = oem.one(QStringLiteral("SELECT Title, Version, Http, Logo FROM DBOEM ORDER BY Aut_ID"));
    if (!r)
        return b;
    b.Title = r->text(QStringLiteral("Title"));
    if (!r->isNull(QStringLiteral("Version")))
        b.Version = r->money(QStringLiteral("Version")).toString(-1);
    b.Http = r->text(QStringLiteral("Http"));
    b.Logo = r->value(QStringLiteral("Logo")).toByteArray();
    return b;
}

} // namespace core
