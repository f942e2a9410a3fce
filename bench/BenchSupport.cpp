#include "bench/BenchSupport.h"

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
        // With repetitions the mean stands for the benchmark; a single run stands for itself.
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            const std::string key = r.run_name.str();
            const std::pair<double, double> t{r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "mean")
                means[key] = t;
            else if (r.run_type == Run::RT_Iteration)
                times[key] = t;
        }
    }
    // (wall, cpu) of each benchmark
    std::map<std::string, std::pair<double, double>> times;
    std::map<std::string, std::pair<double, double>> means;
};

} // namespace

int runWithRatios(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [name, t] : reporter.means)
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

int readAllBare(QSqlDatabase& h, const QString& sql, const QList<std::pair<QString, QVariant>>& params)
{
    QSqlQuery q(h);
    q.setForwardOnly(true);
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
    q.setForwardOnly(true);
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
