// Small services of the list screens: pick lists, deleting a row by its ID, existence tests, the picture file of a record, and the calendar page's archive.
#pragma once
#include "core/logic/Db.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace core {

// The distinct values of a column, in order (for pick lists).
QStringList pickListValues(Db& db, const QString& table, const QString& column);

// Deletes the rows of `table` whose ID equals `id`; answers the rows deleted.
int deleteRowsById(Db& db, const QString& table, const QVariant& id);

// Whether a row of the table has that value in the column.
bool ValueExists(Db& db, const QString& table, const QString& column, const QVariant& value);

// The picture of a record: "<folder>/<name>.bmp". A name that would leave the folder (a
// separator or "..") is refused.
QString picturePath(const QString& folder, const QString& name);

// The HTML of a web archive (".mht"): the first text/html part, decoded from quoted-
// printable or base64 and from its character set. Empty when the archive has none.
QString htmlOfWebArchive(const QByteArray& archive);

} // namespace core
