// The surname list with pinyin initials, for the surname picker.
#pragma once
#include "core/logic/Db.h"

#include <QList>
#include <QString>

namespace tableservice {

struct Surname
{
    qint64 id = 0;
    QString x;   // the surname
    QString py;  // its pinyin initials, upper case
};

// The upper-case pinyin initials of the level-1 GB2312 characters of `text`; any other
// character gives no letter.
QString pinyinInitials(const QString& text);

// The surnames of B_XSName, the most recently used first; never-used ones last.
QList<Surname> loadSurnames(core::Db& db);

// The surnames whose initials equal `typed` (letter case aside); empty keeps all.
QList<Surname> filterByInitials(const QList<Surname>& all, const QString& typed);

// Recomputes and stores the initials of every surname; answers the rows written.
int recomputeSurnameInitials(core::Db& db);

} // namespace tableservice
