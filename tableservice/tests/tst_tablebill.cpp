#include "core/logic/Errors.h"
#include "core/logic/RoomStatus.h"
#include "tableservice/logic/TableBill.h"
#include "testsupport/Stations.h"
#include "testsupport/TestCatalog.h"

#include <QCoreApplication>
#include <cstdio>

#include <QSqlField>
#include <QSqlRecord>
#include <QTest>

using namespace tableservice;
using core::Db;
using core::Money;
using testsupport::TestCatalog;

namespace {

Money m(const char* text) { return Money::parse(QLatin1String(text)); }
QVariant mv(const char* text) { return QVariant::fromValue(m(text)); }

// Table 101 holding bill XF1 (state 4) with a fish line sent to the kitchen and a soup line
// that was not, plus table 102 holding another bill; the fish prints in a department.
struct Floor
{
    qint64 bill = 0;
    qint64 fish = 0;
    qint64 soup = 0;
    qint64 dish = 0;

    explicit Floor(Db& db, bool paid = false)
    {
        const qint64 dept = db.insert(QStringLiteral("INSERT INTO B_DepartMentChuPin (DepCName, MPrint, SPrint, CBNo)"
                                                     " VALUES ('热菜', '热菜打印机', '', 0) RETURNING Aut_ID"));
        dish = db.insert(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, Unit1, UPrice1, Unit2, UPrice2) "
                                        "VALUES ('1001', '清蒸鲈鱼', '条', 88, '斤', 60) RETURNING Aut_ID"));
        db.exec(QStringLiteral("INSERT INTO B_ChuPinPrint (B_ChuPinAut_ID, C_ID, MB_Aut_ID) VALUES (:d, '1001', :m)"),
                {{":d", dish}, {":m", dept}});
        db.exec(QStringLiteral("DELETE FROM B_CRoom"));
        db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo) VALUES ('101', '牡丹厅', :s, 'XF1')"),
                {{":s", paid ? int(core::RoomCheckedOut) : int(core::RoomOrdered)}});
        db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo) VALUES ('102', '芍药厅', 4, 'XF2')"));
        bill = db.insert(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, X_ID, MNum, Log, isFinish, Pay, serverRate, "
                                        "TeaRate, ZDXFMoney) VALUES ('XF1', '101', '牡丹厅', 'K08', 4, '', :f, 0, 10, 2, 0) "
                                        "RETURNING Aut_ID"),
                         {{":f", paid ? 1 : 0}});
        db.exec(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, MNum, isFinish) VALUES ('XF2', '102', '芍药厅', 2, 0)"));
        fish = addLine(db, bill, dish, "清蒸鲈鱼", "2", "88", true);
        soup = addLine(db, bill, 0, "例汤", "1", "20", false);
    }

    static qint64 addLine(Db& db, qint64 bill, qint64 dish, const char* name, const char* amount, const char* price,
                          bool sent)
    {
        const Money total = m(amount) * m(price);
        return db.insert(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, No, C_ID, C_Name, Unit, "
                                        "Amount, SongAmount, TuiAmount, FeiAmount, SPrice, YPrice, DYPrice, disCount, JPrice, "
                                        "AddPrice, Total, TypeName, isPrint) VALUES (:b, :d, 1, '1001', :n, '条', :a, 0, 0, 0, "
                                        ":p, :p, :p, 1, 0, 0, :t, '点单', :sent) RETURNING Aut_ID"),
                         {{":b", bill}, {":d", dish ? QVariant(dish) : QVariant(QMetaType::fromType<qlonglong>())},
                          {":n", QString::fromUtf8(name)}, {":a", mv(amount)}, {":p", mv(price)},
                          {":t", QVariant::fromValue(total)}, {":sent", sent ? 1 : 0}});
    }
};

core::Row lineOf(Db& db, qint64 line)
{
    return db.one(QStringLiteral("SELECT * FROM XFDetail WHERE Aut_ID = :id"), {{":id", line}}).value();
}

core::Row billOf(Db& db, qint64 bill)
{
    return db.one(QStringLiteral("SELECT * FROM XFMaster WHERE Aut_ID = :id"), {{":id", bill}}).value();
}

int count(Db& db, const QString& sql)
{
    return db.scalar(sql).toInt();
}

QStringList logTypes(Db& db)
{
    QStringList t;
    for (const core::Row& r : db.query(QStringLiteral("SELECT sType FROM S_Log ORDER BY Aut_ID")))
        t << r.text(QStringLiteral("sType"));
    return t;
}

// A bill header row as the totals read it.
core::Row headerRow(const QVariantMap& values)
{
    QSqlRecord rec;
    for (auto it = values.begin(); it != values.end(); ++it) {
        QSqlField f(it.key(), it.value().metaType());
        f.setValue(it.value());
        rec.append(f);
    }
    return core::Row(rec);
}

core::Row totalLine(const char* jprice, const char* total)
{
    return headerRow({{QStringLiteral("JPrice"), mv(jprice)}, {QStringLiteral("Total"), mv(total)}});
}

core::KitchenOptions slips()
{
    core::KitchenOptions o;
    o.ZFZHCB = true;
    o.BFTDL = true;
    return o;
}

// A gift or return approved in the editor, over the total `seen` its input box started with.
PendingGrant approved(LineGrant kind, const char* typed, const char* seen = "0")
{
    return PendingGrant{kind, QString::fromLatin1(typed), QStringLiteral("客人不满意 经理:王经理"), m(seen)};
}

LineEdit editOf(const core::Row& l)
{
    return lineEditOf(l);
}

// The editor's save of `edit` as opened on the line as it is stored now.
GrantResult saveEdited(Db& db, qint64 line, const LineEdit& edit, const std::optional<PendingGrant>& grant = std::nullopt)
{
    return saveBillLine(db, slips(), QStringLiteral("收银员"), line, editOf(lineOf(db, line)), edit, grant);
}

const char* const kStationMode = "--remove-station";

// Child mode: one station taking back the sent line `argv[5]` ("取消删除", approved).
int removeStation(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString engine = QString::fromLocal8Bit(argv[2]);
    const QString where = QString::fromLocal8Bit(argv[3]);
    const qint64 startAt = QByteArray(argv[4]).toLongLong();
    const qint64 line = QByteArray(argv[5]).toLongLong();
    try {
        auto db = testsupport::openCatalogAt(engine, where);
        testsupport::waitForRace(startAt);
        const LineRemoval r = removeBillLine(*db, slips(), QStringLiteral("站点"), line, QStringLiteral("点错 经理:王经理"));
        return r == LineRemoval::Voided ? testsupport::StationWon : testsupport::StationRefused;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "station: %s\n", e.what());
        return testsupport::StationFailed;
    }
}

} // namespace

class TstTableBill : public QObject
{
    Q_OBJECT
private slots:
    void loading_data() { testsupport::engineRows(); }
    void loading();
    void totals_data();
    void totals();
    void headerSave_data() { testsupport::engineRows(); }
    void headerSave();
    void clearing_data() { testsupport::engineRows(); }
    void clearing();
    void closedBillRefused_data() { testsupport::engineRows(); }
    void closedBillRefused();
    void removal_data() { testsupport::engineRows(); }
    void removal();
    void lineEditor_data() { testsupport::engineRows(); }
    void lineEditor();
    void lineEditorOverAChangeMeanwhile_data() { testsupport::engineRows(); }
    void lineEditorOverAChangeMeanwhile();
    void giftAndReturn_data() { testsupport::engineRows(); }
    void giftAndReturn();
    void discount_data() { testsupport::engineRows(); }
    void discount();
    void noticeSend_data() { testsupport::engineRows(); }
    void noticeSend();
    void noticeFailsHalfway_data() { testsupport::engineRows(); }
    void noticeFailsHalfway();
    void frontDeskNoticeSend_data();
    void frontDeskNoticeSend();
    void twoStationsVoidOnce_data() { testsupport::engineRows(); }
    void twoStationsVoidOnce();
};

// By table the current bill; by number that bill even when its table now holds another one
// (the on-account management's visit); a reserved table has no bill.
void TstTableBill::loading()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Floor f(db);
    db.exec(QStringLiteral("INSERT INTO XFRoom (XFMasterAut_ID, BNo, R_ID, isMaster) VALUES (:k, 'XF1', '101', 1)"),
            {{":k", f.bill}});

    TableBill b = loadTableBill(db, QStringLiteral("101"), QString());
    QCOMPARE(b.BNo, QStringLiteral("XF1"));
    QCOMPARE(b.billKey(), f.bill);
    QCOMPARE(b.lines.size(), 2);
    QCOMPARE(b.lines.first().integer(QStringLiteral("Aut_ID")), f.fish);
    QCOMPARE(b.rooms.size(), 1);
    QCOMPARE(b.table.iType, int(core::RoomOrdered));
    QVERIFY(!b.closed());

    // The bill moved on from table 101, which now holds XF2: the number still shows XF1.
    db.exec(QStringLiteral("UPDATE B_CRoom SET BNo = 'XF2' WHERE R_ID = '101'"));
    b = loadTableBill(db, QString(), QStringLiteral("XF1"));
    QCOMPARE(b.billKey(), f.bill);
    QCOMPARE(b.R_ID, QStringLiteral("101"));
    QCOMPARE(b.table.bno, QStringLiteral("XF2"));

    db.exec(QStringLiteral("UPDATE B_CRoom SET iType = 3, BNo = '7' WHERE R_ID = '101'"));
    b = loadTableBill(db, QStringLiteral("101"), QString());
    QVERIFY(!b.hasBill());
    QVERIFY(b.lines.isEmpty());
    QVERIFY(!loadTableBill(db, QStringLiteral("999"), QString()).hasBill());
}

void TstTableBill::totals_data()
{
    QTest::addColumn<QVariantMap>("header");
    QTest::addColumn<int>("guests");
    QTest::addColumn<QString>("jg");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("tea");
    QTest::addColumn<QString>("total");
    // Lines: cooking extras 5 + 3, amounts 200 + 100.
    const auto h = [](const char* rate, const char* tea, const char* pay, const char* minimum, bool mjg, bool mserver,
                      bool mtea, bool mzdxf) {
        return QVariantMap{{QStringLiteral("serverRate"), mv(rate)}, {QStringLiteral("TeaRate"), mv(tea)},
                           {QStringLiteral("Pay"), mv(pay)},         {QStringLiteral("ZDXFMoney"), mv(minimum)},
                           {QStringLiteral("isMJG"), mjg ? 1 : 0},   {QStringLiteral("isMServer"), mserver ? 1 : 0},
                           {QStringLiteral("isMTea"), mtea ? 1 : 0}, {QStringLiteral("isMZDXF"), mzdxf ? 1 : 0}};
    };
    QTest::newRow("fees") << h("10", "2", "0", "0", false, false, false, false) << 4 << "8" << "30" << "8" << "346";
    QTest::newRow("all exempt") << h("10", "2", "0", "0", true, true, true, false) << 4 << "0" << "0" << "0" << "300";
    QTest::newRow("deposit") << h("0", "0", "50", "0", false, false, false, false) << 4 << "8" << "0" << "0" << "258";
    QTest::newRow("minimum over") << h("0", "0", "0", "500", false, false, false, false) << 2 << "8" << "0" << "0"
                                  << "500";
    // The deposit comes off the minimum charge, not off what the minimum replaced.
    QTest::newRow("minimum with deposit") << h("0", "0", "200", "500", false, false, false, false) << 2 << "8" << "0"
                                          << "0" << "300";
    QTest::newRow("minimum exempt") << h("0", "0", "0", "500", false, false, false, true) << 2 << "8" << "0" << "0"
                                    << "308";
    QTest::newRow("minimum reached") << h("0", "0", "0", "300", false, false, false, false) << 2 << "8" << "0" << "0"
                                     << "308";
    QTest::newRow("rate of a third") << h("12.5", "1.5", "0", "0", true, false, false, false) << 3 << "0" << "37.5"
                                     << "4.5" << "342";
}

void TstTableBill::totals()
{
    QFETCH(QVariantMap, header);
    QFETCH(int, guests);
    QFETCH(QString, jg);
    QFETCH(QString, server);
    QFETCH(QString, tea);
    QFETCH(QString, total);
    const TableBillTotals t = calcTableBillTotals(headerRow(header), guests, {totalLine("5", "200"), totalLine("3", "100")});
    QCOMPARE(t.JGMoney, Money::parse(jg));
    QCOMPARE(t.ServerMoney, Money::parse(server));
    QCOMPARE(t.TeaMoney, Money::parse(tea));
    QCOMPARE(t.Total, Money::parse(total));
}

// Edited header fields and the totals over the stored lines reach the bill together; a bill
// another station settled meanwhile keeps what that station wrote.
void TstTableBill::headerSave()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Floor f(db);
    const qint64 client = db.insert(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, B_EmployeeAut_ID, disFAAut_ID) "
                                                   "VALUES ('V01', '张先生', 7, 3) RETURNING Aut_ID"));
    TableBill b = loadTableBill(db, QStringLiteral("101"), QString());
    BillHeader h = headerOf(*b.master);
    h.MNum = 6;
    h.X_ID = QStringLiteral("K09");
    h.Remark = QStringLiteral("靠窗");
    applyClient(db, h, client, true);
    // A line ordered meanwhile at another station counts in the saved totals.
    Floor::addLine(db, f.bill, 0, "米饭", "2", "3", false);
    saveTableBillHeader(db, headerOf(*b.master), h);
    const core::Row saved = billOf(db, f.bill);
    QCOMPARE(saved.integer(QStringLiteral("MNum")), 6);
    QCOMPARE(saved.text(QStringLiteral("X_ID")), QStringLiteral("K09"));
    QCOMPARE(saved.text(QStringLiteral("Remark")), QStringLiteral("靠窗"));
    QCOMPARE(saved.text(QStringLiteral("C_Name")), QStringLiteral("张先生"));
    QCOMPARE(saved.text(QStringLiteral("V_ID")), QStringLiteral("V01"));
    QCOMPARE(saved.integer(QStringLiteral("CAut_ID")), client);
    QCOMPARE(saved.integer(QStringLiteral("tcB_EmployeeAut_ID")), 7);
    QCOMPARE(saved.integer(QStringLiteral("disFAAut_ID")), 3);
    // 176 + 20 + 6 = 202; service 10 %, tea 2 per guest.
    QCOMPARE(saved.money(QStringLiteral("ServerMoney")), m("20.2"));
    QCOMPARE(saved.money(QStringLiteral("TeaMoney")), m("12"));
    QCOMPARE(saved.money(QStringLiteral("Total")), m("234.2"));

    // The form shown again; the follow-up of another station then changes guests and card.
    const BillHeader shown = headerOf(billOf(db, f.bill));
    auto other = cat.openAnother();
    other->exec(QStringLiteral("UPDATE XFMaster SET MNum = 8, X_ID = 'K20' WHERE Aut_ID = :k"), {{":k", f.bill}});
    // Only the remark was edited here: the guests and card of the other station stand.
    h = shown;
    h.Remark = QStringLiteral("生日");
    saveTableBillHeader(db, shown, h);
    QCOMPARE(billOf(db, f.bill).integer(QStringLiteral("MNum")), 8);
    QCOMPARE(billOf(db, f.bill).text(QStringLiteral("X_ID")), QStringLiteral("K20"));
    QCOMPARE(billOf(db, f.bill).text(QStringLiteral("Remark")), QStringLiteral("生日"));
    QCOMPARE(billOf(db, f.bill).money(QStringLiteral("TeaMoney")), m("16"));
    // The guests edited here too: refused, nothing written.
    h.MNum = 7;
    h.Remark = QStringLiteral("不该保存");
    try {
        saveTableBillHeader(db, shown, h);
        QFAIL("the guests of another station were overwritten");
    } catch (const core::ConflictError& e) {
        QCOMPARE(e.text(), kChangedMeanwhile);
    }
    QCOMPARE(billOf(db, f.bill).integer(QStringLiteral("MNum")), 8);
    QCOMPARE(billOf(db, f.bill).text(QStringLiteral("Remark")), QStringLiteral("生日"));

    other->exec(QStringLiteral("UPDATE XFMaster SET isFinish = 1, Remark = '已结' WHERE Aut_ID = :k"), {{":k", f.bill}});
    h = headerOf(billOf(db, f.bill));
    const BillHeader closedShown = h;
    h.Remark = QStringLiteral("迟到的修改");
    QVERIFY_THROWS_EXCEPTION(core::ConflictError, saveTableBillHeader(db, closedShown, h));
    QCOMPARE(billOf(db, f.bill).text(QStringLiteral("Remark")), QStringLiteral("已结"));
    h.MNum = -1;
    QVERIFY_THROWS_EXCEPTION(core::UserError, saveTableBillHeader(db, closedShown, h));
}

// "清台" frees the table of a paid bill through the table states; an open bill is refused with
// 1088, no bill with 1087, and a table another station changed meanwhile is left alone.
void TstTableBill::clearing()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    {
        Floor f(db);
        const TableBill open = loadTableBill(db, QStringLiteral("101"), QString());
        try {
            clearPaidTable(db, open);
            QFAIL("an open bill was cleared");
        } catch (const core::UserError& e) {
            QCOMPARE(e.messageNumber(), QStringLiteral("1088"));
        }
        QCOMPARE(count(db, QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = '101'")), int(core::RoomOrdered));
        try {
            clearPaidTable(db, loadTableBill(db, QStringLiteral("999"), QString()));
            QFAIL("no bill was cleared");
        } catch (const core::UserError& e) {
            QCOMPARE(e.messageNumber(), QStringLiteral("1087"));
        }
        // Paid after the form loaded it: the paid state is read again, the table as loaded.
        db.exec(QStringLiteral("UPDATE XFMaster SET isFinish = 1 WHERE Aut_ID = :k"), {{":k", f.bill}});
        clearPaidTable(db, open);
        const core::Row t = db.one(QStringLiteral("SELECT iType, BNo FROM B_CRoom WHERE R_ID = '101'")).value();
        QCOMPARE(t.integer(QStringLiteral("iType")), int(core::RoomFree));
        QVERIFY(t.text(QStringLiteral("BNo")).isEmpty());
        QCOMPARE(billOf(db, f.bill).integer(QStringLiteral("isFinish")), 1);
    }
    db.exec(QStringLiteral("DELETE FROM XFDetail"));
    db.exec(QStringLiteral("DELETE FROM XFMaster"));
    Floor f(db, true);
    const TableBill paid = loadTableBill(db, QStringLiteral("101"), QString());
    auto other = cat.openAnother();
    other->exec(QStringLiteral("UPDATE B_CRoom SET iType = 2, BNo = 'XF9' WHERE R_ID = '101'"));
    QVERIFY_THROWS_EXCEPTION(core::ConflictError, clearPaidTable(db, paid));
    QCOMPARE(db.scalar(QStringLiteral("SELECT BNo FROM B_CRoom WHERE R_ID = '101'")).toString(), QStringLiteral("XF9"));
}

// Every write of the table bill and its editors refuses a paid bill.
void TstTableBill::closedBillRefused()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Floor f(db, true);
    const TableBill b = loadTableBill(db, QStringLiteral("101"), QString());
    QVERIFY(b.closed());
    BillHeader edited = headerOf(*b.master);
    edited.Remark = QStringLiteral("改");
    QVERIFY_THROWS_EXCEPTION(core::ConflictError, saveTableBillHeader(db, headerOf(*b.master), edited));
    QVERIFY_THROWS_EXCEPTION(core::ConflictError, releaseBillLine(db, f.soup));
    QVERIFY_THROWS_EXCEPTION(core::ConflictError, removeBillLine(db, slips(), QStringLiteral("收银员"), f.soup));
    LineEdit note = editOf(lineOf(db, f.fish));
    note.Remark = QStringLiteral("少盐");
    QVERIFY_THROWS_EXCEPTION(core::ConflictError, saveEdited(db, f.fish, note));
    QVERIFY_THROWS_EXCEPTION(core::UserError,
                             saveLineDiscount(db, f.fish, QStringLiteral("0.8"), QStringLiteral("老客户")));
    QVERIFY_THROWS_EXCEPTION(core::ConflictError,
                             sendKitchenNotice(db, f.bill, QStringLiteral("快上菜"), {}, QStringLiteral("收银员")));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDetail")), 2);
    QCOMPARE(lineOf(db, f.soup).integer(QStringLiteral("isPrint")), 0);
    QCOMPARE(lineOf(db, f.fish).money(QStringLiteral("disCount")), m("1"));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM S_PrintList")), 0);
    QVERIFY(logTypes(db).isEmpty());
}

// "取消删除": a line the kitchen has not seen goes; a sent one is voided for what is left of it
// (bill log, kitchen slips); a set meal's member alone is refused, its header takes them all.
void TstTableBill::removal()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Floor f(db);
    QVERIFY(!removalIsVoid(readOpenLine(db, f.soup)));
    QCOMPARE(removeBillLine(db, slips(), QStringLiteral("收银员"), f.soup), LineRemoval::Deleted);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDetail")), 1);
    QVERIFY(logTypes(db).isEmpty());

    // 2 ordered, 1 returned before: the void takes the other one.
    db.exec(QStringLiteral("UPDATE XFDetail SET TuiAmount = 1 WHERE Aut_ID = :id"), {{":id", f.fish}});
    QVERIFY(removalIsVoid(readOpenLine(db, f.fish)));
    QCOMPARE(removeBillLine(db, slips(), QStringLiteral("收银员"), f.fish, QStringLiteral("点错 经理:王经理")),
             LineRemoval::Voided);
    const core::Row fish = lineOf(db, f.fish);
    QCOMPARE(fish.money(QStringLiteral("FeiAmount")), m("1"));
    QCOMPARE(fish.money(QStringLiteral("Total")), m("0"));
    QCOMPARE(fish.money(QStringLiteral("SPrice")), m("88"));
    QCOMPARE(fish.text(QStringLiteral("Remark1")), QStringLiteral("点错 经理:王经理"));
    QCOMPARE(logTypes(db), QStringList{QStringLiteral("作废")});
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM S_PrintList WHERE XFMasterAut_ID = ") + QString::number(f.bill)),
             2);
    // Nothing left to void: nothing written again.
    QCOMPARE(removeBillLine(db, slips(), QStringLiteral("收银员"), f.fish, QStringLiteral("x")), LineRemoval::NothingLeft);
    QCOMPARE(logTypes(db).size(), 1);

    const qint64 header = Floor::addLine(db, f.bill, 0, "[套餐]商务套餐", "1", "98", false);
    db.exec(QStringLiteral("UPDATE XFDetail SET isTaoCan = 1, B_TaoCanAut_ID = 5, TNO = 1 WHERE Aut_ID = :id"), {{":id", header}});
    const qint64 member = Floor::addLine(db, f.bill, 0, "白切鸡", "1", "0", false);
    db.exec(QStringLiteral("UPDATE XFDetail SET isTaoCan = 0, B_TaoCanAut_ID = 5, TNO = 1 WHERE Aut_ID = :id"), {{":id", member}});
    try {
        removeBillLine(db, slips(), QStringLiteral("收银员"), member);
        QFAIL("a member line was deleted alone");
    } catch (const core::UserError& e) {
        QCOMPARE(e.messageNumber(), QStringLiteral("1143"));
    }
    QCOMPARE(removeBillLine(db, slips(), QStringLiteral("收银员"), header), LineRemoval::Deleted);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDetail")), 1);

    // The screen saw a line not yet sent and asked no approval; another station released it
    // to the kitchen before the removal: no void passes without its approval.
    const qint64 rice = Floor::addLine(db, f.bill, 0, "米饭", "2", "3", false);
    QVERIFY(!removalIsVoid(readOpenLine(db, rice)));
    cat.openAnother()->exec(QStringLiteral("UPDATE XFDetail SET isPrint = 1 WHERE Aut_ID = :id"), {{":id", rice}});
    try {
        removeBillLine(db, slips(), QStringLiteral("收银员"), rice);
        QFAIL("a void passed without approval");
    } catch (const core::ConflictError& e) {
        QCOMPARE(e.text(), kChangedMeanwhile);
    }
    QCOMPARE(lineOf(db, rice).money(QStringLiteral("FeiAmount")), m("0"));
    QCOMPARE(logTypes(db).size(), 1);
}

// The editor's fields and the line's amount at its charged quantity; the ordered quantity
// never falls below what was given, returned and voided.
void TstTableBill::lineEditor()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Floor f(db);
    const qint64 cook = db.insert(QStringLiteral("INSERT INTO B_Employee (E_ID, E_Name) VALUES ('E1', '李厨') RETURNING Aut_ID"));
    LineEdit e = editOf(lineOf(db, f.fish));
    e.Unit = QStringLiteral("斤");
    e.Amount = QStringLiteral("3");
    e.SPrice = QStringLiteral("60");
    e.JGWay = QStringLiteral("清蒸");
    e.wayFee = m("5");
    e.tcEAut_ID = cook;
    e.TCEName = QStringLiteral("李厨");
    e.Remark = QStringLiteral("少盐");
    saveEdited(db, f.fish, e);
    core::Row l = lineOf(db, f.fish);
    QCOMPARE(l.text(QStringLiteral("Unit")), QStringLiteral("斤"));
    QCOMPARE(l.money(QStringLiteral("Amount")), m("3"));
    QCOMPARE(l.money(QStringLiteral("SPrice")), m("60"));
    // The way's fee is per portion, as ordering charges it: 5 × 3.
    QCOMPARE(l.money(QStringLiteral("JPrice")), m("15"));
    QCOMPARE(l.text(QStringLiteral("JGWay")), QStringLiteral("清蒸"));
    QCOMPARE(l.integer(QStringLiteral("tcEAut_ID")), cook);
    QCOMPARE(l.text(QStringLiteral("TCEName")), QStringLiteral("李厨"));
    QCOMPARE(l.text(QStringLiteral("Remark")), QStringLiteral("少盐"));
    QCOMPARE(l.money(QStringLiteral("Total")), m("180"));
    QCOMPARE(l.text(QStringLiteral("TypeName")), QStringLiteral("点单"));
    // A new quantity with the way kept scales the fee: 5 × 4.
    e = editOf(lineOf(db, f.fish));
    e.Amount = QStringLiteral("4");
    saveEdited(db, f.fish, e);
    QCOMPARE(lineOf(db, f.fish).money(QStringLiteral("JPrice")), m("20"));
    QCOMPARE(lineOf(db, f.fish).money(QStringLiteral("Total")), m("240"));
    e.Amount = QStringLiteral("3");
    saveEdited(db, f.fish, e);

    // Two of the three voided elsewhere: one is left to charge, and the quantity cannot go below two.
    db.exec(QStringLiteral("UPDATE XFDetail SET FeiAmount = 2 WHERE Aut_ID = :id"), {{":id", f.fish}});
    e = editOf(lineOf(db, f.fish));
    e.Amount = QStringLiteral("1");
    QVERIFY_THROWS_EXCEPTION(core::UserError, saveEdited(db, f.fish, e));
    QCOMPARE(lineOf(db, f.fish).money(QStringLiteral("Amount")), m("3"));
    e.Amount = QStringLiteral("3");
    e.Remark = QStringLiteral("少盐少油");
    saveEdited(db, f.fish, e);
    QCOMPARE(lineOf(db, f.fish).money(QStringLiteral("Total")), m("60"));

    // After a return the way's fee is kept for the portions still charged (2 × 5): the
    // editor reads 5 a portion and scales by what is charged, not by the ordered quantity.
    db.exec(QStringLiteral("UPDATE XFDetail SET FeiAmount = 0, TuiAmount = 1, JPrice = 10 WHERE Aut_ID = :id"),
            {{":id", f.fish}});
    e = editOf(lineOf(db, f.fish));
    QCOMPARE(e.wayFee, m("5"));
    e.Amount = QStringLiteral("5");
    saveEdited(db, f.fish, e);
    QCOMPARE(lineOf(db, f.fish).money(QStringLiteral("JPrice")), m("20"));
    e = editOf(lineOf(db, f.fish));
    e.JGWay = QStringLiteral("红烧");
    e.wayFee = m("6");
    saveEdited(db, f.fish, e);
    QCOMPARE(lineOf(db, f.fish).money(QStringLiteral("JPrice")), m("24"));
    for (const char* bad : {"0", "-1", "", "三"}) {
        e.Amount = QString::fromUtf8(bad);
        QVERIFY_THROWS_EXCEPTION(core::UserError, saveEdited(db, f.fish, e));
    }
    QVERIFY(logTypes(db).isEmpty());
}

// The editor writes what its operator changed, over what it showed: a follow-up's change made
// meanwhile stands when the editor left that field alone, and refuses the save when it did not.
void TstTableBill::lineEditorOverAChangeMeanwhile()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Floor f(db);
    const LineEdit shown = editOf(lineOf(db, f.fish));
    auto other = cat.openAnother();
    QVERIFY(changeQuantity(*other, QStringLiteral("跟单"), readOpenLine(*other, f.fish), QStringLiteral("5")));
    other->exec(QStringLiteral("UPDATE XFDetail SET isPrice = 1 WHERE Aut_ID = :id"), {{":id", f.fish}});
    QVERIFY(changeUnitPrice(*other, QStringLiteral("跟单"), readOpenLine(*other, f.fish), QStringLiteral("80")));

    LineEdit e = shown;
    e.Remark = QStringLiteral("少盐");
    saveBillLine(db, slips(), QStringLiteral("收银员"), f.fish, shown, e, std::nullopt);
    core::Row l = lineOf(db, f.fish);
    QCOMPARE(l.money(QStringLiteral("Amount")), m("5"));
    QCOMPARE(l.money(QStringLiteral("SPrice")), m("80"));
    QCOMPARE(l.text(QStringLiteral("Remark")), QStringLiteral("少盐"));
    QCOMPARE(l.money(QStringLiteral("Total")), m("400"));

    e.Amount = QStringLiteral("3");
    e.Remark = QStringLiteral("不该保存");
    try {
        saveBillLine(db, slips(), QStringLiteral("收银员"), f.fish, shown, e, std::nullopt);
        QFAIL("the follow-up's quantity was undone");
    } catch (const core::ConflictError& err) {
        QCOMPARE(err.text(), kChangedMeanwhile);
    }
    // A return over a returned total that moved meanwhile is refused the same way.
    other->exec(QStringLiteral("UPDATE XFDetail SET TuiAmount = 2 WHERE Aut_ID = :id"), {{":id", f.fish}});
    QVERIFY_THROWS_EXCEPTION(core::ConflictError,
                             saveBillLine(db, slips(), QStringLiteral("收银员"), f.fish, editOf(lineOf(db, f.fish)),
                                          editOf(lineOf(db, f.fish)), approved(LineGrant::Return, "1")));
    l = lineOf(db, f.fish);
    QCOMPARE(l.money(QStringLiteral("Amount")), m("5"));
    QCOMPARE(l.text(QStringLiteral("Remark")), QStringLiteral("少盐"));
    QCOMPARE(l.money(QStringLiteral("TuiAmount")), m("2"));
    QCOMPARE(logTypes(db), (QStringList{QStringLiteral("改数量"), QStringLiteral("改价")}));
}

// "赠单" and "退单" go through the bill line changes: the approval text, the bill log, the
// kitchen slips of a return; a return is a returned quantity, never a line of −1.
void TstTableBill::giftAndReturn()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Floor f(db);
    const QString op = QStringLiteral("收银员");
    saveEdited(db, f.fish, editOf(lineOf(db, f.fish)), approved(LineGrant::Return, "1"));
    core::Row l = lineOf(db, f.fish);
    QCOMPARE(l.money(QStringLiteral("Amount")), m("2"));
    QCOMPARE(l.money(QStringLiteral("TuiAmount")), m("1"));
    QCOMPARE(l.money(QStringLiteral("Total")), m("88"));
    QCOMPARE(l.text(QStringLiteral("Remark1")), QStringLiteral("客人不满意 经理:王经理"));
    QCOMPARE(l.text(QStringLiteral("TypeName")), QStringLiteral("点单"));
    QCOMPARE(logTypes(db), QStringList{QStringLiteral("退菜")});
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM S_PrintList")), 2);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE Amount < 0")), 0);
    // The return typed again as it stands writes nothing: no log row, no second kitchen slip.
    saveEdited(db, f.fish, editOf(lineOf(db, f.fish)), approved(LineGrant::Return, "1", "1"));
    QCOMPARE(logTypes(db).size(), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM S_PrintList")), 2);

    // The gift limit is what the return left: more is refused and nothing of the edit stays.
    LineEdit e = editOf(lineOf(db, f.fish));
    e.Remark = QStringLiteral("不该保存");
    QVERIFY_THROWS_EXCEPTION(core::UserError, saveEdited(db, f.fish, e, approved(LineGrant::Gift, "2")));
    QVERIFY(lineOf(db, f.fish).text(QStringLiteral("Remark")).isEmpty());
    QCOMPARE(logTypes(db).size(), 1);

    // The rest given free: nothing left to charge and the line is a gift, its price kept.
    saveEdited(db, f.fish, editOf(lineOf(db, f.fish)), approved(LineGrant::Gift, "1"));
    l = lineOf(db, f.fish);
    QCOMPARE(l.money(QStringLiteral("SongAmount")), m("1"));
    QCOMPARE(l.money(QStringLiteral("Total")), m("0"));
    QCOMPARE(l.money(QStringLiteral("SPrice")), m("88"));
    QCOMPARE(l.text(QStringLiteral("TypeName")), QStringLiteral("赠单"));
    QCOMPARE(logTypes(db), (QStringList{QStringLiteral("退菜"), QStringLiteral("赠送")}));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM S_PrintList")), 2);

    // A return beyond what is left to return is refused; the charged quantity never goes below 0.
    QVERIFY_THROWS_EXCEPTION(core::UserError, saveEdited(db, f.fish, editOf(lineOf(db, f.fish)),
                                                         approved(LineGrant::Return, "2", "1")));
    l = lineOf(db, f.fish);
    QCOMPARE(l.money(QStringLiteral("Amount")) - l.money(QStringLiteral("SongAmount")) - l.money(QStringLiteral("TuiAmount"))
                 - l.money(QStringLiteral("FeiAmount")),
             m("0"));
    // The gift corrected down: the dish is charged at its price again.
    saveEdited(db, f.fish, editOf(lineOf(db, f.fish)), approved(LineGrant::Gift, "0", "1"));
    l = lineOf(db, f.fish);
    QCOMPARE(l.money(QStringLiteral("Total")), m("88"));
    QCOMPARE(l.text(QStringLiteral("TypeName")), QStringLiteral("点单"));
}

// "指定折扣" needs its note (1066); the line's amount follows the rate.
void TstTableBill::discount()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Floor f(db);
    try {
        saveLineDiscount(db, f.fish, QStringLiteral("0.8"), QStringLiteral("  "));
        QFAIL("a discount without its note was saved");
    } catch (const core::UserError& e) {
        QCOMPARE(e.messageNumber(), QStringLiteral("1066"));
    }
    QCOMPARE(lineOf(db, f.fish).money(QStringLiteral("disCount")), m("1"));
    saveLineDiscount(db, f.fish, QStringLiteral("0.8"), QStringLiteral("老客户"));
    core::Row l = lineOf(db, f.fish);
    QCOMPARE(l.money(QStringLiteral("disCount")), m("0.8"));
    QCOMPARE(l.text(QStringLiteral("disMemo")), QStringLiteral("老客户"));
    QCOMPARE(l.money(QStringLiteral("Total")), m("140.8"));
    QVERIFY_THROWS_EXCEPTION(core::UserError, saveLineDiscount(db, f.fish, QStringLiteral("-1"), QStringLiteral("x")));
    QCOMPARE(lineOf(db, f.fish).money(QStringLiteral("disCount")), m("0.8"));
}

// A bill note alone goes as one queue row; with lines it travels with them (no queue row);
// with neither only the header is written. The type of a listed line stays its own.
void TstTableBill::noticeSend()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Floor f(db);
    const QString op = QStringLiteral("收银员");
    const QString prints = QStringLiteral("SELECT COUNT(*) FROM S_PrintList");

    sendKitchenNotice(db, f.bill, QStringLiteral("先上汤"), {}, op);
    QCOMPARE(count(db, prints), 1);
    const core::Row q = db.one(QStringLiteral("SELECT PrintType, PrintName, Remark, fjRemark, Operator FROM S_PrintList")).value();
    QCOMPARE(q.integer(QStringLiteral("PrintType")), 5);
    QCOMPARE(q.text(QStringLiteral("PrintName")), QStringLiteral("@allPrint"));
    QCOMPARE(q.text(QStringLiteral("Remark")), QStringLiteral("先上汤"));
    QCOMPARE(q.text(QStringLiteral("fjRemark")), QStringLiteral("先上汤"));
    QCOMPARE(q.text(QStringLiteral("Operator")), op);
    QCOMPARE(billOf(db, f.bill).text(QStringLiteral("MRemark")), QStringLiteral("先上汤"));
    QCOMPARE(lineOf(db, f.fish).integer(QStringLiteral("PrintType")), 0);

    sendKitchenNotice(db, f.bill, QStringLiteral("加快"), {{f.soup, QStringLiteral("点单"), QStringLiteral("少辣")}}, op);
    QCOMPARE(count(db, prints), 1);
    QCOMPARE(billOf(db, f.bill).text(QStringLiteral("MRemark")), QStringLiteral("加快"));
    const core::Row soup = lineOf(db, f.soup);
    QCOMPARE(soup.integer(QStringLiteral("PrintType")), 1);
    QCOMPARE(soup.text(QStringLiteral("Remark")), QStringLiteral("少辣"));
    QCOMPARE(lineOf(db, f.fish).integer(QStringLiteral("PrintType")), 0);

    sendKitchenNotice(db, f.bill, QString(), {}, op);
    QCOMPARE(count(db, prints), 1);
    QVERIFY(billOf(db, f.bill).text(QStringLiteral("MRemark")).isEmpty());

    // Listed while its note read "少辣"; another station then changed its note and type.
    cat.openAnother()->exec(QStringLiteral("UPDATE XFDetail SET Remark = '不要葱', TypeName = '赠单', PrintType = 0 "
                                           "WHERE Aut_ID = :id"),
                            {{":id", f.soup}});
    // Sent with the note as it was shown: the other station's note and type stand.
    sendKitchenNotice(db, f.bill, QString(), {{f.soup, QStringLiteral("点单"), QStringLiteral("少辣"), QStringLiteral("少辣")}}, op);
    QCOMPARE(lineOf(db, f.soup).text(QStringLiteral("Remark")), QStringLiteral("不要葱"));
    QCOMPARE(lineOf(db, f.soup).text(QStringLiteral("TypeName")), QStringLiteral("赠单"));
    QCOMPARE(lineOf(db, f.soup).integer(QStringLiteral("PrintType")), 1);
    // Sent with a note of its own over the stale one: refused, nothing written.
    db.exec(QStringLiteral("UPDATE XFDetail SET PrintType = 0 WHERE Aut_ID = :id"), {{":id", f.soup}});
    try {
        sendKitchenNotice(db, f.bill, QStringLiteral("快"),
                          {{f.soup, QStringLiteral("点单"), QStringLiteral("多辣"), QStringLiteral("少辣")}}, op);
        QFAIL("the note of another station was overwritten");
    } catch (const core::ConflictError& e) {
        QCOMPARE(e.text(), kChangedMeanwhile);
    }
    QCOMPARE(lineOf(db, f.soup).text(QStringLiteral("Remark")), QStringLiteral("不要葱"));
    QCOMPARE(lineOf(db, f.soup).integer(QStringLiteral("PrintType")), 0);
    QVERIFY(billOf(db, f.bill).text(QStringLiteral("MRemark")).isEmpty());

    checkNoticeLineType(QStringLiteral("点单"), QStringLiteral("点单"));
    checkNoticeLineType(QString(), QStringLiteral("点单"));
    QVERIFY_THROWS_EXCEPTION(core::UserError, checkNoticeLineType(QStringLiteral("点单"), QStringLiteral("赠单")));
    QVERIFY_THROWS_EXCEPTION(core::UserError, checkNoticeLineType(QStringLiteral("赠单"), QStringLiteral("点单")));
}

// A send that fails half-way leaves nothing: not the queue row, the header or the lines
// written before the failure. A listed line of another bill is never written.
void TstTableBill::noticeFailsHalfway()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Floor f(db);
    const QString op = QStringLiteral("收银员");
    const qint64 foreign = Floor::addLine(db, f.bill + 1, 0, "别桌的菜", "1", "10", false);
    const QList<NoticeLine> lists[] = {
        // The second line's note is longer than its column.
        {{f.soup, QStringLiteral("点单"), QStringLiteral("少辣")}, {f.fish, QStringLiteral("点单"), QString(101, QLatin1Char('x'))}},
        // The second line belongs to another bill.
        {{f.soup, QStringLiteral("点单"), QStringLiteral("少辣")}, {foreign, QStringLiteral("点单"), QStringLiteral("少辣")}},
        // The second line was deleted meanwhile.
        {{f.soup, QStringLiteral("点单"), QStringLiteral("少辣")}, {999999, QStringLiteral("点单"), QStringLiteral("少辣")}},
    };
    for (const QList<NoticeLine>& lines : lists) {
        QVERIFY_THROWS_EXCEPTION(core::UserError, sendKitchenNotice(db, f.bill, QStringLiteral("加快"), lines, op));
        QVERIFY(billOf(db, f.bill).text(QStringLiteral("MRemark")).isEmpty());
        QCOMPARE(lineOf(db, f.soup).integer(QStringLiteral("PrintType")), 0);
        QVERIFY(lineOf(db, f.soup).text(QStringLiteral("Remark")).isEmpty());
        QCOMPARE(lineOf(db, foreign).integer(QStringLiteral("PrintType")), 0);
    }
    // A note longer than the bill holds queues nothing.
    QVERIFY_THROWS_EXCEPTION(core::UserError,
                             sendKitchenNotice(db, f.bill, QString(101, QLatin1Char('y')), {}, op));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM S_PrintList")), 0);
    QVERIFY(billOf(db, f.bill).text(QStringLiteral("MRemark")).isEmpty());
}

void TstTableBill::frontDeskNoticeSend_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("withLines");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("bill note alone") << QStringLiteral("A;B;") << false;
        row("bill note and two lines") << QStringLiteral("A;B;") << true;
        row("nothing") << QString() << false;
    });
}

// The front desk's send: a bill note alone queues one row of the front desk's form; with
// listed lines it goes in the header only and the lines get PrintType 1 (their type kept);
// with neither nothing changes at all.
void TstTableBill::frontDeskNoticeSend()
{
    QFETCH(QString, engine);
    QFETCH(QString, note);
    QFETCH(bool, withLines);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Floor f(db);
    db.exec(QStringLiteral("UPDATE XFDetail SET TypeName = '赠单' WHERE Aut_ID = :id"), {{":id", f.fish}});
    const auto snapshot = [&db] {
        QStringList out;
        for (const char* sql : {"SELECT * FROM XFMaster ORDER BY Aut_ID", "SELECT * FROM XFDetail ORDER BY Aut_ID",
                                "SELECT * FROM S_PrintList ORDER BY Aut_ID"})
            for (const core::Row& r : db.query(QString::fromLatin1(sql)))
                for (int i = 0; i < r.record().count(); ++i)
                    out << r.record().value(i).toString();
        return out;
    };
    const QStringList before = snapshot();
    QList<NoticeLine> lines;
    if (withLines)
        lines = {{f.fish, QStringLiteral("赠单"), QStringLiteral("少辣;")}, {f.soup, QStringLiteral("点单"), QString()}};

    sendKitchenNotice(db, f.bill, note, lines, QStringLiteral("收银员"), NoticeDesk::FrontDesk);

    if (note.isEmpty() && !withLines) {
        QCOMPARE(snapshot(), before);
        return;
    }
    QCOMPARE(billOf(db, f.bill).text(QStringLiteral("MRemark")), note);
    const core::Rows queued = db.query(QStringLiteral("SELECT PrintName, Operator, Printorder, PrintType, Remark FROM S_PrintList"));
    QCOMPARE(queued.size(), withLines ? 0 : 1);
    if (!withLines) {
        const core::Row& q = queued.first();
        QCOMPARE(q.text(QStringLiteral("PrintName")), QStringLiteral("allPrint"));
        QCOMPARE(q.text(QStringLiteral("Remark")), note);
        for (const char* empty : {"Operator", "Printorder", "PrintType"})
            QVERIFY2(q.isNull(QString::fromLatin1(empty)), empty);
    }
    for (qint64 line : {f.fish, f.soup})
        QCOMPARE(lineOf(db, line).integer(QStringLiteral("PrintType")), withLines ? 1 : 0);
    QCOMPARE(lineOf(db, f.fish).text(QStringLiteral("TypeName")), QStringLiteral("赠单"));
    QCOMPARE(lineOf(db, f.fish).text(QStringLiteral("Remark")), withLines ? QStringLiteral("少辣;") : QString());
}

// Two stations take back the same sent line at once: one voids it, the other finds nothing
// left, so the bill log and the kitchen hear of the void once.
void TstTableBill::twoStationsVoidOnce()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    Floor f(db);
    const qint64 startAt = testsupport::raceStart(2500);
    const QStringList args{QString::fromLatin1(kStationMode), engine, testsupport::catalogLocation(cat),
                           QString::number(startAt), QString::number(f.fish)};
    const testsupport::StationTally tally = testsupport::runStations({args, args});
    QCOMPARE(tally.failed, 0);
    QCOMPARE(tally.won, 1);
    QCOMPARE(tally.refused, 1);
    QCOMPARE(lineOf(db, f.fish).money(QStringLiteral("FeiAmount")), m("2"));
    QCOMPARE(logTypes(db), QStringList{QStringLiteral("作废")});
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM S_PrintList")), 2);
}

int main(int argc, char** argv)
{
    if (argc >= 6 && qstrcmp(argv[1], kStationMode) == 0)
        return removeStation(argc, argv);
    QCoreApplication app(argc, argv);
    TstTableBill t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_tablebill.moc"
