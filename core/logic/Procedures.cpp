/*
 * Keeps the catalog's routines in one process-wide registry and runs them from stored exec text.
 * execStatement splits a line into the name and the argument text, ArgumentReader turns that text
 * into values, and callProcedure looks the name up and calls the routine with them. The registry
 * is shared behind a mutex, which is held for lookups and registrations but not while a routine
 * runs.
 */
#include "core/logic/Procedures.h"

#include "core/logic/DataMaintenance.h"
#include "core/logic/Errors.h"
#include "core/logic/Money.h"

#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSqlField>

namespace core {

namespace {

struct Registry
{
    // The catalog's own routines are there in every program from the start.
    Registry()
    {
        // Filled before the first caller gets the registry, so these routines need no
        // registerProcedure call; a later registration under the same name replaces them.
        for (auto& [name, fn] : clearingRoutines())
            byName.insert(name.toLower(), {name, fn});
    }

    QMutex mutex;
    QMap<QString, std::pair<QString, Procedure>> byName;   // lower-case name -> (name, routine)
};

Registry& registry()
{
    // Built on first use, which C++ does once even when several threads arrive together, so
    // registering from another unit's static initialiser finds it ready.
    static Registry r;
    return r;
}

Procedure lookup(const QString& name)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    const auto it = r.byName.constFind(name.toLower());
    if (it == r.byName.constEnd())
        throw DbError(QStringLiteral("没有名为 %1 的存储过程").arg(name));
    // The copy is made while the lock is still held, so a registration on another thread cannot
    // replace the entry in the middle of it.
    return it->second;
}

// Reads the argument list of an exec line. Only literals are accepted: a call in stored
// SQL that passes anything else is refused rather than guessed at.
class ArgumentReader
{
public:
    ArgumentReader(const QString& text, const QString& line) : m_s(text), m_line(line) {}

    QVariantList read()
    {
        QVariantList args;
        skipSpace();
        if (atEnd())
            return args;
        for (;;) {
            // A literal must follow at the start and after a comma, so "1," is refused as a
            // missing argument, while empty text has already returned an empty list.
            args << literal();
            skipSpace();
            if (atEnd())
                return args;
            if (m_s[m_pos] != QLatin1Char(','))
                refuse(QStringLiteral("参数之间应以逗号分隔"));
            ++m_pos;
            skipSpace();
        }
    }

private:
    bool atEnd() const { return m_pos >= m_s.size(); }

    void skipSpace()
    {
        while (!atEnd() && m_s[m_pos].isSpace())
            ++m_pos;
    }

    [[noreturn]] void refuse(const QString& why) const
    {
        throw DbError(QStringLiteral("无法执行存储过程调用（%1）").arg(why), m_line);
    }

    QVariant literal()
    {
        if (atEnd())
            refuse(QStringLiteral("缺少参数"));
        const QChar c = m_s[m_pos];
        // Only an N directly before a quote is a prefix; otherwise the N of NULL would be taken
        // for one.
        if ((c == QLatin1Char('N') || c == QLatin1Char('n')) && m_pos + 1 < m_s.size()
            && m_s[m_pos + 1] == QLatin1Char('\'')) {
            ++m_pos;
            return quoted();
        }
        if (c == QLatin1Char('\''))
            return quoted();
        // \G ties the match to m_pos; without it the search would run ahead and pick up a number
        // later in the text.
        static const QRegularExpression number(QStringLiteral("\\G[-+]?(\\d+(\\.\\d*)?|\\.\\d+)"));
        const auto m = number.match(m_s, m_pos);
        if (m.hasMatch()) {
            m_pos += m.capturedLength();
            const QString t = m.captured();
            // Group 2 is empty for ".5", hence the second test: 12 stays a whole number, while
            // "12.", "12.50" and ".5" become Money.
            if (!m.captured(2).isEmpty() || t.contains(QLatin1Char('.'))) {
                Money amount;
                try {
                    amount = Money::parse(t);
                } catch (const UserError& e) {
                    refuse(e.text());
                }
                return QVariant::fromValue(amount);
            }
            bool ok = false;
            const qlonglong v = t.toLongLong(&ok);
            if (!ok)
                refuse(QStringLiteral("数字 %1 超出范围").arg(t));
            return v;
        }
        static const QRegularExpression null(QStringLiteral("\\GNULL\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
        const auto n = null.match(m_s, m_pos);
        if (n.hasMatch()) {
            m_pos += n.capturedLength();
            return QVariant();
        }
        refuse(QStringLiteral("参数只能是文字、数字或 NULL"));
    }

    QString quoted()
    {
        ++m_pos;   // the opening quote
        QString out;
        while (!atEnd()) {
            const QChar c = m_s[m_pos++];
            if (c != QLatin1Char('\'')) {
                out += c;
                continue;
            }
            // A doubled quote stands for one, so 'it''s' gives it's. A single one ends the text
            // and leaves m_pos just past it.
            if (!atEnd() && m_s[m_pos] == QLatin1Char('\'')) {
                out += c;
                ++m_pos;
                continue;
            }
            return out;
        }
        refuse(QStringLiteral("文字缺少结束的引号"));
    }

    const QString m_s;
    const QString m_line;
    int m_pos = 0;
};

const QRegularExpression& execPattern()
{
    // exec / execute, an optional owner prefix, the name, then the arguments.
    static const QRegularExpression re(
        QStringLiteral("^\\s*exec(?:ute)?\\s+(?:\\[?dbo\\]?\\.)?\\[?([A-Za-z_][A-Za-z0-9_]*)\\]?"
                       "(?:\\s+(.*?))?\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return re;
}

} // namespace

void registerProcedure(const QString& name, Procedure fn)
{
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!ident.match(name).hasMatch() || !fn)
        throw Error(QStringLiteral("存储过程名 %1 不合法").arg(name));
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    r.byName.insert(name.toLower(), {name, std::move(fn)});
}

bool hasProcedure(const QString& name)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    return r.byName.contains(name.toLower());
}

QStringList procedureNames()
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    QStringList out;
    for (const auto& entry : r.byName)
        out << entry.first;
    return out;
}

Rows callProcedure(Db& db, const QString& name, const QVariantList& args)
{
    // Copied out of the registry so a routine may itself call or register others.
    const Procedure fn = lookup(name);
    return fn(db, args);
}

bool isExecStatement(const QString& sql)
{
    // The blank after the word is required, so "execute_log" is not a call. Only the head is
    // tested; execStatement may still refuse the line.
    static const QRegularExpression head(QStringLiteral("^\\s*exec(?:ute)?\\s"),
                                         QRegularExpression::CaseInsensitiveOption);
    return head.match(sql).hasMatch();
}

Rows execStatement(Db& db, const QString& sql)
{
    const auto m = execPattern().match(sql);
    if (!m.hasMatch())
        throw DbError(QStringLiteral("无法执行存储过程调用（不是 exec 语句）"), sql);
    // Arguments are read before the name is looked up, so a bad literal is reported even when the
    // routine is unknown too.
    const QVariantList args = ArgumentReader(m.captured(2), sql).read();
    return callProcedure(db, m.captured(1), args);
}

Row makeRow(const QList<std::pair<QString, QVariant>>& fields)
{
    QSqlRecord rec;
    for (const auto& [name, value] : fields) {
        QSqlField f(name, value.metaType());
        f.setValue(value);
        rec.append(f);
    }
    return Row(rec);
}

} // namespace core
