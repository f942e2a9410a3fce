/*
 * Exercises the report centre's logic against a test database: the report tree, statements with a
 * date range, panel filters, chart fields, saved settings and trial runs. Tests that touch the
 * database run per engine row, skip when that engine is not to be used, and build a TestCatalog of
 * their own, so they share no state and may run in any order. The panel filter tests need no
 * database: they build a small grid in memory, turn hints into a filter and look at the rows that
 * survive. Expected texts are compared whole, so changing a separator in a helper changes the
 * expectations too.
 */
#include "core/logic/Errors.h"
#include "reports/logic/ReportCentre.h"
#include "reports/logic/ReportSettings.h"
#include "reports/tests/SalesFixture.h"
#include "testsupport/TestCatalog.h"

#include <QTest>

using namespace reports;
using namespace reports_test;
using core::Db;
using core::GridRows;
using testsupport::TestCatalog;

namespace {

// Writes the row straight into the table, past the checks of saveReportDef, so a test can set up
// codes in whatever order it likes.
void addReport(Db& db, const QString& id, const QString& name, bool isFrm = false, const QString& sql = {})
{
    db.insertRow(QStringLiteral("RepCenter"), {{QStringLiteral("ID"), id},
                                               {QStringLiteral("RName"), name},
                                               {QStringLiteral("isFrm"), isFrm ? 1 : 0},
                                               {QStringLiteral("SQL"), sql}});
}

// Prints two levels only: top nodes are parted by blanks, and children stand in brackets parted by
// commas. A top node without children shows its bare name, so an empty category and a report at
// the top look alike.
QString treeText(const ReportTree& t)
{
    QStringList parts;
    for (const ReportTreeNode& n : t.top) {
        QString s = n.RName;
        if (!n.children.isEmpty()) {
            QStringList kids;
            for (const ReportTreeNode& c : n.children)
                kids << c.RName;
            s += QLatin1Char('(') + kids.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        parts << s;
    }
    return parts.join(QLatin1Char(' '));
}

// Lays the rows end to end in one flat cell list. The cell of row r and column c is found at r *
// fields.size() + c, so a row must hold as many values as there are fields or the later rows
// shift.
GridRows rowsOf(const QStringList& fields, const QList<QVariantList>& rows)
{
    GridRows g;
    g.fields = fields;
    for (const QVariantList& r : rows) {
        // Appends the row's values one by one, not the row as a single nested value.
        g.cells += r;
        ++g.rows;
    }
    return g;
}

} // namespace

// QtTest pairs a slot with the one of the same name ending in _data and runs it once per row added
// there. badHintIsRefused has no data slot and runs once.
class TstReportCentre : public QObject
{
    Q_OBJECT
private slots:
    void tree_data() { testsupport::engineRows(); }
    void tree();
    void seededPagesOpen_data() { testsupport::engineRows(); }
    void seededPagesOpen();
    void statementWithAndWithoutRange_data() { testsupport::engineRows(); }
    void statementWithAndWithoutRange();
    void panelFilter_data();
    void panelFilter();
    void badHintIsRefused();
    void chartFieldsAndBillNumber_data() { testsupport::engineRows(); }
    void chartFieldsAndBillNumber();
    void settingsCarryTheirPanel_data() { testsupport::engineRows(); }
    void settingsCarryTheirPanel();
    void trialChangesNothing_data() { testsupport::engineRows(); }
    void trialChangesNothing();
};

void TstReportCentre::tree()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    // The catalog comes with seeded reports, which would mix with the codes below.
    db.exec(QStringLiteral("DELETE FROM RepCenter"));
    QVERIFY(loadReportTree(db, QStringLiteral("05")).top.isEmpty());
    // Key 0 stands for no report at all; seededPagesOpen relies on that when it tests firstReport
    // for truth.
    QCOMPARE(loadReportTree(db, QStringLiteral("05")).firstReport, qint64(0));

    addReport(db, QStringLiteral("0501"), QStringLiteral("无类别报表"));   // written before its category
    addReport(db, QStringLiteral("05"), QStringLiteral("类别"));
    addReport(db, QStringLiteral("0502"), QStringLiteral("固定"), true);
    addReport(db, QStringLiteral("0503"), QStringLiteral("普通"));
    addReport(db, QStringLiteral("06"), QStringLiteral("空类别"));
    addReport(db, QStringLiteral("5_01"), QStringLiteral("别的分支"));      // "_" is no wildcard
    const ReportTree t = loadReportTree(db, QStringLiteral("05"));
    // "0501" sorts after "05": the category comes first in code order.
    QCOMPARE(treeText(t), QStringLiteral("类别(无类别报表,固定,普通)"));
    // The first report is the first one that can be opened, so the category "05" is passed over
    // and "0501" is taken.
    QCOMPARE(readReportByKey(db, t.firstReport)->ID, QStringLiteral("0501"));

    addReport(db, QStringLiteral("0099"), QStringLiteral("最先"), true);
    const ReportTree all = loadReportTree(db, QString());
    // Code order is 0099, 05, 0501, 0502, 0503, 06, 5_01. A report goes under the last category
    // before it, whatever its own prefix: "5_01" lands under "06", while "0099" has no category
    // before it and stays at the top.
    QCOMPARE(treeText(all), QStringLiteral("最先 类别(无类别报表,固定,普通) 空类别(别的分支)"));
    const auto first = readReportByKey(db, all.firstReport);
    // A report with isFrm set counts as a first report as well.
    QVERIFY(first && first->isFrm);
    // With this prefix no category is loaded, so "5_01" itself becomes the single top node.
    QCOMPARE(loadReportTree(db, QStringLiteral("5_")).top.size(), 1);
}

void TstReportCentre::seededPagesOpen()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    // One bill inside the March period below gives the seeded reports something to find.
    addBill(db, {QStringLiteral("B1"), QDateTime(QDate(2026, 3, 1), QTime(12, 0)), QDateTime(QDate(2026, 3, 1), QTime(13, 0))});
    const ReportPeriod p = reportPeriod(QDate(2026, 3, 1), QStringLiteral("00:00:00"), QDate(2026, 3, 31), QStringLiteral("23:59:59"));
    for (const ReportPage& page : reportPages()) {
        const ReportTree t = loadReportTree(db, QString::fromLatin1(page.prefix));
        // A page whose prefix matches no report fails here, with the page's class name as the
        // message.
        QVERIFY2(t.firstReport, page.className);
    }
    // Every seeded SQL report runs on this engine.
    for (const ReportDef& d : loadReportDefs(db)) {
        // The period is handed over only for definitions marked isDate. A definition without a
        // statement gives nothing back and is passed over.
        const auto st = queryReportStatement(d, d.isDate ? std::optional(p) : std::nullopt);
        if (!st)
            continue;
        const GridRows rows = core::readGridRows(db, st->sql, st->params);
        // Row counts are fixed for two reports only: the single bill shows up in 0201 and leaves
        // 0301 empty. The others just have to run.
        if (d.ID == QLatin1String("0201"))
            QCOMPARE(rows.rows, 1);
        if (d.ID == QLatin1String("0301"))
            QCOMPARE(rows.rows, 0);
    }
}

void TstReportCentre::statementWithAndWithoutRange()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    // The two bills sit one second apart on either side of midnight: 23:59:59 on 1 March must be
    // inside the day, 00:00:00 on 2 March outside.
    addBill(db, {QStringLiteral("IN"), QDateTime(QDate(2026, 3, 1), QTime(10, 0)), QDateTime(QDate(2026, 3, 1), QTime(23, 59, 59))});
    addBill(db, {QStringLiteral("OUT"), QDateTime(QDate(2026, 3, 1), QTime(10, 0)), QDateTime(QDate(2026, 3, 2), QTime(0, 0))});
    ReportDef d;
    d.RName = QStringLiteral("账单");
    d.SQL = QStringLiteral("SELECT m.BNo, COUNT(*) AS n FROM XFMaster m");
    // Grouping and ordering are kept apart from the SQL, so a date condition can go in front of
    // them, where the SQL grammar wants it.
    d.GroupBy = QStringLiteral("GROUP BY m.BNo");
    d.orderBy = QStringLiteral("ORDER BY m.BNo");
    d.DateField = QStringLiteral("m.GathDate");

    const auto none = queryReportStatement(d, std::nullopt);
    QVERIFY(none);
    // Without a range the three parts are joined by single blanks, and DateField is left unused.
    QCOMPARE(none->sql, QStringLiteral("SELECT m.BNo, COUNT(*) AS n FROM XFMaster m GROUP BY m.BNo ORDER BY m.BNo"));
    QVERIFY(none->params.isEmpty());
    QCOMPARE(core::readGridRows(db, none->sql).rows, 2);

    // The end of the period is inclusive, so a last time of 23:59:59 covers the whole day.
    const ReportPeriod day = reportPeriod(QDate(2026, 3, 1), QStringLiteral("00:00:00"), QDate(2026, 3, 1), QStringLiteral("23:59:59"));
    const auto ranged = queryReportStatement(d, day);
    const GridRows rows = core::readGridRows(db, ranged->sql, ranged->params);
    QCOMPARE(rows.rows, 1);
    QCOMPARE(billNumberAt(rows, 0), QStringLiteral("IN"));

    // DateField becomes part of the statement's text and cannot be bound as a parameter, so an
    // expression in place of a column name is refused.
    d.DateField = QStringLiteral("m.GathDate >= m.GathDate OR 1");
    QVERIFY_THROWS_EXCEPTION(core::UserError, queryReportStatement(d, day));
    d.SQL = QStringLiteral("   ");
    // The bad DateField is still set, yet nothing is thrown: a blank statement is recognised
    // before the date field is looked at.
    QVERIFY(!queryReportStatement(d, day));
    // The times are checked when the period is built, before there is a statement.
    QVERIFY_THROWS_EXCEPTION(core::UserError, reportPeriod(QDate(2026, 3, 1), QStringLiteral("00:00:00' OR '1'='1"),
                                                           QDate(2026, 3, 1), QStringLiteral("23:59:59")));
}

// A hint holds the condition before the bracket 【 and the label after it. A condition that applies
// adds its label and shown text to the description; when none applies, the description is a single
// blank.
void TstReportCentre::panelFilter_data()
{
    QTest::addColumn<int>("controlType");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("kept");          // the codes left, joined
    QTest::addColumn<QString>("description");
    const QString none = QStringLiteral(" ");
    // Text is matched anywhere in the column and without regard to case: "li" finds "Li Lei" and
    // "O'Brien Li".
    QTest::newRow("text within the column") << 1 << "Name like【名称" << QVariant("li") << "A,C" << " 名称【li】 ";
    // The quote and percent sign after "like" in the hint are dropped, while a quote inside the
    // value is matched as an ordinary character.
    QTest::newRow("text with a quote") << 1 << "Name like '%【名称" << QVariant("O'B") << "C" << " 名称【O'B】 ";
    QTest::newRow("empty text") << 1 << "Name like【名称" << QVariant("") << "A,B,C,D" << " ";
    // The table alias is cut off, since the result's column is called just Guests. Numbers 4 and 6
    // pass, 2 and 3 do not.
    QTest::newRow("number") << 2 << "m.Guests >=【人数" << QVariant("4") << "B,D" << " 人数【4】 ";
    // All four rows would pass >= 0 anyway; it is the blank description that shows no condition
    // was added.
    QTest::newRow("number 0 adds nothing") << 2 << "Guests >=【人数" << QVariant("0") << "A,B,C,D" << " ";
    // B, at midnight exactly, passes; D has no date and drops out.
    QTest::newRow("date") << 3 << "Paid >= '【日期" << QVariant(QDate(2026, 3, 2)) << "B,C" << " 日期【】 ";
    QTest::newRow("no date") << 3 << "Paid >=【日期" << QVariant() << "A,B,C,D" << " ";
    QTest::newRow("lookup key 1 never matches 10") << 4 << "Way =【方式" << QVariant(1) << "A" << " 方式【】 ";
    QTest::newRow("lookup nothing chosen") << 4 << "Way =【方式" << QVariant() << "A,B,C,D" << " ";
    // Under "like" the key is compared as text, so 1 finds both 1 and 10.
    QTest::newRow("lookup under a like") << 4 << "Way like【方式" << QVariant(1) << "A,B" << " 方式【】 ";
    QTest::newRow("check box ticked") << 5 << "Finished =【结账" << QVariant(1) << "A,C" << " 结账【】 ";
    // Unlike a number 0, a 0 from a check box is a real condition. D, whose value is null, does
    // not count as 0 and is dropped.
    QTest::newRow("check box untouched filters 0") << 5 << "Finished =【结账" << QVariant(0) << "B" << " 结账【】 ";
}

void TstReportCentre::panelFilter()
{
    QFETCH(int, controlType);
    QFETCH(QString, hint);
    QFETCH(QVariant, value);
    QFETCH(QString, kept);
    QFETCH(QString, description);
    const GridRows rows = rowsOf({QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Guests"),
                                  QStringLiteral("Paid"), QStringLiteral("Way"), QStringLiteral("Finished")},
                                 {{"A", "Li Lei", 2, QDateTime(QDate(2026, 3, 1), QTime(9, 0)), 1, 1},
                                  {"B", "Han Mei", 4, QDateTime(QDate(2026, 3, 2), QTime(0, 0)), 10, 0},
                                  {"C", "O'Brien Li", 3, QDateTime(QDate(2026, 3, 3), QTime(9, 0)), 20, 1},
                                  {"D", "Zhang", 6, QVariant(), 2, QVariant()}});
    PanelInput in{controlType, hint, value, QString()};
    // Only text and number inputs get a shown text here, which is why the date, lookup and check
    // box cases expect empty brackets.
    if (controlType <= 2)
        in.shown = value.toString();
    const PanelFilter f = buildPanelFilter({in});
    QCOMPARE(f.description, description);
    const GridRows out = applyPanelFilter(rows, f);
    QStringList codes;
    // Takes the first column, Code, of each remaining row.
    for (int r = 0; r < out.rows; ++r)
        codes << out.cells[r * out.fields.size()].toString();
    QCOMPARE(codes.join(QLatin1Char(',')), kept);
}

void TstReportCentre::badHintIsRefused()
{
    // Anything beyond a column and an operator before the bracket is refused while the filter is
    // built.
    QVERIFY_THROWS_EXCEPTION(core::UserError,
                             buildPanelFilter({{1, QStringLiteral("Name = 1; DROP TABLE XFMaster --【名称"), QStringLiteral("x"), {}}}));
    // A column the result lacks is refused rather than filtering everything away.
    const PanelFilter f = buildPanelFilter({{5, QStringLiteral("isGone =【已删"), 0, {}}});
    // Building the filter succeeds because no columns are known yet; the refusal comes when it
    // meets the rows. The 0 of a check box matters here, as it leaves a condition to be checked.
    QVERIFY_THROWS_EXCEPTION(core::UserError, applyPanelFilter(rowsOf({QStringLiteral("Code")}, {{"A"}}), f));
}

void TstReportCentre::chartFieldsAndBillNumber()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    const ChartFields f = LoadChartFields(cat.db(), QStringLiteral("RepPayWay"));
    QCOMPARE(f.x.size(), 1);
    QCOMPARE(f.x.first().field, QStringLiteral("PName"));
    QCOMPARE(f.y.size(), 2);
    QCOMPARE(f.y.last().caption, QStringLiteral("金额"));
    // An empty report code yields empty chart fields, not an error.
    QVERIFY(LoadChartFields(cat.db(), QString()).x.isEmpty());

    // The bill column is found whatever its case, here "bno" beside BNo elsewhere, and its value
    // is trimmed. An empty value, a row past the end and a missing column all give an empty text.
    const GridRows withBill = rowsOf({QStringLiteral("bno"), QStringLiteral("Total")}, {{" B7 ", 1}, {"", 2}});
    QCOMPARE(billNumberAt(withBill, 0), QStringLiteral("B7"));
    QCOMPARE(billNumberAt(withBill, 1), QString());
    QCOMPARE(billNumberAt(withBill, 2), QString());
    QCOMPARE(billNumberAt(rowsOf({QStringLiteral("Total")}, {{1}}), 0), QString());
}

void TstReportCentre::settingsCarryTheirPanel()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    ReportDef d;
    d.ID = QStringLiteral("0250");
    d.RName = QStringLiteral("新报表");
    d.SQL = QStringLiteral("SELECT BNo FROM XFMaster");
    // Keeping the returned key makes the later saves update this report instead of adding another.
    d.Aut_ID = saveReportDef(db, d);
    ReportQueryRow q;
    q.ID = d.ID;
    q.SOrder = 1;
    q.ControlType = 1;
    q.LName = QStringLiteral("单号");
    q.Hint = QStringLiteral("BNo like【单号");
    saveReportQueryRow(db, q);

    // The lambda is called on the spot so that several statements fit into the one expression the
    // macro checks.
    QVERIFY_THROWS_EXCEPTION(core::UserError, [&] {
        ReportQueryRow bad = q;
        bad.Hint = QStringLiteral("BNo = 1 OR 1 = 1【单号");
        saveReportQueryRow(db, bad);
    }());
    QVERIFY_THROWS_EXCEPTION(core::UserError, [&] {
        ReportQueryRow lookup = q;
        lookup.ControlType = 4;
        lookup.Hint = QStringLiteral("P_ID =【方式");
        lookup.fTableName = QStringLiteral("B_PayWay");
        lookup.fKeyField = QStringLiteral("P_ID");
        // The lookup's columns are checked against the database when the row is saved, so a
        // missing one is refused now and not when the panel opens.
        lookup.fListField = QStringLiteral("NoSuchColumn");
        saveReportQueryRow(db, lookup);
    }());
    QCOMPARE(loadReportQueryRows(db, d.ID).size(), 1);

    // A code taken by another report is refused and moves nothing.
    ReportDef clash = d;
    // The copy keeps the key of 0250, so this is an attempt to rename it to a seeded report's
    // code.
    clash.ID = QStringLiteral("0201");
    QVERIFY_THROWS_EXCEPTION(core::UserError, saveReportDef(db, clash));
    QCOMPARE(loadReportQueryRows(db, d.ID).size(), 1);

    d.ID = QStringLiteral("0260");
    d.RName = QStringLiteral("改名");
    // Getting the same key back shows an update. Panel rows refer to their report by code, so the
    // save has to move them from 0250 to 0260.
    QCOMPARE(saveReportDef(db, d), d.Aut_ID);
    QCOMPARE(loadReportQueryRows(db, QStringLiteral("0250")).size(), 0);
    QCOMPARE(loadReportQueryRows(db, QStringLiteral("0260")).size(), 1);
    QCOMPARE(readReportById(db, QStringLiteral("0260"))->RName, QStringLiteral("改名"));

    deleteReportDef(db, d.Aut_ID);
    QVERIFY(!readReportById(db, QStringLiteral("0260")));
    // Counts in the table itself, so panel rows left behind without their report would be noticed.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM RepQuery WHERE ID = '0260'")).toInt(), 0);
    QCOMPARE(loadReportQueryRows(db, QStringLiteral("0201")).size(), 3);   // the others stay
}

void TstReportCentre::trialChangesNothing()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const int before = db.scalar(QStringLiteral("SELECT COUNT(*) FROM RepCenter")).toInt();
    QCOMPARE(trialReportSql(db, QStringLiteral("SELECT ID, RName FROM RepCenter")).rows, before);
    // An engine may refuse the write or run it and have it undone; both are accepted, and the
    // counts below decide. An exception of another type would still fail the test.
    try {
        trialReportSql(db, QStringLiteral("UPDATE RepCenter SET RName = 'x'"));
    } catch (const core::DbError&) {
    }
    try {
        trialReportSql(db, QStringLiteral("DELETE FROM RepCenter"));
    } catch (const core::DbError&) {
    }
    // The count would reveal the deletion, the search for 'x' the update.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM RepCenter")).toInt(), before);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM RepCenter WHERE RName = 'x'")).toInt(), 0);
    QVERIFY_THROWS_EXCEPTION(core::DbError, trialReportSql(db, QStringLiteral("SELECT nothing FROM nowhere")));
    // The connection writes again afterwards.
    addReport(db, QStringLiteral("0999"), QStringLiteral("之后"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM RepCenter")).toInt(), before + 1);
}

// No window is needed, so a core application is enough. The moc output is included below because
// the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TstReportCentre)
#include "tst_reportcentre.moc"
