/*
 * Turns a report definition and the user's filter entries into a statement or procedure call, and
 * prepares the columns and chart fields that show the result. The filter definitions read from
 * S_RepFilter come back wrapped in FilterInput; BuildFilterWhere makes one condition with
 * placeholders from them, and reportRun joins it with the report's fixed condition and date range.
 * A procedure report then goes through runReportProcedure, while a plain one leaves here as a
 * finished statement. The functions share no state: what they need comes as arguments, and
 * BuildResultColumns alone writes, to the local dictionary.
 */
#include "reports/logic/ReportRunner.h"

#include "core/logic/Errors.h"
#include "core/logic/Procedures.h"
#include "core/logic/QueryPanel.h"

#include <QSet>
#include <QSqlField>

namespace reports {

// Rows with the same iOrder fall back to Aut_ID, so the panel keeps a stable order between reads.
QList<ReportFilterDef> readReportFilters(core::Db& db, const QString& rid)
{
    QList<ReportFilterDef> out;
    for (const core::Row& r : db.query(QStringLiteral(
             "SELECT Aut_ID, RID, iOrder, FieldName, FieldTitle, DataType, iWidth, FTabName, FKeyField, "
             "FListField, FWhere FROM S_RepFilter WHERE RID = :rid ORDER BY iOrder, Aut_ID"),
             {{QStringLiteral(":rid"), rid}})) {
        ReportFilterDef d;
        d.Aut_ID = r.integer(QStringLiteral("Aut_ID"));
        d.RID = r.text(QStringLiteral("RID"));
        d.iOrder = r.value(QStringLiteral("iOrder")).toInt();
        d.FieldName = r.text(QStringLiteral("FieldName"));
        d.FieldTitle = r.text(QStringLiteral("FieldTitle"));
        d.DataType = r.value(QStringLiteral("DataType")).toInt();
        // Only a NULL width becomes 120; a stored 0 stays 0.
        d.iWidth = r.isNull(QStringLiteral("iWidth")) ? 120 : r.value(QStringLiteral("iWidth")).toInt();
        d.FTabName = r.text(QStringLiteral("FTabName"));
        d.FKeyField = r.text(QStringLiteral("FKeyField"));
        d.FListField = r.text(QStringLiteral("FListField"));
        d.FWhere = r.text(QStringLiteral("FWhere"));
        out.append(d);
    }
    return out;
}

// Keeps the first of each pair in the order the source gives them. Two items with the same key but
// different texts both stay.
QList<std::pair<QVariant, QString>> filterSourceItems(core::Db& db, const ReportFilterDef& def)
{
    core::QueryFieldDef q;
    q.lookupTable = def.FTabName;
    q.lookupKey = def.FKeyField;
    q.lookupList = def.FListField;
    QList<std::pair<QVariant, QString>> out;
    QSet<QString> seen;
    for (const auto& item : core::lookupItems(db, q, def.FWhere)) {
        // The null character between key and text keeps different pairs apart: without it "1" +
        // "23" and "12" + "3" would both read "123".
        if (seen.contains(item.first.toString() + QChar(0) + item.second))
            continue;
        seen.insert(item.first.toString() + QChar(0) + item.second);
        out.append(item);
    }
    return out;
}

// Each input yields at most one condition. A text "ab" on Name followed by a number 5 on Qty gives
// "Name LIKE :rf0 ESCAPE '!' and Qty = :rf1", with "%ab%" and 5 as the bound values.
FilterWhere BuildFilterWhere(const QList<FilterInput>& inputs)
{
    FilterWhere w;
    QStringList terms, memo;
    auto bind = [&](const QVariant& v) {
        // Numbering by the values bound so far keeps placeholders unique even when one field takes
        // two: a date after one text field uses :rf1 and :rf2.
        const QString ph = QStringLiteral(":rf%1").arg(w.params.size());
        w.params.append({ph, v});
        return ph;
    };
    for (const FilterInput& in : inputs) {
        const QString& f = in.def.FieldName;
        const QString text = in.value.toString().trimmed();
        QString term;
        switch (in.def.DataType) {
        case ReportFilterDef::Text:
            if (!text.isEmpty())
                term = QStringLiteral("%1 LIKE %2 ESCAPE '!'")
                           .arg(f, bind(QLatin1Char('%') + core::escapeLike(text) + QLatin1Char('%')));
            break;
        case ReportFilterDef::Number:
            if (!text.isEmpty()) {
                bool ok = false;
                const double n = text.toDouble(&ok);
                if (!ok)
                    throw core::UserError(in.def.FieldTitle + QStringLiteral("不是数字"));
                term = QStringLiteral("%1 = %2").arg(f, bind(n));
            }
            break;
        case ReportFilterDef::Date: {
            const QDate d = in.value.toDate();
            // The upper bound is the start of the next day and excluded, so 23:59:59.999 of the
            // chosen day still matches. C++ may run the two bind calls in either order; each
            // returns the placeholder of its own value, so the condition holds both ways.
            if (d.isValid())
                term = QStringLiteral("(%1 >= %2 AND %1 < %3)")
                           .arg(f, bind(d.startOfDay()), bind(d.addDays(1).startOfDay()));
            break;
        }
        case ReportFilterDef::Choice:
            if (!text.isEmpty())
                term = QStringLiteral("%1 = %2").arg(f, bind(text));
            break;
        case ReportFilterDef::Check:
            // There is no empty state here: an unticked box narrows the result to rows holding 0.
            term = QStringLiteral("%1 = %2").arg(f, bind(in.value.toBool() ? 1 : 0));
            break;
        case ReportFilterDef::Lookup:
            // The value itself is tested, not its text, so a key of 0 or an empty string still
            // counts as a choice.
            if (in.value.isValid() && !in.value.isNull())
                term = QStringLiteral("%1 = %2").arg(f, bind(in.value));
            break;
        default:
            break;
        }
        // bind runs only where a term is built, so a skipped field leaves no unused parameter and
        // no memo entry.
        if (term.isEmpty())
            continue;
        terms.append(term);
        memo.append(in.def.FieldTitle + QStringLiteral("【") + in.shown + QStringLiteral("】"));
    }
    w.sql = terms.join(QStringLiteral(" and "));
    w.memo = memo.join(QLatin1Char(' '));
    return w;
}

// For a plain report the parts end up as SQL0, " where ", the fixed condition, the date range, the
// filter and sOrder. With sWhere "a=1 or b=2" and the filter "c = :rf0" the condition reads "(a=1
// or b=2) and c = :rf0"; when sWhere stands alone it needs no brackets.
std::optional<ReportRun> reportRun(const core::ReportDefinition& report, const std::optional<ReportPeriod>& range,
                                   const FilterWhere& filter)
{
    const QString sql0 = report.SQL0.trimmed();
    if (sql0.isEmpty())
        return std::nullopt;
    ReportRun run;
    const QString fixed = report.sWhere.trimmed();
    // The fixed condition is bracketed, so an "or" in it cannot swallow the others.
    auto withFixed = [&](const QString& c) {
        if (fixed.isEmpty())
            return c;
        return c.isEmpty() ? fixed : QLatin1Char('(') + fixed + QStringLiteral(") and ") + c;
    };
    if (report.isProce) {
        run.procedure = true;
        run.procedureName = sql0;
        QVariantMap values;
        for (const auto& [name, value] : filter.params)
            values.insert(name, value);
        // Without a range both ends are null variants that keep their places, so the list has four
        // entries either way.
        run.args = {range ? QVariant(range->from) : QVariant(), range ? QVariant(range->to) : QVariant(),
                    withFixed(filter.sql), values};
        return run;
    }
    QString c = filter.sql;
    // A report without sDate ignores the range. The end is excluded, so range->to has to be the
    // first moment after the period.
    if (range && !report.sDate.trimmed().isEmpty()) {
        const QString r = QStringLiteral("(%1 >= :rbegin AND %1 < :rend)").arg(report.sDate.trimmed());
        c = c.isEmpty() ? r : r + QStringLiteral(" and ") + c;
        // Assigned before the filter's values are appended, so the parameters follow the order of
        // their placeholders in the text. The names :rbegin and :rend cannot meet the filter's :rf
        // numbers.
        run.statement.params = {{QStringLiteral(":rbegin"), range->from}, {QStringLiteral(":rend"), range->to}};
    }
    c = withFixed(c);
    run.statement.params += filter.params;
    run.statement.sql = sql0;
    if (!c.isEmpty())
        run.statement.sql += QStringLiteral(" where ") + c;
    // Only a space is put before sOrder, so the stored text has to bring its own ORDER BY.
    if (!report.sOrder.trimmed().isEmpty())
        run.statement.sql += QLatin1Char(' ') + report.sOrder.trimmed();
    return run;
}

// The cells lie in one flat list, row after row: column c of row r is at r * fields.size() + c.
// Names and types come from the first row, so an empty result has no fields either.
core::GridRows runReportProcedure(core::Db& db, const ReportRun& run)
{
    const core::Rows rows = core::callProcedure(db, run.procedureName, run.args);
    core::GridRows g;
    if (!rows.isEmpty())
        for (int i = 0; i < rows.first().count(); ++i) {
            g.fields.append(rows.first().fieldName(i));
            g.metaTypes.append(rows.first().record().field(i).metaType().id());
        }
    for (const core::Row& r : rows) {
        for (int i = 0; i < g.fields.size(); ++i)
            g.cells.append(r.value(i));
        ++g.rows;
    }
    return g;
}

// Both dates belong to the period, while reportRun excludes the end of its range; a caller has to
// move the last day on by one.
std::pair<QDate, QDate> presetRange(DatePreset preset, const QDate& today)
{
    const QDate month(today.year(), today.month(), 1);
    // Qt counts Monday as 1 and Sunday as 7, so the remainder by 7 is the number of days since
    // Sunday: 0 on a Sunday, 3 on a Wednesday.
    const QDate sunday = today.addDays(-(today.dayOfWeek() % 7));
    switch (preset) {
    case DatePreset::Today:
        return {today, today};
    case DatePreset::ThisWeek:
        return {sunday, sunday.addDays(6)};
    case DatePreset::ThisMonth:
        // Going back a day from the first of the next month gives the last day for any month
        // length, leap years included.
        return {month, month.addMonths(1).addDays(-1)};
    case DatePreset::ThisYear:
        return {QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)};
    case DatePreset::LastWeek:
        return {sunday.addDays(-7), sunday.addDays(-1)};
    case DatePreset::LastMonth:
        return {month.addMonths(-1), month.addDays(-1)};
    case DatePreset::LastYear:
        return {QDate(today.year() - 1, 1, 1), QDate(today.year() - 1, 12, 31)};
    }
    return {today, today};
}

// Hidden rows count as an existing dictionary: when the local rows are all hidden, nothing is
// copied and the answer is empty.
QList<core::GridDictRow> BuildResultColumns(core::Db& local, core::Db& business, const QString& key,
                                            const QStringList& resultFields)
{
    QList<core::GridDictRow> rows = core::readGridDict(local, key);
    if (rows.isEmpty()) {
        const QList<core::GridDictRow> stored = core::readGridDict(business, key);
        if (!stored.isEmpty()) {
            for (core::GridDictRow r : stored) {
                // The key belongs to the business catalog; 0 makes the row a new one in the local
                // dictionary.
                r.Aut_ID = 0;
                rows.append(r);
            }
        } else {
            for (int i = 0; i < resultFields.size(); ++i) {
                core::GridDictRow r;
                r.TableName = key;
                r.Fileld = resultFields.at(i);
                r.Caption = resultFields.at(i);
                // Type 1 sends a generated column to the X fields in resultChartFields, which
                // takes only type 2 as a number.
                r.DataType = 1;
                r.isShow = true;
                r.isOrder = i;
                r.iWidth = 100;
                rows.append(r);
            }
        }
        if (!rows.isEmpty())
            core::saveGridDictRows(local, rows, {});
        // Read again so the rows carry the keys and the order the local dictionary gave them.
        rows = core::readGridDict(local, key);
    }
    QList<core::GridDictRow> shown;
    for (const core::GridDictRow& r : rows)
        if (r.isShow)
            shown.append(r);
    return shown;
}

ChartFields resultChartFields(const QList<core::GridDictRow>& rows)
{
    ChartFields f;
    for (const core::GridDictRow& r : rows)
        (r.DataType == 2 ? f.y : f.x).append({r.Fileld, r.Caption.isEmpty() ? r.Fileld : r.Caption});
    return f;
}

} // namespace reports
