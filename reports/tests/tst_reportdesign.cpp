/*
 * Tests the report designer's editing model, in which rows are read into a list, changed or marked
 * deleted in memory, and sent to the catalog by one save. Database tests put three reports in
 * place, edit the list, call SaveReportDefinition or SaveFilterRows, and then compare both the
 * tables and the list, because a save also updates the rows it was given. Refusals are checked for
 * their text and for leaving the tables as they were. Two tests open a second connection to play
 * another station. The required fields and the list filter are tested on rows in memory alone.
 */
#include "core/logic/Errors.h"
#include "reports/logic/ReportDesign.h"
#include "testsupport/TestCatalog.h"

#include <QTest>
#include <thread>

using namespace reports;
using core::Db;
using testsupport::TestCatalog;

namespace {

// Inserts past the designer's checks and returns the generated Aut_ID. The columns the checks
// require are filled all the same, so these rows can be edited and saved later.
qint64 addReport(Db& db, const QString& tag, const QString& rid, const QString& name, const QString& frm)
{
    return db.insertRow(QStringLiteral("S_Rep"),
                        {{QStringLiteral("iTag"), tag}, {QStringLiteral("RID"), rid}, {QStringLiteral("RName"), name},
                         {QStringLiteral("FrmName"), frm}, {QStringLiteral("SQL0"), QStringLiteral("SELECT 1")},
                         {QStringLiteral("isShow"), 1}, {QStringLiteral("iVer3"), 1}},
                        QStringLiteral("Aut_ID"));
}

// The order is fixed at 1, and filterRows counts on it when it expects the next row to get 2.
void addFilter(Db& db, const QString& rid, const QString& field)
{
    db.insertRow(QStringLiteral("S_RepFilter"), {{QStringLiteral("RID"), rid}, {QStringLiteral("iOrder"), 1},
                                                 {QStringLiteral("FieldName"), field}, {QStringLiteral("FieldTitle"), field},
                                                 {QStringLiteral("DataType"), 1}, {QStringLiteral("iWidth"), 100}});
}

// Three stored reports, A and B with a filter row each.
QList<DesignRow> threeReports(Db& db)
{
    // The tests that compare stored() expect just these reports, so the catalog must hold no
    // others in S_Rep.
    addReport(db, QStringLiteral("901"), QStringLiteral("RA"), QStringLiteral("甲"), QStringLiteral("FrmA"));
    addReport(db, QStringLiteral("902"), QStringLiteral("RB"), QStringLiteral("乙"), QStringLiteral("FrmB"));
    addReport(db, QStringLiteral("903"), QStringLiteral("RC"), QStringLiteral("丙"), QStringLiteral("FrmC"));
    addFilter(db, QStringLiteral("RA"), QStringLiteral("fa"));
    addFilter(db, QStringLiteral("RB"), QStringLiteral("fb"));
    // Reads the reports back so that the list carries their keys and the values a later save
    // compares with the table.
    return readReportDesigns(db);
}

// Fills the five fields checkReportDesign demands, so a refusal in a test comes from something
// else, such as a duplicate.
DesignRow newReport(const QString& tag, const QString& rid, const QString& name, const QString& frm)
{
    DesignRow r = newReportRow();
    // The first pair is spelled out to fix the element type; the bare braces after it are
    // converted to that type.
    for (const auto& [c, v] : {std::pair{"iTag", tag}, {"RID", rid}, {"RName", name}, {"FrmName", frm},
                               {"SQL0", QStringLiteral("SELECT 1")}})
        r.set(QString::fromLatin1(c), v);
    return r;
}

// Searches by the current name, so a renamed row is no longer found under its old one. The pointer
// leads into the list and must not be used after rows are appended or removed. Callers use the
// result unchecked and have to ask for a name that is there.
DesignRow* byName(QList<DesignRow>& rows, const QString& name)
{
    for (DesignRow& r : rows)
        if (r.text(QStringLiteral("RName")) == name)
            return &r;
    return nullptr;
}

// What the catalog holds: "tag RID name FrmName" per report by key, then the filter fields
// per code.
QString stored(Db& db)
{
    // For the three reports as first written this gives "901 RA 甲 FrmA|902 RB 乙 FrmB|903 RC 丙
    // FrmC|RA:fa|RB:fb". Both queries are ordered, so equal contents give equal texts.
    QStringList out;
    for (const core::Row& r : db.query(QStringLiteral("SELECT iTag, RID, RName, FrmName FROM S_Rep ORDER BY Aut_ID")))
        out << QStringList{r.text(QStringLiteral("iTag")), r.text(QStringLiteral("RID")), r.text(QStringLiteral("RName")),
                           r.text(QStringLiteral("FrmName"))}
                   .join(QLatin1Char(' '));
    for (const core::Row& r : db.query(QStringLiteral("SELECT RID, FieldName FROM S_RepFilter ORDER BY RID, FieldName")))
        out << r.text(QStringLiteral("RID")) + QLatin1Char(':') + r.text(QStringLiteral("FieldName"));
    return out.join(QLatin1Char('|'));
}

} // namespace

// Data slots with a body here run their test once per engine. refusedSaveWritesNothing and
// filterRows cross the engines with cases of their own, and the slots without an engine column
// need no database.
class TstReportDesign : public QObject
{
    Q_OBJECT
private slots:
    void requiredFieldsInOrder_data();
    void requiredFieldsInOrder();
    void pendingRowsGoTogether_data() { testsupport::engineRows(); }
    void pendingRowsGoTogether();
    void refusedSaveWritesNothing_data();
    void refusedSaveWritesNothing();
    void secondStationWaitsForTheFirst_data() { testsupport::engineRows(); }
    void secondStationWaitsForTheFirst();
    void changedMeanwhileIsRefused_data() { testsupport::engineRows(); }
    void changedMeanwhileIsRefused();
    void filterRows_data();
    void filterRows();
    void listFilter();
};

// Fields are checked in the order iTag, RID, RName, FrmName, SQL0, and the message names the first
// one missing, whatever is filled after it.
void TstReportDesign::requiredFieldsInOrder_data()
{
    QTest::addColumn<QStringList>("filled");
    QTest::addColumn<QString>("message");
    QTest::newRow("all empty") << QStringList{} << QStringLiteral("tag不能为空！");
    // A filled last field does not change which one is named first.
    QTest::newRow("only SQL") << QStringList{"SQL0"} << QStringLiteral("tag不能为空！");
    QTest::newRow("tag") << QStringList{"iTag"} << QStringLiteral("编号不能为空！");
    QTest::newRow("tag, code") << QStringList{"iTag", "RID"} << QStringLiteral("报表名称不能为空！");
    QTest::newRow("up to name") << QStringList{"iTag", "RID", "RName", "SQL0"} << QStringLiteral("窗体名称不能为空！");
    QTest::newRow("no SQL") << QStringList{"iTag", "RID", "RName", "FrmName"} << QStringLiteral("SQL内容不能为空！");
    // The blank at the end of the name is a mark for this test: the field gets blanks as its
    // value.
    QTest::newRow("blank SQL") << QStringList{"iTag", "RID", "RName", "FrmName", "SQL0 "} << QStringLiteral("SQL内容不能为空！");
    QTest::newRow("complete") << QStringList{"iTag", "RID", "RName", "FrmName", "SQL0"} << QString();
}

void TstReportDesign::requiredFieldsInOrder()
{
    QFETCH(QStringList, filled);
    QFETCH(QString, message);
    DesignRow row = newReportRow();
    // Trimming removes the mark to get the column name. Three blanks must count as empty, while
    // "1" is good enough for any of the five fields.
    for (const QString& f : filled)
        row.set(f.trimmed(), f.endsWith(QLatin1Char(' ')) ? QStringLiteral("   ") : QStringLiteral("1"));
    // Stays empty when nothing is thrown, which is what the complete row expects.
    QString refused;
    try {
        checkReportDesign(row);
    } catch (const core::UserError& e) {
        refused = e.text();
    }
    QCOMPARE(refused, message);
}

// A change, a new report and a deletion are sent at once; a moved code takes its filter
// rows, even when two reports swap codes; a deleted report's filter rows go with it; the
// texts a report is found by are stored without blanks around them.
void TstReportDesign::pendingRowsGoTogether()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    QList<DesignRow> rows = threeReports(db);
    // 甲 goes from RA to RB and 乙 from RB to RA. Moved one after the other without care, both sets
    // of filter rows would meet under one code and could no longer be told apart.
    byName(rows, QStringLiteral("甲"))->set(QStringLiteral("RID"), QStringLiteral("RB"));
    byName(rows, QStringLiteral("乙"))->set(QStringLiteral("RID"), QStringLiteral("RA"));
    // The rename comes last because byName would not find this row as 乙 any more.
    byName(rows, QStringLiteral("乙"))->set(QStringLiteral("RName"), QStringLiteral("乙二"));
    DesignRow* gone = byName(rows, QStringLiteral("丙"));
    // Deleting only marks the row; it stays in the list until the save has removed it from the
    // table.
    gone->state = DesignRow::State::Deleted;
    // threeReports gives RC no filter row, so one is added here for the deletion to take along.
    addFilter(db, QStringLiteral("RC"), QStringLiteral("fc"));
    DesignRow fresh = newReportRow();
    // The blanks around 904 and after FrmD are deliberate and must be gone once stored. Values are
    // read as UTF-8 because a name is Chinese; the column names are plain ASCII.
    for (const auto& [c, v] : {std::pair{"iTag", " 904 "}, {"RID", "RD"}, {"RName", "丁"}, {"FrmName", "FrmD "}, {"SQL0", "SELECT 2"}})
        fresh.set(QString::fromLatin1(c), QString::fromUtf8(v));
    fresh.set(QStringLiteral("iVer3"), 1);
    rows.append(fresh);

    SaveReportDefinition(db, rows);
    // Field fa followed 甲 to RB and fb followed 乙 to RA. Report 903 and its fc are gone, and 904
    // is stored without its blanks.
    QCOMPARE(stored(db), QStringLiteral("901 RB 甲 FrmA|902 RA 乙二 FrmB|904 RD 丁 FrmD|RA:fb|RB:fa"));
    // Three rows and a new one, less the deleted one, which the save takes out of the list.
    QCOMPARE(rows.size(), 3);
    for (const DesignRow& r : rows)
        QVERIFY(!r.isPending());
    // The new row receives its generated key, without which the next save could not tell it from
    // one still to be inserted.
    QVERIFY(rows.last().key > 0);
    QCOMPARE(db.scalar(QStringLiteral("SELECT iVer3 FROM S_Rep WHERE Aut_ID = :k"), {{":k", rows.last().key}}).toInt(), 1);
    // Saved again as they are, they send nothing and change nothing.
    SaveReportDefinition(db, rows);
    QCOMPARE(readReportDesigns(db).size(), 3);
}

// Each case spoils one column of 丙, while the other two reports carry good changes. The refusal
// column holds only the beginning of the message.
void TstReportDesign::refusedSaveWritesNothing_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("refusal");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        // With its name empty the report is called by its code RC; the next case still has a name
        // and is called 丙.
        row("another row lacks its name") << "RName" << "" << QStringLiteral("报表“RC”：报表名称不能为空！");
        row("tag that is no number") << "iTag" << "9x" << QStringLiteral("报表“丙”：tag必须是数字！");
        row("tag of a stored report") << "iTag" << "902" << QStringLiteral("tag“902”重复：");
        // RZ is in no table yet: it is the code 甲 takes in this same save. Duplicates are
        // therefore looked for among the pending rows as well as the stored ones.
        row("code of a changed report") << "RID" << "RZ" << QStringLiteral("编号“RZ”重复：");
        row("form name of a stored report") << "FrmName" << "FrmA" << QStringLiteral("窗体名称“FrmA”重复：");
    });
}

// Every pending row is checked, not only the one on screen: a refused one keeps the whole
// save out, the good changes too, and the refusal names the report.
void TstReportDesign::refusedSaveWritesNothing()
{
    QFETCH(QString, engine);
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(QString, refusal);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    QList<DesignRow> rows = threeReports(db);
    const QString before = stored(db);
    // The good changes: 甲 on screen takes a new code, 乙 a condition.
    byName(rows, QStringLiteral("甲"))->set(QStringLiteral("RID"), QStringLiteral("RZ"));
    byName(rows, QStringLiteral("乙"))->set(QStringLiteral("sWhere"), QStringLiteral("1 = 1"));
    byName(rows, QStringLiteral("丙"))->set(column, value);
    // A copy from before the save, to compare the length of the list with.
    const QList<DesignRow> held = rows;
    try {
        SaveReportDefinition(db, rows);
        // Reached only if the save went through, which is a failure in all of these cases.
        QFAIL("saved");
    } catch (const core::UserError& e) {
        QVERIFY2(e.text().startsWith(refusal), qPrintable(e.text()));
    }
    QCOMPARE(stored(db), before);
    QCOMPARE(rows.size(), held.size());
    // The edits stay pending after a refusal, so the user can correct the one report and save
    // again.
    QVERIFY(rows.first().isPending());
}

// A report another station has not committed yet is invisible to a check on a server: the
// second save waits for the first and then finds its tag taken.
void TstReportDesign::secondStationWaitsForTheFirst()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    threeReports(cat.db());
    QString refusal;
    {
        // The outer transaction keeps the first save uncommitted until held.commit(), although
        // SaveReportDefinition has returned.
        core::Transaction held(cat.db());
        QList<DesignRow> mine = {newReport(QStringLiteral("950"), QStringLiteral("RX"), QStringLiteral("戊"), QStringLiteral("FrmX"))};
        SaveReportDefinition(cat.db(), mine);
        // The second save has to run in a thread of its own: it waits for the first, and on this
        // thread the commit would never be reached. It opens its own connection there.
        std::thread other([&] {
            try {
                auto db = cat.openAnother();
                // Code, name and form differ from the first report, so the tag is the only thing
                // the two can clash on.
                QList<DesignRow> theirs = {
                    newReport(QStringLiteral("950"), QStringLiteral("RY"), QStringLiteral("己"), QStringLiteral("FrmY"))};
                SaveReportDefinition(*db, theirs);
                refusal = QStringLiteral("saved");
            } catch (const core::Error& e) {
                refusal = e.text();
            }
        });
        // Gives the other thread time to start its save and run into the wait. Should it be
        // slower, it finds the committed tag and is refused just the same.
        QTest::qWait(300);
        held.commit();
        // The refusal text is written by the other thread and needs no lock, because it is read
        // only after this join.
        other.join();
    }
    QVERIFY2(refusal.startsWith(QStringLiteral("tag“950”重复：")), qPrintable(refusal));
    QCOMPARE(cat.db().scalar(QStringLiteral("SELECT COUNT(*) FROM S_Rep WHERE iTag = '950'")).toInt(), 1);
}

// Another station saved the report after this one read it: nothing is overwritten.
void TstReportDesign::changedMeanwhileIsRefused()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    QList<DesignRow> rows = threeReports(cat.db());
    auto other = cat.openAnother();
    // The other station changes SQL0 while this one edits RName. The save is still a conflict: the
    // row as a whole is compared with what was read, not just the edited column.
    other->exec(QStringLiteral("UPDATE S_Rep SET SQL0 = 'SELECT 9' WHERE RID = 'RA'"));
    byName(rows, QStringLiteral("甲"))->set(QStringLiteral("RName"), QStringLiteral("甲二"));
    QVERIFY_THROWS_EXCEPTION(core::ConflictError, SaveReportDefinition(cat.db(), rows));
    // The old name shows that the refused save left its own change out.
    QCOMPARE(cat.db().scalar(QStringLiteral("SELECT RName FROM S_Rep WHERE RID = 'RA'")).toString(), QStringLiteral("甲"));

    // A deleted filter row that the other station changed stays.
    QList<DesignRow> filters = readFilterDesigns(cat.db(), QStringLiteral("RB"));
    other->exec(QStringLiteral("UPDATE S_RepFilter SET FieldTitle = 'x' WHERE RID = 'RB'"));
    // A deletion is compared with the row as read, just like a change, so a newer title keeps the
    // row alive.
    filters.first().state = DesignRow::State::Deleted;
    QVERIFY_THROWS_EXCEPTION(core::ConflictError, SaveFilterRows(cat.db(), filters));
    QCOMPARE(readFilterDesigns(cat.db(), QStringLiteral("RB")).size(), 1);
}

// Each case sets one column on a new row that is otherwise complete. An empty refusal means the
// row must be saved.
void TstReportDesign::filterRows_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("refusal");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("a text box") << "FieldTitle" << QVariant(QStringLiteral("名称")) << QString();
        row("no field") << "FieldName" << QVariant(QString()) << QStringLiteral("字段不能为空！");
        row("no report code") << "RID" << QVariant(QString()) << QStringLiteral("报表编号不能为空！");
        row("kind 7") << "DataType" << QVariant(7) << QStringLiteral("数类只能是1到6！");
        // Text that is no number gets the same refusal as a number outside 1 to 6.
        row("kind typed as text") << "DataType" << QVariant(QStringLiteral("x")) << QStringLiteral("数类只能是1到6！");
        row("width typed as text") << "iWidth" << QVariant(QStringLiteral("wide")) << QStringLiteral("宽度必须是整数！");
        // Kind 4 takes its choices from another table, so table, key and shown field are required.
        // The new row leaves them empty, and the kind alone is enough to be refused.
        row("lookup without source") << "DataType" << QVariant(4) << QStringLiteral("外表、主键和显键不能为空！");
    });
}

// A new filter row takes the report's code and width 120 after the last row; its checks
// keep a broken row out, and a good one is written with the rows deleted meanwhile.
void TstReportDesign::filterRows()
{
    QFETCH(QString, engine);
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(QString, refusal);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    threeReports(db);
    // The list starts with the single stored filter row, fa at order 1, so the next order is 2.
    QList<DesignRow> rows = readFilterDesigns(db, QStringLiteral("RA"));
    DesignRow fresh = newFilterRow(QStringLiteral("RA"), rows);
    QCOMPARE(fresh.text(QStringLiteral("RID")), QStringLiteral("RA"));
    QCOMPARE(fresh.values.value(QStringLiteral("iWidth")).toInt(), 120);
    QCOMPARE(fresh.values.value(QStringLiteral("iOrder")).toInt(), 2);
    // Set before the case's own column, so that the case without a field can empty it again.
    fresh.set(QStringLiteral("FieldName"), QStringLiteral("Name"));
    fresh.set(column, value);
    // The deletion and the new row go into the same save, so a refusal of the new row must also
    // keep fa from being deleted.
    rows.first().state = DesignRow::State::Deleted;
    rows.append(fresh);
    try {
        SaveFilterRows(db, rows);
        QVERIFY2(refusal.isEmpty(), "saved");
    } catch (const core::UserError& e) {
        // Every text ends with an empty one, so the second condition is needed to catch a good row
        // that was refused.
        QVERIFY2(e.text().endsWith(refusal) && !refusal.isEmpty(), qPrintable(e.text()));
    }
    const QList<DesignRow> after = readFilterDesigns(db, QStringLiteral("RA"));
    // One row is left either way: the new one after a save, the old fa after a refusal.
    QCOMPARE(after.size(), 1);
    QCOMPARE(after.first().text(QStringLiteral("FieldName")), refusal.isEmpty() ? QStringLiteral("Name") : QStringLiteral("fa"));
    if (refusal.isEmpty()) {
        // The save drops the deleted row from the list and gives the new one its key, so the list
        // matches the table without being read again.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().key, after.first().key);
        QCOMPARE(after.first().values.value(QStringLiteral("iWidth")).toInt(), 120);
    }
}

void TstReportDesign::listFilter()
{
    DesignRow proc = newReportRow();
    proc.set(QStringLiteral("iClass"), QStringLiteral("销售"));
    proc.set(QStringLiteral("isProce"), 1);
    // Each row is a copy of the one before with one column changed, so a difference in the outcome
    // comes from that column.
    DesignRow plain = proc;
    plain.set(QStringLiteral("isProce"), 0);
    DesignRow other = plain;
    other.set(QStringLiteral("iClass"), QStringLiteral("库存"));
    // Returns one letter per accepted row: p for the row with isProce set, s for the same class
    // without it, o for the other class.
    auto shown = [&](const QString& cls, bool proceOnly) {
        QString out;
        for (const auto& [name, row] : {std::pair{"p", &proc}, {"s", &plain}, {"o", &other}})
            if (reportListAccepts(*row, cls, proceOnly))
                out += QLatin1String(name);
        return out;
    };
    // An empty class lets any class through.
    QCOMPARE(shown({}, false), QStringLiteral("pso"));
    QCOMPARE(shown({}, true), QStringLiteral("p"));
    QCOMPARE(shown(QStringLiteral("销售"), false), QStringLiteral("ps"));
    // Both conditions must hold: the only row of this class has isProce 0, so nothing is left.
    QCOMPARE(shown(QStringLiteral("库存"), true), QString());
}

QTEST_MAIN(TstReportDesign)
#include "tst_reportdesign.moc"
