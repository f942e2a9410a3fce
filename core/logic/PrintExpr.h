// The expressions of print templates: names, fields, literals, arithmetic, joins, SUM and
// COUNT, formats, page numbers, now and the capital amount. Templates are data: nothing
// here runs code beyond these.
#pragma once
#include "core/logic/Errors.h"
#include "core/logic/Money.h"
#include "core/logic/PrintData.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>

namespace core {

// A template expression is wrong or cannot be worked out; the text names the expression.
class ExprError : public UserError
{
public:
    using UserError::UserError;
};

struct ExprValue
{
    enum class Type { Null, Number, Text, Date };
    Type type = Type::Null;
    Money number;
    QString text;
    QDateTime date;

    static ExprValue fromVariant(const QVariant& v);
    static ExprValue ofNumber(Money m) { ExprValue v; v.type = Type::Number; v.number = m; return v; }
    static ExprValue ofText(QString t) { ExprValue v; v.type = Type::Text; v.text = std::move(t); return v; }
    static ExprValue ofDate(QDateTime d) { ExprValue v; v.type = Type::Date; v.date = std::move(d); return v; }
    // What a text object shows of it: numbers in their shortest exact form, dates with time.
    QString display() const;
};

// Where the names of an expression are looked up while a report is laid out.
struct ExprScope
{
    const PrintData* data = nullptr;
    // Rows the layout stands on, by lower-case dataset name; other datasets read their
    // current row.
    QHash<QString, int> rows;
    // The rows SUM and COUNT run over when no dataset is named: those of the band's dataset
    // (or of the group being closed).
    QString aggregateDataset;
    int aggregateFrom = 0;
    int aggregateTo = -1;          // exclusive; -1 = to the end
    int page = 1;
    int pages = 1;
    QDateTime now;
};

class ExprNode;

// A parsed expression, evaluated as often as the layout needs it.
class Expr
{
public:
    static Expr parse(const QString& text);   // throws ExprError
    ExprValue evaluate(const ExprScope& scope) const;
    const QString& text() const { return m_text; }

private:
    QString m_text;
    std::shared_ptr<const ExprNode> m_root;
};

// Text with [expressions] inside: each one is replaced by its value in `format`; "[[" is a
// literal bracket. Parsed pieces are kept in `cache` when one is given.
QString expandText(const QString& text, const ExprScope& scope, const QString& format = {},
                   QHash<QString, Expr>* cache = nullptr);

// A value in a display format: "0.00" and "#,##0.00" (with literal text around them) for
// numbers, "大写" for the capital amount, date patterns ("yyyy-MM-dd HH:mm") for dates.
QString formatValue(const ExprValue& value, const QString& format);

} // namespace core
