// The schema read from its one text: tables, columns, indexes and where each table is kept.
#pragma once
#include "core/logic/Db.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace schema {

// The text every catalog is made from (SchemaText.cpp).
extern const char* const kSchemaText;

// Where a table lives: the business catalog, the local branding file "tmp/Temp.db", the
// local grid dictionary "Report/sysDit.mdb" or the empty report store file "VAVER.RP".
enum class Store { Business, Temp, Dit, Package };

enum class ColumnType { Key, Int, Bit, Money, DateTime, Text, Memo, Blob };

struct Column
{
    QString name;
    ColumnType type = ColumnType::Text;
    int width = 0;            // text only
    QString defaultValue;     // as written in the schema: a number, 'text' or now
};

struct Index
{
    QString table;
    QStringList columns;
    bool unique = false;
    QString where;            // a partial index: the rows it holds (portable SQL), or empty
    QString name() const;     // ix_<table>_<cols>, ux_ for unique ones
};

struct Table
{
    QString name;
    QList<Column> columns;
    QList<Store> stores;
    const Column* column(const QString& name) const;   // case-insensitive
    QString keyColumn() const;
};

struct View
{
    QString name;
    QString sql;
};

struct Model
{
    QList<Table> tables;
    QList<Index> indexes;
    QList<View> views;
    const Table* table(const QString& name) const;      // case-insensitive
    QList<const Table*> tablesIn(Store store) const;
};

// Parses a schema text; throws core::Error naming the line of the first mistake.
Model parseSchema(const QString& text);

// The parsed schema of this build, parsed once.
const Model& model();

// The statements that create every table, index (and, for the business catalog, view) of
// one store on one engine, in order.
QStringList ddlStatements(const Model& m, Store store, core::Engine engine);

// The statement that makes one index ("CREATE UNIQUE INDEX ux_T_A ON T (A) WHERE ...").
QString indexStatement(const Index& ix);

// One column's type, default and length check as the engine's DDL writes them
// ("DECIMAL(19,4) DEFAULT 0").
QString columnDefinition(const Column& c, core::Engine engine);

// A text column's width is kept by a check named "len_<column>_<width>" on both engines,
// from which Db tells the user which column took too long a text and how much it holds.
QString lengthCheckName(const Column& c);
QString lengthCheck(const Column& c, core::Engine engine);

} // namespace schema
