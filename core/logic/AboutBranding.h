// What the about box shows of the branding row (DBOEM of the local file "tmp/Temp.db").
#pragma once
#include <QByteArray>
#include <QString>

namespace core {

struct AboutBranding
{
    QString Title;
    QString About;
    QByteArray AboutImg;
};

// The branding row of the program folder's "tmp/Temp.db"; empty texts when the file or
// the row is missing. This is the about box's one way to the branding, so it can follow
// the program's branding reader.
AboutBranding readAboutBranding();

} // namespace core
