/*
 * Builds databases from the one schema model. Each create function first refuses a database that
 * already has a table of the store in question, then runs that store's DDL, and its seeds if it
 * has any, in one transaction. The listing functions at the end answer from the same model without
 * a database.
 */
#include "schema/Catalog.h"

#include "schema/SchemaModel.h"
#include "schema/Seeds.h"

#include "core/logic/Errors.h"

#include <QRegularExpression>
#include <QSet>

namespace schema {

namespace {

// Opens no transaction itself; the create functions call it inside theirs, so a statement that
// fails cannot leave half a store.
void runDdl(core::Db& db, Store store)
{
    for (const QString& sql : ddlStatements(model(), store, db.engine()))
        db.execStored(sql);
}

// Only tables of the given store count, so unrelated tables do not stop the creation. Both sides
// are put in small letters, so b_user is found for B_User.
void refuseIfNotEmpty(core::Db& db, Store store)
{
    // One look at the catalog's table list rather than one per table: every test builds a
    // catalog, so this runs often.
    QSet<QString> present;
    for (const QString& name : db.handle().tables(QSql::AllTables))
        present.insert(name.toLower());
    for (const Table* t : model().tablesIn(store))
        if (present.contains(t->name.toLower()))
            throw core::Error(QStringLiteral("数据库 %1 已有数据表 %2，不能在其上新建帐套")
                                  .arg(db.databaseName(), t->name));
}

// The column names a view gives: the aliases of its outermost select list.
QStringList viewColumns(const View& v)
{
    static const QRegularExpression alias(QStringLiteral("^\\s+AS\\s+([A-Za-z_][A-Za-z0-9_]*)"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression from(QStringLiteral("^\\s+FROM\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    int depth = 0;
    // Walks the text and looks only at blanks outside parentheses, so an AS inside CAST(...) or a
    // subquery is passed over. "SELECT (a + b) AS x, c AS y FROM t" gives x and y, and the outer
    // FROM ends the scan. A column without AS is not listed.
    for (int i = 0; i < v.sql.size(); ++i) {
        const QChar c = v.sql[i];
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        // Each keyword is looked at once, from the blank before it.
        if (depth != 0 || !c.isSpace() || (i > 0 && v.sql[i - 1].isSpace()))
            continue;
        const QStringView rest = QStringView(v.sql).mid(i);
        if (from.match(rest).hasMatch())
            break;
        if (const auto m = alias.match(rest); m.hasMatch())
            out << m.captured(1);
    }
    return out;
}

} // namespace

QString CatalogSettings::defaultAdminPassword()
{
    return QStringLiteral("admin");
}

QString CatalogSettings::defaultManagerPassword()
{
    return QStringLiteral("1234");
}

CatalogSettings CatalogSettings::fromEnvironment()
{
    CatalogSettings s;
    if (qEnvironmentVariableIsSet("KALO_ADMIN_PASSWORD"))
        s.adminPassword = qEnvironmentVariable("KALO_ADMIN_PASSWORD");
    if (qEnvironmentVariableIsSet("KALO_SAMPLE_MANAGER_PASSWORD"))
        s.managerPassword = qEnvironmentVariable("KALO_SAMPLE_MANAGER_PASSWORD");
    return s;
}

QString defaultAdminId()
{
    return QStringLiteral("admin");
}

void createCatalog(core::Db& db, CatalogKind kind)
{
    createCatalog(db, kind, CatalogSettings::fromEnvironment());
}

void createCatalog(core::Db& db, CatalogKind kind, const CatalogSettings& settings)
{
    // Checked before the transaction begins, so a refusal has written nothing.
    refuseIfNotEmpty(db, Store::Business);
    // One transaction: a catalog is made whole or not at all (PostgreSQL runs DDL inside
    // it too), and SQLite writes the file once instead of once per statement.
    core::Transaction tx(db);
    runDdl(db, Store::Business);
    // The seeds need the tables made just above; the sample data goes on top of the live seeds and
    // so comes last.
    seedLive(db, settings);
    if (kind == CatalogKind::Sample)
        seedSample(db, settings);
    tx.commit();
}

void createTempFile(core::Db& db)
{
    refuseIfNotEmpty(db, Store::Temp);
    core::Transaction tx(db);
    runDdl(db, Store::Temp);
    seedTemp(db);
    tx.commit();
}

void createDitFile(core::Db& db)
{
    refuseIfNotEmpty(db, Store::Dit);
    core::Transaction tx(db);
    runDdl(db, Store::Dit);
    tx.commit();
}

void createReportPackageFile(core::Db& db)
{
    refuseIfNotEmpty(db, Store::Package);
    core::Transaction tx(db);
    runDdl(db, Store::Package);
    tx.commit();
}

QStringList tableNames()
{
    QStringList out;
    for (const Table* t : model().tablesIn(Store::Business))
        out << t->name;
    return out;
}

QStringList viewNames()
{
    QStringList out;
    for (const View& v : model().views)
        out << v.name;
    return out;
}

// Tables are looked up before views, and a name that is neither gives an empty list rather than an
// error.
QStringList columnsOf(const QString& tableOrView)
{
    QStringList out;
    if (const Table* t = model().table(tableOrView)) {
        for (const Column& c : t->columns)
            out << c.name;
        return out;
    }
    for (const View& v : model().views)
        if (v.name.compare(tableOrView, Qt::CaseInsensitive) == 0)
            return viewColumns(v);
    return out;
}

} // namespace schema
