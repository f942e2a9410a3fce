/*
 * Turns the schema text into a Model and the Model into SQL for either engine. parseSchema walks
 * the text line by line, hands column and index definitions to small parsers, and stops at the
 * first mistake with its line number. model() keeps the parsed result for the whole process.
 * ddlStatements then picks one store's tables and builds their statements through
 * columnDefinition, lengthCheck and indexStatement. Names, defaults and conditions go into the SQL
 * as written, so the checks made while parsing are what keeps the DDL well formed.
 */
#include "schema/SchemaModel.h"

#include "core/logic/Errors.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace schema {

namespace {

// Names are written unquoted into the DDL, so only ASCII letters, digits and underscores pass,
// with no digit in front.
const QRegularExpression& identifier()
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re;
}

bool isIdentifier(const QString& s)
{
    return identifier().match(s).hasMatch();
}

// Being noreturn, it lets a function such as parseStore end in a call to it without returning a
// value.
[[noreturn]] void fail(int line, const QString& what)
{
    throw core::Error(QStringLiteral("数据库结构定义第 %1 行：%2").arg(line).arg(what));
}

Store parseStore(const QString& word, int line)
{
    if (word == QLatin1String("business"))
        return Store::Business;
    if (word == QLatin1String("temp"))
        return Store::Temp;
    if (word == QLatin1String("dit"))
        return Store::Dit;
    if (word == QLatin1String("package"))
        return Store::Package;
    fail(line, QStringLiteral("未知的库 %1").arg(word));
}

// "Name", "Name:type" or "Name:type=default".
Column parseColumn(const QString& token, int line)
{
    Column c;
    QString rest;
    // For "LastID:int=0" the name is LastID, the type int and the default 0. A bare "UName" leaves
    // rest empty, which further down means text.
    const int colon = token.indexOf(QLatin1Char(':'));
    c.name = colon < 0 ? token : token.left(colon);
    if (colon >= 0)
        rest = token.mid(colon + 1);
    if (!isIdentifier(c.name))
        fail(line, QStringLiteral("字段名 %1 不合法").arg(c.name));
    // The first equals sign divides type from default, so a default may itself contain one.
    const int eq = rest.indexOf(QLatin1Char('='));
    QString type = eq < 0 ? rest : rest.left(eq);
    if (eq >= 0) {
        c.defaultValue = rest.mid(eq + 1);
        // An empty defaultValue means that the column has no default, so "x:int=" is refused
        // rather than read as that.
        if (c.defaultValue.isEmpty())
            fail(line, QStringLiteral("字段 %1 的默认值为空").arg(c.name));
    }
    static const QRegularExpression textWidth(QStringLiteral("^text\\((\\d+)\\)$"));
    if (type.isEmpty() || type == QLatin1String("text")) {
        c.type = ColumnType::Text;
        c.width = 50;
    } else if (const auto m = textWidth.match(type); m.hasMatch()) {
        c.type = ColumnType::Text;
        c.width = m.captured(1).toInt();
        // Catches text(0), and also a number too large for int, which toInt() turns into 0.
        if (c.width <= 0)
            fail(line, QStringLiteral("字段 %1 的宽度不合法").arg(c.name));
    } else if (type == QLatin1String("key")) {
        c.type = ColumnType::Key;
    } else if (type == QLatin1String("int")) {
        c.type = ColumnType::Int;
    } else if (type == QLatin1String("bit")) {
        c.type = ColumnType::Bit;
    } else if (type == QLatin1String("money")) {
        c.type = ColumnType::Money;
    } else if (type == QLatin1String("datetime")) {
        c.type = ColumnType::DateTime;
    } else if (type == QLatin1String("memo")) {
        c.type = ColumnType::Memo;
    } else if (type == QLatin1String("blob")) {
        c.type = ColumnType::Blob;
    } else {
        fail(line, QStringLiteral("字段 %1 的类型 %2 未知").arg(c.name, type));
    }
    if (!c.defaultValue.isEmpty()) {
        static const QRegularExpression number(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
        static const QRegularExpression quoted(QStringLiteral("^'[^']*'$"));
        const QString& d = c.defaultValue;
        // The default is copied into the DDL unchanged, so its form must suit the type. Key, memo
        // and blob have no branch here and therefore refuse every default. Quoted text may not
        // hold a further quote, and since parseSchema splits column lines at white space, it
        // cannot hold a space either.
        const bool ok = (c.type == ColumnType::DateTime && d == QLatin1String("now"))
            || ((c.type == ColumnType::Int || c.type == ColumnType::Bit
                 || c.type == ColumnType::Money)
                && number.match(d).hasMatch())
            || (c.type == ColumnType::Text && quoted.match(d).hasMatch());
        if (!ok)
            fail(line, QStringLiteral("字段 %1 的默认值 %2 与类型不符").arg(c.name, d));
    }
    return c;
}

// "Table(col, col)" after the keyword, and for a partial index "where <condition>".
Index parseIndex(const QString& text, bool unique, int line)
{
    // From "B_UMRight(U_ID, BID)" this captures the table, the column list and an empty condition.
    // Parentheses are barred from the list, so an index on an expression is refused; the condition
    // after where is taken as it stands.
    static const QRegularExpression re(
        QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)\\s*\\(([^()]*)\\)(?:\\s+where\\s+(\\S.*))?$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        fail(line, QStringLiteral("索引定义不合法"));
    Index ix;
    ix.table = m.captured(1);
    ix.unique = unique;
    ix.where = m.captured(3).trimmed();
    // Empty parentheses give one empty piece, which isIdentifier refuses, so an index has at least
    // one column.
    for (const QString& c : m.captured(2).split(QLatin1Char(','))) {
        const QString col = c.trimmed();
        if (!isIdentifier(col))
            fail(line, QStringLiteral("索引字段 %1 不合法").arg(col));
        ix.columns << col;
    }
    return ix;
}

} // namespace

QString Index::name() const
{
    // unique B_UMRight(U_ID, BID) becomes ux_B_UMRight_U_ID_BID. upgradeCatalog recognises
    // existing indexes by this name alone, so another naming scheme would make it build them all
    // again. The condition is not part of the name.
    return (unique ? QStringLiteral("ux_") : QStringLiteral("ix_")) + table + QLatin1Char('_')
        + columns.join(QLatin1Char('_'));
}

// The result points into columns and holds only until that list changes; null when there is no
// such column.
const Column* Table::column(const QString& n) const
{
    for (const Column& c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Empty when the table has no key. parseSchema relies on that to refuse a second key and, at the
// end, a table without one.
QString Table::keyColumn() const
{
    for (const Column& c : columns)
        if (c.type == ColumnType::Key)
            return c.name;
    return {};
}

const Table* Model::table(const QString& n) const
{
    for (const Table& t : tables)
        if (t.name.compare(n, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Keeps the order of the schema text. A table kept in several stores, such as dit_Grid, is
// returned for each of them.
QList<const Table*> Model::tablesIn(Store store) const
{
    QList<const Table*> out;
    for (const Table& t : tables)
        if (t.stores.contains(store))
            out << &t;
    return out;
}

// Two pointers hold the parser's state: view is set between "view" and "end", and current is the
// table that takes column lines. An index or view line clears current, so all columns of a table
// must stand before its first index.
Model parseSchema(const QString& text)
{
    Model m;
    QSet<QString> names;   // tables and views share one name space, without case
    QHash<QString, int> tableLine;
    Table* current = nullptr;
    View* view = nullptr;
    int viewLine = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        // The body of a view is taken before comments and keywords are looked at, so a # in its
        // SQL survives. A line holding only "end" closes the view, so a CASE expression must not
        // have its end alone on a line.
        if (view) {
            if (lines[i].trimmed() == QLatin1String("end")) {
                view->sql = view->sql.trimmed();
                if (view->sql.isEmpty())
                    fail(viewLine, QStringLiteral("视图 %1 没有语句").arg(view->name));
                view = nullptr;
            } else {
                // The line break is put back so that the last word of one line does not run into
                // the first of the next.
                view->sql += lines[i] + QLatin1Char('\n');
            }
            continue;
        }
        QString line = lines[i];
        // Cuts at the first # wherever it stands, even inside a quoted default or an index
        // condition.
        const int hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        const QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")));
        // The keywords are matched in lower case exactly and only as the first word, so a column
        // called table, index, unique or view cannot begin a line.
        const QString& head = words.first();
        if (head == QLatin1String("table")) {
            if (words.size() < 2 || !isIdentifier(words[1]))
                fail(lineNo, QStringLiteral("表名缺失或不合法"));
            if (names.contains(words[1].toLower()))
                fail(lineNo, QStringLiteral("表 %1 重复").arg(words[1]));
            Table t;
            t.name = words[1];
            int w = 2;
            if (w < words.size() && words[w] == QLatin1String("like")) {
                if (w + 1 >= words.size())
                    fail(lineNo, QStringLiteral("like 后缺少表名"));
                // Only tables defined further up can be copied, with the columns they have by now.
                // Indexes and stores are not copied. Column lines that follow add to the copy, and
                // a name it already has is refused as a repeat.
                const Table* like = m.table(words[w + 1]);
                if (!like)
                    fail(lineNo, QStringLiteral("表 %1 未定义").arg(words[w + 1]));
                t.columns = like->columns;
                w += 2;
            }
            if (w < words.size()) {
                if (words[w] != QLatin1String("in") || w + 1 >= words.size())
                    fail(lineNo, QStringLiteral("表定义后有多余的内容"));
                // Every word after "in" is a store: "in business dit package" gives three. Without
                // "in" the table belongs to the business catalog.
                for (++w; w < words.size(); ++w)
                    t.stores << parseStore(words[w], lineNo);
            } else {
                t.stores << Store::Business;
            }
            names.insert(t.name.toLower());
            tableLine.insert(t.name, lineNo);
            m.tables << t;
            // Taken anew after each append, since growing the list may move its elements and leave
            // an older pointer dangling.
            current = &m.tables.last();
        } else if (head == QLatin1String("index") || head == QLatin1String("unique")) {
            // The rest of the line is passed on rather than words, because the column list and the
            // condition may contain spaces.
            Index ix = parseIndex(line.mid(head.size()), head == QLatin1String("unique"), lineNo);
            const Table* t = m.table(ix.table);
            if (!t)
                fail(lineNo, QStringLiteral("索引的表 %1 未定义").arg(ix.table));
            // Checked while parsing, so a misspelt column is reported with its line instead of
            // failing later in CREATE INDEX.
            for (const QString& c : ix.columns)
                if (!t->column(c))
                    fail(lineNo, QStringLiteral("表 %1 没有字段 %2").arg(ix.table, c));
            m.indexes << ix;
            current = nullptr;
        } else if (head == QLatin1String("view")) {
            if (words.size() != 2 || !isIdentifier(words[1]))
                fail(lineNo, QStringLiteral("视图名缺失或不合法"));
            if (names.contains(words[1].toLower()))
                fail(lineNo, QStringLiteral("视图 %1 与已有的名字重复").arg(words[1]));
            names.insert(words[1].toLower());
            m.views << View{words[1], {}};
            // Stays valid until "end", as no other view can be appended while this one is open.
            view = &m.views.last();
            viewLine = lineNo;
            current = nullptr;
        } else {
            if (!current)
                fail(lineNo, QStringLiteral("字段不在表定义之内"));
            for (const QString& token : words) {
                // Each column is appended before the next is parsed, so a repeat or second key
                // within the same line is found too.
                Column c = parseColumn(token, lineNo);
                if (current->column(c.name))
                    fail(lineNo, QStringLiteral("表 %1 的字段 %2 重复").arg(current->name, c.name));
                if (c.type == ColumnType::Key && !current->keyColumn().isEmpty())
                    fail(lineNo, QStringLiteral("表 %1 有两个主键").arg(current->name));
                current->columns << c;
            }
        }
    }
    // Without this check a forgotten "end" would quietly take the rest of the text into the view.
    if (view)
        fail(viewLine, QStringLiteral("视图 %1 缺少 end").arg(view->name));
    // Only possible at the end, since the key comes on a line after the table's own or through
    // "like". seedRow depends on every table having one.
    for (const Table& t : m.tables)
        if (t.keyColumn().isEmpty())
            fail(tableLine.value(t.name), QStringLiteral("表 %1 没有主键").arg(t.name));
    return m;
}

const Model& model()
{
    // A function-local static is initialised once even when several threads call together. If
    // parsing throws, it stays unset and the next call parses again.
    static const Model m = parseSchema(QString::fromUtf8(kSchemaText));
    return m;
}

QString columnDefinition(const Column& c, core::Engine engine)
{
    const bool pg = engine == core::Engine::Postgres;
    QString type;
    QString dflt = c.defaultValue;
    // Key and Bit return at once with their whole definition; the other types go on to the shared
    // code that adds the default and the check.
    switch (c.type) {
    case ColumnType::Key:
        return pg ? QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                  : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case ColumnType::Int:
        type = QStringLiteral("INTEGER");
        break;
    case ColumnType::Bit:
        // Flags are tested for 1; a row written without them must read as 0, not unknown.
        return QStringLiteral("SMALLINT NOT NULL DEFAULT ") + (dflt.isEmpty() ? QStringLiteral("0") : dflt);
    case ColumnType::Money:
        // Totals are summed and added to; an amount nobody wrote counts as zero.
        type = QStringLiteral("DECIMAL(19,4)");
        if (dflt.isEmpty())
            dflt = QStringLiteral("0");
        break;
    case ColumnType::DateTime:
        // SQLite keeps the time as text in year-to-second order, which sorts by time. It also
        // requires the parentheses around a default that is an expression.
        type = pg ? QStringLiteral("TIMESTAMP(0)") : QStringLiteral("TEXT");
        if (dflt == QLatin1String("now"))
            dflt = pg ? QStringLiteral("LOCALTIMESTAMP(0)")
                      : QStringLiteral("(strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))");
        break;
    case ColumnType::Text:
        // PostgreSQL's own VARCHAR(n) refusal names no column, so there the width is kept by
        // the check alone, as on SQLite, which would keep any length without it.
        type = pg ? QStringLiteral("VARCHAR") : QStringLiteral("VARCHAR(%1)").arg(c.width);
        break;
    case ColumnType::Memo:
        type = QStringLiteral("TEXT");
        break;
    case ColumnType::Blob:
        type = pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
        break;
    }
    // TCWay:text(10) becomes VARCHAR(10) CONSTRAINT len_TCWay_10 CHECK (length(TCWay) <= 10) on
    // SQLite; PostgreSQL gets plain VARCHAR and the constraint name in quotes.
    if (!dflt.isEmpty())
        type += QStringLiteral(" DEFAULT ") + dflt;
    if (c.type == ColumnType::Text)
        type += QLatin1Char(' ') + lengthCheck(c, engine);
    return type;
}

QString lengthCheckName(const Column& c)
{
    return QStringLiteral("len_%1_%2").arg(c.name).arg(c.width);
}

QString lengthCheck(const Column& c, core::Engine engine)
{
    // Quoted on PostgreSQL only so that its refusal keeps the column's own spelling; the
    // name is never written in a statement.
    const QString name = engine == core::Engine::Postgres
        ? QLatin1Char('"') + lengthCheckName(c) + QLatin1Char('"')
        : lengthCheckName(c);
    // A null passes, because its length is null and a CHECK refuses only what is false.
    return QStringLiteral("CONSTRAINT %1 CHECK (length(%2) <= %3)").arg(name, c.name).arg(c.width);
}

QString indexStatement(const Index& ix)
{
    QString sql = QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                      .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(), ix.name(), ix.table,
                           ix.columns.join(QStringLiteral(", ")));
    if (!ix.where.isEmpty())
        sql += QStringLiteral(" WHERE ") + ix.where;
    return sql;
}

// Tables come first because indexes and views refer to them. Views keep the order of the text, so
// on PostgreSQL a view that reads another must be written after it.
QStringList ddlStatements(const Model& m, Store store, core::Engine engine)
{
    QStringList out;
    QSet<QString> here;
    for (const Table* t : m.tablesIn(store)) {
        QStringList cols;
        for (const Column& c : t->columns)
            cols << c.name + QLatin1Char(' ') + columnDefinition(c, engine);
        out << QStringLiteral("CREATE TABLE %1 (%2)").arg(t->name, cols.join(QStringLiteral(", ")));
        here.insert(t->name.toLower());
    }
    // An index follows its table into each store: the one on dit_Grid is made for business, dit
    // and package alike.
    for (const Index& ix : m.indexes)
        if (here.contains(ix.table.toLower()))
            out << indexStatement(ix);
    if (store == Store::Business)
        for (const View& v : m.views)
            out << QStringLiteral("CREATE VIEW %1 AS %2").arg(v.name, v.sql);
    return out;
}

} // namespace schema
