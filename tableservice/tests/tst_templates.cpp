// The shipped print templates ask only for fields their data has: a field a dataset lacks prints as nothing or 0.00.
#include "core/logic/PrintTemplate.h"
#include "tableservice/logic/Checkout.h"
#include "tableservice/logic/OnAccount.h"
#include "tableservice/logic/Settle.h"
#include "testsupport/TestCatalog.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace tableservice;
using core::Db;
using core::Money;
using testsupport::TestCatalog;

namespace {

// "RMDSQueryDetail.SPrice" for every dataset field a template's texts and barcodes ask for.
QSet<QString> askedFields(const core::PrintReport& report)
{
    // The leading \b keeps a match from starting inside a longer word. Capture 1 is the dataset
    // name, RM and letters only, and capture 2 is the field: "[RMDSQueryDetail.SPrice]" gives
    // RMDSQueryDetail and SPrice.
    static const QRegularExpression ref(QStringLiteral("\\b(RM[A-Za-z]+)\\.([A-Za-z_][A-Za-z0-9_]*)"));
    QSet<QString> out;
    for (const core::PrintPage& page : report.pages)
        for (const core::PrintBand& band : page.bands)
            for (const core::PrintObject& o : band.objects)
                for (auto m = ref.globalMatch(o.text); m.hasNext();) {
                    // The loop header has no step because next() moves the iterator on; without
                    // this call the loop would not end.
                    const auto hit = m.next();
                    out.insert(hit.captured(1) + QLatin1Char('.') + hit.captured(2));
                }
    return out;
}

// "RMDSQueryDetail.SPrice" for every field the data offers (names compared without case).
QSet<QString> offeredFields(const core::PrintData& data)
{
    // Names are lowered here and again at the lookup in fieldsOffered. The asked names keep their
    // case until then, so a failure shows the template's own spelling.
    QSet<QString> out;
    for (const QString& name : data.datasetNames())
        for (const QString& field : data.dataset(name)->fieldNames())
            out.insert((name + QLatin1Char('.') + field).toLower());
    return out;
}

// A settled bill of two lines, paid in cash, and a customer's ledger row.
struct Seeded
{
    // Has to equal the 'B1' written into XFMaster by seed, as checkoutData finds the bill by it.
    QString BNo = QStringLiteral("B1");
    qint64 ledgerRow = 0;
};

Seeded seed(Db& db)
{
    Seeded s;
    // The bill takes the lowest Aut_ID of B_XF and of disFA, so the catalog must already hold a
    // row in each; MIN over an empty table gives NULL.
    const qint64 bill = db.insert(
        QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, X_Date, MNum, isFinish, B_XFAut_ID, disFAAut_ID, Pay) "
                       "VALUES ('B1', 'A01', 'A01', :x, 2, 0, (SELECT MIN(Aut_ID) FROM B_XF), (SELECT MIN(Aut_ID) FROM disFA), 0) "
                       "RETURNING Aut_ID"),
        {{":x", QDateTime(QDate(2026, 3, 5), QTime(19, 0))}});
    for (int i = 0; i < 2; ++i)
        db.exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, C_ID, C_Name, DYPrice, YPrice, SPrice, "
                               "disCount, Amount, SongAmount, TuiAmount, FeiAmount, AddPrice, JPrice) "
                               "VALUES (:id, :d, :c, '宫保鸡丁', 12.5, 12.5, 12.5, 1, 1, 0, 0, 0, 0, 0)"),
                {{":id", bill}, {":d", 1000 + i}, {":c", QStringLiteral("C%1").arg(i)}});
    // Comes after the insert because it needs the bill's Aut_ID.
    ensurePayRows(db, bill);
    const qint64 client = db.insert(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, isGZ, GZTotal) VALUES ('C01', '东方公司', 1, 0) "
                                                   "RETURNING Aut_ID"));
    // The client goes in first, since the ledger row refers to it by the Aut_ID just returned.
    s.ledgerRow = db.insert(QStringLiteral("INSERT INTO C_GuaZhang (B_ClientAut_ID, C_ID, BNo, GDate, GType, IMoney, OMoney, SMoney, "
                                           "GMan, Operator, Memo, Ticket, Way) VALUES (:c, 'C01', 'B1', :d, '还款', 0, 50, 0, "
                                           "'王经理', '收银员', '', '', '现金') RETURNING Aut_ID"),
                            {{":c", client}, {":d", QDateTime(QDate(2026, 3, 6), QTime(10, 0))}});
    return s;
}

core::PrintData checkoutData(Db& db, const Seeded& s, int tag)
{
    // The state is put together in memory from the seeded bill, calculated as at 20:00, an hour
    // after its X_Date. The loaded bill is dereferenced unchecked, so seed must have run on the
    // same database.
    SettlePrintState state;
    state.bill = CalcBill(*loadCheckoutBill(db, s.BNo), CheckoutOptions(), QDateTime(QDate(2026, 3, 5), QTime(20, 0)));
    for (const CheckoutPayRow& p : state.bill.payRows)
        state.pays.append(SettlePay{p.Aut_ID, p.PName, p.Rate, p.YTotal, p.PTotal, QString()});
    // Received equals the calculated total, so the bill counts as paid exactly.
    state.received = state.bill.header.Total;
    return settlePrintData(db, state, tag);
}

core::PrintData ledgerData(Db& db, const Seeded& s)
{
    core::PrintData data;
    // The slip's data is one dataset with a single row, named through reportDatasetName.
    data.addDataset(core::reportDatasetName(QStringLiteral("Query")),
                    std::make_shared<core::RowsDataSource>(core::Rows{*loadLedgerRow(db, s.ledgerRow)}));
    return data;
}

// Tells which function builds the data for a template. It travels through the test table as an int
// and is cast back in fieldsOffered.
enum class Builder { Checkout, LedgerSlip };

} // namespace

class TstTemplates : public QObject
{
    Q_OBJECT
private slots:
    void fieldsOffered_data();
    void fieldsOffered();
};

void TstTemplates::fieldsOffered_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("builder");
    const struct
    {
        const char* file;
        int tag;
        Builder builder;
    } shipped[] = {
        {"rep/999/999.rmf", 999, Builder::Checkout},
        {"rep/997/997.rmf", 997, Builder::Checkout},
        {"rep/998/998.rmf", 998, Builder::Checkout},
        {"rep/776/776.rmf", 776, Builder::LedgerSlip},
        {"rep/777/777.rmf", 777, Builder::LedgerSlip},
    };
    // Every template gets a row for each engine handed in. The row call supplies the engine
    // column, so the values streamed here start at file.
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        for (const auto& t : shipped)
            row(t.file) << QString::fromLatin1(t.file) << t.tag << int(t.builder);
    });
}

// Each shipped template is read as shipped and every dataset field it asks for is one the
// data built for its print offers.
void TstTemplates::fieldsOffered()
{
    QFETCH(QString, engine);
    QFETCH(QString, file);
    QFETCH(int, tag);
    QFETCH(int, builder);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    const Seeded s = seed(cat.db());
    core::PrintReport report;
    bool notOurs = false;
    // The templates are read from the source tree under KALO_SOURCE_DIR; when that is unset, the
    // path starts at /resources/files/.
    QVERIFY(core::loadTemplateFile(qEnvironmentVariable("KALO_SOURCE_DIR") + QStringLiteral("/resources/files/") + file, report,
                                   &notOurs));
    // An empty report asks for no fields and would pass the comparison below with nothing
    // compared, so it fails here.
    QVERIFY(!notOurs && !report.isEmpty());
    const core::PrintData data = Builder(builder) == Builder::Checkout ? checkoutData(cat.db(), s, tag) : ledgerData(cat.db(), s);
    const QSet<QString> offered = offeredFields(data);
    QStringList missing;
    for (const QString& asked : askedFields(report))
        if (!offered.contains(asked.toLower()))
            missing << asked;
    // A QSet has no fixed order; sorting gives the same message on every run.
    missing.sort();
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
}

QTEST_MAIN(TstTemplates)
#include "tst_templates.moc"
