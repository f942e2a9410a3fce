/*
 * Checks how TZuzOvoPublic loads the program options and reads its ini files. A typical test
 * builds a fresh catalog, puts a program folder fixture on its directory, changes rows with
 * setOption or SQL, then calls setDb and LoadSysOption and compares the option members. Loading
 * can also write: it moves the accounting period, restores emptied default tables and logs card
 * keys it cannot open, so several tests read the tables or the log back. The program kind decides
 * which of this happens. Tests with an engine column run once per database engine.
 */
#include "core/logic/BillCalc.h"
#include "core/logic/Secrets.h"
#include "core/logic/ZuzOvoPublic.h"
#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/TestCatalog.h"
#include "platform/logic/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using core::Money;
using core::ProgramKind;
using core::TZuzOvoPublic;

class TstOptions : public QObject
{
    Q_OBJECT

private:
    // Sets one column in all rows of S_Option, as there is no WHERE. A column name cannot be bound
    // as a parameter, so it goes through checkedColumn before it enters the SQL text; the value is
    // bound.
    static void setOption(core::Db& db, const QString& column, const QVariant& value)
    {
        db.exec(QStringLiteral("UPDATE S_Option SET %1 = :v").arg(db.checkedColumn(QStringLiteral("S_Option"), column)),
                {{QStringLiteral(":v"), value}});
    }

private slots:
    // Maps the stored wording to the mode number that LoadSysOption also puts into moLinMode.
    // Unknown or empty text must fall back to 0, no rounding, instead of failing.
    void roundingModeFromText_data()
    {
        QTest::addColumn<QString>("moLin");
        QTest::addColumn<int>("mode");
        QTest::newRow("none") << "不抹零" << 0;
        QTest::newRow("round jiao") << "四舍五入到角" << 1;
        QTest::newRow("cut jiao") << "抹零到角" << 2;
        QTest::newRow("round yuan") << "四舍五入到元" << 3;
        QTest::newRow("cut yuan") << "抹零到元" << 4;
        QTest::newRow("unknown") << "随便" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void roundingModeFromText()
    {
        QFETCH(QString, moLin);
        QFETCH(int, mode);
        QCOMPARE(core::roundingMode(moLin), mode);
    }

    // The values reach the object, with the stated replacements of zeros; the front desks
    // leave out what is not theirs.
    void loadCopiesOptions_data()
    {
        // The rows below start with the second column, so engine has to stay the first one:
        // EngineRow supplies its value. The kind travels as an int and is cast back to ProgramKind
        // in the test.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("kind");
        testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
            row("Corvane") << int(ProgramKind::Corvane);
            row("Mesaro") << int(ProgramKind::Mesaro);
            row("Quillet") << int(ProgramKind::Quillet);
        });
    }
    void loadCopiesOptions()
    {
        QFETCH(QString, engine);
        QFETCH(int, kind);
        KALO_SKIP_UNLESS_ENGINE(engine);
        testsupport::TestCatalog cat(engine);
        const testsupport::ProgramFolderFixture folder(cat.programDir());
        core::Db& db = cat.db();
        setOption(db, "moLin", QStringLiteral("抹零到元"));
        setOption(db, "CompanyName", QStringLiteral("一号餐厅"));
        // The zeros here are the input for the replacements: a width of 0 becomes 70, a height of
        // 0 becomes 60 and RoomMinuter 0 becomes 1.
        setOption(db, "buttonWidth", 0);
        setOption(db, "buttonHeight", 0);
        setOption(db, "RoomMinuter", 0);
        setOption(db, "Skin", 4);
        setOption(db, "isCFPrint", 1);
        setOption(db, "ZDTDL", 1);
        setOption(db, "OrderHour", QVariant::fromValue(Money::parse("2.5")));
        setOption(db, "TCWay", QStringLiteral("领位"));
        setOption(db, "L_ID", QStringLiteral("一号店"));

        TZuzOvoPublic pub{ProgramKind(kind)};
        pub.setDb(&db);
        // A value set before loading shows who resets it: Corvane must bring it back to 0, the two
        // front desks must leave 42 alone.
        pub.openShift = 42;
        pub.LoadSysOption(QDate::currentDate());
        const bool back = ProgramKind(kind) == ProgramKind::Corvane;
        const bool quillet = ProgramKind(kind) == ProgramKind::Quillet;

        QCOMPARE(pub.option.moLin, QStringLiteral("抹零到元"));
        // The stored text arrives twice, as it is and as the number from roundingMode; cutting to
        // the yuan is mode 4.
        QCOMPARE(pub.option.moLinMode, 4);
        QCOMPARE(pub.option.CompanyName, QStringLiteral("一号餐厅"));
        QVERIFY(pub.option.isCFPrint);
        QCOMPARE(pub.option.orderHour, Money::parse("2.5"));
        QCOMPARE(pub.option.TCWay, QStringLiteral("领位"));
        // Unlike the button sizes below, this zero is replaced for every program kind.
        QCOMPARE(pub.option.RoomMinuter, 1);
        // The row holds 1, so false for Quillet means the option was not taken over there.
        QCOMPARE(pub.option.ZDTDL, !quillet);
        // The row holds 4; a front desk that ends with 0 has left the column out.
        QCOMPARE(pub.option.Skin, back ? 4 : 0);
        QCOMPARE(pub.option.buttonWidth, back ? 70 : 0);
        QCOMPARE(pub.option.buttonHeight, back ? 60 : 0);
        QCOMPARE(pub.openShift, back ? 0 : 42);
        // The branch name is read only where the head-office flag is off.
        QVERIFY(pub.option.L_ID.isEmpty());
        QCOMPARE(pub.option.imgFile, QStringLiteral("img"));
        QVERIFY(!pub.option.isChain);
    }

    // Counterpart to the replacements in loadCopiesOptions: 90, 80 and 15 must come through
    // unchanged, so a default may step in for a zero but not for a real setting.
    void nonZeroSizesKept()
    {
        testsupport::TestCatalog cat("sqlite");
        const testsupport::ProgramFolderFixture folder(cat.programDir());
        setOption(cat.db(), "buttonWidth", 90);
        setOption(cat.db(), "buttonHeight", 80);
        setOption(cat.db(), "RoomMinuter", 15);
        TZuzOvoPublic pub;
        pub.setDb(&cat.db());
        pub.LoadSysOption(QDate::currentDate());
        QCOMPARE(pub.option.buttonWidth, 90);
        QCOMPARE(pub.option.buttonHeight, 80);
        QCOMPARE(pub.option.RoomMinuter, 15);
    }

    // A catalog older than the program lacks a column: the error names it with "not found",
    // which the error handler turns into the hint to repair the catalog.
    void missingColumnSaysNotFound()
    {
        testsupport::TestCatalog cat("sqlite");
        const testsupport::ProgramFolderFixture folder(cat.programDir());
        // Dropping the column from a fresh catalog imitates the older one. The catalog belongs to
        // this test alone, so the change does not reach the others.
        cat.db().execStored(QStringLiteral("ALTER TABLE S_Option DROP COLUMN TCWay"));
        TZuzOvoPublic pub;
        pub.setDb(&cat.db());
        try {
            pub.LoadSysOption(QDate::currentDate());
            // Reached only when the load did not throw. QFAIL marks the test as failed, so a
            // silent default for the missing column cannot pass.
            QFAIL("loaded without the column");
        } catch (const core::DbError& e) {
            QVERIFY(e.text().contains("not found"));
            QVERIFY(e.text().contains("TCWay"));
        }
    }

    // The picture folder stored in the catalog counts only while a file named sample lies in the
    // program folder; otherwise imgFile is the fixed img. The file stays empty, since its presence
    // is enough. Loading twice on one object also shows that the marker is looked for at each
    // load, not remembered from the first.
    void sampleMarkerTakesPictureFolder()
    {
        testsupport::TestCatalog cat("sqlite");
        const testsupport::ProgramFolderFixture folder(cat.programDir());
        setOption(cat.db(), "imgFile", QStringLiteral("img_train1"));
        TZuzOvoPublic pub;
        pub.setDb(&cat.db());
        pub.LoadSysOption(QDate::currentDate());
        QCOMPARE(pub.option.imgFile, QStringLiteral("img"));
        QFile marker(cat.programDir() + "/sample");
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        pub.LoadSysOption(QDate::currentDate());
        QCOMPARE(pub.option.imgFile, QStringLiteral("img_train1"));
    }

    // Each row gives a stored period, the day of the load and the period expected afterwards. When
    // today lies past the stored end, or there is no end, the period becomes the whole calendar
    // month of today, not the month after the stored one. The rows cover the places where month
    // arithmetic slips: the change of year, months of 31 days and the 29th of February.
    void monthRoll_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDateTime>("begin");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDate>("expBegin");
        QTest::addColumn<QDate>("expEnd");
        const QDateTime none;
        // Midnight of the given day, as the period columns hold a date with a time.
        auto d = [](int y, int m, int day) { return QDateTime(QDate(y, m, day), QTime(0, 0)); };
        const int back = int(ProgramKind::Corvane);
        testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
            // The stored end, 28 February 2024, is not even the last day of its month. The new end
            // must come from the calendar, 31 March, and not from adding a month to the old one.
            row("march after february") << QDate(2024, 3, 15) << d(2024, 2, 1) << d(2024, 2, 28) << back
                << QDate(2024, 3, 1) << QDate(2024, 3, 31);
            row("december") << QDate(2023, 12, 3) << d(2023, 11, 1) << d(2023, 11, 30) << back
                << QDate(2023, 12, 1) << QDate(2023, 12, 31);
            row("new year") << QDate(2024, 1, 1) << d(2023, 12, 1) << d(2023, 12, 31) << back
                << QDate(2024, 1, 1) << QDate(2024, 1, 31);
            row("leap february") << QDate(2024, 2, 10) << d(2024, 1, 1) << d(2024, 1, 31) << back
                << QDate(2024, 2, 1) << QDate(2024, 2, 29);
            row("empty end") << QDate(2024, 5, 20) << none << none << back
                << QDate(2024, 5, 1) << QDate(2024, 5, 31);
            // The end date itself still belongs to the period, so on 31 March nothing moves on to
            // April.
            row("last day keeps") << QDate(2024, 3, 31) << d(2024, 3, 1) << d(2024, 3, 31) << back
                << QDate(2024, 3, 1) << QDate(2024, 3, 31);
            // Today is past the end here as well, yet a front desk must leave the February period
            // as it is, both in the object and in the table.
            row("front desk reads only") << QDate(2024, 3, 15) << d(2024, 2, 1) << d(2024, 2, 28)
                << int(ProgramKind::Mesaro) << QDate(2024, 2, 1) << QDate(2024, 2, 28);
        });
    }
    void monthRoll()
    {
        QFETCH(QString, engine);
        QFETCH(QDate, today);
        QFETCH(QDateTime, begin);
        QFETCH(QDateTime, end);
        QFETCH(int, kind);
        QFETCH(QDate, expBegin);
        QFETCH(QDate, expEnd);
        KALO_SKIP_UNLESS_ENGINE(engine);
        testsupport::TestCatalog cat(engine);
        const testsupport::ProgramFolderFixture folder(cat.programDir());
        // An invalid QDateTime is turned into a null QVariant, so that the empty end row stores
        // NULL in both columns.
        cat.db().exec(QStringLiteral("UPDATE S_Option SET BeginDate = :b, EndDate = :e"),
                      {{":b", begin.isValid() ? QVariant(begin) : QVariant()},
                       {":e", end.isValid() ? QVariant(end) : QVariant()}});
        TZuzOvoPublic pub{ProgramKind(kind)};
        pub.setDb(&cat.db());
        pub.LoadSysOption(today);
        QCOMPARE(pub.option.BeginDate.date(), expBegin);
        QCOMPARE(pub.option.EndDate.date(), expEnd);
        // The period is read back from the table because a roll has to be saved, not just held in
        // the object. Only the dates are compared; the time of day is left open.
        const core::Row r = cat.db().one(QStringLiteral("SELECT BeginDate, EndDate FROM S_Option")).value();
        QCOMPARE(r.dateTime("BeginDate").date(), expBegin);
        QCOMPARE(r.dateTime("EndDate").date(), expEnd);
    }

    // An emptied default table gets its row back and the option points to it; the object
    // keeps the old key until the next load.
    void seedsDefaults_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("optionColumn");
        QTest::addColumn<QString>("nameColumn");
        QTest::addColumn<QString>("name");
        testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
            // Each row names the table to empty, the S_Option column that points to it, and the
            // name column with the text the restored row must carry.
            row("B_XF") << "B_XF" << "XFAut_ID" << "XWay" << "默认消费";
            row("disFA") << "disFA" << "disFAAut_ID" << "disName" << "不折扣";
        });
    }
    void seedsDefaults()
    {
        QFETCH(QString, engine);
        QFETCH(QString, table);
        QFETCH(QString, optionColumn);
        QFETCH(QString, nameColumn);
        QFETCH(QString, name);
        KALO_SKIP_UNLESS_ENGINE(engine);
        testsupport::TestCatalog cat(engine);
        const testsupport::ProgramFolderFixture folder(cat.programDir());
        core::Db& db = cat.db();
        // Has to be read before the first load, since that load overwrites the option column with
        // the key of the restored row.
        const int oldKey = db.scalar(QStringLiteral("SELECT %1 FROM S_Option").arg(optionColumn)).toInt();
        db.exec(QStringLiteral("DELETE FROM %1").arg(table));

        TZuzOvoPublic pub;
        pub.setDb(&db);
        pub.LoadSysOption(QDate::currentDate());
        const core::Rows rows = db.query(QStringLiteral("SELECT * FROM %1").arg(table));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().text(nameColumn), name);
        const int newKey = int(rows.first().integer("Aut_ID"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT %1 FROM S_Option").arg(optionColumn)).toInt(), newKey);
        // After the first load the object still has the key from before, while S_Option already
        // has the new one. Code that needs the new key must load again.
        const int held = table == "B_XF" ? pub.option.XFAut_ID : pub.option.disFAAut_ID;
        QCOMPARE(held, oldKey);
        // Beyond the name, each default row has a value of its own to check: the code 00 for B_XF,
        // and for disFA a discount of 1, the factor that leaves a price unchanged.
        if (table == "B_XF")
            QCOMPARE(rows.first().text("X_ID"), QStringLiteral("00"));
        else
            QCOMPARE(rows.first().money("discount"), Money::fromInt(1));

        // The second load finds the row and must not add another, so the count stays 1. It also
        // brings the new key into the object.
        pub.LoadSysOption(QDate::currentDate());
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 1);
        QCOMPARE(table == "B_XF" ? pub.option.XFAut_ID : pub.option.disFAAut_ID, newKey);
    }

    void chainMode_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("fdSelf");
        QTest::addColumn<QString>("useState");
        QTest::addColumn<QString>("tType");       // empty: no branch row
        QTest::addColumn<bool>("chain");
        testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
            // isFDSelf switches the chain off whatever the branch type is. Without it, the state
            // in the next row lets any branch in, while the stricter state in the last three rows
            // asks for a branch row of the direct type; another type or no row means no chain.
            row("own cards") << true << "" << "直营分店" << false;
            row("chain, any state") << false << "全部可用" << "加盟店" << true;
            row("self-run only, direct branch") << false << "自营店可用" << "直营分店" << true;
            row("self-run only, other branch") << false << "自营店可用" << "加盟店" << false;
            row("self-run only, no branch row") << false << "自营店可用" << "" << false;
        });
    }
    void chainMode()
    {
        QFETCH(QString, engine);
        QFETCH(bool, fdSelf);
        QFETCH(QString, useState);
        QFETCH(QString, tType);
        QFETCH(bool, chain);
        KALO_SKIP_UNLESS_ENGINE(engine);
        testsupport::TestCatalog cat(engine);
        const testsupport::ProgramFolderFixture folder(cat.programDir());
        core::Db& db = cat.db();
        // The same name goes into L_FD below: it is what ties this installation to its branch row.
        setOption(db, "L_ID", QStringLiteral("一号店"));
        // Removes what the catalog brought along, so the row inserted next is the only one the
        // load can find.
        db.exec(QStringLiteral("DELETE FROM P_VIPSet"));
        db.exec(QStringLiteral("INSERT INTO P_VIPSet (DServer, DUser, DPwd, DPort, isFDSelf, UseState) "
                               "VALUES (:s, :u, :p, :port, :self, :state)"),
                {{":s", "10.0.0.5"}, {":u", "card"}, {":p", "pw"}, {":port", 211},
                 {":self", fdSelf ? 1 : 0}, {":state", useState}});
        if (!tType.isEmpty())
            db.exec(QStringLiteral("INSERT INTO L_FD (L_Name, TType, isGoods, isStock, isCuXiao) "
                                   "VALUES (:n, :t, 0, 1, 0)"),
                    {{":n", QStringLiteral("一号店")}, {":t", tType}});

        TZuzOvoPublic pub(ProgramKind::Mesaro);
        // Must be set before LoadSysOption. With the flag on, L_ID would stay empty, as
        // loadCopiesOptions checks, and there would be no name to find the branch by.
        pub.isMaster = false;
        pub.setDb(&db);
        pub.LoadSysOption(QDate::currentDate());
        // Only isChain depends on the case. The branch name and the card server settings checked
        // after it must be loaded in all rows, even where the chain is off.
        QCOMPARE(pub.option.isChain, chain);
        QCOMPARE(pub.option.L_ID, QStringLiteral("一号店"));
        QCOMPARE(pub.option.DServer, QStringLiteral("10.0.0.5"));
        // The port is stored from a number but held as text.
        QCOMPARE(pub.option.DPort, QStringLiteral("211"));
        QCOMPARE(pub.option.DPwd, QStringLiteral("pw"));
        // Branch flags come from the branch row when there is one.
        QCOMPARE(pub.option.isGoods, tType.isEmpty());
        // True in both cases: the inserted branch row says 1, and without a branch row the flag is
        // on as well.
        QCOMPARE(pub.option.isStock, true);
        // Without a branch row L_Name stays empty although L_ID is known, so the two cannot stand
        // in for each other.
        QCOMPARE(pub.option.L_Name, tType.isEmpty() ? QString() : QStringLiteral("一号店"));
    }

    // A card key sealed at another site cannot be opened here: the start-up goes on with an
    // empty key, and the log says which key to enter again (never the key itself).
    void foreignCardKeyLogged_data() { testsupport::engineRows(); }
    void foreignCardKeyLogged()
    {
        QFETCH(QString, engine);
        KALO_SKIP_UNLESS_ENGINE(engine);
        testsupport::TestCatalog cat(engine);
        const testsupport::ProgramFolderFixture folder(cat.programDir());
        QTemporaryDir otherSite;
        // Sealing depends on the settings folder named by this variable. Pointing it at an empty
        // temporary folder for one call yields a value sealed as if at another site.
        const QByteArray ownSettings = qgetenv("KALO_SETTINGS_DIR");
        qputenv("KALO_SETTINGS_DIR", otherSite.path().toLocal8Bit());
        const QString foreign = core::sealSecret(QStringLiteral("FFFFFF"));
        // Put back before the second key is sealed and before the load; otherwise both keys would
        // belong to the other site and the variable would leak into later tests.
        qputenv("KALO_SETTINGS_DIR", ownSettings);
        setOption(cat.db(), "empCardPWD", foreign);
        setOption(cat.db(), "vipCardPwd", core::sealSecret(QStringLiteral("123456")));

        TZuzOvoPublic pub(ProgramKind::Mesaro);
        pub.setDb(&cat.db());
        pub.LoadSysOption(QDate::currentDate());
        // The two keys are handled apart: the foreign one ends up empty, and the one sealed here
        // must still open in the same load.
        QVERIFY(pub.option.empCardPWD.isEmpty());
        QCOMPARE(pub.option.vipCardPwd, QStringLiteral("123456"));

        const platform::IniFile log(cat.programDir() + "/errorlog.ini");
        const QStringList keys = log.keys(core::errorLogSection(ProgramKind::Mesaro));
        // Exactly one entry, in the section of this program kind: the key that opened must not be
        // logged.
        QCOMPARE(keys.size(), 1);
        const QString text = log.readString(core::errorLogSection(ProgramKind::Mesaro), keys.first());
        QVERIFY2(text.contains("empCardPWD"), qPrintable(text));
        QVERIFY(!text.contains("FFFFFF"));
    }

    void iniReaders()
    {
        // Needs no catalog. The fixture makes a folder of its own, and the readers of pub find
        // files there by bare name, while posSet opens the same PosSet.ini directly to prepare and
        // check it.
        const testsupport::ProgramFolderFixture dir;
        TZuzOvoPublic pub(ProgramKind::Mesaro);
        platform::IniFile posSet(dir.filePath("PosSet.ini"));
        QVERIFY(posSet.writeString("set", "PrintName", "厨房打印机"));

        // A missing switch reads as its own name, never as "true".
        QCOMPARE(pub.ReadIniValue("PosSet", "set", "CBLX"), QStringLiteral("CBLX"));
        // Section and key are found whatever their case: SET and printname reach the entry written
        // as set and PrintName.
        QCOMPARE(pub.ReadIniValue("PosSet", "SET", "printname"), QStringLiteral("厨房打印机"));
        // An empty section is answered with a fixed text, not with the key name, so callers can
        // meet two different kinds of missing value.
        QCOMPARE(pub.ReadIniValue("PosSet", "", "CBLX"), QStringLiteral("没有对应ID值"));
        // ReadIniValue takes the file name without its extension. A missing file reads like a
        // missing key, and reading must not create it.
        QCOMPARE(pub.ReadIniValue("NoSuchFile", "set", "CBLX"), QStringLiteral("CBLX"));
        QVERIFY(!QFile::exists(dir.filePath("NoSuchFile.ini")));

        // IniRead writes a missing key back under its own name.
        QCOMPARE(pub.IniRead("PosSet.ini", "set", "isTouch"), QStringLiteral("isTouch"));
        // Reads through posSet what pub has just written, so the key must have reached the file
        // itself. ReadIniValue and IniRead differ in this: only the second one is shown to change
        // the file.
        QCOMPARE(posSet.readString("set", "isTouch"), QStringLiteral("isTouch"));
        QCOMPARE(pub.IniRead("PosSet.ini", "set", "PrintName"), QStringLiteral("厨房打印机"));

        // IniWriteDefault fills only what is missing or empty.
        QVERIFY(posSet.writeString("set", "Empty", ""));
        pub.IniWriteDefault("PosSet.ini", "set", "Empty", "1");
        pub.IniWriteDefault("PosSet.ini", "set", "Missing", "2");
        pub.IniWriteDefault("PosSet.ini", "set", "PrintName", "3");
        QCOMPARE(posSet.readString("set", "Empty"), QStringLiteral("1"));
        QCOMPARE(posSet.readString("set", "Missing"), QStringLiteral("2"));
        QCOMPARE(posSet.readString("set", "PrintName"), QStringLiteral("厨房打印机"));
    }
};

// Runs the slots with a QCoreApplication, so no display is needed. The moc include has to follow
// the class, because a Q_OBJECT class declared in a .cpp gets its meta-object code that way.
QTEST_GUILESS_MAIN(TstOptions)
#include "tst_options.moc"
