// The branding row of the local file "tmp/Temp.db": the one reader of it.
#pragma once
#include "core/logic/Db.h"

#include <QByteArray>
#include <QString>

namespace core {

struct Branding
{
    QString Title;
    QString Version;    // as text
    QString Http;
    QByteArray Logo;
};

// The first branding row; every field empty when the table has no row.
Branding ReadBranding(Db& oem);

} // namespace core
