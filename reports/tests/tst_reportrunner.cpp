/*
 * Checks how a report definition, a period and filter inputs become a statement or a procedure
 * call, and how result columns and lookup lists are found. BuildFilterWhere turns inputs into a
 * condition with bound values, and reportRun joins it with the definition's own condition and the
 * period. Some tests compare the text and parameters made; others run them on rows from makeSales,
 * whose ids appear in the expected results. Helpers in the unnamed namespace build the small
 * definitions and inputs, and tests that need a catalog create their own.
 */
#include "core/logic/Errors.h"
#include "core/logic/GridDict.h"
#include "core/logic/Procedures.h"
#include "reports/logic/ReportRunner.h"
#include "schema/Catalog.h"
#include "testsupport/TestCatalog.h"

#include <QTemporaryDir>
#include <QTest>

using namespace reports;
using core::Db;
using core::GridRows;
using testsupport::TestCatalog;

namespace {

// The type decides how a value is compared; fieldOf in filterRows shows which column each type is
// tried on.
ReportFilterDef filterDef(int type, const QString& field, const QString& title = QStringLiteral("字段"))
{
    ReportFilterDef d;
    d.DataType = type;
    d.FieldName = field;
    d.FieldTitle = title;
    return d;
}

// The third member is the value as text: a null variant gives an empty string, a QDate its ISO
// form.
FilterInput input(int type, const QString& field, const QVariant& value)
{
    return {filterDef(type, field), value, value.toString()};
}

// The defaults leave a part out: no date field, no fixed condition, no order clause, a plain
// statement and not a procedure.
core::ReportDefinition definition(const QString& sql, const QString& sDate = {}, const QString& sWhere = {},
                                  const QString& sOrder = {}, bool proce = false)
{
    core::ReportDefinition r;
    r.SQL0 = sql;
    r.sDate = sDate;
    r.sWhere = sWhere;
    r.sOrder = sOrder;
    r.isProce = proce;
    r.FrmName = QStringLiteral("FrmRepTest");
    return r;
}

// Half open: from the first moment of December up to, but not including, 1 January. A time of
// 23:59:59 on the 31st is inside without any rounding.
const ReportPeriod kDecember{QDateTime(QDate(2026, 12, 1), QTime(0, 0)), QDateTime(QDate(2027, 1, 1), QTime(0, 0))};

// Each name sets a trap for text search: % and _ are LIKE wildcards, 50 off and axb are what they
// would wrongly match, and O'Hara carries a quote. Flag is 1 for ids 1 and 4. The times sit on day
// edges, so id 2 at 23:59:59 shows whether a day is taken whole.
void makeSales(Db& db)
{
    db.execStored(QStringLiteral("CREATE TABLE rr_sale (Aut_ID integer, Name varchar(50), Flag integer, Amount numeric(18,2), "
                           "DDate timestamp)"));
    const QList<std::tuple<int, QString, int, QString, QDateTime>> rows = {
        {1, QStringLiteral("50%off"), 1, QStringLiteral("10.10"), QDateTime(QDate(2026, 12, 1), QTime(0, 0))},
        {2, QStringLiteral("50 off"), 0, QStringLiteral("20.20"), QDateTime(QDate(2026, 12, 15), QTime(23, 59, 59))},
        {3, QStringLiteral("a_b"), 0, QStringLiteral("0.10"), QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))},
        {4, QStringLiteral("axb"), 1, QStringLiteral("0.20"), QDateTime(QDate(2027, 1, 1), QTime(0, 0))},
        {5, QStringLiteral("O'Hara"), 0, QStringLiteral("5.00"), QDateTime(QDate(2026, 11, 30), QTime(23, 59, 59))},
    };
    // Values are bound, so the quote in O'Hara needs no doubling, and the amounts go in as Money,
    // not as floating point.
    for (const auto& [id, name, flag, amount, when] : rows)
        db.exec(QStringLiteral("INSERT INTO rr_sale (Aut_ID, Name, Flag, Amount, DDate) VALUES (:i, :n, :f, :a, :d)"),
                {{QStringLiteral(":i"), id}, {QStringLiteral(":n"), name}, {QStringLiteral(":f"), flag},
                 {QStringLiteral(":a"), QVariant::fromValue(core::Money::parse(amount))}, {QStringLiteral(":d"), when}});
}

// Runs the statement part of a run, so it suits plain statements and not procedures. The cells lie
// row after row in one flat list, so row r begins at r times the number of fields: with three
// fields, row 2 begins at cell 6. The first field of each row is taken as the id.
QStringList ids(Db& db, const ReportRun& run)
{
    const GridRows g = core::readGridRows(db, run.statement.sql, run.statement.params);
    QStringList out;
    for (int r = 0; r < g.rows; ++r)
        out << g.cells.at(r * g.fields.size()).toString();
    return out;
}

} // namespace

class TstReportRunner : public QObject
{
    Q_OBJECT
private slots:
    void conditionOrder_data();
    void conditionOrder();
    void emptyStatementRunsNothing();
    void procedureGetsValuesNotRange();
    void filterRows_data();
    void filterRows();
    void badNumberIsRefused();
    void presets_data();
    void presets();
    void columnSources_data() { testsupport::engineRows(); }
    void columnSources();
    void filterSources_data() { testsupport::engineRows(); }
    void filterSources();
};

// The fixed condition first, then the range, then the filter; the order clause after all.
void TstReportRunner::conditionOrder_data()
{
    QTest::addColumn<QString>("sWhere");
    QTest::addColumn<QString>("sDate");
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<QString>("sql");
    // The end is compared with less than, in line with the half-open period.
    const QString range = QStringLiteral("(DDate >= :rbegin AND DDate < :rend)");
    // The typed text is not in the SQL; it travels as the parameter :rf0. The ESCAPE clause lets !
    // mark a % or _ that is meant literally.
    const QString filter = QStringLiteral("Name LIKE :rf0 ESCAPE '!'");
    QTest::newRow("nothing") << QString() << QString() << false << QStringLiteral("select * from t order by 1");
    QTest::newRow("fixed alone") << QStringLiteral("Flag = 1") << QString() << false
                                 << QStringLiteral("select * from t where Flag = 1 order by 1");
    QTest::newRow("range alone") << QString() << QStringLiteral("DDate") << false
                                 << QStringLiteral("select * from t where ") + range + QStringLiteral(" order by 1");
    QTest::newRow("filter alone") << QString() << QString() << true
                                  << QStringLiteral("select * from t where ") + filter + QStringLiteral(" order by 1");
    // The brackets round the fixed condition matter because AND binds tighter than OR. Without
    // them, a row with Flag = 1 would pass whatever its date or name. Standing alone, as in the
    // row above for the fixed condition, it needs none.
    QTest::newRow("all three") << QStringLiteral("Flag = 1 or Flag = 0") << QStringLiteral("DDate") << true
                               << QStringLiteral("select * from t where (Flag = 1 or Flag = 0) and ") + range +
                                      QStringLiteral(" and ") + filter + QStringLiteral(" order by 1");
}

void TstReportRunner::conditionOrder()
{
    QFETCH(QString, sWhere);
    QFETCH(QString, sDate);
    QFETCH(bool, filtered);
    QFETCH(QString, sql);
    // A default FilterWhere stands for no filter, and the run must then add neither a condition
    // nor a parameter.
    const FilterWhere f = filtered ? BuildFilterWhere({input(1, QStringLiteral("Name"), QStringLiteral("x"))}) : FilterWhere{};
    // The period is passed just when the definition has a date field to apply it to.
    const auto run = reportRun(definition(QStringLiteral("select * from t"), sDate, sWhere, QStringLiteral("order by 1")),
                               sDate.isEmpty() ? std::nullopt : std::optional(kDecember), f);
    QVERIFY(run && !run->procedure);
    QCOMPARE(run->statement.sql, sql);
    // Two parameters for the range and one for the filter, so the row with all three parts has 3;
    // the fixed condition is plain text and adds none.
    QCOMPARE(run->statement.params.size(), (sDate.isEmpty() ? 0 : 2) + (filtered ? 1 : 0));
}

void TstReportRunner::emptyStatementRunsNothing()
{
    // Two spaces count as empty. The second case shows that a procedure without a name is refused
    // as well, even with a period given.
    QVERIFY(!reportRun(definition(QStringLiteral("  ")), std::nullopt, {}));
    QVERIFY(!reportRun(definition(QString(), QString(), QString(), QString(), true), kDecember, {}));
}

// A procedure is handed the range as its first two values and the condition with its values
// bound, never the range as a condition and never a value pasted into the text.
void TstReportRunner::procedureGetsValuesNotRange()
{
    QVariantList got;
    // The handler records what it is given and returns one row, so the checks below cover both
    // directions of the call.
    core::registerProcedure(QStringLiteral("rr_proc"), [&](Db&, const QVariantList& args) {
        got = args;
        return core::Rows{core::makeRow({{QStringLiteral("Total"), 3}})};
    });
    // A name with a quote would break a condition that had the value pasted into its text.
    const FilterWhere f = BuildFilterWhere({input(1, QStringLiteral("Name"), QStringLiteral("O'Hara"))});
    const auto run = reportRun(definition(QStringLiteral("rr_proc"), QStringLiteral("DDate"), QStringLiteral("Flag = 1"),
                                          QString(), true),
                               kDecember, f);
    QVERIFY(run && run->procedure);
    // The handler ignores its database, so one engine is enough here.
    TestCatalog cat(QStringLiteral("sqlite"));
    const GridRows rows = runReportProcedure(cat.db(), *run);
    QCOMPARE(rows.fields, QStringList{QStringLiteral("Total")});
    QCOMPARE(rows.rows, 1);
    // The arguments are the start, the end, the condition text and a map of the condition's bound
    // values.
    QCOMPARE(got.size(), 4);
    QCOMPARE(got.at(0).toDateTime(), kDecember.from);
    QCOMPARE(got.at(1).toDateTime(), kDecember.to);
    // The definition names DDate as its date field, yet the text holds just the fixed condition,
    // bracketed because it is joined with another one, and the filter.
    QCOMPARE(got.at(2).toString(), QStringLiteral("(Flag = 1) and Name LIKE :rf0 ESCAPE '!'"));
    QVERIFY(!got.at(2).toString().contains(QStringLiteral("DDate")));
    // The wildcards for a search anywhere in the text are part of the bound value, and the quote
    // stays as typed.
    QCOMPARE(got.at(3).toMap().value(QStringLiteral(":rf0")).toString(), QStringLiteral("%O'Hara%"));
}

// Every filter kind against real rows: texts are found literally, an untouched check box
// still compares with 0, empty boxes add nothing, a date takes its whole day.
void TstReportRunner::filterRows_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("found");
    // types and values run in parallel, one entry per filter. found is the list of matching ids,
    // in order, joined by spaces.
    struct Case
    {
        const char* name;
        QList<int> types;
        QVariantList values;
        const char* found;
    };
    // Unescaped, % would match all five names and _ would too; taken literally they find id 1 and
    // id 3. The unticked box compares Flag with 0 and finds 2 3 5, while an empty text or a null
    // lookup adds no condition and finds everything. 0.2 equals the stored 0.20 but not 20.20. The
    // choice a_b does not take axb, and 15 December finds id 2 in the day's last second.
    const QList<Case> cases = {
        {"percent literal", {1}, {QStringLiteral("%")}, "1"},
        {"underscore literal", {1}, {QStringLiteral("_")}, "3"},
        {"quote literal", {1}, {QStringLiteral("'")}, "5"},
        {"empty text", {1}, {QString()}, "1 2 3 4 5"},
        {"untouched check", {6}, {false}, "2 3 5"},
        {"ticked check", {6}, {true}, "1 4"},
        {"empty text and check", {1, 6}, {QString(), true}, "1 4"},
        {"number", {2}, {QStringLiteral("0.2")}, "4"},
        {"choice", {5}, {QStringLiteral("a_b")}, "3"},
        {"whole day", {3}, {QDate(2026, 12, 15)}, "2"},
        {"lookup key", {4}, {3}, "3"},
        {"lookup none", {4}, {QVariant()}, "1 2 3 4 5"},
    };
    // Twelve cases on two engines give 24 rows, with tags such as "sqlite whole day".
    for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")})
        for (const Case& c : cases)
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(c.name)))
                << engine << c.types << c.values << QString::fromLatin1(c.found);
}

void TstReportRunner::filterRows()
{
    QFETCH(QString, engine);
    QFETCH(QList<int>, types);
    QFETCH(QVariantList, values);
    QFETCH(QString, found);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    makeSales(cat.db());
    // Types 1 and 5 both look at Name, once as a search inside the text and once as a choice.
    static const QHash<int, QString> fieldOf = {{1, QStringLiteral("Name")}, {2, QStringLiteral("Amount")},
                                                {3, QStringLiteral("DDate")}, {4, QStringLiteral("Aut_ID")},
                                                {5, QStringLiteral("Name")},  {6, QStringLiteral("Flag")}};
    QList<FilterInput> inputs;
    for (int i = 0; i < types.size(); ++i)
        inputs << input(types[i], fieldOf.value(types[i]), values[i]);
    // With no period and no fixed condition, the filter alone decides which rows return. The order
    // clause makes the joined ids comparable, since SQL promises no order without one.
    const auto run = reportRun(definition(QStringLiteral("SELECT Aut_ID FROM rr_sale"), QString(), QString(),
                                          QStringLiteral("ORDER BY Aut_ID")),
                               std::nullopt, BuildFilterWhere(inputs));
    QVERIFY(run);
    QCOMPARE(ids(cat.db(), *run).join(QLatin1Char(' ')), found);
}

void TstReportRunner::badNumberIsRefused()
{
    // The number is checked while the condition is built, so the exception comes before there is
    // any statement to run.
    QVERIFY_THROWS_EXCEPTION(core::UserError, BuildFilterWhere({input(2, QStringLiteral("Amount"), QStringLiteral("1;drop"))}));
}

void TstReportRunner::presets_data()
{
    QTest::addColumn<QDate>("today");
    // Carried as an int and cast back in the test, so the enum needs no metatype for the data
    // table.
    QTest::addColumn<int>("preset");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    const QDate dec15(2026, 12, 15);   // a Tuesday
    const QDate jan10(2027, 1, 10);    // a Sunday
    QTest::newRow("this month in December") << dec15 << int(DatePreset::ThisMonth) << QDate(2026, 12, 1) << QDate(2026, 12, 31);
    // 15 December is a Tuesday; the Sunday before it is the 13th, and the week ends on Saturday
    // the 19th.
    QTest::newRow("week from Sunday") << dec15 << int(DatePreset::ThisWeek) << QDate(2026, 12, 13) << QDate(2026, 12, 19);
    // QDate numbers Sunday as 7, so stepping back by the day number would give 3 January. A Sunday
    // has to begin its own week.
    QTest::newRow("week on a Sunday") << jan10 << int(DatePreset::ThisWeek) << jan10 << QDate(2027, 1, 16);
    // The full week before the current one: seven days back from 13 to 19 December gives 6 to 12.
    QTest::newRow("last week") << dec15 << int(DatePreset::LastWeek) << QDate(2026, 12, 6) << QDate(2026, 12, 12);
    // The month before January lies in the previous year, so both parts of the date change.
    QTest::newRow("last month in January") << jan10 << int(DatePreset::LastMonth) << QDate(2026, 12, 1) << QDate(2026, 12, 31);
    QTest::newRow("last year") << jan10 << int(DatePreset::LastYear) << QDate(2026, 1, 1) << QDate(2026, 12, 31);
    QTest::newRow("this year") << dec15 << int(DatePreset::ThisYear) << QDate(2026, 1, 1) << QDate(2026, 12, 31);
    QTest::newRow("today") << dec15 << int(DatePreset::Today) << dec15 << dec15;
}

void TstReportRunner::presets()
{
    QFETCH(QDate, today);
    QFETCH(int, preset);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    // Both dates are inclusive days, unlike a ReportPeriod, whose end is the first moment outside.
    const auto [a, b] = presetRange(DatePreset(preset), today);
    QCOMPARE(a, first);
    QCOMPARE(b, last);
}

// Local rows win; without them the catalog's are copied in; without either, one shown row
// per result column.
void TstReportRunner::columnSources()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    QTemporaryDir dir;
    // Declared after dir, so the database is closed before the temporary directory is removed. It
    // is an SQLite file whatever its extension says.
    auto local = Db::openSqlite(dir.filePath(QStringLiteral("sysDit.mdb")));
    schema::createDitFile(*local);
    Db& business = cat.db();
    // Writes one column row under a layout key. The sum flag follows the type, so Amount with type
    // 2 is summed and Name with type 1 is not.
    auto addDict = [](Db& db, const QString& key, const QString& field, const QString& caption, int type, bool show) {
        core::GridDictRow r;
        r.TableName = key;
        r.Fileld = field;
        r.Caption = caption;
        r.DataType = type;
        r.isShow = show;
        r.isSum = type == 2;
        core::saveGridDictRows(db, {r}, {});
    };
    const QStringList fields{QStringLiteral("Name"), QStringLiteral("Amount")};

    // Neither has rows, no result open: nothing, nothing stored.
    QVERIFY(BuildResultColumns(*local, business, QStringLiteral("FrmA"), {}).isEmpty());
    QVERIFY(core::readGridDict(*local, QStringLiteral("FrmA")).isEmpty());
    // With a result: one shown row per column, kept locally.
    const auto seeded = BuildResultColumns(*local, business, QStringLiteral("FrmA"), fields);
    QCOMPARE(seeded.size(), 2);
    QCOMPARE(seeded.at(1).Fileld, QStringLiteral("Amount"));
    QCOMPARE(core::readGridDict(*local, QStringLiteral("FrmA")).size(), 2);

    // The catalog's rows are copied in with their flags; hidden ones stay hidden.
    addDict(business, QStringLiteral("FrmB"), QStringLiteral("Amount"), QStringLiteral("金额"), 2, true);
    addDict(business, QStringLiteral("FrmB"), QStringLiteral("Name"), QStringLiteral("名称"), 1, false);
    // Two rows are stored locally but one is returned, because Name is hidden: the copy keeps it,
    // the returned columns leave it out.
    const auto copied = BuildResultColumns(*local, business, QStringLiteral("FrmB"), fields);
    QCOMPARE(copied.size(), 1);
    QCOMPARE(copied.at(0).Caption, QStringLiteral("金额"));
    QVERIFY(copied.at(0).isSum);
    QCOMPARE(core::readGridDict(*local, QStringLiteral("FrmB")).size(), 2);
    // Built from both stored rows, the hidden one included, with one field on each axis.
    const ChartFields axes = resultChartFields(core::readGridDict(*local, QStringLiteral("FrmB")));
    QCOMPARE(axes.y.size(), 1);
    QCOMPARE(axes.x.size(), 1);

    // Local rows win over the catalog's.
    addDict(*local, QStringLiteral("FrmC"), QStringLiteral("Name"), QStringLiteral("本地"), 1, true);
    addDict(business, QStringLiteral("FrmC"), QStringLiteral("Amount"), QStringLiteral("库"), 2, true);
    const auto own = BuildResultColumns(*local, business, QStringLiteral("FrmC"), fields);
    QCOMPARE(own.size(), 1);
    QCOMPARE(own.at(0).Caption, QStringLiteral("本地"));
}

// A lookup's source: distinct pairs under the stored condition; a table the catalog lacks
// is refused.
void TstReportRunner::filterSources()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    makeSales(cat.db());
    // Repeats the pair 3 and a_b with another flag. Six rows then hold five distinct pairs, so a
    // source without DISTINCT would return 6.
    cat.db().exec(QStringLiteral("INSERT INTO rr_sale (Aut_ID, Name, Flag) VALUES (3, 'a_b', 1)"));
    ReportFilterDef d = filterDef(4, QStringLiteral("Aut_ID"));
    d.FTabName = QStringLiteral("rr_sale");
    d.FKeyField = QStringLiteral("Aut_ID");
    d.FListField = QStringLiteral("Name");
    QCOMPARE(filterSourceItems(cat.db(), d).size(), 5);
    // Flag 0 leaves ids 2, 3 and 5. The added row has Flag 1 and drops out, while the first a_b
    // row stays.
    d.FWhere = QStringLiteral("Flag = 0");
    const auto items = filterSourceItems(cat.db(), d);
    QCOMPARE(items.size(), 3);
    d.FTabName = QStringLiteral("no_such_table");
    // The base class is named because the check is that the lookup fails, not which exception
    // reports it.
    QVERIFY_THROWS_EXCEPTION(std::exception, filterSourceItems(cat.db(), d));
}

// Needs no widgets, so the test runs with a core application and without a display.
QTEST_GUILESS_MAIN(TstReportRunner)
#include "tst_reportrunner.moc"
