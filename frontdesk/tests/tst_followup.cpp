#include "core/logic/Errors.h"
#include "core/logic/Money.h"
#include "core/logic/Services.h"
#include "core/screens/DataGrid.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/UBaseMemo.h"
#include "frontdesk/logic/Station.h"
#include "frontdesk/screens/RegisterScreens.h"
#include "frontdesk/screens/TouchKit.h"
#include "frontdesk/screens/UBaseChangeRoom.h"
#include "frontdesk/screens/UBasePosBillGenDan.h"
#include "frontdesk/screens/UBaseRoomPos.h"
#include "tableservice/logic/BillLock.h"
#include "tableservice/screens/RoomBoard.h"
#include "tableservice/screens/USoftKeypad.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"
#include "testsupport/TestCatalog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace frontdesk;
using core::Db;
using core::Money;
using testsupport::press;
using testsupport::whenModal;

namespace {

Money m(const char* s) { return Money::parse(QString::fromLatin1(s)); }

// A stand-in for the ordering bill and the kitchen notice: it records the visit it was handed
// and, while shown, does what the test asks of it and closes.
class FakeVisitScreen : public core::TFrmBase, public tableservice::TableVisitScreen
{
public:
    static inline tableservice::TableVisit lastVisit;
    static inline int shownTag = 0;
    static inline std::function<void()> work;

    void setVisit(const tableservice::TableVisit& visit) override { lastVisit = visit; }

protected:
    void showEvent(QShowEvent* e) override
    {
        core::TFrmBase::showEvent(e);
        shownTag = functionTag();
        QTimer::singleShot(0, this, [this] {
            if (work)
                work();
            accept();
        });
    }
};

struct Seeded
{
    qint64 bill = 0;
    qint64 fixed = 0;     // 宫保鸡丁: 5 ordered, 1 returned, 1 voided, released, notes 1 a portion
    qint64 market = 0;    // 时价鱼: priced at the table, held back from the kitchen
};

// Hall tables 3 (ordered, bill B3 of two lines), 7 (free) and 8 (ordered, bill B8), private
// room 9 (free); the fixed-price
// dish prints in one kitchen department.
Seeded seedFloor(Db& db)
{
    Seeded s;
    const qint64 hall = db.insert(QStringLiteral("INSERT INTO B_CRoomType (TypeID, TName) VALUES ('01', '大厅') RETURNING Aut_ID"));
    const auto table = [&](const char* rid, int state, const char* bno) {
        db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, TAut_ID, iType, BNo) VALUES (:r, :n, :t, :s, :b)"),
                {{":r", QString::fromLatin1(rid)}, {":n", QString::fromLatin1(rid) + QStringLiteral("号台")}, {":t", hall},
                 {":s", state}, {":b", QString::fromLatin1(bno)}});
    };
    table("3", 4, "B3");
    table("7", 1, "");
    table("8", 4, "B8");
    const qint64 rooms = db.insert(QStringLiteral("INSERT INTO B_CRoomType (TypeID, TName) VALUES ('02', '包房') RETURNING Aut_ID"));
    db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, TAut_ID, iType, BNo) VALUES ('9', '9号台', :t, 1, '')"),
            {{":t", rooms}});
    const auto bill = [&](const char* bno, const char* rid) {
        return db.insert(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, X_ID, X_Date, MNum, isFinish, Pay, Log, OpenUser) "
                                        "VALUES (:b, :r, :n, '88', :x, 2, 0, 0, '', '收银员') RETURNING Aut_ID"),
                         {{":b", QString::fromLatin1(bno)}, {":r", QString::fromLatin1(rid)},
                          {":n", QString::fromLatin1(rid) + QStringLiteral("号台")},
                          {":x", QDateTime::currentDateTime().addSecs(-600)}});
    };
    s.bill = bill("B3", "3");
    const qint64 other = bill("B8", "8");
    const auto line = [&](qint64 billKey, int dish, const char* code, const char* name, const char* amount, const char* tui,
                          const char* fei, const char* price, const char* notes, int isPrice, int isPrint) {
        return db.insert(
            QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, No, C_ID, C_Name, Unit, DYPrice, YPrice, SPrice, "
                           "Amount, SongAmount, TuiAmount, FeiAmount, AddPrice, JPrice, disCount, isPrice, isPrint, isChuPin, "
                           "TypeName, XDate, Operator, R_ID) "
                           "VALUES (:b, :d, :no, :c, :n, '份', :p, :p, :p, :a, 0, :t, :f, 0, :j, 1, :ip, :pr, 0, '点单', :x, "
                           "'收银员', '3') RETURNING Aut_ID"),
            {{":b", billKey}, {":d", dish}, {":no", dish - 1000}, {":c", QString::fromLatin1(code)},
             {":n", QString::fromUtf8(name)}, {":p", m(price).toVariant()}, {":a", m(amount).toVariant()},
             {":t", m(tui).toVariant()}, {":f", m(fei).toVariant()}, {":j", m(notes).toVariant()}, {":ip", isPrice},
             {":pr", isPrint}, {":x", QDateTime::currentDateTime()}});
    };
    s.fixed = line(s.bill, 1001, "C1", "宫保鸡丁", "5", "1", "1", "20", "3", 0, 1);
    s.market = line(s.bill, 1002, "C2", "时价鱼", "1", "0", "0", "88", "0", 1, 0);
    line(other, 1003, "C3", "米饭", "2", "0", "0", "2", "0", 0, 1);
    const qint64 dep = db.insert(QStringLiteral("INSERT INTO B_DepartMentChuPin (DepC_ID, DepCName, MPrint, SPrint) "
                                                "VALUES ('01', '热菜', 'P1', 'P2') RETURNING Aut_ID"));
    db.exec(QStringLiteral("INSERT INTO B_ChuPinPrint (B_ChuPinAut_ID, C_ID, MB_Aut_ID) VALUES (1001, 'C1', :d)"), {{":d", dep}});
    return s;
}

// The privilege dialog approved by its first reason, as a touch of two buttons.
void approveByReason(QDialog* d, QString* reason = nullptr)
{
    auto* memo = qobject_cast<core::TFrmBaseMemo*>(d);
    QVERIFY(memo);
    press(d, QStringLiteral("btnReason"));
    QVERIFY(!memo->choiceButtons().isEmpty());
    if (reason)
        *reason = memo->choiceButtons().first()->text();
    QTest::mouseClick(memo->choiceButtons().first(), Qt::LeftButton);
}

// What the soft keypad was given when it showed.
struct KeypadSeen
{
    bool shown = false;
    QString maximum;
    QString startText;
};

// Types `digits` on the next soft keypad key by key and presses "确定"; a keypad that refuses
// them is left open and closed unanswered.
void typeOnKeypad(const QString& digits, KeypadSeen* seen = nullptr)
{
    whenModal([digits, seen](QDialog* d) {
        auto* pad = qobject_cast<tableservice::TFrmBasePosBillDiscount*>(d);
        QVERIFY(pad);
        if (seen) {
            seen->shown = true;
            seen->maximum = pad->maximum();
            seen->startText = pad->text();
        }
        for (const QChar c : digits)
            press(d, c == QLatin1Char('.') ? QStringLiteral("key_dot") : QStringLiteral("key_") + c);
        press(d, QStringLiteral("btnOK"));
    });
}

// Closes and counts every soft keypad that opens while it lives, for the paths that must ask
// nothing.
class KeypadWatch
{
public:
    KeypadWatch()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* pad = qobject_cast<tableservice::TFrmBasePosBillDiscount*>(QApplication::activeModalWidget())) {
                ++opened;
                pad->reject();
            }
        });
        m_timer.start();
    }
    int opened = 0;

private:
    QTimer m_timer;
};

QStringList tileCodes(TFrmBaseChangeRoom* dialog)
{
    QStringList codes;
    for (TSkinButton* b : dialog->roomTiles()->buttons())
        codes << b->value().toString();
    return codes;
}

void clickTab(QTabBar* tabs, const QString& caption)
{
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == caption)
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
}

QPushButton* tileOf(TFrmBaseChangeRoom* dialog, const QString& code)
{
    for (TSkinButton* b : dialog->roomTiles()->buttons())
        if (b->value().toString() == code)
            return b;
    return nullptr;
}

} // namespace

class TstFollowUp : public QObject
{
    Q_OBJECT
    std::unique_ptr<testsupport::ScreenEnvironment> m_env;
    QStringList m_errors;
    QStringList m_refusals;
    Seeded m_seed;

    Db& db() { return m_env->db(); }
    void begin(const QString& engine);
    std::unique_ptr<TFrmBasePosBillGenDan> openFollowUp();
    core::Row line(qint64 id) { return db().one(QStringLiteral("SELECT * FROM XFDetail WHERE Aut_ID = :id"), {{":id", id}}).value(); }
    int logRows(const QString& sType)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM S_Log WHERE sType = :t"), {{":t", sType}}).toInt();
    }
    int queued() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM S_PrintList")).toInt(); }
    QString shown() const { return m_env->shown() + QLatin1Char('|') + m_refusals.join(QLatin1Char('|')); }

private slots:
    void cleanup();
    void grants_data();
    void grants();
    void lineChangedElsewhereRefused_data() { testsupport::engineRows(); }
    void lineChangedElsewhereRefused();
    void priceKinds_data();
    void priceKinds();
    void billAndQuantity_data();
    void billAndQuantity();
    void keysMoveTheCurrentLine_data() { testsupport::engineRows(); }
    void keysMoveTheCurrentLine();
    void subScreensGetTheBill_data() { testsupport::engineRows(); }
    void subScreensGetTheBill();
    void wholeTableMove_data();
    void wholeTableMove();
    void itemMoveOfEveryLineCloses_data() { testsupport::engineRows(); }
    void itemMoveOfEveryLineCloses();
    void fromTheBoardByTouch_data() { testsupport::engineRows(); }
    void fromTheBoardByTouch();
};

void TstFollowUp::begin(const QString& engine)
{
    m_env = std::make_unique<testsupport::ScreenEnvironment>(engine, testsupport::MessageTexts{}, core::ProgramKind::Mesaro);
    m_errors.clear();
    m_refusals.clear();
    core::services().errorHandler = [this](const QString& text) { m_errors << text; };
    // A numbered refusal is told by its number: the texts belong to the program's language file.
    core::services().refusalHandler = [this](const core::UserError& refusal) {
        m_refusals << (refusal.messageNumber().isEmpty() ? refusal.text() : refusal.messageNumber());
    };
    frontdesk::registerScreens();
    m_env->pub().option.refreshTime = 0;
    m_env->pub().company = QStringLiteral("本店");
    m_seed = seedFloor(db());
    FakeVisitScreen::lastVisit = {};
    FakeVisitScreen::shownTag = 0;
    FakeVisitScreen::work = nullptr;
}

void TstFollowUp::cleanup()
{
    FakeVisitScreen::work = nullptr;
    m_env.reset();
}

std::unique_ptr<TFrmBasePosBillGenDan> TstFollowUp::openFollowUp()
{
    auto form = std::make_unique<TFrmBasePosBillGenDan>();
    form->setRightsMask(4095);
    tableservice::TableVisit v;
    v.R_ID = QStringLiteral("3");
    v.BNo = QStringLiteral("B3");
    form->setVisit(v);
    form->resize(1024, 700);
    form->show();
    QApplication::processEvents();
    return form;
}

void TstFollowUp::grants_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("start");      // returned and voided before
    QTest::addColumn<bool>("approved");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("maximum");    // the keypad's
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("notes");      // the notes' surcharge after
    QTest::addColumn<int>("slips");          // kitchen rows queued with ZFZHCB and BFTDL on
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        // 5 ordered, 1 returned and 1 voided: a gift of at most 3, typed as the new total.
        row("gift of 2") << "sbtGift" << "1 1" << true << "2" << "3" << "SongAmount" << "2" << "1" << 0;
        row("gift above the limit") << "sbtGift" << "1 1" << true << "4" << "3" << "SongAmount" << "0" << "3" << 0;
        row("return of 2, slips") << "sbtReturn" << "1 1" << true << "2" << "4" << "TuiAmount" << "2" << "2" << 2;
        row("void of 3") << "sbtVoid" << "1 1" << true << "3" << "4" << "FeiAmount" << "3" << "1" << 2;
        // The whole line returned: the gift's keypad admits nothing but 0.
        row("gift, limit 0") << "sbtGift" << "5 0" << true << "1" << "0" << "SongAmount" << "0" << "3" << 0;
        row("return not approved") << "sbtReturn" << "1 1" << false << "" << "" << "TuiAmount" << "1" << "3" << 0;
    });
}

// "赠菜", "退菜" and "作废" ask the privilege dialog, then the new total of the kind on the
// keypad with the limit as its maximum; the change is written with its reason and log row,
// the notes' surcharge follows what is still charged, and a return or void queues the
// department and item slips. Refused approval or a figure above the limit: nothing.
void TstFollowUp::grants()
{
    QFETCH(QString, engine);
    QFETCH(QString, button);
    QFETCH(QString, start);
    QFETCH(bool, approved);
    QFETCH(QString, typed);
    QFETCH(QString, maximum);
    QFETCH(QString, column);
    QFETCH(QString, expected);
    QFETCH(QString, notes);
    QFETCH(int, slips);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    m_env->pub().option.ZFZHCB = true;
    m_env->pub().option.BFTDL = true;
    const QStringList before = start.split(QLatin1Char(' '));
    db().exec(QStringLiteral("UPDATE XFDetail SET TuiAmount = :t, FeiAmount = :f WHERE Aut_ID = :id"),
              {{":t", Money::parse(before[0]).toVariant()}, {":f", Money::parse(before[1]).toVariant()}, {":id", m_seed.fixed}});
    auto form = openFollowUp();
    form->selectLine(m_seed.fixed);
    KeypadSeen seen;
    QString reason;
    std::unique_ptr<KeypadWatch> watch;
    if (!approved)
        watch = std::make_unique<KeypadWatch>();
    whenModal([&](QDialog* d) {
        if (!approved) {
            press(d, QStringLiteral("btnExit"));
            return;
        }
        typeOnKeypad(typed, &seen);
        approveByReason(d, &reason);
    });
    press(form.get(), button);
    if (watch)
        QCOMPARE(watch->opened, 0);
    QCOMPARE(seen.shown, approved);
    if (approved) {
        QCOMPARE(Money::parse(seen.maximum), Money::parse(maximum));
        QVERIFY(seen.startText.isEmpty());
    }
    const QString was = column == QLatin1String("SongAmount") ? QStringLiteral("0")
                        : column == QLatin1String("TuiAmount") ? before[0] : before[1];
    const bool written = Money::parse(expected) != Money::parse(was);
    const core::Row l = line(m_seed.fixed);
    QCOMPARE(l.money(column), Money::parse(expected));
    QCOMPARE(l.money(QStringLiteral("JPrice")), Money::parse(notes));
    QCOMPARE(l.text(QStringLiteral("Remark1")), written ? reason : QString());
    QCOMPARE(logRows(button == QLatin1String("sbtGift") ? QStringLiteral("赠送")
                     : button == QLatin1String("sbtReturn") ? QStringLiteral("退菜") : QStringLiteral("作废")),
             written ? 1 : 0);
    QCOMPARE(queued(), slips);
    if (slips) {
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM S_PrintList WHERE PrintName = 'P1'")).toInt(), 1);
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM S_PrintList WHERE PrintType = 4")).toInt(), 1);
    }
    QCOMPARE(Money::fromVariant(form->grdDetail()->currentValue(column)), Money::parse(expected));
}

// Another station returns a dish after the follow-up read the line: the gift the operator
// typed against the old line is refused with the reload message, and the list shows the return.
void TstFollowUp::lineChangedElsewhereRefused()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    auto form = openFollowUp();
    form->selectLine(m_seed.fixed);
    m_env->catalog().openAnother()->exec(QStringLiteral("UPDATE XFDetail SET TuiAmount = 2 WHERE Aut_ID = :id"),
                                         {{":id", m_seed.fixed}});
    whenModal([&](QDialog* d) {
        typeOnKeypad(QStringLiteral("3"));
        approveByReason(d);
    });
    press(form.get(), QStringLiteral("sbtGift"));
    QCOMPARE(m_refusals, QStringList{tableservice::kChangedMeanwhile});
    QCOMPARE(line(m_seed.fixed).money(QStringLiteral("SongAmount")), Money());
    QCOMPARE(logRows(QStringLiteral("赠送")), 0);
    QCOMPARE(Money::fromVariant(form->grdDetail()->currentValue(QStringLiteral("TuiAmount"))), m("2"));
}

void TstFollowUp::priceKinds_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("kind");       // the key of "改价类型"
    QTest::addColumn<bool>("marketLine");
    QTest::addColumn<bool>("approval");      // the privilege dialog shows (and approves)
    QTest::addColumn<QString>("typed");      // empty: no keypad may show
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("sType");
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("unit price, no approval") << "sbtUnitPrice" << true << false << "95.5" << "SPrice" << "95.5" << "改价";
        row("unit price of a menu dish") << "sbtUnitPrice" << false << false << "" << "SPrice" << "20" << "改价";
        row("surcharge, approved") << "sbtSurcharge" << false << true << "6" << "AddPrice" << "6" << "加价";
        row("cancelled") << "sbtExit" << true << false << "" << "SPrice" << "88" << "改价";
    });
}

// "改价" asks the kind first: "改单价" types the price of a dish priced at the table and of no
// other, without approval; "另加价" asks the privilege dialog before its keypad.
void TstFollowUp::priceKinds()
{
    QFETCH(QString, engine);
    QFETCH(QString, kind);
    QFETCH(bool, marketLine);
    QFETCH(bool, approval);
    QFETCH(QString, typed);
    QFETCH(QString, column);
    QFETCH(QString, expected);
    QFETCH(QString, sType);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    auto form = openFollowUp();
    const qint64 id = marketLine ? m_seed.market : m_seed.fixed;
    form->selectLine(id);
    bool approvalShown = false;
    std::unique_ptr<KeypadWatch> watch;
    if (typed.isEmpty())
        watch = std::make_unique<KeypadWatch>();
    whenModal([&](QDialog* choice) {
        QCOMPARE(choice->windowTitle(), QStringLiteral("改价类型"));
        QVERIFY(!(choice->windowFlags() & Qt::WindowCloseButtonHint));
        if (approval) {
            whenModal([&](QDialog* d) {
                approvalShown = qobject_cast<core::TFrmBaseMemo*>(d) != nullptr;
                typeOnKeypad(typed);
                approveByReason(d);
            });
        } else if (!typed.isEmpty()) {
            typeOnKeypad(typed);
        }
        press(choice, kind);
    });
    press(form.get(), QStringLiteral("sbtPrice"));
    QCOMPARE(approvalShown, approval);
    if (watch)
        QCOMPARE(watch->opened, 0);
    QCOMPARE(line(id).money(column), Money::parse(expected));
    QCOMPARE(logRows(sType), typed.isEmpty() ? 0 : 1);
    // The approval's text is not kept on the line.
    QCOMPARE(line(id).text(QStringLiteral("Remark1")), QString());
}

void TstFollowUp::billAndQuantity_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("field");      // the header field showing it; empty: the line's
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("guests") << "sbtGuests" << "6" << "XFMaster" << "MNum" << "6" << "edtMNum";
        row("card") << "sbtCard" << "123" << "XFMaster" << "X_ID" << "123" << "edtX_ID";
        row("quantity") << "sbtAmount" << "8" << "XFDetail" << "Amount" << "8" << "";
        // A line never goes to nothing by its quantity: only a return or void lowers it.
        row("quantity 0") << "sbtAmount" << "0" << "XFDetail" << "Amount" << "5" << "";
    });
}

// "人数", "改卡号" and "改数量" take the keypad's figure without approval, the keypad starting
// empty; a quantity of 0 writes nothing.
void TstFollowUp::billAndQuantity()
{
    QFETCH(QString, engine);
    QFETCH(QString, button);
    QFETCH(QString, typed);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, expected);
    QFETCH(QString, field);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    auto form = openFollowUp();
    form->selectLine(m_seed.fixed);
    KeypadSeen seen;
    typeOnKeypad(typed, &seen);
    press(form.get(), button);
    QVERIFY(seen.shown);
    QVERIFY(seen.startText.isEmpty());
    QVERIFY(seen.maximum.isEmpty());
    const QString where = table == QLatin1String("XFMaster") ? QStringLiteral("BNo = 'B3'") : QStringLiteral("Aut_ID = %1").arg(m_seed.fixed);
    const QVariant stored = db().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(column, table, where));
    if (field.isEmpty()) {
        QCOMPARE(Money::fromVariant(stored), Money::parse(expected));
        QCOMPARE(Money::fromVariant(form->grdDetail()->currentValue(column)), Money::parse(expected));
        QCOMPARE(logRows(QStringLiteral("改数量")), typed == QLatin1String("0") ? 0 : 1);
    } else {
        QCOMPARE(stored.toString(), expected);
        QCOMPARE(form->findChild<QLineEdit*>(field)->text(), expected);
    }
}

// The arrow keys and the arrow buttons move one current line; "安排厨房打印" shows for a line held
// back from the kitchen and releases it. The status line shows the operator, the clock and the
// company.
void TstFollowUp::keysMoveTheCurrentLine()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    auto form = openFollowUp();
    form->now = [] { return QDateTime(QDate(2026, 3, 9), QTime(8, 5, 7)); };
    form->ClockTimer();
    QCOMPARE(form->findChild<QLabel*>(QStringLiteral("lblClock"))->text(), QStringLiteral("2026年03月09日 08:05:07"));
    QCOMPARE(form->findChild<QLabel*>(QStringLiteral("lblCompany"))->text(), QStringLiteral("本店"));
    QVERIFY(form->findChild<QLabel*>(QStringLiteral("lblOperator"))->text().startsWith(QStringLiteral("操作员: ")));
    auto* kitchen = form->findChild<QPushButton*>(QStringLiteral("sbtKitchen"));
    QCOMPARE(form->currentLineId(), m_seed.fixed);
    // The front desk's list shows whether the kitchen put the line out.
    QCOMPARE(form->grdDetail()->currentValue(QStringLiteral("isChuPin")).toInt(), 0);
    QVERIFY(!kitchen->isVisible());
    QTest::keyClick(form.get(), Qt::Key_Down);
    QCOMPARE(form->currentLineId(), m_seed.market);
    QVERIFY(kitchen->isVisible());
    // The gift's keypad takes its limit from the line the key moved to: one fish.
    QString maximum;
    whenModal([&](QDialog* d) {
        whenModal([&](QDialog* pad) {
            maximum = qobject_cast<tableservice::TFrmBasePosBillDiscount*>(pad)->maximum();
            pad->reject();
        });
        approveByReason(d);
    });
    press(form.get(), QStringLiteral("sbtGift"));
    QCOMPARE(Money::parse(maximum), m("1"));
    QCOMPARE(logRows(QStringLiteral("赠送")), 0);
    QTest::keyClick(form.get(), Qt::Key_Down);
    QCOMPARE(form->currentLineId(), m_seed.market);
    press(form.get(), QStringLiteral("sbtUp"));
    QCOMPARE(form->currentLineId(), m_seed.fixed);
    press(form.get(), QStringLiteral("sbtDown"));
    press(form.get(), QStringLiteral("sbtKitchen"));
    QCOMPARE(line(m_seed.market).integer(QStringLiteral("isPrint")), 1);
    QVERIFY(!kitchen->isVisible());
    QCOMPARE(form->currentLineId(), m_seed.market);
    QTest::keyClick(form.get(), Qt::Key_Up);
    QCOMPARE(form->currentLineId(), m_seed.fixed);
}

// "加单" and "知会厨部" open the ordering bill and the kitchen notice with the table and the
// bill, and the follow-up reads the bill again afterwards.
void TstFollowUp::subScreensGetTheBill()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    core::registerFunction(kPosOrderScreen, [] { return new FakeVisitScreen; });
    core::registerFunction(kPosNotifyScreen, [] { return new FakeVisitScreen; });
    auto form = openFollowUp();
    FakeVisitScreen::work = [&] {
        db().exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, C_ID, C_Name, Amount, SPrice) VALUES (:b, 'C9', '啤酒', 1, 8)"),
                  {{":b", m_seed.bill}});
    };
    press(form.get(), QStringLiteral("sbtAdd"));
    QCOMPARE(FakeVisitScreen::shownTag, kPosOrderScreen);
    QCOMPARE(FakeVisitScreen::lastVisit.R_ID, QStringLiteral("3"));
    QCOMPARE(FakeVisitScreen::lastVisit.BNo, QStringLiteral("B3"));
    QCOMPARE(FakeVisitScreen::lastVisit.billKey, m_seed.bill);
    QCOMPARE(form->lines().size(), 3);
    FakeVisitScreen::work = [&] {
        db().exec(QStringLiteral("UPDATE XFDetail SET Remark = '少辣' WHERE Aut_ID = :id"), {{":id", m_seed.fixed}});
    };
    press(form.get(), QStringLiteral("sbtNotify"));
    QCOMPARE(FakeVisitScreen::shownTag, kPosNotifyScreen);
    QCOMPARE(FakeVisitScreen::lastVisit.BNo, QStringLiteral("B3"));
    QCOMPARE(form->lines().first().text(QStringLiteral("Remark")), QStringLiteral("少辣"));
}

void TstFollowUp::wholeTableMove_data()
{
    QTest::addColumn<QString>("engine");
    // "keys:<keys>" on the keypad ("<" the backspace), "tile:<code>" touched, "keyboard:<code>"
    // on the touch keyboard of a double click
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("ZDTDL");
    QTest::addColumn<bool>("queueRefuses");
    QTest::addColumn<QString>("message");    // what a refused move shows, or the notice failure's
    testsupport::forEachEngine([](const testsupport::EngineRow& row) {
        row("typed 7, two backspaces") << "keys:87<<7" << false << false << "";
        row("tile 7, notice") << "tile:7" << true << false << "";
        row("touch keyboard 7") << "keyboard:7" << false << false << "";
        row("notice not queued") << "keys:7" << true << true << "转台已保存，但厨房的转台通知未能写入";
        row("occupied 8") << "keys:8" << true << false << "1104";
        row("unknown 99") << "keys:99" << false << false << "1104";
        row("nothing typed") << "keys:" << false << false << "请输入内容！";
    });
}

// "转台", "整台移": table 3's bill goes to free table 7 (state and number there, table 3 free,
// both remarks telling where it came from, a "转台" log row, and the kitchen's move notice
// with ZDTDL, or the operator told that it did not go), and the follow-up shows table 7. The
// tiles are the free tables of the chosen type tab. An occupied or unknown code gives 1104
// and an empty one "请输入内容！": nothing changes and the dialog stays open with the code.
void TstFollowUp::wholeTableMove()
{
    QFETCH(QString, engine);
    QFETCH(QString, how);
    QFETCH(bool, ZDTDL);
    QFETCH(bool, queueRefuses);
    QFETCH(QString, message);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    m_env->pub().option.ZDTDL = ZDTDL;
    if (queueRefuses)
        db().execStored(QStringLiteral("DROP TABLE S_PrintList"));
    auto form = openFollowUp();
    const QString keys = how.section(QLatin1Char(':'), 1);
    QString code;
    for (const QChar c : keys) {
        if (c == QLatin1Char('<'))
            code.chop(1);
        else
            code.append(c);
    }
    const bool refused = !message.isEmpty() && !queueRefuses;
    bool stayedOpen = false;
    QString codeKept;
    whenModal([&](QDialog* choice) {
        QCOMPARE(choice->windowTitle(), QStringLiteral("选择移台类型"));
        whenModal([&](QDialog* d) {
            auto* move = qobject_cast<TFrmBaseChangeRoom*>(d);
            QVERIFY(move);
            auto* field = d->findChild<QLineEdit*>(QStringLiteral("edtRoom"));
            if (how.startsWith(QLatin1String("tile"))) {
                QCOMPARE(tileCodes(move), (QStringList{QStringLiteral("7"), QStringLiteral("9")}));
                clickTab(d->findChild<QTabBar*>(QStringLiteral("tabType")), QStringLiteral("包房"));
                QCOMPARE(tileCodes(move), QStringList{QStringLiteral("9")});
                clickTab(d->findChild<QTabBar*>(QStringLiteral("tabType")), QStringLiteral("大厅"));
                QCOMPARE(tileCodes(move), QStringList{QStringLiteral("7")});
                QTest::mouseClick(tileOf(move, code), Qt::LeftButton);
            } else if (how.startsWith(QLatin1String("keyboard"))) {
                whenModal([&](QDialog* keyboard) {
                    for (const QChar c : code)
                        press(keyboard, QStringLiteral("key_") + c);
                    press(keyboard, QStringLiteral("btnOK"));
                });
                QTest::mouseDClick(field, Qt::LeftButton);
            } else {
                for (const QChar c : keys)
                    press(d, c == QLatin1Char('<') ? QStringLiteral("btnBack") : QStringLiteral("key_") + c);
            }
            QCOMPARE(field->text(), code);
            press(d, QStringLiteral("btnOK"));
            stayedOpen = d->isVisible();
            codeKept = field->text();
            if (stayedOpen)
                press(d, QStringLiteral("btnExit"));
        });
        press(choice, QStringLiteral("sbtWholeTable"));
    });
    press(form.get(), QStringLiteral("sbtMove"));
    const auto table = [&](const char* rid) {
        const core::Row r = db().one(QStringLiteral("SELECT iType, BNo FROM B_CRoom WHERE R_ID = :r"), {{":r", QString::fromLatin1(rid)}})
                                .value();
        return QString::number(r.integer(QStringLiteral("iType"))) + QLatin1Char('/') + r.text(QStringLiteral("BNo"));
    };
    const core::Row bill = db().one(QStringLiteral("SELECT R_ID, R_Name, Remark, MRemark FROM XFMaster WHERE BNo = 'B3'")).value();
    if (!message.isEmpty())
        QVERIFY2(shown().contains(message), qPrintable(shown()));
    if (refused) {
        QVERIFY(stayedOpen);
        QCOMPARE(codeKept, code);
        QCOMPARE(table("3"), QStringLiteral("4/B3"));
        QCOMPARE(table("7"), QStringLiteral("1/"));
        QCOMPARE(table("8"), QStringLiteral("4/B8"));
        QCOMPARE(bill.text(QStringLiteral("R_ID")), QStringLiteral("3"));
        QCOMPARE(logRows(QStringLiteral("转台")), 0);
        QCOMPARE(queued(), 0);
        QCOMPARE(form->tableCode(), QStringLiteral("3"));
        return;
    }
    QVERIFY(!stayedOpen);
    QCOMPARE(table("7"), QStringLiteral("4/B3"));
    QCOMPARE(table("3"), QStringLiteral("1/"));
    QCOMPARE(bill.text(QStringLiteral("R_ID")), QStringLiteral("7"));
    QCOMPARE(bill.text(QStringLiteral("R_Name")), QStringLiteral("7号台"));
    QCOMPARE(bill.text(QStringLiteral("Remark")), QStringLiteral("由 [3]转台转入"));
    QCOMPARE(bill.text(QStringLiteral("MRemark")), QStringLiteral("由 [3]转台转入"));
    QCOMPARE(logRows(QStringLiteral("转台")), 1);
    if (!queueRefuses)
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM S_PrintList WHERE PrintType = 5")).toInt(), ZDTDL ? 1 : 0);
    QVERIFY(form->isVisible());
    QCOMPARE(form->tableCode(), QStringLiteral("7"));
    QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("edtR_ID"))->text(), QStringLiteral("7"));
    QCOMPARE(form->lines().size(), 2);
}

// "单品移" is the shared item move with the front desk's moves: every line into table 8's bill
// merges B3 away, and the follow-up, left without lines, closes; "退出" does nothing.
void TstFollowUp::itemMoveOfEveryLineCloses()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    auto form = openFollowUp();
    // "退出" moves nothing and opens nothing.
    bool moveOpened = false;
    whenModal([&](QDialog* choice) {
        whenModal([&](QDialog*) { moveOpened = true; });
        press(choice, QStringLiteral("sbtExit"));
    });
    press(form.get(), QStringLiteral("sbtMove"));
    QTest::qWait(1200);
    QVERIFY(!moveOpened);
    QVERIFY(form->isVisible());

    whenModal([&](QDialog* choice) {
        whenModal([&](QDialog* d) {
            QVERIFY(qobject_cast<tableservice::TFrmBaseLinkRoom*>(d));
            press(d, QStringLiteral("btnMoveAll"));
            auto* targets = d->findChild<QTableWidget*>(QStringLiteral("grdTarget"));
            const QList<QTableWidgetItem*> found = targets->findItems(QStringLiteral("8"), Qt::MatchExactly);
            QVERIFY(!found.isEmpty());
            QTest::mouseClick(targets->viewport(), Qt::LeftButton, {}, targets->visualItemRect(found.first()).center());
            press(d, QStringLiteral("btnOK"));
        });
        press(choice, QStringLiteral("sbtItems"));
    });
    press(form.get(), QStringLiteral("sbtMove"));
    QVERIFY(!form->isVisible());
    QCOMPARE(form->result(), int(QDialog::Accepted));
    QCOMPARE(db().scalar(QStringLiteral("SELECT KType FROM XFMaster WHERE BNo = 'B3'")).toInt(), 1);
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XFDetail d INNER JOIN XFMaster x ON x.Aut_ID = d.XFMasterAut_ID "
                                        "WHERE x.BNo = 'B8'"))
                 .toInt(),
             3);
    QCOMPARE(db().scalar(QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = '3'")).toInt(), 1);
}

// The operator's road on the touch board: table 3 touched, "跟单", the second line chosen by the
// arrow key, "退菜" approved and typed on the keypad (the kitchen hears of it), then "转台",
// "整台移" onto the tile of table 7; the follow-up then shows table 7 and the board has it ordered.
void TstFollowUp::fromTheBoardByTouch()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    m_env->pub().option.ZFZHCB = true;
    auto board = std::make_unique<TFrmBaseRoomPos>();
    board->resize(1024, 768);
    board->show();
    QApplication::processEvents();
    int cell = -1;
    for (int i = 0; board->board()->cell(i); ++i)
        if (board->board()->cell(i)->R_ID == QLatin1String("3"))
            cell = i;
    QVERIFY(cell >= 0);
    QTest::mouseClick(board->board()->viewport(), Qt::LeftButton, {}, board->board()->cellRect(cell).center());
    QString tableShown;
    bool followUpShown = false;
    whenModal([&](QDialog* d) {
        auto* followUp = qobject_cast<TFrmBasePosBillGenDan*>(d);
        QVERIFY(followUp);
        followUpShown = true;
        QCOMPARE(followUp->currentLineId(), m_seed.fixed);
        QTest::keyClick(d, Qt::Key_Down);
        QTest::keyClick(d, Qt::Key_Up);
        QCOMPARE(followUp->currentLineId(), m_seed.fixed);
        whenModal([&](QDialog* approval) {
            typeOnKeypad(QStringLiteral("2"));
            approveByReason(approval);
        });
        press(d, QStringLiteral("sbtReturn"));
        whenModal([&](QDialog* choice) {
            whenModal([&](QDialog* move) {
                QPushButton* tile = tileOf(qobject_cast<TFrmBaseChangeRoom*>(move), QStringLiteral("7"));
                QVERIFY(tile);
                QTest::mouseClick(tile, Qt::LeftButton);
                press(move, QStringLiteral("btnOK"));
            });
            press(choice, QStringLiteral("sbtWholeTable"));
        });
        press(d, QStringLiteral("sbtMove"));
        tableShown = d->findChild<QLineEdit*>(QStringLiteral("edtR_ID"))->text();
        press(d, QStringLiteral("sbtExit"));
    });
    press(board.get(), QStringLiteral("sbtFollow"));
    QVERIFY(followUpShown);
    QCOMPARE(line(m_seed.fixed).money(QStringLiteral("TuiAmount")), m("2"));
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM S_PrintList WHERE PrintName = 'P1'")).toInt(), 1);
    QCOMPARE(tableShown, QStringLiteral("7"));
    QCOMPARE(db().scalar(QStringLiteral("SELECT R_ID FROM XFMaster WHERE BNo = 'B3'")).toString(), QStringLiteral("7"));
    QApplication::processEvents();
    bool sevenOrdered = false;
    for (int i = 0; board->board()->cell(i); ++i)
        if (board->board()->cell(i)->R_ID == QLatin1String("7"))
            sevenOrdered = board->board()->cell(i)->iType == 4 && board->board()->cell(i)->BNo == QLatin1String("B3");
    QVERIFY(sevenOrdered);
}

QTEST_MAIN(TstFollowUp)
#include "tst_followup.moc"
