/*
 * Saves small counter bills into a test database, loads them back, prints them through templates
 * 188 to 192 and checks which templates ran and what text reached the pages. The printing
 * functions get a callback that, instead of driving a device, lays the template out and keeps the
 * text of the resulting PDF. The test rows are repeated per database engine. Tests that print must
 * first copy the templates into the catalog's program folder, because the callback loads them from
 * there. Template choice and counts are checked before the text, so those checks still hold where
 * the PDF text cannot be read.
 */
#include "core/logic/PrintLayout.h"
#include "core/logic/PrintTemplate.h"
#include "core/logic/PrintTemplates.h"
#include "counter/logic/CounterPrints.h"
#include "testsupport/ScreenEnvironment.h"
#include "testsupport/TestCatalog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace counter;
using core::Db;
using testsupport::TestCatalog;

namespace {

// A line of a saved counter bill.
struct Line
{
    QString name;
    QString amount;
    // Stored as 1 in that column: the line gets no kitchen slip, though its quantity still counts
    // in the bill's total.
    bool noSlip = false;      // isKCPrint
};

// A saved counter bill as the sale's save leaves it: header, lines, two pay rows, and with
// `member` a member with a card and a delivery record.
qint64 saveBill(Db& db, const QString& BNo, const QList<Line>& lines, bool member = false)
{
    qint64 client = 0;
    // Without a member the id stays 0, and that 0 is what the header stores in CAut_ID.
    if (member)
        client = db.insert(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, CCIP, YMoney) VALUES ('V01', '李四', 'V01', 88.5) "
                                          "RETURNING Aut_ID"));
    // The money is fixed and does not follow the lines passed in: 50 received against 38.5 leaves
    // 11.5 to return. The returned key ties the detail, pay and delivery rows to this header.
    const qint64 bill = db.insert(
        QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, X_ID, X_Date, MNum, CAut_ID, isFinish, Total, XFTotal, "
                       "GathTotal, GathRate, Return, GathName) VALUES (:b, 'No.1', 'No.1', '前台快餐', :x, 0, :c, 1, 38.5, "
                       "38.5, 50, 100, 11.5, '收银员甲') RETURNING Aut_ID"),
        {{":b", BNo}, {":x", QDateTime(QDate(2026, 12, 27), QTime(12, 30))}, {":c", client}});
    for (const Line& l : lines)
        db.exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, C_ID, C_Name, Unit, SPrice, Amount, Total, JGWay, "
                               "Remark, isKCPrint) VALUES (:m, 'C1', :n, '份', 12, :a, 12, '', '', :k)"),
                {{":m", bill}, {":n", l.name}, {":a", l.amount}, {":k", l.noSlip ? 1 : 0}});
    db.exec(QStringLiteral("INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, Rate, YTotal, PTotal) "
                           "VALUES (:m, '01', '现金', 1, 50, 50)"), {{":m", bill}});
    // A pay row of zero is saved on purpose: the field test expects two rows in the pay list, so
    // zero rows must survive loading.
    db.exec(QStringLiteral("INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, Rate, YTotal, PTotal) "
                           "VALUES (:m, '02', '银行卡', 1, 0, 0)"), {{":m", bill}});
    if (member)
        db.exec(QStringLiteral("INSERT INTO XFSongCan (XFMasterAut_ID, BNo, CName, Tel, Address, isFinish, isGath) "
                               "VALUES (:m, :b, '李四', '13800000000', '人民路1号', 0, 0)"), {{":m", bill}, {":b", BNo}});
    return bill;
}

// The folder is made first because QFile::copy does not create directories. A template that did
// not arrive shows up later, when the printer cannot load it and returns false.
void shipTemplates(const QString& programDir)
{
    QDir().mkpath(programDir + QStringLiteral("/Rep/Tamsel"));
    for (int n = 188; n <= 192; ++n)
        QFile::copy(qEnvironmentVariable("KALO_SOURCE_DIR") + QStringLiteral("/resources/files/Rep/Tamsel/%1.rmf").arg(n),
                    counterTemplatePath(programDir, n));
}

// Prints by laying the template out and reading its PDF back.
struct PdfPrinter
{
    QStringList templates;    // "189", ...
    QStringList texts;
    // The callback holds a pointer to this object, so the object must outlive it and stay in
    // place. Both lists grow together, one entry per printed template, so index i in one belongs
    // to index i in the other.
    TemplatePrinter printer()
    {
        return [this](const QString& path, const core::PrintData& data) {
            core::PrintReport report;
            // A template that cannot be read or has nothing in it counts as not printed, and
            // neither list changes.
            if (!core::loadTemplateFile(path, report) || report.isEmpty())
                return false;
            templates << QFileInfo(path).baseName();
            texts << testsupport::pdfText(core::layoutReport(report, data, core::TextMeasurer()));
            return true;
        };
    }
};

// Gives the first group of the first match, or an empty string when nothing matches, so a missing
// number fails the caller's comparison.
QString captured(const QString& text, const char* pattern)
{
    return QRegularExpression(QString::fromUtf8(pattern)).match(text).captured(1);
}

core::SysOption company()
{
    core::SysOption o;
    o.CompanyName = QStringLiteral("好味快餐");
    return o;
}

} // namespace

// Lets a list of lines travel through a test data column. It stands outside the namespaces because
// it specialises a Qt template.
Q_DECLARE_METATYPE(QList<Line>)

class TstCounterPrints : public QObject
{
    Q_OBJECT

private slots:
    void receipts_data();
    void receipts();
    void kitchenSlips_data();
    void kitchenSlips();
    void templatesFindTheirFields_data() { testsupport::engineRows(); }
    void templatesFindTheirFields();
    void reprint_data() { testsupport::engineRows(); }
    void reprint();
};

void TstCounterPrints::receipts_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("print");
    QTest::addColumn<bool>("perLine");
    QTest::addColumn<QStringList>("templates");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("one per bill") << 1 << false << QStringList{"189"};
        row("one per line") << 1 << true << QStringList{"188", "188", "188"};
        row("no receipt chosen") << 0 << true << QStringList();
        // The cast matches the column's declared int, since Qt Test checks the type of each value
        // streamed into a row.
        row("a station never set up") << int(kNoChoice) << false << QStringList();
    });
}

// The receipt of a saved sale of three lines: the bill's receipt lists every line and the
// pay rows; a receipt per line shows its own line only.
void TstCounterPrints::receipts()
{
    QFETCH(QString, engine);
    QFETCH(int, print);
    QFETCH(bool, perLine);
    QFETCH(QStringList, templates);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    shipTemplates(cat.programDir());
    const QStringList names{QStringLiteral("牛肉饭"), QStringLiteral("鸡腿饭"), QStringLiteral("可乐")};
    const qint64 bill = saveBill(cat.db(), QStringLiteral("K0001"), {{names[0], "1"}, {names[1], "2"}, {names[2], "1"}});
    CounterSettings s;
    s.print = print;
    s.PrintBill = perLine;
    PdfPrinter out;
    const int n = PrintCounterReceipt(s, loadCounterPrintBill(cat.db(), bill), cat.programDir(),
                                      counterPrintVariables(company()), out.printer());
    QCOMPARE(n, int(templates.size()));
    QCOMPARE(out.templates, templates);
    // Nothing was printed, so there is no first text to look at below.
    if (templates.isEmpty())
        return;
    // An empty first text is taken to mean that the PDF reader is absent; the template checks
    // above have already run by then.
    if (out.texts.first().isEmpty())
        QSKIP("pdftotext is not installed");
    for (int i = 0; i < out.texts.size(); ++i) {
        const QString& t = out.texts[i];
        QVERIFY2(t.contains(QStringLiteral("好味快餐")) && t.contains(QStringLiteral("K0001")), qPrintable(t));
        QVERIFY(t.contains(QStringLiteral("欢迎使用Quelo管理者")));
        QVERIFY(t.contains(QStringLiteral("现金")) && t.contains(QStringLiteral("50.00")));
        // With one receipt per bill the right side is true for each name. With one per line,
        // receipt 1 must show names[1] and must not show names[0] or names[2].
        for (int j = 0; j < names.size(); ++j)
            QCOMPARE(t.contains(names[j]), !perLine || i == j);
    }
}

void TstCounterPrints::kitchenSlips_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QList<Line>>("lines");
    QTest::addColumn<QList<bool>>("printers");
    QTest::addColumn<bool>("perPortion");
    QTest::addColumn<QStringList>("slips");       // "<template>:<TotalIndex>" in printing order
    QTest::addColumn<QString>("totalAmount");
    const QList<Line> twoAndOne{{QStringLiteral("牛肉饭"), "2"}, {QStringLiteral("鸡腿饭"), "1"}};
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        // The running number steps at each new line and between portions, but not when moving to
        // the next printer. The first dish has two portions, so printer one gets 1 and 2 and
        // printer two gets 2 and 3; the second dish then takes 4 on both. The total is 2 + 1 = 3.
        row("portions on printers one and two")
            << twoAndOne << QList<bool>{true, true, false} << true
            << QStringList{"190:1", "190:2", "191:2", "191:3", "190:4", "191:4"} << "3";
        row("one slip a line") << twoAndOne << QList<bool>{true, true, false} << false
                               << QStringList{"190:1", "191:1", "190:2", "191:2"} << "3";
        // The drink takes number 1 without printing, so the next dish starts at 2. Its 1.5
        // portions give a single slip, and the total is 1 + 1.5 = 2.5.
        row("a dish without slips still counts")
            << QList<Line>{{QStringLiteral("可乐"), "1", true}, {QStringLiteral("鸡腿饭"), "1.5"}}
            << QList<bool>{false, false, true} << true << QStringList{"192:2"} << "2.5";
        row("no printer") << twoAndOne << QList<bool>{false, false, false} << true << QStringList() << "";
    });
}

// The slips read back from their PDF: the running number and the bill's quantity.
void TstCounterPrints::kitchenSlips()
{
    QFETCH(QString, engine);
    QFETCH(QList<Line>, lines);
    QFETCH(QList<bool>, printers);
    QFETCH(bool, perPortion);
    QFETCH(QStringList, slips);
    QFETCH(QString, totalAmount);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    shipTemplates(cat.programDir());
    const qint64 bill = saveBill(cat.db(), QStringLiteral("K0002"), lines);
    CounterSettings s;
    // The three flags follow the template order: printer one uses 190, two uses 191 and three uses
    // 192.
    s.PrintChupin1 = printers[0];
    s.PrintChupin2 = printers[1];
    s.PrintChupin3 = printers[2];
    s.bsSkinCheckRadioBox6 = perPortion;
    PdfPrinter out;
    const int n = PrintKitchenSlips(s, loadCounterPrintBill(cat.db(), bill), cat.programDir(),
                                    counterPrintVariables(company()), out.printer());
    QCOMPARE(n, int(slips.size()));
    // The emptiness test comes first so that first() is not called on an empty list.
    if (!slips.isEmpty() && out.texts.first().isEmpty())
        QSKIP("pdftotext is not installed");
    QStringList got;
    for (int i = 0; i < out.texts.size(); ++i) {
        // Joins template and printed number, as in "190:2", so one list comparison covers printer,
        // number and order.
        got << out.templates[i] + QLatin1Char(':') + captured(out.texts[i], "第(\\d+)张");
        // The quantity is the whole bill's, so it must be the same on each slip, whichever dish
        // the slip is for.
        QCOMPARE(captured(out.texts[i], "本单合计数量:\\s*([0-9.]+)"), totalAmount);
    }
    QCOMPARE(got, slips);
    // Each slip stands on its own line.
    for (int i = 0; i < out.texts.size(); ++i)
        QVERIFY(!out.texts[i].contains(QStringLiteral("可乐")));
}

// Every field the shipped templates ask for is in the counter's datasets.
void TstCounterPrints::templatesFindTheirFields()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    // Saved with a member so that the member and delivery datasets have a row to offer.
    const qint64 bill = saveBill(cat.db(), QStringLiteral("K0003"), {{QStringLiteral("牛肉饭"), "1"}}, true);
    const core::PrintData data = counterPrintData(loadCounterPrintBill(cat.db(), bill), 0, counterDesignVariables(company(), 190));
    // Dataset and field names are lower-cased here and again at the lookup, so a difference in
    // case is not reported as missing.
    QSet<QString> offered;
    for (const QString& name : data.datasetNames())
        for (const QString& field : data.dataset(name)->fieldNames())
            offered.insert((name + QLatin1Char('.') + field).toLower());
    // Two shapes are recognised. [SUM(Sales.Total)] and [Sales.Total] both give Sales and Total in
    // groups 1 and 2; [Title] has no dot and gives the variable name in group 3.
    static const QRegularExpression ref(QStringLiteral("\\[(?:[A-Z]+\\()?([A-Za-z]+)\\.([A-Za-z_]+)|\\[([A-Za-z]+)\\]"));
    // Misses are collected over all five templates, so one failure names each of them with its
    // template number.
    QStringList missing;
    for (int n = 188; n <= 192; ++n) {
        core::PrintReport report;
        QVERIFY(core::loadTemplateFile(qEnvironmentVariable("KALO_SOURCE_DIR")
                                           + QStringLiteral("/resources/files/Rep/Tamsel/%1.rmf").arg(n), report));
        for (const core::PrintPage& page : report.pages)
            for (const core::PrintBand& band : page.bands)
                for (const core::PrintObject& o : band.objects)
                    for (auto m = ref.globalMatch(o.text); m.hasNext();) {
                        const auto hit = m.next();
                        // Group 3 is filled only by the variable shape, so it decides whether to
                        // look among the variables or the dataset fields.
                        if (!hit.captured(3).isEmpty()) {
                            if (!data.variables.contains(hit.captured(3)))
                                missing << QStringLiteral("%1: [%2]").arg(n).arg(hit.captured(3));
                        } else if (!offered.contains((hit.captured(1) + QLatin1Char('.') + hit.captured(2)).toLower())) {
                            missing << QStringLiteral("%1: %2.%3").arg(n).arg(hit.captured(1), hit.captured(2));
                        }
                    }
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    QCOMPARE(data.dataset(QStringLiteral("RMDBDataSetVIP"))->rowCount(), 1);
    QCOMPARE(data.dataset(QStringLiteral("RMDBDataSetSongCan"))->rowCount(), 1);
    QCOMPARE(data.dataset(QStringLiteral("RMDBDataSetQueryPayList"))->rowCount(), 2);
}

// The reprint reads the last saved bill with its own pay rows and member; nothing without a
// last bill or in practice mode.
void TstCounterPrints::reprint()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    shipTemplates(cat.programDir());
    saveBill(cat.db(), QStringLiteral("K0004"), {{QStringLiteral("牛肉饭"), "1"}}, true);
    CounterSettings s;
    s.print = 1;
    PdfPrinter out;
    // Three refusals: no bill number, practice mode with a bill that exists, and a number that was
    // not saved. They run before the successful reprint because the same printer object collects
    // everything, and its list must still be empty after them.
    QVERIFY(!reprintCounterReceipt(cat.db(), QString(), s, company(), cat.programDir(), false, out.printer()));
    QVERIFY(!reprintCounterReceipt(cat.db(), QStringLiteral("K0004"), s, company(), cat.programDir(), true, out.printer()));
    QVERIFY(!reprintCounterReceipt(cat.db(), QStringLiteral("K9999"), s, company(), cat.programDir(), false, out.printer()));
    QCOMPARE(out.templates, QStringList());
    QVERIFY(reprintCounterReceipt(cat.db(), QStringLiteral("K0004"), s, company(), cat.programDir(), false, out.printer()));
    QCOMPARE(out.templates, QStringList{"189"});
    if (out.texts.first().isEmpty())
        QSKIP("pdftotext is not installed");
    // The stored balance 88.5 has to appear with two decimals, which shows that the member was
    // loaded along with the bill.
    QVERIFY2(out.texts.first().contains(QStringLiteral("李四")) && out.texts.first().contains(QStringLiteral("88.50")),
             qPrintable(out.texts.first()));
    // The address is saved only in the delivery record, so finding it proves that record was read
    // too.
    QVERIFY(out.texts.first().contains(QStringLiteral("人民路1号")));
}

QTEST_MAIN(TstCounterPrints)
#include "tst_counterprints.moc"
