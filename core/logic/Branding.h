// The branding row of the local file "tmp/Temp.db": title, version, web address and pictures.
#pragma once
#include "core/logic/Db.h"

#include <QByteArray>
#include <QString>

namespace core {

struct Branding
{
    QString Title;
    QString Version;      // DBOEM.Version as text ("3", "3.5")
    QString Http;         // the web address of function 2902
    QByteArray Logo;      // the login form's picture
    QString Company;      // the front desks' status-bar company line
    QString About;        // the about box's text and picture
    QByteArray AboutImg;
};

// The first row of DBOEM on the branding file's connection. A file without the row (or an
// older one without some of the columns) gives empty fields; a file that is no branding
// file at all (no DBOEM) throws DbError.
Branding readBranding(Db& oem);
// The same from the program folder's branding file, for screens without the data module's
// connection at hand; empty fields when the file is missing (it is never created here).
Branding readProgramBranding();

} // namespace core
