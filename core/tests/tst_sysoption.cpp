/*
 * Checks that system options survive a save and a reload, that a save without a default discount
 * scheme or consumption type is refused, and that the drawer program, the numbering rules and the
 * meal periods keep to their rules. The round trip is driven by a probe table: saveSysOptions
 * writes the probes' values, TZuzOvoPublic::LoadSysOption loads them, and each probe's reader
 * fetches the result for comparison. Tests that need a database run once per engine row and build
 * their own TestCatalog.
 */
#include "core/logic/BillNo.h"
#include "core/logic/Errors.h"
#include "core/logic/Secrets.h"
#include "core/logic/SysOptionStore.h"
#include "core/logic/ZuzOvoPublic.h"

#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/TestCatalog.h"

#include <QtTest>

using namespace core;

namespace {

// A value for each edited column that differs from the seeded one, and where the loaded
// options object shows it.
struct Probe
{
    const char* column;
    // Compared as a QVariant with what the reader returns, so both must have comparable types;
    // flags are therefore written as 0 or 1 and their readers cast to int.
    QVariant written;
    std::function<QVariant(const SysOption&)> loaded;
};

// The dates hang on the day passed in, which the test also hands to LoadSysOption. The option
// period runs from three days before it to a year after, so that day lies inside it.
QList<Probe> probes(const QDate& today)
{
    const QDateTime begin(today.addDays(-3), QTime(0, 0));
    const QDateTime end(today.addYears(1), QTime(0, 0));
    using O = const SysOption&;
    return {
        {"CompanyName", QStringLiteral("一号餐厅"), [](O o) { return o.CompanyName; }},
        {"CompanyTel", "020-1", [](O o) { return o.CompanyTel; }},
        {"CompanyFax", "020-2", [](O o) { return o.CompanyFax; }},
        {"CompanyAddr", QStringLiteral("北路1号"), [](O o) { return o.CompanyAddr; }},
        {"CompanyPostCode", "510000", [](O o) { return o.CompanyPostCode; }},
        {"CompanyFMan", QStringLiteral("张三"), [](O o) { return o.CompanyFMan; }},
        {"CompanyCardNo", "REG-9", [](O o) { return o.CompanyCardNo; }},
        {"CompanyBank", QStringLiteral("银行"), [](O o) { return o.CompanyBank; }},
        {"CompanyBankNo", "6222", [](O o) { return o.CompanyBankNo; }},
        {"CompanyBankAddr", QStringLiteral("南路"), [](O o) { return o.CompanyBankAddr; }},
        {"CompanyRemark", QStringLiteral("第一行\n第二行"), [](O o) { return o.CompanyRemark; }},
        {"DoubleColor", 0x102030, [](O o) { return o.DoubleColor; }},
        {"FooterColor", 0x405060, [](O o) { return o.FooterColor; }},
        {"FixColor", 0x708090, [](O o) { return o.FixColor; }},
        {"RowHeight", 33, [](O o) { return o.RowHeight; }},
        {"DotNum", 3, [](O o) { return o.DotNum; }},
        {"moLin", QStringLiteral("抹零到角"), [](O o) { return o.moLin; }},
        {"isMulitGoods", 1, [](O o) { return int(o.isMulitGoods); }},
        {"isShenHePrint", 1, [](O o) { return int(o.isShenHePrint); }},
        {"BeginDate", begin, [](O o) { return o.BeginDate; }},
        {"EndDate", end, [](O o) { return o.EndDate; }},
        {"isLog", 0, [](O o) { return int(o.isLog); }},
        {"isPreview", 1, [](O o) { return int(o.isPreview); }},
        {"refreshTime", 45, [](O o) { return o.refreshTime; }},
        {"ShowIcon", 0, [](O o) { return int(o.ShowIcon); }},
        {"PosPY", 0, [](O o) { return int(o.PosPY); }},
        {"DLRefreshTime", 11, [](O o) { return o.DLRefreshTime; }},
        {"CBRefreshTime", 12, [](O o) { return o.CBRefreshTime; }},
        {"buttonWidth", 88, [](O o) { return o.buttonWidth; }},
        {"buttonHeight", 77, [](O o) { return o.buttonHeight; }},
        {"disFAAut_ID", 0, [](O o) { return o.disFAAut_ID; }},   // set from the catalog below
        {"XFAut_ID", 0, [](O o) { return o.XFAut_ID; }},
        {"OrderHour", "2.5", [](O o) { return o.orderHour.toString(); }},
        {"orderOverMinuter", "45", [](O o) { return o.orderOverMinuter.toString(); }},
        {"TCMangerMIRemark", 1, [](O o) { return int(o.TCMangerMIRemark); }},
        {"MangerMIMA", 1, [](O o) { return int(o.MangerMIMA); }},
        {"TCReadCard", 1, [](O o) { return int(o.TCReadCard); }},
        {"isBillMan", 1, [](O o) { return int(o.isBillMan); }},
        {"isCFPrint", 1, [](O o) { return int(o.isCFPrint); }},
        {"isTCYC", 1, [](O o) { return int(o.isTCYC); }},
        {"ZFZHCB", 1, [](O o) { return int(o.ZFZHCB); }},
        {"BFTDL", 1, [](O o) { return int(o.BFTDL); }},
        {"ZDTDL", 1, [](O o) { return int(o.ZDTDL); }},
        {"JYDiscount", 1, [](O o) { return int(o.JYDiscount); }},
        {"GathClass", 1, [](O o) { return int(o.GathClass); }},
        {"isClearRoom", 1, [](O o) { return int(o.isClearRoom); }},
        {"TCWay", QStringLiteral("领位"), [](O o) { return o.TCWay; }},
        {"TicketNum", 4, [](O o) { return o.TicketNum; }},
        {"PosMoney", 0, [](O o) { return int(o.PosMoney); }},
        {"GathLW", 1, [](O o) { return int(o.GathLW); }},
        {"GathMD", 1, [](O o) { return int(o.GathMD); }},
        {"MultChuPin", 1, [](O o) { return int(o.MultChuPin); }},
        {"ReCardNo", 1, [](O o) { return int(o.ReCardNo); }},
        {"RoomTime", 2, [](O o) { return o.RoomTime; }},
        {"RoomMinuter", 15, [](O o) { return o.RoomMinuter; }},
        {"Skin", 4, [](O o) { return o.Skin; }},
        {"OpenBox", QStringLiteral("外部程序"), [](O o) { return o.OpenBox; }},
        {"BoxFile", "/opt/drawer/../drawer/open", [](O o) { return o.BoxFile; }},
        {"readCarLogin", 1, [](O o) { return int(o.readCarLogin); }},
        {"empCardPWD", "KEY-778", [](O o) { return o.empCardPWD; }},
    };
}

QVariant expected(const Probe& p)
{
    // The path comes back cleaned: in /opt/drawer/../drawer/open the .. cancels the first drawer,
    // which leaves /opt/drawer/open.
    if (QByteArray(p.column) == "BoxFile")
        return "/opt/drawer/open";
    if (QByteArray(p.column) == "OrderHour")
        return "2.5";
    return p.written;
}

} // namespace

class TstSysOption : public QObject
{
    Q_OBJECT
private slots:
    void everyOptionReadBack_data() { testsupport::engineRows(); }
    void everyOptionReadBack();
    void defaultsRequired_data() { testsupport::engineRows(); }
    void defaultsRequired();
    void drawerProgram();
    void numberingRuleUsed_data() { testsupport::engineRows(); }
    void numberingRuleUsed();
    void mealPeriods_data() { testsupport::engineRows(); }
    void mealPeriods();
};

// Writes a probe value to each edited column in one save and compares what a newly made options
// holder loads. The size check against editedOptionColumns fails as soon as a column is added
// without a probe.
void TstSysOption::everyOptionReadBack()
{
    QFETCH(QString, engine);
    // Comes before the catalog is built, so nothing is set up for an engine that is skipped.
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    const testsupport::ProgramFolderFixture folder(cat.programDir());
    Db& db = cat.db();
    const qint64 scheme = db.insert("INSERT INTO disFA (disName, disCount) VALUES ('九折', 0.9) RETURNING Aut_ID");
    const qint64 way = db.insert("INSERT INTO B_XF (X_ID, XWay) VALUES ('09', '包厢') RETURNING Aut_ID");

    const QDate today = QDate::currentDate();
    QList<Probe> list = probes(today);
    QVariantHash values;
    // By reference, because the comparison further down reads written from this same list. With a
    // copy the two keys would be saved correctly but still be expected as 0.
    for (Probe& p : list) {
        if (QByteArray(p.column) == "disFAAut_ID")
            p.written = scheme;
        if (QByteArray(p.column) == "XFAut_ID")
            p.written = way;
        values.insert(QString::fromLatin1(p.column), p.written);
    }
    // Every column the screen edits has its probe here.
    QCOMPARE(qsizetype(list.size()), qsizetype(editedOptionColumns().size()));
    saveSysOptions(db, values, {});

    TZuzOvoPublic pub(ProgramKind::Corvane);
    pub.setDb(&db);
    pub.LoadSysOption(today);
    for (const Probe& p : list)
        QVERIFY2(p.loaded(pub.option) == expected(p),
                 qPrintable(QStringLiteral("%1: %2").arg(p.column, p.loaded(pub.option).toString())));

    // The staff card key is kept sealed; the screen reads it opened again.
    const QString key = db.scalar("SELECT empCardPWD FROM S_Option").toString();
    // Read by plain SQL on purpose, since both LoadSysOption and readOptionValues hand the key out
    // opened.
    QVERIFY(isSealedSecret(key));
    const QVariantHash back = readOptionValues(db);
    QCOMPARE(back.value("empCardPWD").toString(), QStringLiteral("KEY-778"));
    QCOMPARE(back.value("CompanyRemark").toString(), QStringLiteral("第一行\n第二行"));
    QCOMPARE(back.value("XFAut_ID").toLongLong(), way);

    // Only the screen's own columns are written.
    QVERIFY_THROWS_EXCEPTION(DbError, saveSysOptions(db, {{"disFAAut_ID", scheme}, {"XFAut_ID", way}, {"L_ID", "x"}}, {}));
}

// A save needs both defaults. The test tries it without each in turn, then checks that
// posDefaultsPresent judges the stored row by the same rule.
void TstSysOption::defaultsRequired()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    QVERIFY(posDefaultsPresent(db));
    // Turns a save into the number of the message it was refused with, or an empty string when it
    // went through. Exceptions other than UserError pass on and fail the test.
    const auto number = [&](const QVariantHash& v) {
        try {
            saveSysOptions(db, v, {});
        } catch (const UserError& e) {
            return e.messageNumber();
        }
        return QString();
    };
    // A null key counts as not set, and in the next case so does 0. Each case sets the other key
    // to 1, so the number tells which default was missed.
    QCOMPARE(number({{"disFAAut_ID", QVariant()}, {"XFAut_ID", 1}, {"CompanyName", "x"}}), QStringLiteral("1145"));
    QCOMPARE(number({{"disFAAut_ID", 1}, {"XFAut_ID", 0}, {"CompanyName", "x"}}), QStringLiteral("1146"));
    // Both refused saves also carried a company name, so this shows that a refusal leaves the
    // other columns alone too.
    QVERIFY(db.scalar("SELECT CompanyName FROM S_Option").toString() != "x");

    db.exec("UPDATE S_Option SET XFAut_ID = 0");
    QVERIFY(!posDefaultsPresent(db));
    db.exec("UPDATE S_Option SET XFAut_ID = NULL");
    QVERIFY(!posDefaultsPresent(db));
}

// checkedBoxFile normalises or refuses the configured path, and startBoxFile runs it. The program
// is started as one file name with no shell in between, which the script's odd name puts to the
// test.
void TstSysOption::drawerProgram()
{
    QCOMPARE(checkedBoxFile(""), QString());
    QCOMPARE(checkedBoxFile(" /usr/bin//x "), QStringLiteral("/usr/bin/x"));
    // None of these starts with a slash, so neither a relative name nor a shell command line gets
    // through as a path.
    for (const char* bad : {"open.sh", "bin/open", "sh -c 'rm -rf /'", "$(reboot)"})
        QVERIFY_THROWS_EXCEPTION(UserError, checkedBoxFile(QString::fromLatin1(bad)));
    QVERIFY(!startBoxFile("true"));                    // a name is not looked up anywhere
    QVERIFY(!startBoxFile("/nonexistent/drawer"));
    QTemporaryDir dir;
    const QString marker = dir.filePath("ran");
    const QString script = dir.filePath("open drawer; touch x");   // a name a shell would split
    QFile f(script);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
    // Flushes the script and gives up the write handle; Linux will not execute a file that is
    // still open for writing.
    f.close();
    QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(startBoxFile(script));
    // Polls, because the script runs as a separate process and may not have reached its touch when
    // startBoxFile returns.
    QTRY_VERIFY(QFile::exists(marker));
    QVERIFY(!QFile::exists(dir.filePath("x")));
}

void TstSysOption::numberingRuleUsed()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 id = db.scalar("SELECT Aut_ID FROM D_BID WHERE BillType = 'XFMaster'").toLongLong();
    // isDate without isYear gives month and day only, and LastID is the last number handed out, so
    // the next bill gets 42.
    QVariantHash rule{{"Aut_ID", id}, {"Prex", "AB"}, {"isYear", 0}, {"isDate", 1}, {"isOperator", 1},
                      {"iLen", 3}, {"LastID", 41}, {"isPerDate", 0}, {"isUse", 1}};
    saveSysOptions(db, {{"disFAAut_ID", 1}, {"XFAut_ID", 1}}, {rule});

    BillNoContext ctx;
    ctx.U_ID = 7;
    ctx.site = BillNoSite::FrontDesk;
    ctx.today = QDate(2024, 3, 5);
    // AB is the prefix, 7 the operator, 0305 the fifth of March, and 042 is 41 + 1 padded to the
    // three digits of iLen.
    QCOMPARE(GetBillNo(db, "XFMaster", "BNo", 1, ctx), QStringLiteral("AB70305042"));

    // Only the columns named here change. Prex, iLen and the counter keep their stored values,
    // which the next number relies on.
    rule = {{"Aut_ID", id}, {"isUse", 0}, {"isOperator", 0}, {"isDate", 0}, {"BillCaption", QStringLiteral("点单")}};
    saveSysOptions(db, {{"disFAAut_ID", 1}, {"XFAut_ID", 1}}, {rule});
    QCOMPARE(db.scalar("SELECT BillCaption FROM D_BID WHERE Aut_ID = :i", {{":i", id}}).toString(), QStringLiteral("点单"));
    // Bills are numbered even with their rule off.
    QCOMPARE(GetBillNo(db, "XFMaster", "BNo", 1, ctx), QStringLiteral("AB043"));
    QVERIFY_THROWS_EXCEPTION(DbError, saveSysOptions(db, {{"disFAAut_ID", 1}, {"XFAut_ID", 1}},
                                                     {{{"Aut_ID", id}, {"uDate", "x"}}}));
}

void TstSysOption::mealPeriods()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog cat(engine);
    Db& db = cat.db();
    const qint64 id = AddMealPeriod(db);
    saveMealPeriod(db, id, {{"B_Name", QStringLiteral("午市")}, {"BeginDate", "11:30"}, {"EndDate", "14:00"}, {"B_Type", QStringLiteral("次日")}});
    const Rows rows = core::mealPeriodRows(db);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(parseDbDateTime(rows[0].value("BeginDate")).time(), QTime(11, 30));
    QCOMPARE(parseDbDateTime(rows[0].value("EndDate")).time(), QTime(14, 0));
    QCOMPARE(rows[0].text("B_Type"), QStringLiteral("次日"));
    // B_Type takes only certain words: 次日 was accepted above, 明天 is not. The next line does the
    // same for a begin time that is no clock time.
    QVERIFY_THROWS_EXCEPTION(UserError, saveMealPeriod(db, id, {{"B_Type", QStringLiteral("明天")}}));
    QVERIFY_THROWS_EXCEPTION(UserError, saveMealPeriod(db, id, {{"BeginDate", "noon"}}));
    deleteMealPeriod(db, id);
    QVERIFY(core::mealPeriodRows(db).isEmpty());
}

QTEST_GUILESS_MAIN(TstSysOption)
#include "tst_sysoption.moc"
