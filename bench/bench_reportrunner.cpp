// A year of sales (about 100,000 bills, 1.2 million lines) through three reports defined in
// S_Rep, by dish, by day and by pay way, each run as the report runner runs it: the
// definition from the report bar's list, a year's range and a text filter made into the
// statement, read by a background query on its own read-only connection. Each is set
// against a hand-written statement that answers the same rows on the program's
// connection. Target: at most 1.2x the bare statement and under 1 s on SQLite in a release
// build.
#include "bench/BenchSupport.h"
#include "core/logic/BackgroundQuery.h"
#include "core/logic/Db.h"
#include "core/logic/Menus.h"
#include "core/logic/StartUp.h"
#include "reports/logic/ReportCentre.h"
#include "reports/logic/ReportRunner.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace {

constexpr int kDays = 365;
constexpr int kBillsPerDay = 275;
const QDate kFirst(2025, 1, 1);

// The day of a bill's payment as each engine writes it, in the stored statement as a site
// would write it for its own engine.
QString dayOf(core::Db& db, const QString& column)
{
    return db.isSqlite() ? QStringLiteral("substr(%1, 1, 10)").arg(column) : QStringLiteral("CAST(%1 AS DATE)").arg(column);
}

struct Seeded
{
    const char* iTag;
    const char* rid;
    QString sql0;
    const char* sDate;
    const char* sWhere;
    const char* sOrder;
    const char* filterField;
    const char* filterText;
};

struct Fixture
{
    explicit Fixture(const QString& engine) : catalog(engine)
    {
        core::Db& db = catalog.db();
        core::Transaction tx(db);
        for (int i = 0; i < 12; ++i)
            db.exec(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, Price, UPrice1) VALUES (:c, :n, 5, :p)"),
                    {{":c", QStringLiteral("C%1").arg(i)}, {":n", QStringLiteral("菜品%1").arg(i)},
                     {":p", QVariant::fromValue(core::Money::fromInt(10 + i))}});
        for (int d = 0; d < kDays; ++d)
            for (int b = 0; b < kBillsPerDay; ++b) {
                const QDateTime opened(kFirst.addDays(d), QTime(10 + b % 12, (b * 7) % 60));
                db.exec(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, X_Date, GathDate, MNum, XFTotal, Pay, Total, "
                                       "GathTotal, Return, KType, disCount) "
                                       "VALUES (:b, :r, :x, :g, 3, 138, 0, 138, 140, 2, :k, 1)"),
                        {{":b", QStringLiteral("B%1-%2").arg(d).arg(b)}, {":r", QStringLiteral("A%1").arg(b % 20, 2, 10, QLatin1Char('0'))},
                         {":x", opened}, {":g", opened.addSecs(3600)}, {":k", b % 50 == 0 ? 1 : 0}});
            }
        db.exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, C_ID, C_Name, Amount, Total, YTotal, "
                               "disCount, TuiAmount, SongAmount, FeiAmount, JPrice) "
                               "SELECT m.Aut_ID, c.Aut_ID, c.C_ID, c.C_Name, 1, c.UPrice1, c.UPrice1, 1, 0, 0, 0, 0 "
                               "FROM XFMaster m CROSS JOIN B_ChuPin c"));
        db.exec(QStringLiteral("INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, Rate, YTotal, PTotal) "
                               "SELECT m.Aut_ID, '01', '现金', 1, m.Total, m.Total FROM XFMaster m"));
        const Seeded reports[] = {
            {"951", "R951",
             QStringLiteral("SELECT d.C_ID, d.C_Name, SUM(d.Amount) AS Amount, SUM(d.Total) AS Total "
                            "FROM XFDetail d JOIN XFMaster m ON m.Aut_ID = d.XFMasterAut_ID"),
             "m.GathDate", "COALESCE(m.KType, 0) <> 1", "GROUP BY d.C_ID, d.C_Name ORDER BY d.C_ID", "d.C_Name", "菜品"},
            {"952", "R952",
             QStringLiteral("SELECT %1 AS SDay, COUNT(*) AS Bills, SUM(MNum) AS Guests, SUM(GathTotal) AS Total FROM XFMaster")
                 .arg(dayOf(db, QStringLiteral("GathDate"))),
             "GathDate", "COALESCE(KType, 0) <> 1", "GROUP BY 1 ORDER BY 1", "R_ID", "A"},
            {"953", "R953",
             QStringLiteral("SELECT p.P_ID, p.PName, COUNT(*) AS Bills, SUM(p.PTotal) AS Total "
                            "FROM XFPayList p JOIN XFMaster m ON m.Aut_ID = p.XFMasterAut_ID"),
             "m.GathDate", "COALESCE(m.KType, 0) <> 1", "GROUP BY p.P_ID, p.PName ORDER BY p.P_ID", "p.PName", "现金"},
        };
        for (const Seeded& s : reports) {
            db.insertRow(QStringLiteral("S_Rep"),
                         {{"iTag", QString::fromLatin1(s.iTag)}, {"RID", QString::fromLatin1(s.rid)},
                          {"RName", QStringLiteral("报表%1").arg(QString::fromLatin1(s.iTag))},
                          {"FrmName", QStringLiteral("FrmRep%1").arg(QString::fromLatin1(s.iTag))},
                          {"iClass", QStringLiteral("销售")}, {"SQL0", s.sql0}, {"sDate", QString::fromLatin1(s.sDate)},
                          {"sWhere", QString::fromLatin1(s.sWhere)}, {"sOrder", QString::fromLatin1(s.sOrder)},
                          {"isProce", 0}, {"isShow", 1}, {"iVer3", 1}});
            db.insertRow(QStringLiteral("S_RepFilter"),
                         {{"RID", QString::fromLatin1(s.rid)}, {"iOrder", 1}, {"FieldName", QString::fromLatin1(s.filterField)},
                          {"FieldTitle", QStringLiteral("查找")}, {"DataType", 1}, {"iWidth", 120}});
            typed.insert(QString::fromLatin1(s.iTag), QString::fromUtf8(s.filterText));
        }
        tx.commit();
    }
    testsupport::TestCatalog catalog;
    QHash<QString, QString> typed;   // the text typed into each report's filter box
};

// Made once per engine; dropped before the application goes, whose connections they use.
std::map<QString, std::unique_ptr<Fixture>> made;

Fixture& fixture(const QString& engine)
{
    auto& f = made[engine];
    if (!f)
        f = std::make_unique<Fixture>(engine);
    return *f;
}

// What the report bar hands the runner and the runner reads once as it opens: the
// definition and its filter rows.
struct Opened
{
    core::ReportDefinition report;
    QList<reports::ReportFilterDef> filters;
};

Opened openReport(Fixture& f, const QString& iTag)
{
    core::Db& db = f.catalog.db();
    Opened o;
    if (const auto report = core::findReport(core::readReportNav(db, core::kBackOfficeEdition).reports, iTag)) {
        o.report = *report;
        o.filters = reports::readReportFilters(db, report->RID);
    }
    return o;
}

// What "按内容查询" does with a year in the range boxes: the filter the box makes, the
// statement, the background read.
core::GridRows runAsTheRunner(Fixture& f, const Opened& opened, const QString& typed)
{
    QList<reports::FilterInput> inputs;
    for (const reports::ReportFilterDef& def : opened.filters)
        inputs.append({def, typed, typed});
    const auto run = reports::reportRun(opened.report,
                                        reports::reportPeriod(kFirst, QStringLiteral("00:00:00"), kFirst.addDays(kDays - 1),
                                                              QStringLiteral("23:59:59")),
                                        reports::BuildFilterWhere(inputs));
    if (!run)
        return {};
    core::BackgroundQuery query(f.catalog.db());
    QEventLoop loop;
    QObject::connect(&query, &core::BackgroundQuery::finished, &loop, &QEventLoop::quit);
    query.start(run->statement.sql, run->statement.params);
    loop.exec();
    return query.takeResult();
}

void layer(benchmark::State& state, QString engine, QString iTag, int rows)
{
    Fixture& f = fixture(engine);
    const Opened opened = openReport(f, iTag);
    for (auto _ : state)
        if (runAsTheRunner(f, opened, f.typed.value(iTag)).rows != rows)
            state.SkipWithError("wrong number of rows");
}

void bare(benchmark::State& state, QString engine, QString iTag)
{
    Fixture& f = fixture(engine);
    core::Db& db = f.catalog.db();
    const QString like = QStringLiteral("%") + f.typed.value(iTag) + QStringLiteral("%");
    QString sql;
    if (iTag == QLatin1String("951"))
        sql = QStringLiteral("SELECT d.C_ID, d.C_Name, SUM(d.Amount), SUM(d.Total) FROM XFDetail d "
                             "JOIN XFMaster m ON m.Aut_ID = d.XFMasterAut_ID WHERE COALESCE(m.KType, 0) <> 1 "
                             "AND m.GathDate >= :from AND m.GathDate < :to AND d.C_Name LIKE :like "
                             "GROUP BY d.C_ID, d.C_Name ORDER BY d.C_ID");
    else if (iTag == QLatin1String("952"))
        sql = QStringLiteral("SELECT %1, COUNT(*), SUM(MNum), SUM(GathTotal) FROM XFMaster WHERE COALESCE(KType, 0) <> 1 "
                             "AND GathDate >= :from AND GathDate < :to AND R_ID LIKE :like GROUP BY 1 ORDER BY 1")
                  .arg(dayOf(db, QStringLiteral("GathDate")));
    else
        sql = QStringLiteral("SELECT p.P_ID, p.PName, COUNT(*), SUM(p.PTotal) FROM XFPayList p "
                             "JOIN XFMaster m ON m.Aut_ID = p.XFMasterAut_ID WHERE COALESCE(m.KType, 0) <> 1 "
                             "AND m.GathDate >= :from AND m.GathDate < :to AND p.PName LIKE :like "
                             "GROUP BY p.P_ID, p.PName ORDER BY p.P_ID");
    const auto year = reports::reportPeriod(kFirst, QStringLiteral("00:00:00"), kFirst.addDays(kDays - 1),
                                            QStringLiteral("23:59:59"));
    for (auto _ : state)
        benchsupport::readAllBare(db.handle(), sql,
                                  {{":from", db.bindValue(year.from)}, {":to", db.bindValue(year.to)}, {":like", like}});
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const QString& e : benchsupport::engines()) {
        const std::string base = "RunnerYear/" + e.toStdString();
        const auto add = [&](const char* report, const char* iTag, int rows) {
            const QString tag = QString::fromLatin1(iTag);
            // The runner reads on a thread of its own: the process's CPU time counts it.
            benchmark::RegisterBenchmark((base + "/" + report + "/layer").c_str(), layer, e, tag, rows)
                ->Unit(benchmark::kMillisecond)
                ->MeasureProcessCPUTime()
                ->UseRealTime();
            benchmark::RegisterBenchmark((base + "/" + report + "/bare").c_str(), bare, e, tag)
                ->Unit(benchmark::kMillisecond)
                ->MeasureProcessCPUTime()
                ->UseRealTime();
        };
        add("ByDish", "951", 12);
        add("ByDay", "952", kDays);
        add("ByPayWay", "953", 1);
    }
    const int rc = benchsupport::runWithRatios(argc, argv);
    made.clear();
    return rc;
}
