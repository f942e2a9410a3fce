// Saving a batch of 10,000 members with stored-value face values (their PIN hashes made
// beforehand) against the bare inserts of the same member and journal rows in one
// transaction. Target: at most 1.5x bare.
#include "bench/BenchSupport.h"
#include "core/logic/Db.h"
#include "core/logic/PasswordHash.h"
#include "stock/logic/Clients.h"

#include <QCoreApplication>
#include <QSqlQuery>

namespace {

// Times the same save two ways on each engine: saveLayer hands the generated list to
// stock::saveBatchMembers, while saveBare inserts the member and journal rows itself. Both build
// the same Fixture before their loop, and its clear() removes the previous round's rows while the
// clock is paused, so the rounds start from the same tables. The main function registers the two
// under names that differ only in their last part, which is how runWithRatios finds the pair to
// divide.
constexpr int kMembers = 10000;

// The prefix must stay 8, since clear() finds the batch by it. The values of VAut_ID, disFAAut_ID,
// isCZ, faceValue and dqDate are repeated by hand in saveBare, so a change to the form belongs in
// both places.
QList<stock::BatchMember> batch()
{
    stock::BatchForm f;
    f.VAut_ID = 1;
    f.disFAAut_ID = 1;
    f.isCZ = true;
    f.faceValue = QStringLiteral("50");
    f.prefix = QStringLiteral("8");
    f.start = QStringLiteral("00001");
    f.count = QString::number(kMembers);
    f.dqDate = QDateTime(QDate(2027, 12, 31), QTime(0, 0));
    QList<stock::BatchMember> members = stock::generateBatchMembers(f);
    // One real hash stands for all: the hashing happens before the save, off the clock.
    const QString hash = core::hashPassword(QStringLiteral("800001"));
    for (stock::BatchMember& m : members)
        m.CardPWD = hash;
    return members;
}

struct Fixture
{
    explicit Fixture(const QString& engine) : cat(engine), members(batch())
    {
        // Members already in the file, whose numbers the save reads to refuse a repeat.
        core::Transaction tx(cat.db());
        // V0 to V1999 fall outside the '8%' that clear() deletes, so they stay in the file through
        // all rounds.
        for (int i = 0; i < 2000; ++i)
            cat.db().exec(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, iType) VALUES (:c, :c, 3)"),
                          {{QStringLiteral(":c"), QStringLiteral("V%1").arg(i)}});
        tx.commit();
    }
    void clear()
    {
        cat.db().exec(QStringLiteral("DELETE FROM P_VIPMoney"));
        cat.db().exec(QStringLiteral("DELETE FROM B_Client WHERE C_ID LIKE '8%'"));
    }
    testsupport::TestCatalog cat;
    QList<stock::BatchMember> members;
};

void saveLayer(benchmark::State& state, QString engine)
{
    Fixture f(engine);
    for (auto _ : state) {
        state.PauseTiming();
        f.clear();
        // A QList copy shares its data until one side writes, so f.members keeps what batch() made
        // for the next round.
        QList<stock::BatchMember> members = f.members;
        state.ResumeTiming();
        stock::saveBatchMembers(f.cat.db(), members, QStringLiteral("管理员"));
    }
    // No clear() follows the last round, so its journal rows are still there to count, one per
    // member.
    if (f.cat.db().scalar(QStringLiteral("SELECT COUNT(*) FROM P_VIPMoney")).toInt() != kMembers)
        state.SkipWithError("the batch was not saved");
}

void saveBare(benchmark::State& state, QString engine)
{
    Fixture f(engine);
    QSqlDatabase& h = f.cat.db().handle();
    const bool sqlite = f.cat.db().isSqlite();
    const QVariant face = benchsupport::bareMoney(sqlite, "50");
    const QDateTime now = QDateTime::currentDateTime();
    // Dates go in as text on SQLite and as QDateTime on PostgreSQL, converted once here so that
    // the loop doesn't time it.
    const QVariant nowValue = sqlite ? QVariant(now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) : QVariant(now);
    const QVariant dq = sqlite ? QVariant(QStringLiteral("2027-12-31 00:00:00")) : QVariant(QDateTime(QDate(2027, 12, 31), QTime(0, 0)));
    for (auto _ : state) {
        state.PauseTiming();
        f.clear();
        state.ResumeTiming();
        // IMMEDIATE takes SQLite's write lock here rather than at the first insert. Both queries
        // use the same connection, so their inserts fall inside this transaction.
        h.exec(sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
        QSqlQuery member(h), journal(h);
        member.prepare(QStringLiteral(
            "INSERT INTO B_Client (C_ID, C_Name, iType, VAut_ID, disFAAut_ID, UseState, isGZ, isTime, isCZ, Times, YMoney, "
            "dqDate, CardPWD, isShenHe) VALUES (?, ?, 3, 1, 1, '使用', 0, 0, 1, 0, ?, ?, ?, 0)"));
        // Bind positions count only the question marks: CZTT is a literal, so position 1 is M_ID
        // and position 7 is XFDate.
        journal.prepare(QStringLiteral("INSERT INTO P_VIPMoney (VIP, CZTT, M_ID, CMoney, YMoney, MDate, XFID, Operator, XFDate) "
                                       "VALUES (?, '制卡面值', ?, ?, ?, ?, ?, ?, ?)"));
        for (const stock::BatchMember& m : std::as_const(f.members)) {
            member.bindValue(0, m.C_ID);
            member.bindValue(1, m.C_ID);
            member.bindValue(2, face);
            member.bindValue(3, dq);
            member.bindValue(4, m.CardPWD);
            member.exec();
        }
        for (const stock::BatchMember& m : std::as_const(f.members)) {
            journal.bindValue(0, m.C_ID);
            journal.bindValue(1, m.C_ID);
            journal.bindValue(2, face);
            journal.bindValue(3, face);
            journal.bindValue(4, nowValue);
            journal.bindValue(5, m.C_ID);
            journal.bindValue(6, QStringLiteral("管理员"));
            journal.bindValue(7, nowValue);
            journal.exec();
        }
        h.exec(QStringLiteral("COMMIT"));
    }
    if (f.cat.db().scalar(QStringLiteral("SELECT COUNT(*) FROM P_VIPMoney")).toInt() != kMembers)
        state.SkipWithError("the bare inserts did not all run");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const QString& e : benchsupport::engines()) {
        // The 10000 is plain text and has to follow kMembers.
        const std::string name = "BatchOf10000Members/" + e.toStdString();
        benchmark::RegisterBenchmark((name + "/layer").c_str(), saveLayer, e)->Unit(benchmark::kMillisecond)->MinTime(2.0);
        benchmark::RegisterBenchmark((name + "/bare").c_str(), saveBare, e)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    }
    return benchsupport::runWithRatios(argc, argv);
}
