// The stored-value query of one member among 100,000 members and 1,000,000 journal rows:
// the member's row, the journal newest first and its sum, through the logic, against the
// bare queries of the same rows. Target: at most 1.5x bare. KALO_BENCH_SMALL set (to
// anything) runs it on 1,000 members and 10,000 rows, for a quick check that it runs.
#include "bench/BenchSupport.h"
#include "core/logic/Db.h"
#include "stock/logic/Recharge.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <map>
#include <memory>

namespace {

int members()
{
    return qEnvironmentVariableIsEmpty("KALO_BENCH_SMALL") ? 100000 : 1000;
}

constexpr int kRowsPerMember = 10;
const QString kCard = QStringLiteral("V777");

// Members V0.. and ten journal rows each, written by the engine itself from a counter.
struct Fixture
{
    explicit Fixture(const QString& engine) : cat(engine)
    {
        core::Db& db = cat.db();
        const int n = members();
        db.exec(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, CCIP, iType, UseState, isCZ, YMoney, XFTotal, RecordTotal) "
                               "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i + 1 < :n) "
                               "SELECT 'V' || i, 'M' || i, 'K' || i, 3, '使用', 1, 100, 0, 0 FROM c"),
                {{QStringLiteral(":n"), n}});
        db.exec(QStringLiteral("INSERT INTO P_VIPMoney (VIP, CCIP, M_ID, CZTT, CMoney, YMoney, MDate, XFID, Operator, Remark) "
                               "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i + 1 < :n) "
                               "SELECT 'V' || (i % :m), 'K' || (i % :m), '2026' || i, '充值', (i % 7) * 10 + 0.5, 100, :d, "
                               "'B' || i, '收银员', '备注' FROM c"),
                {{QStringLiteral(":n"), n * kRowsPerMember}, {QStringLiteral(":m"), n},
                 {QStringLiteral(":d"), QDateTime(QDate(2026, 3, 14), QTime(12, 0))}});
        db.execStored(QStringLiteral("ANALYZE"));
    }
    testsupport::TestCatalog cat;
};

// Made on first use, once per engine, and gone before the application object.
std::map<QString, std::unique_ptr<Fixture>> g_fixtures;

Fixture& fixture(const QString& engine)
{
    auto& f = g_fixtures[engine];
    if (!f)
        f = std::make_unique<Fixture>(engine);
    return *f;
}

void queryLayer(benchmark::State& state, QString engine)
{
    core::Db& db = fixture(engine).cat.db();
    int rows = 0;
    for (auto _ : state) {
        const core::Rows member = stock::rechargeMembersByNumber(db, kCard);
        const stock::StoredValueHistory h = stock::storedValueHistory(db, member.first().text(QStringLiteral("C_ID")));
        benchmark::DoNotOptimize(h.total);
        rows = int(h.rows.size());
    }
    if (rows != kRowsPerMember)
        state.SkipWithError("the journal is not the member's");
}

// Each statement prepared once and run again, every value of every row touched.
void runBare(QSqlQuery& q)
{
    q.bindValue(QStringLiteral(":c"), kCard);
    q.exec();
    while (q.next())
        for (int i = 0; i < q.record().count(); ++i)
            benchmark::DoNotOptimize(q.value(i));
}

void queryBare(benchmark::State& state, QString engine)
{
    QSqlDatabase& h = fixture(engine).cat.db().handle();
    QSqlQuery member(h), journal(h);
    member.setForwardOnly(benchsupport::bareForwardOnly(h));
    journal.setForwardOnly(benchsupport::bareForwardOnly(h));
    member.prepare(QStringLiteral("SELECT Aut_ID, C_ID, C_Name, CCIP, UseState, BirthDate, CarNo, Mobile, Tel, YMoney, XFTotal, "
                                  "RecordTotal, ZhXFDate, isCZ FROM B_Client WHERE C_ID = :c"));
    journal.prepare(QStringLiteral("SELECT M_ID, MDate, CZTT, CMoney, Operator, XFID, Remark FROM P_VIPMoney "
                                   "WHERE VIP = :c ORDER BY Aut_ID DESC"));
    for (auto _ : state) {
        runBare(member);
        runBare(journal);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const QString& e : benchsupport::engines()) {
        const std::string name = "StoredValueQuery/" + e.toStdString();
        benchmark::RegisterBenchmark((name + "/layer").c_str(), queryLayer, e)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
        benchmark::RegisterBenchmark((name + "/bare").c_str(), queryBare, e)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
    }
    const int rc = benchsupport::runWithRatios(argc, argv);
    g_fixtures.clear();
    return rc;
}
