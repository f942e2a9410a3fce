/*
 * Helpers for seeding: they parse amounts, reuse password hashes, insert rows by way of the schema
 * model and check the keys given.
 */
#include "schema/SeedRows.h"

#include "schema/SchemaModel.h"

#include "core/logic/Errors.h"
#include "core/logic/PasswordHash.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace schema {

core::Money m(const char* text)
{
    return core::Money::parse(QString::fromLatin1(text));
}

QString cachedHash(const QString& password)
{
    static QMutex mutex;
    static QHash<QString, QString> cache;
    // Held while hashing, so a second thread wanting the same password waits and then finds it
    // cached.
    QMutexLocker lock(&mutex);
    auto it = cache.constFind(password);
    if (it != cache.constEnd())
        return *it;
    const QString h = core::hashPassword(password);
    cache.insert(password, h);
    return h;
}

qint64 seedRow(core::Db& db, const QString& table, const core::Params& values)
{
    const Table* t = model().table(table);
    if (!t)
        throw core::Error(QStringLiteral("种子数据的表 %1 不在数据库结构中").arg(table));
    // The model supplies the key column whose new value is returned.
    return db.insertRow(t->name, values, t->keyColumn());
}

void expectKey(qint64 got, qint64 wanted, const char* what)
{
    if (got != wanted)
        throw core::Error(QStringLiteral("新帐套的%1编号应为 %2，实际为 %3")
                              .arg(QString::fromUtf8(what)).arg(wanted).arg(got));
}

int colour(int r, int g, int b)
{
    // Each part must lie in 0 to 255, or it spills into its neighbour; colour(255, 128, 0) gives
    // 0x0080FF.
    return r | (g << 8) | (b << 16);
}

} // namespace schema
