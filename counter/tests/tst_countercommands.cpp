/*
 * Checks the short codes typed into the counter's amount box, the prints that follow a sale and
 * the customer display. Each test builds its own ScreenEnvironment, writes templates or settings
 * into that folder, and then acts through keys or calls the print and display code directly.
 * Results are caught at the edges: printed documents are collected in the environment, serial
 * output is read from a pseudo terminal, and opened screens are noted by a probe. Settings and
 * templates have to be in place before the code that reads them runs.
 */
#include "core/logic/Errors.h"
#include "core/logic/PrintTemplate.h"
#include "core/logic/Services.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/UBase.h"
#include "core/screens/UReportDesign.h"
#include "counter/logic/CounterBill.h"
#include "counter/logic/CounterPrints.h"
#include "counter/screens/CounterCommands.h"
#include "counter/screens/RegisterScreens.h"
#include "counter/screens/UBasePosBill.h"
#include "frontdesk/screens/DishPanel.h"
#include "platform/logic/DevicePorts.h"
#include "platform/logic/SettingsStore.h"
#include "testsupport/PseudoTerminal.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace counter;
using core::Db;
using testsupport::ScreenEnvironment;

namespace {

// The text the environment supplies for message 1064; designCodes looks for it when the operator
// lacks the right.
const testsupport::MessageTexts kMessages{{"1064", "你没有操作此功能的权限！"}};

// Copies templates 188 to 192 from the source tree named by KALO_SOURCE_DIR. The folder is made
// first because QFile::copy does not create directories, and it leaves a file that already exists
// as it is.
void shipTemplates(const QString& programDir)
{
    QDir().mkpath(programDir + QStringLiteral("/Rep/Tamsel"));
    for (int n = 188; n <= 192; ++n)
        QFile::copy(qEnvironmentVariable("KALO_SOURCE_DIR") + QStringLiteral("/resources/files/Rep/Tamsel/%1.rmf").arg(n),
                    counterTemplatePath(programDir, n));
}

// A saved sale of two lines, 2 and 1 portions, paid in cash.
qint64 saveSale(Db& db, const QString& BNo)
{
    // The figures agree with the lines below: 2 x 12 + 1 x 12 = 36, and 50 paid gives 14 back. The
    // returned key ties the lines and the payment to this bill.
    const qint64 bill = db.insert(
        QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, X_ID, X_Date, MNum, isFinish, Total, GathTotal, Return, "
                       "GathName) VALUES (:b, 'No.1', 'No.1', '前台快餐', :x, 0, 1, 36, 50, 14, '收银员甲') RETURNING Aut_ID"),
        {{":b", BNo}, {":x", QDateTime(QDate(2026, 12, 27), QTime(12, 30))}});
    db.exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, C_Name, Unit, SPrice, Amount, Total, isKCPrint) "
                           "VALUES (:m, '牛肉饭', '份', 12, 2, 24, 0)"), {{":m", bill}});
    db.exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, C_Name, Unit, SPrice, Amount, Total, isKCPrint) "
                           "VALUES (:m, '鸡腿饭', '份', 12, 1, 12, 0)"), {{":m", bill}});
    db.exec(QStringLiteral("INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, Rate, YTotal, PTotal) "
                           "VALUES (:m, '01', '现金', 1, 50, 50)"), {{":m", bill}});
    return bill;
}

// Opening for writing only truncates the file, so each call replaces all earlier settings. The
// keys land in one [KCset] section and must bring their own line ends.
void writeSettings(const QString& programDir, const QByteArray& keys)
{
    QFile f(QDir(programDir).filePath(QStringLiteral("PosSet.ini")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[KCset]\r\n" + keys);
}

// A screen standing for one not built yet, recording that it was opened.
class Probe : public core::TFrmBase
{
public:
    // Static, so it outlives the probes and also the data rows; a test clears it before counting.
    static inline QList<int> opened;
    // Returns at once without an event loop, so the typed code that opened the screen carries on
    // immediately.
    int exec() override
    {
        opened << functionTag();
        return 0;
    }
};

} // namespace

class TstCounterCommands : public QObject
{
    Q_OBJECT

private slots:
    void designCodes_data();
    void designCodes();
    void screenCodes_data() { testsupport::engineRows(); }
    void screenCodes();
    void reprintCode_data() { testsupport::engineRows(); }
    void reprintCode();
    void saleReceiptSlipsAndDisplay_data() { testsupport::engineRows(); }
    void displayFollowsTheCounterBill_data() { testsupport::engineRows(); }
    void displayFollowsTheCounterBill();
    void saleReceiptSlipsAndDisplay();
};

// Each row pairs a code with its template number, the operator's right and the file's earlier
// content. The designed rows start with no file; the refused one starts with bytes that are not a
// template this program can take over.
void TstCounterCommands::designCodes_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QByteArray>("before");   // the file's bytes before; empty: missing
    QTest::addColumn<QString>("outcome");     // "designed", "1064" or "refused"
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("..9 makes a missing 189") << "..9" << 189 << true << QByteArray() << "designed";
        row("..1 opens 190 with samples") << "..1" << 190 << true << QByteArray() << "designed";
        row("..8 without the right") << "..8" << 188 << false << QByteArray() << "1064";
        row("..3 on a file not ours") << "..3" << 192 << true << QByteArray("RMF\x01\x02 binary") << "refused";
    });
}

// A code typed into the amount box key by key: the box is emptied and only that template
// is designed (and stored), by an administrator only, never over a file not ours.
void TstCounterCommands::designCodes()
{
    QFETCH(QString, engine);
    QFETCH(QString, code);
    QFETCH(int, number);
    QFETCH(bool, admin);
    QFETCH(QByteArray, before);
    QFETCH(QString, outcome);
    KALO_SKIP_UNLESS_ENGINE(engine);
    ScreenEnvironment env(engine, kMessages, core::ProgramKind::Quillet);
    // The environment's operator counts as an administrator unless RType is set to 0 here.
    if (!admin)
        env.pub().currentOperator.RType = 0;
    const QString path = counterTemplatePath(env.dir(), number);
    // Only the refused row puts a file in place; the folder is made first, since opening a file
    // does not create it.
    if (!before.isEmpty()) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    QLineEdit box;
    attachCounterCommands(&box, {});
    QString designed;
    // Has to be arranged before the typing: the designer is modal, so keyClicks returns only once
    // it has been dealt with. If no designer opens, designed stays empty, and the refusal branch
    // relies on that.
    testsupport::whenModal([&](QDialog* d) {
        if (auto* designer = qobject_cast<core::TFrmReportDesign*>(d)) {
            designed = designer->windowTitle();
            // The template names the printer its prints go to.
            testsupport::typeKeys(designer->edtPrinter, QStringLiteral("厨房一"));
            QTest::keyClick(designer->edtPrinter, Qt::Key_Return);
            QTest::mouseClick(designer->btnSave, Qt::LeftButton);
        }
    });
    QTest::keyClicks(&box, code);
    // The code is taken out of the box in every row, refused or not.
    QCOMPARE(box.text(), QString());
    QDir folder(QFileInfo(path).path());
    const QStringList files = folder.entryList(QDir::Files);
    if (outcome == QLatin1String("designed")) {
        // The title ends with the file name, which proves the right template was opened, for
        // example 189.rmf for "..9".
        QVERIFY2(designed.endsWith(QStringLiteral("%1.rmf").arg(number)), qPrintable(env.shown()));
        // The full folder listing shows that no neighbouring template was written along with it.
        QCOMPARE(files, QStringList{QStringLiteral("%1.rmf").arg(number)});
        core::PrintReport saved;
        // Read back from disk, so the printer typed in the designer must have been saved and not
        // merely shown.
        QVERIFY(core::loadTemplateFile(path, saved));
        QCOMPARE(saved.printer, QStringLiteral("厨房一"));
    } else {
        QCOMPARE(designed, QString());
        // A refusal neither creates a missing file nor removes one that was there.
        QCOMPARE(files, before.isEmpty() ? QStringList() : QStringList{QStringLiteral("%1.rmf").arg(number)});
        if (!before.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Compared byte for byte, so even a rewrite with similar content would fail.
            QCOMPARE(f.readAll(), before);
        }
        QVERIFY2(env.shown().contains(outcome == QLatin1String("1064") ? QStringLiteral("你没有操作此功能的权限")
                                                                       : QStringLiteral("192.rmf")),
                 qPrintable(env.shown()));
    }
    // The sample numbers of a kitchen slip.
    QCOMPARE(counterDesignVariables(env.pub().option, number).value(QStringLiteral("TotalIndex")).toString(),
             number >= 190 ? QStringLiteral("1") : QString());
}

// "..4" and "..5" open their screens through the registry; any other text stays in the box.
void TstCounterCommands::screenCodes()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    ScreenEnvironment env(engine, kMessages, core::ProgramKind::Quillet);
    QLineEdit box;
    attachCounterCommands(&box, {});
    // Typed before anything is registered for this code, so the user gets a message instead of a
    // screen.
    QTest::keyClicks(&box, QStringLiteral("..5"));
    QCOMPARE(env.shown(), QStringLiteral("营业汇总暂不可用，请联系软件供应商。"));
    Probe::opened.clear();
    // From here on both numbers lead to a probe, and the same codes open something.
    core::registerFunction(kCounterVoidScreen, [] { return new Probe; });
    core::registerFunction(kCounterTakingsScreen, [] { return new Probe; });
    QTest::keyClicks(&box, QStringLiteral("..4"));
    QTest::keyClicks(&box, QStringLiteral("..5"));
    // The order matters as well: "..4" first, then "..5", each exactly once.
    QCOMPARE(Probe::opened, (QList<int>{kCounterVoidScreen, kCounterTakingsScreen}));
    // Looks like a code but stands for none, so it must not be swallowed.
    QTest::keyClicks(&box, QStringLiteral("..7"));
    QCOMPARE(box.text(), QStringLiteral("..7"));
    box.clear();
    // An ordinary amount with a decimal point must survive being watched key by key.
    QTest::keyClicks(&box, QStringLiteral("12.5"));
    QCOMPARE(box.text(), QStringLiteral("12.5"));
    // Still two, so neither the unknown code nor the amount opened a screen.
    QCOMPARE(Probe::opened.size(), 2);
}

// "..0" reprints the last saved bill's receipt, read on its own: nothing before a save, and
// nothing in practice mode.
void TstCounterCommands::reprintCode()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    ScreenEnvironment env(engine, kMessages, core::ProgramKind::Quillet);
    shipTemplates(env.dir());
    writeSettings(env.dir(), "print=1\r\nPrintBill=false\r\n");
    saveSale(env.db(), QStringLiteral("K0100"));
    QString last;
    QLineEdit box;
    // The lambda captures last by reference, so changing the variable below changes which bill the
    // next "..0" finds without attaching again.
    attachCounterCommands(&box, {nullptr, [&] { return last; }});
    // last is still empty: the bill exists in the database, but no number points to it, so nothing
    // prints.
    QTest::keyClicks(&box, QStringLiteral("..0"));
    QCOMPARE(env.printed.size(), 0);
    last = QStringLiteral("K0100");
    // Now the number is known, and practice mode alone holds the print back.
    env.pub().isPractice = true;
    QTest::keyClicks(&box, QStringLiteral("..0"));
    QCOMPARE(env.printed.size(), 0);
    env.pub().isPractice = false;
    QTest::keyClicks(&box, QStringLiteral("..0"));
    QCOMPARE(env.printed.size(), 1);
    const QString text = testsupport::pdfText(env.printed.first());
    // Without the tool the text cannot be read; the print counts above have been checked by then.
    if (text.isEmpty())
        QSKIP("pdftotext is not installed");
    QVERIFY2(text.contains(QStringLiteral("K0100")) && text.contains(QStringLiteral("鸡腿饭")), qPrintable(text));
    QCOMPARE(box.text(), QString());
}

// After a sale: the display shows the payment and the change, the receipt and the slips
// print (a slip to the printer its template names), and a printer failing is said while
// the rest of the prints still go out.
void TstCounterCommands::saleReceiptSlipsAndDisplay()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    ScreenEnvironment env(engine, kMessages, core::ProgramKind::Quillet);
    shipTemplates(env.dir());
    // Gives template 191 a printer of its own, so its slips can be told apart from prints that
    // name none.
    core::PrintReport slip2;
    QVERIFY(core::loadTemplateFile(counterTemplatePath(env.dir(), 191), slip2));
    slip2.printer = QStringLiteral("厨房二");
    core::saveTemplateFile(counterTemplatePath(env.dir(), 191), slip2);
    writeSettings(env.dir(), "print=1\r\nPrintBill=false\r\nPrintChupin1=true\r\nPrintChupin2=true\r\n"
                             "bsSkinCheckRadioBox6=false\r\nKMonitor=5\r\nKMonitorPort=1\r\n");
    // Stands in for the serial port. The KMonitorPort=1 written above goes with device setting 2,
    // which is pointed at the pseudo terminal before the display opens.
    testsupport::PseudoTerminal pty;
    QVERIFY(platform::writeRegistryValue(platform::serialDeviceSetting(2), pty.device()));
    QStringList printers;
    // Replaces the environment's printing. One printer name throws as a dead device would; any
    // other print is recorded together with its printer, in order, so the two lists share their
    // indexes.
    core::services().printDocument = [&](const core::DisplayDocument& d, const QString& printer) {
        if (printer == QStringLiteral("坏打印机"))
            throw core::Error(QStringLiteral("打印机没有响应"));
        env.printed << d;
        printers << printer;
    };
    const qint64 bill = saveSale(env.db(), QStringLiteral("K0200"));

    CounterScreenDisplay display;
    display.opened(counterDisplayPort());
    // Reading also empties the terminal, so the next comparison sees only what was sent after
    // opening.
    QCOMPARE(pty.readAll().toHex(), QByteArray::fromHex("1b40").toHex());
    display.saving(QStringLiteral("50"));
    display.saved(QStringLiteral("14"));
    // The pieces are split to show the pattern: both messages share their first part, the middle
    // carries the amount, and the last byte differs between saving and saved.
    QCOMPARE(pty.readAll().toHex(), QByteArray::fromHex("1b400c1b5141" "35302e3030" "0d1b7333"
                                                        "1b400c1b5141" "31342e3030" "0d1b7334").toHex());
    printAfterCounterSale(bill);
    // Five prints: one receipt, then two slips for each of the two lines. Template 191 supplies
    // the second slip, so its printer shows up at indexes 2 and 4.
    QCOMPARE(printers, (QStringList{"", "", "厨房二", "", "厨房二"}));
    const QString receipt = testsupport::pdfText(env.printed.first());
    if (receipt.isEmpty())
        QSKIP("pdftotext is not installed");
    QVERIFY2(receipt.contains(QStringLiteral("牛肉饭")) && receipt.contains(QStringLiteral("鸡腿饭")), qPrintable(receipt));
    QVERIFY(testsupport::pdfText(env.printed.at(2)).contains(QStringLiteral("出品单(二)")));
    // Index 4 is the second slip of the second line, which shows that slips go line by line.
    QVERIFY(testsupport::pdfText(env.printed.at(4)).contains(QStringLiteral("鸡腿饭")));

    // Practice mode prints nothing after a sale.
    env.printed.clear();
    // Same bill and same settings as before, so only the practice flag can explain the empty list.
    env.pub().isPractice = true;
    printAfterCounterSale(bill);
    QCOMPARE(env.printed.size(), 0);
    env.pub().isPractice = false;

    // A kitchen printer that fails: its error is shown, the sale is not touched.
    slip2.printer = QStringLiteral("坏打印机");
    // The template is saved again because the printer's name is taken from the file, not from this
    // object.
    core::saveTemplateFile(counterTemplatePath(env.dir(), 191), slip2);
    env.printed.clear();
    printAfterCounterSale(bill);
    // The call has to return normally with the error shown; an exception escaping from it would
    // end the test here.
    QVERIFY2(env.shown().contains(QStringLiteral("打印机没有响应")), qPrintable(env.shown()));
    QCOMPARE(env.db().scalar(QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE BNo = 'K0200' AND isFinish = 1")).toInt(), 1);
    // Closes the display, then clears the device setting, since the terminal it names disappears
    // with this test.
    display.closed();
    platform::writeRegistryValue(platform::serialDeviceSetting(2), QString());
}

// The counter bill starts its display at opening and shows each dish posted on it.
void TstCounterCommands::displayFollowsTheCounterBill()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    ScreenEnvironment env(engine, kMessages, core::ProgramKind::Quillet);
    // Has to be written before the screen is built, as the display starts when the bill opens.
    writeSettings(env.dir(), "KMonitor=5\r\nKMonitorPort=1\r\n");
    testsupport::PseudoTerminal pty;
    QVERIFY(platform::writeRegistryValue(platform::serialDeviceSetting(2), pty.device()));
    env.db().exec(QStringLiteral("INSERT INTO B_ChuPinType (ID, TName, isMertic) VALUES ('01', '热菜', 0)"));
    env.db().exec(QStringLiteral("INSERT INTO B_ChuPin (C_ID, B_ChuPinTypeAut_ID, C_Name, Unit1, UPrice1, isStop, isMertic) "
                                 "VALUES ('A01', (SELECT Aut_ID FROM B_ChuPinType WHERE ID = '01'), '宫保鸡丁', '份', 12, 0, 0)"));
    {
        // Lives in an inner block, so the screen is destroyed while the terminal and environment
        // still exist and its last output can be read.
        TFrmBasePosBill screen;
        screen.show();
        QApplication::processEvents();
        QCOMPARE(pty.readAll().toHex(), QByteArray::fromHex("1b40").toHex());
        auto* dishes = screen.findChild<frontdesk::TDishPanel*>(QStringLiteral("ChuPin"));
        QVERIFY(dishes && !dishes->keys().isEmpty());
        QTest::mouseClick(dishes->keyButton(0), Qt::LeftButton);
        // One portion at 12 is posted, and the message has the same shape as after a sale, with
        // another last byte.
        QCOMPARE(pty.readAll().toHex(),
                 QByteArray::fromHex("1b400c1b5141" "31322e3030" "0d1b7332").toHex());
        screen.reject();
    }
    // Closing the bill sends nothing more to the display.
    QCOMPARE(pty.readAll(), QByteArray());
    platform::writeRegistryValue(platform::serialDeviceSetting(2), QString());
}

QTEST_MAIN(TstCounterCommands)
#include "tst_countercommands.moc"
