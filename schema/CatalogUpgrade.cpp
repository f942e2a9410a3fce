/*
 * Brings an existing catalog into line with the parsed schema. Emptied card texts are dealt with
 * first, then the indexes the schema has and the catalog lacks are collected and the unique ones
 * tested against the rows already stored. Repeated values stop the run with a UserError before an
 * index is made. Otherwise the indexes and the missing print template rows are written in one
 * transaction, and the returned lines tell the user what was done, or nothing if the catalog was
 * already up to date.
 */
#include "schema/Catalog.h"

#include "schema/SchemaModel.h"
#include "schema/Seeds.h"

#include "core/logic/DataMaintenance.h"
#include "core/logic/Errors.h"

#include <QSet>

namespace schema {

namespace {

// The names of the indexes the catalog has, in lower case (PostgreSQL folds them).
QSet<QString> existingIndexes(core::Db& db)
{
    // PostgreSQL is asked for the current schema only, so an index of the same name in another
    // schema does not count as present.
    const QString sql = db.isSqlite()
        ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'")
        : QStringLiteral("SELECT indexname AS name FROM pg_indexes WHERE schemaname = current_schema()");
    QSet<QString> out;
    for (const core::Row& r : db.query(sql))
        out.insert(r.text(QStringLiteral("name")).toLower());
    return out;
}

// False when the table or one of the indexed columns is absent. upgradeCatalog then leaves that
// index out, because CREATE INDEX on a missing column would fail and end the whole upgrade.
bool catalogHasColumns(core::Db& db, const Index& ix)
{
    if (!db.hasTable(ix.table))
        return false;
    for (const QString& c : ix.columns)
        if (!db.hasColumn(ix.table, c))
            return false;
    return true;
}

} // namespace

QStringList upgradeCatalog(core::Db& db)
{
    const Model& m = model();
    QStringList converted;
    if (const int n = core::clearEmptyCardTexts(db))
        converted << QStringLiteral("B_Client 的 CCIP：%1 行空白改为无").arg(n);
    const QSet<QString> present = existingIndexes(db);
    QList<const Index*> missing;
    // The addresses kept in missing stay valid because model() returns a static object that is not
    // changed after parsing.
    for (const Index& ix : m.indexes) {
        const Table* t = m.table(ix.table);
        // Only tables kept in the business catalog matter here. Names are compared in lower case,
        // so ux_B_User_UserID matches the ux_b_user_userid that PostgreSQL reports.
        if (!t || !t->stores.contains(Store::Business) || present.contains(ix.name().toLower()))
            continue;
        if (catalogHasColumns(db, ix))
            missing << &ix;
    }

    QStringList repeats;
    for (const Index* ix : missing) {
        // Repeated values cannot stop a plain index from being built, so only unique ones are
        // checked.
        if (!ix->unique)
            continue;
        const QString line = core::repeatedValuesLine(db, {ix->table, ix->columns, ix->where});
        if (!line.isEmpty())
            repeats << line;
    }
    // Thrown after the loop, so one message lists the repeats of every missing unique index and
    // the user can correct them together.
    if (!repeats.isEmpty())
        throw core::UserError(QStringLiteral("帐套 %1 没有升级：以下资料应当唯一却有重复，请先修改或删除重复的行再升级。\n%2")
                                  .arg(db.databaseName(), repeats.join(QLatin1Char('\n'))));

    QStringList done = converted;
    // Both engines allow CREATE INDEX and DROP INDEX inside a transaction, so the index changes
    // and the template rows are committed together at the end.
    core::Transaction tx(db);
    for (const Index* ix : missing) {
        db.execStored(indexStatement(*ix));
        done << QStringLiteral("建立索引 %1").arg(ix->name());
        // A plain index on the same columns, from before the index became unique, only
        // costs every write now.
        if (ix->unique) {
            // Index::name() builds the name from the unique flag, table and columns. For
            // ux_B_MPrint_Tag_FileName the copy gives ix_B_MPrint_Tag_FileName, which is dropped
            // if it was there before; ix_B_MPrint_Tag covers other columns and stays.
            Index plain = *ix;
            plain.unique = false;
            plain.where.clear();
            if (present.contains(plain.name().toLower()))
                db.execStored(QStringLiteral("DROP INDEX %1").arg(plain.name()));
        }
    }
    // A print the programs make needs its template listed; catalogs made before a template
    // shipped do not list it. A tag that already has a default keeps it.
    for (const FixedTemplate& t : fixedTemplates()) {
        const QString file = QString::fromLatin1(t.fileName);
        const core::Params key{{QStringLiteral(":tag"), t.tag}, {QStringLiteral(":file"), file}};
        // A pair of tag and file already listed is skipped, so a second upgrade adds no second
        // row.
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_MPrint WHERE Tag = :tag AND FileName = :file"), key).toInt() > 0)
            continue;
        // Asked again for each template, inside the transaction: if two templates of a tag without
        // a default are added, the first gets isDefault 1 and the second finds it and gets 0.
        const bool hasDefault = db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_MPrint WHERE Tag = :tag AND isDefault = 1"),
                                          {{QStringLiteral(":tag"), t.tag}})
                                    .toInt()
                              > 0;
        db.insertRow(QStringLiteral("B_MPrint"), {{QStringLiteral("Tag"), t.tag},
                                                  {QStringLiteral("FileName"), file},
                                                  {QStringLiteral("FileTitle"), QString::fromUtf8(t.title)},
                                                  {QStringLiteral("isDefault"), hasDefault ? 0 : 1},
                                                  {QStringLiteral("isSys"), 1}});
        done << QStringLiteral("登记打印格式 %1/%2").arg(t.tag).arg(file);
    }
    tx.commit();
    return done;
}

} // namespace schema
