#include "bench/BenchSupport.h"
#include "core/logic/Db.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>
#include <map>
#include <string>

namespace benchsupport {

QStringList engines()
{
    QStringList e{QStringLiteral("sqlite")};
    if (testsupport::postgresConfigured())
        e << QStringLiteral("postgres");
    return e;
}

namespace {

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the median stands for the benchmark (one run disturbed by the
        // machine moves it least); a single run stands for itself.
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            const std::string key = r.run_name.str();
            const std::pair<double, double> t{r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians[key] = t;
            else if (r.run_type == Run::RT_Iteration)
                times[key] = t;
        }
    }
    // (wall, cpu) of each benchmark
    std::map<std::string, std::pair<double, double>> times;
    std::map<std::string, std::pair<double, double>> medians;
};

} // namespace

int runWithRatios(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [name, t] : reporter.medians)
        reporter.times[name] = t;
    // Wall time includes the disk and the server; CPU time is this process's own work, where
    // the layer's cost shows without the noise of fsync.
    std::printf("\n%-52s %8s %8s\n", "ratio layer/bare", "wall", "cpu");
    for (const auto& [name, t] : reporter.times) {
        const auto pos = name.find("/layer");
        if (pos == std::string::npos)
            continue;
        std::string bare = name;
        bare.replace(pos, 6, "/bare");
        const auto it = reporter.times.find(bare);
        if (it != reporter.times.end() && it->second.first > 0 && it->second.second > 0)
            std::printf("%-52s %8.3f %8.3f\n", name.substr(0, pos).c_str(),
                        t.first / it->second.first, t.second / it->second.second);
    }
    benchmark::Shutdown();
    return 0;
}

bool bareForwardOnly(const QSqlDatabase& h)
{
    return h.driverName() == QLatin1String("QSQLITE");
}

int readAllBare(QSqlDatabase& h, const QString& sql, const QList<std::pair<QString, QVariant>>& params)
{
    QSqlQuery q(h);
    q.setForwardOnly(bareForwardOnly(h));
    q.prepare(sql);
    for (const auto& [k, v] : params)
        q.bindValue(k, v);
    q.exec();
    // The record is built once: building it per value would slow the bare side and flatter
    // every ratio measured against it.
    const int columns = q.record().count();
    QList<QVariant> sink;
    int rows = 0;
    while (q.next()) {
        for (int i = 0; i < columns; ++i)
            sink << q.value(i);
        ++rows;
    }
    benchmark::DoNotOptimize(sink);
    return rows;
}

QVariant bareMoney(bool sqlite, const char* text)
{
    return sqlite ? QVariant(QString::fromLatin1(text).toDouble()) : QVariant(QString::fromLatin1(text));
}

int countRowsBare(QSqlDatabase& h, const QString& sql, int columns)
{
    QSqlQuery q(h);
    q.setForwardOnly(bareForwardOnly(h));
    q.exec(sql);
    int n = 0;
    while (q.next()) {
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(q.value(c));
        ++n;
    }
    return n;
}

QList<qint64> bareKeys(QSqlDatabase& h, const QString& sql)
{
    QList<qint64> keys;
    QSqlQuery q(h);
    q.exec(sql);
    while (q.next())
        keys << q.value(0).toLongLong();
    return keys;
}

const QString kBoardBare = QStringLiteral(
    "SELECT R.R_ID, T.TName, R.TZContent, R.iType, R.BNo, R.TAut_ID, R.isMessage, R.isCheck, R.isFCheck, "
    "R.isMorning, R.isMoveGo, R.isLock, R.isClear, R.isGroup, R.MNum, R.GR_ID "
    "FROM B_CRoom R LEFT JOIN B_CRoomType T ON R.TAut_ID = T.Aut_ID ORDER BY R.R_ID, R.Aut_ID");

namespace {

#define KALO_BARE_BILL_NOS \
    "SELECT BNo FROM B_CRoom WHERE R_ID = :rid UNION " \
    "SELECT BNo FROM XFDTRoom WHERE R_ID = :rid AND COALESCE(isFinish, 0) = 0"
#define KALO_BARE_NULLS8 "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL"

// The parts told apart by the first column, ordered by it, the text key and the row key.
// After the part and the row key, per part (texts A..F, integers I1..I11, amounts M1..M3, a
// date; the cells type the columns they share):
//        A      B       C          I1        D      I2        I3..I10  I11   E       F         M1..M3            date
// cell   R_ID   TName   TZContent  iType     BNo    TAut_ID   flags    MNum  GR_ID
// info   R_ID   TName   TZContent            XWay                      MNum  XType             PerMoney ZDXF FWL
// bill   R_ID   R_Name  X_ID       isFinish  BNo                       MNum  C_Name  OpenUser  Total             X_Date
// line   C_ID   C_Name  Unit       No               bill key  I3 B_TaoCanAut_ID, I4 isTaoCan  Amount
// party  R_ID   X_ID    R_Name     iType     BNo                             NR_ID
const char* const kChosenUnion =
    "SELECT 0 AS part, R.Aut_ID AS k, R.R_ID, T.TName, R.TZContent, R.iType, R.BNo, R.TAut_ID, R.isMessage, "
    "R.isCheck, R.isFCheck, R.isMorning, R.isMoveGo, R.isLock, R.isClear, R.isGroup, R.MNum, R.GR_ID, "
    "CAST(NULL AS VARCHAR) AS F, CAST(NULL AS DECIMAL(19,4)) AS M1, CAST(NULL AS DECIMAL(19,4)) AS M2, "
    "CAST(NULL AS DECIMAL(19,4)) AS M3, CAST(NULL AS TIMESTAMP) AS D "
    "FROM B_CRoom R LEFT JOIN B_CRoomType T ON R.TAut_ID = T.Aut_ID "
    "UNION ALL SELECT 1, R.Aut_ID, R.R_ID, T.TName, R.TZContent, NULL, Y.XWay, NULL, " KALO_BARE_NULLS8 ", R.MNum, "
    "Y.XType, NULL, Y.PerMoney, Y.ZDXF, Y.FWL, NULL "
    "FROM B_CRoom R LEFT JOIN B_CRoomType T ON R.TAut_ID = T.Aut_ID LEFT JOIN B_XF Y ON R.fAut_ID = Y.Aut_ID "
    "WHERE R.R_ID = :rid "
    "UNION ALL SELECT 2, M.Aut_ID, M.R_ID, M.R_Name, M.X_ID, M.isFinish, M.BNo, NULL, " KALO_BARE_NULLS8 ", M.MNum, "
    "M.C_Name, M.OpenUser, M.Total, NULL, NULL, M.X_Date "
    "FROM XFMaster M WHERE M.BNo IN (" KALO_BARE_BILL_NOS ") "
    "UNION ALL SELECT 3, D.Aut_ID, D.C_ID, D.C_Name, D.Unit, D.No, NULL, D.XFMasterAut_ID, D.B_TaoCanAut_ID, "
    "D.isTaoCan, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, D.Amount, NULL, NULL, NULL "
    "FROM XFDetail D WHERE D.XFMasterAut_ID IN (SELECT Aut_ID FROM XFMaster WHERE BNo IN (" KALO_BARE_BILL_NOS ")) "
    "UNION ALL SELECT 4, P.Aut_ID, P.R_ID, P.X_ID, P.R_Name, P.iType, P.BNo, NULL, " KALO_BARE_NULLS8 ", NULL, "
    "P.NR_ID, NULL, NULL, NULL, NULL, NULL "
    "FROM XFDTRoom P WHERE P.R_ID = :rid AND COALESCE(P.isFinish, 0) = 0 "
    "ORDER BY 1, 3, 2";

const char* const kChosenParts[] = {
    "SELECT T.TName, R.R_ID, R.TZContent, R.MNum, Y.XWay, Y.XType, Y.PerMoney, Y.ZDXF, Y.FWL "
    "FROM B_CRoom R LEFT JOIN B_CRoomType T ON R.TAut_ID = T.Aut_ID LEFT JOIN B_XF Y ON R.fAut_ID = Y.Aut_ID "
    "WHERE R.R_ID = :rid ORDER BY R.Aut_ID",
    "SELECT Aut_ID, BNo, R_ID, R_Name, X_ID, X_Date, C_Name, MNum, OpenUser, isFinish, Total FROM XFMaster "
    "WHERE BNo IN (" KALO_BARE_BILL_NOS ") ORDER BY Aut_ID",
    "SELECT XFMasterAut_ID, No, C_ID, C_Name, Unit, B_TaoCanAut_ID, isTaoCan, Amount FROM XFDetail "
    "WHERE XFMasterAut_ID IN (SELECT Aut_ID FROM XFMaster WHERE BNo IN (" KALO_BARE_BILL_NOS ")) ORDER BY Aut_ID",
    "SELECT R_ID, X_ID, R_Name, iType, BNo, NR_ID FROM XFDTRoom "
    "WHERE R_ID = :rid AND COALESCE(isFinish, 0) = 0 ORDER BY Aut_ID",
};

#undef KALO_BARE_NULLS8
#undef KALO_BARE_BILL_NOS

} // namespace

BoardBare::BoardBare(QSqlDatabase& h, bool sqlite, const QString& chosenR_ID)
{
    QStringList sqls;
    if (chosenR_ID.isEmpty()) {
        sqls << kBoardBare;
    } else if (sqlite) {
        sqls << kBoardBare;
        for (const char* part : kChosenParts)
            sqls << QString::fromUtf8(part);
    } else {
        sqls << QString::fromUtf8(kChosenUnion);
    }
    for (const QString& sql : std::as_const(sqls)) {
        QSqlQuery& q = m_statements.emplaceBack(h);
        q.setForwardOnly(bareForwardOnly(h));
        q.prepare(sql);
        if (sql.contains(QLatin1String(":rid")))
            q.bindValue(QStringLiteral(":rid"), chosenR_ID);
    }
}

int BoardBare::read()
{
    int rows = 0;
    for (QSqlQuery& q : m_statements) {
        q.exec();
        const int columns = q.record().count();
        while (q.next()) {
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(q.value(c));
            ++rows;
        }
    }
    return rows;
}

OtherStation::OtherStation(const testsupport::TestCatalog& catalog, int tables)
    : m_db(catalog.openAnother()), m_tables(tables)
{
}

void OtherStation::changeOneTable(benchmark::State& state)
{
    state.PauseTiming();
    int table = m_changes++ % m_tables;
    if (table == 3)
        table = m_changes++ % m_tables;
    // The first round moves each table to the next state, the second one back to its own.
    const int seeded = 1 + table % 8;
    const bool away = ((m_changes - 1) / m_tables) % 2 == 0;
    const QString code = QStringLiteral("T%1").arg(table, 3, 10, QLatin1Char('0'));
    m_db->exec(QStringLiteral("UPDATE B_CRoom SET iType = :s WHERE R_ID = :r"),
               {{":s", away ? seeded % 8 + 1 : seeded}, {":r", code}});
    state.ResumeTiming();
}

void runBoardBare(benchmark::State& state, testsupport::TestCatalog& catalog, int tables, bool chosen)
{
    core::Db& db = catalog.db();
    BoardBare bare(db.handle(), db.isSqlite(), chosen ? QStringLiteral("T003") : QString());
    OtherStation other(catalog, tables);
    for (auto _ : state) {
        other.changeOneTable(state);
        // the cells and, with the table chosen, its information, its one bill and six lines
        if (bare.read() != tables + (chosen ? 8 : 0))
            state.SkipWithError("bare query read the wrong number of rows");
    }
}

void seedBoardFloor(core::Db& db, int tables)
{
    core::Transaction tx(db);
    db.exec(QStringLiteral("DELETE FROM B_CRoom"));
    const qint64 hall = db.insert(QStringLiteral("INSERT INTO B_CRoomType (TypeID, TName) VALUES ('01', '大厅') "
                                                 "RETURNING Aut_ID"));
    for (int i = 0; i < tables; ++i)
        db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, TAut_ID, iType, BNo, MNum) "
                               "VALUES (:r, :n, :t, :s, :b, 4)"),
                {{":r", QStringLiteral("T%1").arg(i, 3, 10, QLatin1Char('0'))},
                 {":n", QStringLiteral("大厅%1号").arg(i)},
                 {":t", hall},
                 {":s", 1 + i % 8},
                 {":b", i % 8 == 0 ? QString("") : QStringLiteral("B%1").arg(i)}});
    tx.commit();
}

void seedBusyTable(core::Db& db)
{
    const qint64 bill = db.insert(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, X_ID, X_Date, isFinish, MNum, Total) "
                                                 "VALUES ('B3', 'T003', 'B3', :d, 0, 4, 120) RETURNING Aut_ID"),
                                  {{":d", QDateTime(QDate(2024, 5, 1), QTime(12, 0))}});
    for (int n = 1; n <= 6; ++n)
        db.exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, No, C_ID, C_Name, Amount) "
                               "VALUES (:k, :n, 'C1', '宫保鸡丁', 1)"),
                {{":k", bill}, {":n", n}});
}

} // namespace benchsupport
