/*
 * Turns print template text into values and strings. expandText cuts out each bracketed piece,
 * Expr::parse has Parser read it by recursive descent into a tree of ExprNode objects, evaluate()
 * walks that tree against an ExprScope, and formatValue makes text of the result. The tree holds
 * no scope, so one parse serves many rows and pages, which is what the cache in expandText relies
 * on. Failures raised here leave as ExprError through fail() or a direct throw, with the offending
 * text in brackets.
 */
#include "core/logic/PrintExpr.h"

#include "core/logic/CapitalAmount.h"
#include "core/logic/Db.h"

#include <QList>
#include <QRegularExpression>

namespace core {

namespace {

// The two-argument arg() fills both places in one pass, so a "%1" inside the expression text is
// not replaced again. Being noreturn, it may end a branch where a value would otherwise have to be
// returned.
[[noreturn]] void fail(const QString& expr, const QString& why)
{
    throw ExprError(QStringLiteral("表达式错误：%1 [%2]").arg(why, expr));
}

// Null and blank text give a default Money, the same value SUM starts its total from, so an empty
// field does not stop a calculation. Other text must parse once trimmed, and a date is refused.
Money toNumber(const ExprValue& v, const QString& expr)
{
    switch (v.type) {
    case ExprValue::Type::Null:
        return {};
    case ExprValue::Type::Number:
        return v.number;
    case ExprValue::Type::Text: {
        Money m;
        if (v.text.trimmed().isEmpty())
            return {};
        if (Money::tryParse(v.text.trimmed(), &m))
            return m;
        fail(expr, QStringLiteral("\"%1\"不是数字").arg(v.text));
    }
    case ExprValue::Type::Date:
        fail(expr, QStringLiteral("日期不能参与计算"));
    }
    return {};
}

// Decides whether '+' adds or joins. Null counts as numeric, so an empty field plus 5 is still an
// addition; a date does not, so it is joined as text.
bool isNumeric(const ExprValue& v)
{
    Money m;
    return v.type == ExprValue::Type::Number || v.type == ExprValue::Type::Null
        || (v.type == ExprValue::Type::Text && Money::tryParse(v.text.trimmed(), &m));
}

} // namespace

ExprValue ExprValue::fromVariant(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    // Tested before the switch because the id of a custom metatype is handed out at run time and
    // cannot be a case label.
    if (v.metaType() == QMetaType::fromType<Money>())
        return ofNumber(v.value<Money>());
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::Float:
        return ofNumber(Money::fromVariant(v));
    case QMetaType::QDateTime:
        return ofDate(v.toDateTime());
    case QMetaType::QDate:
        // A pure date becomes the start of its day, which lets display() recognise it and leave
        // the time off.
        return ofDate(v.toDate().startOfDay());
    default:
        return ofText(v.toString());
    }
}

QString ExprValue::display() const
{
    switch (type) {
    case Type::Null:
        return {};
    case Type::Number:
        return number.toString();
    case Type::Text:
        return text;
    case Type::Date:
        // A time of exactly midnight is taken as "no time": 2024-05-01 00:00:00 shows as
        // 2024-05-01, while one second later shows in full.
        return date.time() == QTime(0, 0) ? date.toString(QStringLiteral("yyyy-MM-dd"))
                                          : date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return {};
}

// ---------------------------------------------------------------------------------------
// Tree

class ExprNode
{
public:
    virtual ~ExprNode() = default;
    // Const and without side effects on the scope, so a tree can be shared and evaluated again.
    // `expr` is the source text, passed down for error messages.
    virtual ExprValue eval(const ExprScope& s, const QString& expr) const = 0;
};

namespace {

using NodePtr = std::shared_ptr<const ExprNode>;

class Literal : public ExprNode
{
public:
    explicit Literal(ExprValue v) : m_v(std::move(v)) {}
    ExprValue eval(const ExprScope&, const QString&) const override { return m_v; }

private:
    ExprValue m_v;
};

// A variable, "Dataset.Field", or one of the report's own names. A variable whose name has
// a dot ("golPub.CompanyBank") is found whole before the name is read as a field.
class Name : public ExprNode
{
public:
    explicit Name(QString n) : m_name(std::move(n)), m_upper(m_name.toUpper()) {}
    // The order of lookup is the rule: exact variable, variable in another case, built-in name,
    // then dataset field. A variable called "Page" therefore hides the page number.
    ExprValue eval(const ExprScope& s, const QString& expr) const override
    {
        if (s.data) {
            const auto it = s.data->variables.constFind(m_name);
            if (it != s.data->variables.constEnd())
                return ExprValue::fromVariant(*it);
            // Runs when the exact lookup misses, and walks the variables one by one. If two keys
            // differ just in case, the first in iteration order wins.
            for (auto v = s.data->variables.constBegin(); v != s.data->variables.constEnd(); ++v)
                if (v.key().compare(m_name, Qt::CaseInsensitive) == 0)
                    return ExprValue::fromVariant(*v);
        }
        if (m_upper == QLatin1String("PAGE"))
            return ExprValue::ofNumber(Money::fromInt(s.page));
        if (m_upper == QLatin1String("PAGES"))
            return ExprValue::ofNumber(Money::fromInt(s.pages));
        if (m_upper == QLatin1String("NOW"))
            return ExprValue::ofDate(s.now);
        // DATE and TIME give text, unlike NOW, so formatValue has to parse them back before it can
        // apply a date pattern.
        if (m_upper == QLatin1String("DATE"))
            return ExprValue::ofText(s.now.toString(QStringLiteral("yyyy-MM-dd")));
        if (m_upper == QLatin1String("TIME"))
            return ExprValue::ofText(s.now.toString(QStringLiteral("HH:mm:ss")));
        // Splits at the last dot, so "a.b.c" reads field "c" of dataset "a.b". Without print data
        // a dotted name ends as an unknown name.
        const qsizetype dot = m_name.lastIndexOf(QLatin1Char('.'));
        if (dot > 0 && s.data) {
            const QString dsName = m_name.left(dot);
            const QString field = m_name.mid(dot + 1);
            if (const PrintDataSource* ds = s.data->dataset(dsName)) {
                // The key must be lower-cased the same way the layout and SUM store it, or the row
                // they set is missed and the dataset's current row is read instead.
                const auto r = s.rows.constFind(dsName.toLower());
                const int row = r != s.rows.constEnd() ? *r : ds->currentRow();
                // Tells a field that does not exist, which is an error, from one whose value is
                // null, which becomes a Null value.
                bool found = false;
                const QVariant v = ds->value(row, field, &found);
                if (!found)
                    fail(expr, QStringLiteral("数据集%1没有字段%2").arg(dsName, field));
                return ExprValue::fromVariant(v);
            }
            // A dataset the calling screen does not have reads as empty, as a closed one
            // would: the template screen previews every tag's templates with one screen's data.
            if (dsName.startsWith(QLatin1String("RM"), Qt::CaseInsensitive))
                return {};
            fail(expr, QStringLiteral("没有数据集%1").arg(dsName));
        }
        fail(expr, QStringLiteral("未知的名称%1").arg(m_name));
    }

private:
    QString m_name;
    QString m_upper;
};

class Negate : public ExprNode
{
public:
    explicit Negate(NodePtr n) : m_n(std::move(n)) {}
    ExprValue eval(const ExprScope& s, const QString& expr) const override
    {
        return ExprValue::ofNumber(-toNumber(m_n->eval(s, expr), expr));
    }

private:
    NodePtr m_n;
};

// Both operands are evaluated before the operator is looked at, so an error in either one surfaces
// whatever the operator is. '&' joins even numbers: 1 & 2 gives "12", where 1 + 2 gives 3.
class Binary : public ExprNode
{
public:
    Binary(QChar op, NodePtr a, NodePtr b) : m_op(op), m_a(std::move(a)), m_b(std::move(b)) {}
    ExprValue eval(const ExprScope& s, const QString& expr) const override
    {
        const ExprValue a = m_a->eval(s, expr);
        const ExprValue b = m_b->eval(s, expr);
        switch (m_op.unicode()) {
        case '&':
            return ExprValue::ofText(a.display() + b.display());
        // Text that parses as a number adds too: "3" + "4" gives 7, not "34". Use '&' to force a
        // join.
        case '+':
            // Numbers add; anything else joins, as a cashier writing "台号" + R_Name expects.
            if (isNumeric(a) && isNumeric(b))
                return ExprValue::ofNumber(toNumber(a, expr) + toNumber(b, expr));
            return ExprValue::ofText(a.display() + b.display());
        case '-':
            return ExprValue::ofNumber(toNumber(a, expr) - toNumber(b, expr));
        case '*':
            return ExprValue::ofNumber(toNumber(a, expr) * toNumber(b, expr));
        case '/': {
            // The divisor is converted and tested before the division, so a zero is reported with
            // the expression's text.
            const Money d = toNumber(b, expr);
            if (d.isZero())
                fail(expr, QStringLiteral("除数为零"));
            return ExprValue::ofNumber(toNumber(a, expr) / d);
        }
        }
        fail(expr, QStringLiteral("未知的运算符%1").arg(m_op));
    }

private:
    QChar m_op;
    NodePtr m_a, m_b;
};

class Call : public ExprNode
{
public:
    // Name and argument count are checked while parsing, so eval() can index m_args without
    // testing and a misspelt function fails before any row is read. Messages quote the name as
    // written, while comparisons use the upper-case copy.
    Call(QString name, QList<NodePtr> args, const QString& expr)
        : m_name(name.toUpper()), m_args(std::move(args))
    {
        // Both bounds are inclusive: need(1, 2) accepts SUM(x) and SUM(x, "ds").
        auto need = [&](int lo, int hi) {
            if (m_args.size() < lo || m_args.size() > hi)
                fail(expr, QStringLiteral("%1的参数个数不对").arg(name));
        };
        if (m_name == QLatin1String("SUM"))
            need(1, 2);
        else if (m_name == QLatin1String("COUNT"))
            need(0, 1);
        else if (m_name == QLatin1String("FORMATNUM") || m_name == QLatin1String("FORMATDATE"))
            need(2, 2);
        else if (m_name == QLatin1String("CAPITAL"))
            need(1, 1);
        else if (m_name == QLatin1String("NOW") || m_name == QLatin1String("PAGE")
                 || m_name == QLatin1String("PAGES"))
            need(0, 0);
        else
            fail(expr, QStringLiteral("未知的函数%1").arg(name));
    }

    ExprValue eval(const ExprScope& s, const QString& expr) const override
    {
        if (m_name == QLatin1String("SUM") || m_name == QLatin1String("COUNT")) {
            const bool isSum = m_name == QLatin1String("SUM");
            // Position of the optional dataset name: second argument for SUM, first for COUNT.
            const int dsArg = isSum ? 1 : 0;
            QString dsName = s.aggregateDataset;
            int from = s.aggregateFrom;
            int to = s.aggregateTo;
            if (m_args.size() > dsArg) {
                // The argument is evaluated like any other, so a dataset is normally named by a
                // quoted string. Naming one drops the scope's range and takes its rows from the
                // first to the last, even inside a group of that same dataset.
                dsName = m_args.at(dsArg)->eval(s, expr).display();
                from = 0;
                to = -1;
            }
            // A missing dataset is an error here whatever its name, unlike a plain field, where
            // names starting with RM read as empty.
            const PrintDataSource* ds = s.data ? s.data->dataset(dsName) : nullptr;
            if (!ds)
                fail(expr, dsName.isEmpty() ? QStringLiteral("%1没有可统计的数据集").arg(m_name)
                                            : QStringLiteral("没有数据集%1").arg(dsName));
            // The range is half-open and clipped to the rows present: from 2, to 5 with 4 rows
            // gives end 4, so COUNT returns 2. The qMax below turns a start beyond the end into 0.
            const int end = to < 0 ? ds->rowCount() : qMin(to, ds->rowCount());
            if (!isSum)
                return ExprValue::ofNumber(Money::fromInt(qMax(0, end - from)));
            // The copy keeps the moving row away from the caller's scope. Just the summed
            // dataset's row changes; fields of other datasets in the argument stay on their own
            // rows.
            ExprScope inner = s;
            Money total;
            for (int r = from; r < end; ++r) {
                inner.rows.insert(dsName.toLower(), r);
                total += toNumber(m_args.at(0)->eval(inner, expr), expr);
            }
            return ExprValue::ofNumber(total);
        }
        if (m_name == QLatin1String("FORMATNUM") || m_name == QLatin1String("FORMATDATE")) {
            const ExprValue v = m_args.at(0)->eval(s, expr);
            return ExprValue::ofText(formatValue(v, m_args.at(1)->eval(s, expr).display()));
        }
        if (m_name == QLatin1String("CAPITAL"))
            return ExprValue::ofText(capitalAmount(toNumber(m_args.at(0)->eval(s, expr), expr)));
        if (m_name == QLatin1String("NOW"))
            return ExprValue::ofDate(s.now);
        if (m_name == QLatin1String("PAGE"))
            return ExprValue::ofNumber(Money::fromInt(s.page));
        // PAGES is the one name left at this point, as the constructor refuses unknown ones.
        return ExprValue::ofNumber(Money::fromInt(s.pages));
    }

private:
    QString m_name;
    QList<NodePtr> m_args;
};

// ---------------------------------------------------------------------------------------
// Parser

struct Token
{
    enum Kind { End, Number, String, Ident, Op } kind = End;
    QString text;
};

class Parser
{
public:
    // Reads the first token at once. From then on each parse method starts with m_tok on its first
    // token and leaves it on the first one it did not use.
    explicit Parser(const QString& text) : m_s(text) { next(); }

    // A token left over after a complete expression is an error, so "1 2" fails at the 2 instead
    // of silently printing 1.
    NodePtr parseAll()
    {
        if (m_tok.kind == Token::End)
            fail(m_s, QStringLiteral("表达式为空"));
        NodePtr n = join();
        if (m_tok.kind != Token::End)
            fail(m_s, QStringLiteral("多余的\"%1\"").arg(m_tok.text));
        return n;
    }

private:
    static bool identStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
    // Dot and '#' belong to a name once it has started, so "Dataset.Field" arrives as a single
    // token and Name does the splitting.
    static bool identPart(QChar c)
    {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('#');
    }

    void next()
    {
        while (m_pos < m_s.size() && m_s.at(m_pos).isSpace())
            ++m_pos;
        if (m_pos >= m_s.size()) {
            m_tok = {Token::End, QString()};
            return;
        }
        const QChar c = m_s.at(m_pos);
        const qsizetype start = m_pos;
        // Digits and dots are gathered without checking, so "1.2.3" is one token and primary()
        // leaves the verdict to Money::tryParse. A number cannot start with a dot: ".5" is an
        // unknown character.
        if (c.isDigit()) {
            while (m_pos < m_s.size() && (m_s.at(m_pos).isDigit() || m_s.at(m_pos) == QLatin1Char('.')))
                ++m_pos;
            m_tok = {Token::Number, m_s.mid(start, m_pos - start)};
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // There is no escape character; the literal runs to the next mark of the same kind, so
            // a double quote can stand inside single quotes and the reverse.
            ++m_pos;
            QString lit;
            while (m_pos < m_s.size() && m_s.at(m_pos) != c)
                lit += m_s.at(m_pos++);
            if (m_pos >= m_s.size())
                fail(m_s, QStringLiteral("字符串没有结束"));
            ++m_pos;
            m_tok = {Token::String, lit};
        } else if (identStart(c)) {
            while (m_pos < m_s.size() && identPart(m_s.at(m_pos)))
                ++m_pos;
            m_tok = {Token::Ident, m_s.mid(start, m_pos - start)};
        } else if (QStringLiteral("+-*/&(),").contains(c)) {
            ++m_pos;
            m_tok = {Token::Op, QString(c)};
        } else {
            fail(m_s, QStringLiteral("不认识的字符\"%1\"").arg(c));
        }
    }

    // Checking the kind as well keeps a quoted "+" or ")" from being taken for an operator.
    bool isOp(const char* op) const { return m_tok.kind == Token::Op && m_tok.text == QLatin1String(op); }

    // Lowest precedence: "1 + 2 & 3" is (1 + 2) & 3 and gives "33".
    NodePtr join()
    {
        NodePtr n = add();
        while (isOp("&")) {
            next();
            n = std::make_shared<Binary>(QLatin1Char('&'), n, add());
        }
        return n;
    }

    // The loop makes equal operators group from the left: 10 - 4 - 3 is (10 - 4) - 3 = 3.
    // Recursing on the right operand would give 9.
    NodePtr add()
    {
        NodePtr n = mul();
        while (isOp("+") || isOp("-")) {
            // Taken before next(), which overwrites m_tok.
            const QChar op = m_tok.text.at(0);
            next();
            n = std::make_shared<Binary>(op, n, mul());
        }
        return n;
    }

    NodePtr mul()
    {
        NodePtr n = unary();
        while (isOp("*") || isOp("/")) {
            const QChar op = m_tok.text.at(0);
            next();
            n = std::make_shared<Binary>(op, n, unary());
        }
        return n;
    }

    // Calls itself, so "--5" is 5, and binds tighter than '*'. There is no unary plus; a leading
    // '+' reaches primary() and fails.
    NodePtr unary()
    {
        if (isOp("-")) {
            next();
            return std::make_shared<Negate>(unary());
        }
        return primary();
    }

    NodePtr primary()
    {
        // A copy, because the next() calls below replace m_tok while t.text is still needed.
        const Token t = m_tok;
        switch (t.kind) {
        case Token::End:
            fail(m_s, QStringLiteral("表达式不完整"));
        case Token::Number: {
            Money m;
            if (!Money::tryParse(t.text, &m))
                fail(m_s, QStringLiteral("\"%1\"不是数字").arg(t.text));
            next();
            return std::make_shared<Literal>(ExprValue::ofNumber(m));
        }
        case Token::String:
            next();
            return std::make_shared<Literal>(ExprValue::ofText(t.text));
        case Token::Ident: {
            next();
            // The parenthesis alone decides between a name and a call, so PAGE and PAGE() both
            // work by different routes: a variable can hide the first but not the second.
            if (!isOp("("))
                return std::make_shared<Name>(t.text);
            next();
            QList<NodePtr> args;
            if (!isOp(")")) {
                // Arguments start at the lowest precedence, so they may hold any operator; no
                // level consumes a comma, which is why it ends the argument.
                args.append(join());
                while (isOp(",")) {
                    next();
                    args.append(join());
                }
            }
            if (!isOp(")"))
                fail(m_s, QStringLiteral("缺少\")\""));
            next();
            return std::make_shared<Call>(t.text, args, m_s);
        }
        case Token::Op:
            if (isOp("(")) {
                next();
                NodePtr n = join();
                if (!isOp(")"))
                    fail(m_s, QStringLiteral("缺少\")\""));
                next();
                return n;
            }
            fail(m_s, QStringLiteral("多余的\"%1\"").arg(t.text));
        }
        fail(m_s, QStringLiteral("表达式不完整"));
    }

    QString m_s;
    qsizetype m_pos = 0;
    Token m_tok;
};

// Takes bare digits, without sign or point. A comma goes before a digit when the count still to
// come, itself included, is a multiple of three: "1234567" gets commas at i = 1 and i = 4, giving
// "1,234,567". The i > 0 test stops "123" from becoming ",123".
QString groupThousands(const QString& digits)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits.at(i);
    }
    return out;
}

} // namespace

Expr Expr::parse(const QString& text)
{
    Expr e;
    e.m_text = text;
    e.m_root = Parser(text).parseAll();
    return e;
}

// Needs an Expr made by parse(); a default-constructed one has a null root.
ExprValue Expr::evaluate(const ExprScope& scope) const
{
    return m_root->eval(scope, m_text);
}

// The tests run in a fixed order: no format or Null, capital amount, number pattern, date pattern.
// A value that does not suit its pattern is shown by display() rather than raising an error; the
// capital amount is the exception, as toNumber() may throw.
QString formatValue(const ExprValue& value, const QString& format)
{
    if (format.isEmpty() || value.type == ExprValue::Type::Null)
        return value.display();
    if (format == QStringLiteral("大写"))
        return capitalAmount(toNumber(value, format));
    static const QRegularExpression numberPattern(QStringLiteral("[#0][#0,]*(\\.0+)?"));
    const QRegularExpressionMatch m = numberPattern.match(format);
    // Any of the letters y, M, d, H, h, m, s turns the format into a date pattern, so the literal
    // text around a number pattern must avoid them: "0.00 m" is not treated as numeric.
    const bool looksNumeric = m.hasMatch() && !format.contains(QRegularExpression(QStringLiteral("[yMdHhms]")));
    if (looksNumeric) {
        Money n;
        if (value.type == ExprValue::Type::Number)
            n = value.number;
        else if (!(value.type == ExprValue::Type::Text && Money::tryParse(value.text.trimmed(), &n)))
            return value.display();
        const QString pat = m.captured(0);
        // The capture includes the point, so ".00" has size 3 and gives 2 places. The number of
        // '#' and '0' before the point has no effect, so "000" does not pad.
        const int places = m.captured(1).isEmpty() ? 0 : int(m.captured(1).size() - 1);
        QString digits = n.toString(places);
        if (pat.contains(QLatin1Char(','))) {
            // The sign comes off before grouping, since it would be counted as a digit and "-123"
            // would become "-,123". With "#,##0.00", "-1234567.50" is split into sign, "1234567"
            // and ".50", and put together as "-1,234,567.50".
            const bool neg = digits.startsWith(QLatin1Char('-'));
            if (neg)
                digits.remove(0, 1);
            const qsizetype dot = digits.indexOf(QLatin1Char('.'));
            const QString whole = dot < 0 ? digits : digits.left(dot);
            digits = (neg ? QStringLiteral("-") : QString()) + groupThousands(whole)
                + (dot < 0 ? QString() : digits.mid(dot));
        }
        return format.left(m.capturedStart(0)) + digits + format.mid(m.capturedEnd(0));
    }
    QDateTime dt;
    if (value.type == ExprValue::Type::Date)
        dt = value.date;
    else if (value.type == ExprValue::Type::Text)
        dt = parseDbDateTime(value.text);
    if (!dt.isValid())
        return value.display();
    return dt.toString(format);
}

// Copies plain text through and replaces each bracketed piece, using the same format for every
// piece. A ']' outside an expression is ordinary text.
QString expandText(const QString& text, const ExprScope& scope, const QString& format, QHash<QString, Expr>* cache)
{
    if (!text.contains(QLatin1Char('[')))
        return text;
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('[')) {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('[')) {
            out += c;
            i += 2;
            continue;
        }
        // Brackets nest only inside quotes, so the first ']' outside a literal closes.
        qsizetype j = i + 1;
        // Null while outside a literal. This must follow the same quoting rule as Parser::next(),
        // so that in ["a]b" & X] the first ']' is passed over.
        QChar quote;
        while (j < text.size() && (!quote.isNull() || text.at(j) != QLatin1Char(']'))) {
            const QChar d = text.at(j);
            if (quote.isNull() && (d == QLatin1Char('\'') || d == QLatin1Char('"')))
                quote = d;
            else if (d == quote)
                quote = QChar();
            ++j;
        }
        // Also reached when a quote is never closed, since the scan then runs past the ']'.
        if (j >= text.size())
            throw ExprError(QStringLiteral("表达式错误：缺少\"]\" [%1]").arg(text));
        const QString src = text.mid(i + 1, j - i - 1);
        Expr e;
        if (cache) {
            // The source text alone is enough as key, because neither scope nor format influences
            // the tree. Parsing comes before the insert, so a piece that throws leaves no entry
            // behind.
            auto it = cache->constFind(src);
            if (it == cache->constEnd())
                it = cache->insert(src, Expr::parse(src));
            e = *it;
        } else {
            e = Expr::parse(src);
        }
        out += formatValue(e.evaluate(scope), format);
        i = j + 1;
    }
    return out;
}

} // namespace core
