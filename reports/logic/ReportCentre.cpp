/*
 * Builds the report centre from its stored rows: the tree of reports, the definition of one report
 * and the statement it runs over a period. Two kinds of condition are kept apart. The period goes
 * into the SQL with bound values, while the panel's inputs become tests that run in memory on the
 * rows already read. For those, buildPanelFilter reads the hint of each filled control through
 * parseReportHint, and applyPanelFilter then finds each test's column in the result and puts the
 * rows through passesTest. Nothing here keeps state between calls apart from constant tables and
 * compiled patterns.
 */
#include "reports/logic/ReportCentre.h"

#include "core/logic/Columns.h"
#include "core/logic/Errors.h"
#include "core/logic/Money.h"
#include "tableservice/logic/Takings.h"

#include <QRegularExpression>

namespace reports {

using core::Db;
using core::GridRows;
using core::Money;
using core::Row;
using core::UserError;

const QList<ReportPage>& reportPages()
{
    // The list is a function static, so pointers into it given out by reportPage stay valid for
    // the rest of the run.
    static const QList<ReportPage> pages = {
        {4101, "TFrmBaseRepCenterBook", "预订分析报表", "01"},
        {4102, "TFrmBaseRepCenterOpen", "点菜收银分析报表", "02"},
        {4103, "TFrmBaseRepCenterCaiWu", "财务分析报表", "03"},
        {4104, "TFrmBaseRepCenterJYAnalyse", "营业情况", "04"},
        {4105, "TFrmBaseRepCenterVIP", "会员分析报表", "08"},
    };
    return pages;
}

const ReportPage* reportPage(int tag)
{
    for (const ReportPage& p : reportPages())
        if (p.tag == tag)
            return &p;
    return nullptr;
}

namespace {

// One list serves both the SELECT text and the filling of ReportDef, so a column added here is
// read and stored without touching readOneReport.
const core::Columns<ReportDef> kReportColumnList = {
    {"Aut_ID", &ReportDef::Aut_ID, core::ColumnUse::Key},
    {"ID", &ReportDef::ID},
    {"RName", &ReportDef::RName},
    {"isFrm", &ReportDef::isFrm},
    {"TableName", &ReportDef::TableName},
    {"SQL", &ReportDef::SQL},
    {"isDate", &ReportDef::isDate},
    {"DateField", &ReportDef::DateField},
    {"GroupBy", &ReportDef::GroupBy},
    {"orderBy", &ReportDef::orderBy},
    {"MinXiType", &ReportDef::MinXiType},
    {"MinXiKey", &ReportDef::MinXiKey},
};

} // namespace

const core::Columns<ReportDef>& reportColumns()
{
    return kReportColumnList;
}

namespace {

std::optional<ReportDef> readOneReport(Db& db, const QString& where, const core::Params& params)
{
    // The where text goes into the SQL as it stands, so callers pass fixed fragments with
    // placeholders and hand the values over in params.
    const core::Rows rows = db.query(
        QStringLiteral("SELECT %1 FROM RepCenter WHERE %2").arg(core::selectList(reportColumns()), where), params);
    // A code given twice finds nothing, as a doubtful row opens nothing.
    if (rows.size() != 1)
        return std::nullopt;
    return core::fromRow(rows.first(), reportColumns());
}

// A hint's column with its qualifier dropped: the rows read name their columns bare.
QString bareColumn(const QString& column)
{
    const int dot = column.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? column : column.mid(dot + 1);
}

} // namespace

// The pages also take the plain form "C_Name like" (the pattern is always "%text%").
core::ConditionPrefix parseReportHint(const QString& hint)
{
    // Accepts a plain or once-qualified name followed by the word like in any letter case, with
    // nothing after it. A hint that goes on with a quoted pattern does not match and falls through
    // to parseConditionHint.
    static const QRegularExpression bareLike(
        QStringLiteral(R"(^\s*([A-Za-z_][A-Za-z0-9_]*(?:\.[A-Za-z_][A-Za-z0-9_]*)?)\s+[Ll][Ii][Kk][Ee]\s*$)"));
    const int mark = hint.indexOf(QStringLiteral("【"));
    // Only the part before 【 is matched, and what follows becomes the caption: "C_Name like【Name"
    // gives column C_Name, operator LIKE and caption Name. Without the mark the whole hint is
    // matched and the caption stays empty.
    const QRegularExpressionMatch m = bareLike.match(mark < 0 ? hint : hint.left(mark));
    if (m.hasMatch()) {
        core::ConditionPrefix p;
        p.column = m.captured(1);
        p.op = QStringLiteral("LIKE");
        p.patternOpening = QStringLiteral("%");
        p.caption = mark < 0 ? QString() : hint.mid(mark + 1);
        return p;
    }
    return core::parseConditionHint(hint);
}

namespace {

// An empty result covers both a null and a text that is not a number, which lets passesTest fall
// back to comparing texts.
std::optional<Money> numberOf(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    Money m;
    if (Money::tryParse(v.toString().trimmed(), &m))
        return m;
    return std::nullopt;
}

// An operator outside these six matches no row. LIKE never gets here, since passesTest settles it
// first.
template <class T>
bool compare(const T& a, const QString& op, const T& b)
{
    if (op == QLatin1String("="))
        return a == b;
    if (op == QLatin1String("<>"))
        return a != b;
    if (op == QLatin1String("<"))
        return a < b;
    if (op == QLatin1String(">"))
        return a > b;
    if (op == QLatin1String("<="))
        return a <= b;
    if (op == QLatin1String(">="))
        return a >= b;
    return false;
}

} // namespace

// Relies on the order by ID: a two-character code sorts ahead of the longer codes that begin with
// it, so "01" is met before "0101" and a report goes under the category met last.
ReportTree loadReportTree(Db& db, const QString& prefix)
{
    ReportTree tree;
    const QString sql = QStringLiteral("SELECT Aut_ID, ID, RName FROM RepCenter %1 ORDER BY ID, Aut_ID")
                            .arg(prefix.isEmpty() ? QString() : QStringLiteral("WHERE ID LIKE :p ESCAPE '!'"));
    core::Params params;
    // The percent sign is added after the escaping, so it still acts as a wildcard: prefix "01"
    // takes every code beginning with 01.
    if (!prefix.isEmpty())
        params = {{QStringLiteral(":p"), core::escapeLike(prefix) + QLatin1Char('%')}};
    ReportTreeNode* parent = nullptr;
    for (const Row& r : db.query(sql, params)) {
        ReportTreeNode n;
        n.ID = r.text(QStringLiteral("ID"));
        n.RName = r.text(QStringLiteral("RName"));
        if (n.ID.size() == 2) {
            tree.top.append(n);
            // This points into tree.top, whose storage may move when it grows. It stays usable
            // because, once a category is set, top grows only by another category, and that resets
            // the pointer at once.
            parent = &tree.top.last();
            continue;
        }
        n.Aut_ID = r.integer(QStringLiteral("Aut_ID"));
        if (!tree.firstReport)
            tree.firstReport = n.Aut_ID;
        if (parent)
            parent->children.append(n);
        else
            tree.top.append(n);
    }
    return tree;
}

std::optional<ReportDef> readReportByKey(Db& db, qint64 autId)
{
    return readOneReport(db, QStringLiteral("Aut_ID = :k"), {{QStringLiteral(":k"), autId}});
}

std::optional<ReportDef> readReportById(Db& db, const QString& id)
{
    return readOneReport(db, QStringLiteral("ID = :id"), {{QStringLiteral(":id"), id}});
}

QList<core::QueryFieldDef> readReportPanel(Db& db, const QString& id)
{
    QList<core::QueryFieldDef> out;
    for (const Row& r : db.query(QStringLiteral("SELECT LName, Field, ControlType, Hint, fTableName, fKeyField, fListField "
                                                "FROM RepQuery WHERE ID = :id ORDER BY SOrder, Aut_ID"),
                                 {{QStringLiteral(":id"), id}})) {
        core::QueryFieldDef d;
        d.label = r.text(QStringLiteral("LName"));
        d.field = r.text(QStringLiteral("Field"));
        d.controlType = int(r.integer(QStringLiteral("ControlType")));
        d.width = reportControlWidth(d.controlType);
        d.hint = r.text(QStringLiteral("Hint"));
        d.lookupTable = r.text(QStringLiteral("fTableName"));
        d.lookupKey = r.text(QStringLiteral("fKeyField"));
        d.lookupList = r.text(QStringLiteral("fListField"));
        out.append(d);
    }
    return out;
}

int reportControlWidth(int controlType)
{
    switch (controlType) {
    case 1: return 80;
    case 2: return 60;
    case 3: return 90;
    case 4: return 100;
    case 5: return 20;
    default: return 0;
    }
}

ReportPeriod reportPeriod(const QDate& fromDate, const QString& fromTime, const QDate& toDate, const QString& toTime)
{
    ReportPeriod p;
    p.from = tableservice::takingsTime(fromDate, fromTime, QStringLiteral("开始时间"));
    // The extra second works with the strict upper bound in queryReportStatement: an end of
    // 23:59:59 becomes 00:00:00 of the next day, exclusive, so 23:59:59.5 is still inside.
    p.to = tableservice::takingsTime(toDate, toTime, QStringLiteral("结束时间")).addSecs(1);
    return p;
}

// Whether a date condition is added depends on period alone; def.isDate is not looked at here, so
// the caller decides.
std::optional<core::Statement> queryReportStatement(const ReportDef& def, const std::optional<ReportPeriod>& period)
{
    if (def.SQL.trimmed().isEmpty())
        return std::nullopt;
    core::Statement st;
    // The parts are joined in the order SQL demands: WHERE, then grouping, then ordering. GroupBy
    // and orderBy must bring their own keywords, as only WHERE is supplied here.
    QStringList parts{def.SQL.trimmed()};
    if (period) {
        static const QRegularExpression name(
            QStringLiteral(R"(^[A-Za-z_][A-Za-z0-9_]*(?:\.[A-Za-z_][A-Za-z0-9_]*)?$)"));
        const QString field = def.DateField.trimmed();
        // An empty DateField fails here too, so a period is refused rather than silently dropped.
        if (!name.match(field).hasMatch())
            throw UserError(QStringLiteral("报表“%1”的日期字段“%2”不是字段名").arg(def.RName, def.DateField));
        // The keyword is written here, so the stored SQL of a report run over a period has to end
        // where a WHERE clause can begin.
        parts << QStringLiteral("WHERE %1 >= :repFrom AND %1 < :repTo").arg(field);
        st.params = {{QStringLiteral(":repFrom"), period->from}, {QStringLiteral(":repTo"), period->to}};
    }
    if (!def.GroupBy.trimmed().isEmpty())
        parts << def.GroupBy.trimmed();
    if (!def.orderBy.trimmed().isEmpty())
        parts << def.orderBy.trimmed();
    st.sql = parts.join(QLatin1Char(' '));
    return st;
}

PanelFilter buildPanelFilter(const QList<PanelInput>& inputs)
{
    PanelFilter f;
    f.description = QStringLiteral(" ");
    for (const PanelInput& in : inputs) {
        QVariant value;
        // Leaving a case with continue skips the control altogether, so its hint is not even read;
        // only a control that filters can be refused for its hint.
        switch (in.controlType) {
        case 1:
            if (in.value.toString().isEmpty())
                continue;
            value = in.value.toString();
            break;
        case 2: {
            const std::optional<Money> n = numberOf(in.value);
            if (!n || *n == Money())
                continue;
            value = n->toString();
            break;
        }
        case 3:
            if (!in.value.toDate().isValid())
                continue;
            value = in.value.toDate();
            break;
        case 4:
            if (!in.value.isValid() || in.value.isNull())
                continue;
            value = in.value;
            break;
        case kCheckControl:
            value = in.value.toBool() ? 1 : 0;
            break;
        default:
            continue;
        }
        const core::ConditionPrefix p = parseReportHint(in.hint);
        PanelFilter::Test t;
        t.column = bareColumn(p.column);
        t.op = p.op;
        t.value = value;
        t.contains = p.op == QLatin1String("LIKE") && p.patternOpening.startsWith(QLatin1Char('%'));
        if (in.controlType == 1 && p.op == QLatin1String("LIKE"))
            t.contains = true;   // a text box always searches within the column
        f.tests.append(t);
        f.description += p.caption + QStringLiteral("【") + in.shown + QStringLiteral("】 ");
    }
    return f;
}

bool passesTest(const QVariant& cell, const PanelFilter::Test& t)
{
    // This holds for <> as well: a null cell does not count as different.
    if (cell.isNull())
        return false;
    if (t.op == QLatin1String("LIKE")) {
        const QString c = cell.toString();
        const QString v = t.value.toString();
        return t.contains ? c.contains(v, Qt::CaseInsensitive) : c.startsWith(v, Qt::CaseInsensitive);
    }
    if (t.value.typeId() == QMetaType::QDate) {
        const QDateTime c = core::parseDbDateTime(cell);
        if (!c.isValid())
            return false;
        // The chosen day stands for its midnight, so with >= a cell of 10:00 on that day passes.
        return compare(c, t.op, QDateTime(t.value.toDate(), QTime(0, 0)));
    }
    const std::optional<Money> a = numberOf(cell);
    const std::optional<Money> b = numberOf(t.value);
    // Both sides must be numbers. Then 10 is greater than 9, where a comparison as texts would put
    // "10" before "9".
    if (a && b)
        return compare(*a, t.op, *b);
    return compare(cell.toString(), t.op, t.value.toString());
}

GridRows applyPanelFilter(const GridRows& rows, const PanelFilter& filter)
{
    if (filter.isEmpty())
        return rows;
    // Columns are looked up once, ahead of the rows, and cols[i] belongs to filter.tests[i]. A
    // missing column is therefore refused even when the result has no rows.
    QList<int> cols;
    for (const PanelFilter::Test& t : filter.tests) {
        int found = -1;
        for (int i = 0; i < rows.fields.size(); ++i)
            if (rows.fields[i].compare(t.column, Qt::CaseInsensitive) == 0)
                found = i;
        if (found < 0)
            throw UserError(QStringLiteral("报表结果中没有查询条件的字段“%1”").arg(t.column));
        cols.append(found);
    }
    GridRows out;
    out.fields = rows.fields;
    out.metaTypes = rows.metaTypes;
    const int width = rows.fields.size();
    for (int r = 0; r < rows.rows; ++r) {
        bool pass = true;
        // Cells lie row after row in one flat list: with 4 columns, column 1 of row 2 is cell 2 *
        // 4 + 1 = 9.
        for (int i = 0; i < cols.size() && pass; ++i)
            pass = passesTest(rows.cells[r * width + cols[i]], filter.tests[i]);
        if (!pass)
            continue;
        for (int c = 0; c < width; ++c)
            out.cells.append(rows.cells[r * width + c]);
        ++out.rows;
    }
    return out;
}

ChartFields LoadChartFields(Db& db, const QString& tableName)
{
    ChartFields f;
    if (tableName.isEmpty())
        return f;
    for (const Row& r : db.query(QStringLiteral("SELECT Fileld, Caption, DataType FROM dit_Grid "
                                                "WHERE isSet = 1 AND TableName = :t ORDER BY isOrder, Aut_ID"),
                                 {{QStringLiteral(":t"), tableName}})) {
        const ChartField c{r.text(QStringLiteral("Fileld")), r.text(QStringLiteral("Caption"))};
        const int type = int(r.integer(QStringLiteral("DataType")));
        // A row of another type goes to neither axis.
        if (type == 1 || type == 3)
            f.x.append(c);
        else if (type == 2)
            f.y.append(c);
    }
    return f;
}

int billNumberColumn(const GridRows& rows)
{
    for (int i = 0; i < rows.fields.size(); ++i)
        if (rows.fields[i].compare(QLatin1String("BNo"), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString billNumberAt(const GridRows& rows, int row)
{
    const int c = billNumberColumn(rows);
    // A result without the column, a negative row and a row past the end all answer an empty text
    // instead of reading outside cells.
    if (c < 0 || row < 0 || row >= rows.rows)
        return {};
    return rows.cells[row * rows.fields.size() + c].toString().trimmed();
}

} // namespace reports
