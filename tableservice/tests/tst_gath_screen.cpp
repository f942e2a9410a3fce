/*
 * Drives the checkout form TFrmGath through its own buttons and fields against a seeded database,
 * then checks both what the screen shows and what the tables hold. Test slots take an engine name
 * from their data rows, skip before any setup if that engine is not to be run, and call begin(),
 * which builds the environment, the options and bill B1. Extra rows are inserted next, and only
 * then is the form opened, through openCheckout(), by hand or from the room board. Dialogs run
 * modally inside the click that opens them, so their answers are queued with whenModal before that
 * click. cleanup() drops the environment again, leaving the next data row a fresh start.
 */
#include "core/logic/RoomStatus.h"
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/logic/ZuzOvoPublic.h"
#include "core/screens/DataGrid.h"
#include "core/screens/PrintRender.h"
#include "platform/logic/CashDrawer.h"
#include "platform/logic/SettingsStore.h"
#include "tableservice/logic/CashBox.h"
#include "tableservice/screens/RegisterScreens.h"
#include "tableservice/screens/RoomBoard.h"
#include "tableservice/screens/TableScreens.h"
#include "tableservice/screens/UBaseRoomPos.h"
#include "tableservice/screens/UBaseSelClient.h"
#include "tableservice/screens/UGath.h"
#include "testsupport/FixtureHash.h"
#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"
#include "testsupport/TestCatalog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace tableservice;
using core::Db;
using core::Money;
using testsupport::TestCatalog;
using testsupport::whenModal;

namespace {

using testsupport::lineOf;
using testsupport::pdfText;

// Expected amounts go through the same decimal parser as the application's values, so comparisons
// are exact and no double rounding gets in.
Money m(const char* s) { return Money::parse(QString::fromLatin1(s)); }

// Takes the lowest Aut_ID of a catalog table as its default row. begin() puts the same ids into
// the options that seedBill() puts on the bill, so the bill opens with the default scheme and way.
// The table name is spliced into the text because a bound parameter can stand for a value but not
// for an identifier.
qint64 defaultOf(Db& db, const char* table)
{
    return db.scalar(QStringLiteral("SELECT MIN(Aut_ID) FROM %1").arg(QLatin1String(table))).toLongLong();
}

// Table A01 taken by bill B1: three dishes of 12.50.
void seedBill(Db& db)
{
    // With the other tables gone, A01 is the board's only cell, which settleFromBoard() relies on
    // when it selects cell 0.
    db.exec(QStringLiteral("DELETE FROM B_CRoom"));
    const qint64 type = db.insert(QStringLiteral("INSERT INTO B_CRoomType (TypeID, TName) VALUES ('01', '大厅') RETURNING Aut_ID"));
    // Table and bill point at each other: this row names B1 and the XFMaster row below names A01,
    // both with MNum 2. Changing one side alone would leave the two disagreeing.
    db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, TAut_ID, iType, BNo, MNum) VALUES ('A01', 'A01', :t, 4, 'B1', 2)"),
            {{":t", type}});
    // The bill is half an hour old (1800 seconds), which gives a way charged by time something to
    // charge; roomTimeRowsShown() expects at least one row from it.
    const QDateTime opened = QDateTime::currentDateTime().addSecs(-1800);
    // RETURNING hands back the generated key, which the room and dish rows below need as
    // XFMasterAut_ID.
    const qint64 bill = db.insert(
        QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, X_Date, MNum, isFinish, B_XFAut_ID, disFAAut_ID, Pay) "
                       "VALUES ('B1', 'A01', 'A01', :x, 2, 0, :way, :fa, 0) RETURNING Aut_ID"),
        {{":x", opened}, {":way", defaultOf(db, "B_XF")}, {":fa", defaultOf(db, "disFA")}});
    db.exec(QStringLiteral("INSERT INTO XFRoom (XFMasterAut_ID, BNo, R_ID, isMaster) VALUES (:id, 'B1', 'A01', 1)"), {{":id", bill}});
    const QStringList dishes{QStringLiteral("宫保鸡丁"), QStringLiteral("麻婆豆腐"), QStringLiteral("回锅肉")};
    // Each dish has quantity 1 and rate 1, so the bill comes to 3 x 12.50 = 37.50, the figure that
    // the tests below start from. Dish ids run from 1000 to 1002, and lineDiscountWithoutScheme()
    // picks the second dish by its id 1001. YTotal and Total are not filled in here; a test that
    // needs them stored must set them itself.
    for (int i = 0; i < dishes.size(); ++i)
        db.exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, C_ID, C_Name, DYPrice, YPrice, SPrice, Price, "
                               "disCount, Amount, SongAmount, TuiAmount, FeiAmount, AddPrice, JPrice) "
                               "VALUES (:id, :d, :c, :n, 12.5, 12.5, 12.5, 12.5, 1, 1, 0, 0, 0, 0, 0)"),
                {{":id", bill}, {":d", 1000 + i}, {":c", QStringLiteral("C%1").arg(i)}, {":n", dishes[i]}});
}

// Clicks a row of a grid, as the cashier picks a line.
void clickRow(core::DataGrid* grid, int row)
{
    // A failed QVERIFY or QCOMPARE returns from this helper only. It marks the test as failed, but
    // the calling slot carries on with its next statement.
    QVERIFY(grid && row < grid->model()->rowCount());
    // The row must be scrolled into view first: visualRect gives viewport coordinates, and for a
    // row outside the visible area the click would miss the cell.
    grid->view()->scrollTo(grid->model()->index(row, 0));
    const QRect cell = grid->view()->visualRect(grid->model()->index(row, 0));
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, cell.center());
    // Confirms that the click really moved the grid's current row, since the buttons pressed next
    // act on that row.
    QCOMPARE(grid->currentRow(), row);
}

// Finds the button by its caption, because the buttons stand for database rows. The result is null
// when no pay way has that name, and payThrough() then fails with the name in its message.
QPushButton* payButton(TFrmGath* form, const QString& way)
{
    for (QPushButton* b : form->payButtons())
        if (b->text() == way)
            return b;
    return nullptr;
}

// Presses a pay-way button and types the amount into the amount box it opens.
void payThrough(TFrmGath* form, const QString& way, const QString& amount)
{
    QPushButton* b = payButton(form, way);
    QVERIFY2(b, qPrintable(way));
    // The answer is queued before the click because the amount box is modal: mouseClick() does not
    // return until the box has closed. The amount is captured by value, and setText replaces
    // whatever the box offered instead of adding to it.
    whenModal([amount](QDialog* box) {
        auto* edit = box->findChild<QLineEdit*>(QStringLiteral("edtInput"));
        QVERIFY(edit);
        edit->setText(amount);
        testsupport::press(box, QStringLiteral("btnOK"));
    });
    QTest::mouseClick(b, Qt::LeftButton);
}

// Approves in the approval dialog with its first reason and answers that reason.
QString approveWithFirstReason(QDialog* approval)
{
    auto* reasons = approval->findChild<QTableWidget*>(QStringLiteral("grdMemo"));
    // Without a reason to choose, the dialog is left unconfirmed and the answer is empty;
    // changeButtons() checks for that and fails.
    if (!reasons || reasons->rowCount() == 0)
        return {};
    reasons->setCurrentCell(0, 0);
    // The text sits in the last column and is read before btnOK is pressed, while the dialog and
    // its items are sure to be alive.
    const QString reason = reasons->item(0, reasons->columnCount() - 1)->text();
    testsupport::press(approval, QStringLiteral("btnOK"));
    return reason;
}

// Types into the soft keypad that a button opened and confirms it.
void typeOnKeypad(const QString& text)
{
    // Only queues the answer; the caller must press the button that opens the keypad afterwards.
    // The text is captured by value because the handler runs after this function has returned.
    whenModal([text](QDialog* pad) {
        auto* field = pad->findChild<QLineEdit*>(QStringLiteral("edtKw"));
        QVERIFY(field);
        field->clear();
        // Real key events go in one character at a time at the cursor, hence the clear() before
        // them: any prefilled text would otherwise stay in the number.
        QTest::keyClicks(field, text);
        testsupport::press(pad, QStringLiteral("btnOK"));
    });
}

// Gives the current line a rate through "单品折扣": approved with the first reason, then typed.
void discountCurrentLine(TFrmGath* form, const QString& typed)
{
    // Two dialogs follow one another in a single click: the approval, then the box for the rate.
    // The second answer is queued from inside the first, after the approval has been confirmed, so
    // it meets the rate box and not the approval.
    whenModal([typed](QDialog* approval) {
        auto* reasons = approval->findChild<QTableWidget*>(QStringLiteral("grdMemo"));
        QVERIFY(reasons && reasons->rowCount() > 0);
        reasons->setCurrentCell(0, 0);
        testsupport::press(approval, QStringLiteral("btnOK"));
        whenModal([typed](QDialog* box) {
            auto* edit = box->findChild<QLineEdit*>(QStringLiteral("edtInput"));
            QVERIFY(edit);
            edit->setText(typed);
            testsupport::press(box, QStringLiteral("btnOK"));
        });
    });
    // The same button does different work on different pages: it reads "单品折扣" on the lines page
    // and "清除" when the form opens. Callers must therefore bring up tsContent and choose a line
    // before they come here.
    testsupport::press(form, QStringLiteral("bsSkinSpeedButton10"));
}

} // namespace

// Qt Test runs the slots on one instance of this class, so members survive from one test to the
// next; begin() resets the ones that a test reads. A slot named with the suffix _data fills the
// table of rows for the slot of the same name, which then runs once per row.
class TstGathScreen : public QObject
{
    Q_OBJECT
    QTemporaryDir m_settings;
    // Holds the files that play the drawer's printer port. The folder lives as long as the test
    // object, so a path written to the settings stays valid throughout a test.
    QTemporaryDir m_devices;
    // Exists from begin() until cleanup(), and is empty outside that span, for instance while the
    // _data slots run.
    std::unique_ptr<testsupport::ScreenEnvironment> m_env;
    // Filled by the print hook that begin() installs, in print order, so a test can count the
    // documents and read their text.
    QList<core::DisplayDocument> m_printed;
    int m_previewed = 0;
    // Path of the current port file, one per engine name; drawerRecording() reads it back.
    QString m_drawer;

    // Dereferences m_env, so it may be used only after begin().
    Db& db() { return m_env->db(); }
    void begin(const QString& engine);
    std::unique_ptr<TFrmGath> openCheckout(std::unique_ptr<CheckoutDevices> devices = nullptr);
    QByteArray drawerRecording() const;

private slots:
    void initTestCase();
    void cleanup();
    // Tests that vary by engine alone take their rows from engineRows(). Those with further
    // columns declare them in a function of their own below.
    void settleFromBoard_data() { testsupport::engineRows(); }
    void settleFromBoard();
    void memberByTypedNumber_data();
    void memberByTypedNumber();
    void memberAndCustomerCleared_data() { testsupport::engineRows(); }
    void memberAndCustomerCleared();
    void receiptToPdf_data() { testsupport::engineRows(); }
    void receiptToPdf();
    void onAccountButtonsByCustomer_data();
    void onAccountButtonsByCustomer();
    void itemDiscount_data();
    void itemDiscount();
    void schemeButton_data();
    void schemeButton();
    void lineDiscountWithoutScheme_data();
    void lineDiscountWithoutScheme();
    void schemeMarkedWithDetail_data();
    void schemeMarkedWithDetail();
    void wayButton_data() { testsupport::engineRows(); }
    void wayButton();
    void billRequested_data();
    void billRequested();
    void notOnShift_data() { testsupport::engineRows(); }
    void notOnShift();
    void changeButtons_data();
    void changeButtons();
    void vouchersEnteredAndDeleted_data() { testsupport::engineRows(); }
    void vouchersEnteredAndDeleted();
    void closedBillView_data() { testsupport::engineRows(); }
    void closedBillView();
    void pageKeys_data() { testsupport::engineRows(); }
    void pageKeys();
    void giftIssuedAndDeleted_data() { testsupport::engineRows(); }
    void giftIssuedAndDeleted();
    void billChangedElsewhere_data() { testsupport::engineRows(); }
    void billChangedElsewhere();
    void billVanished_data() { testsupport::engineRows(); }
    void billVanished();
    void roomTimeRowsShown_data() { testsupport::engineRows(); }
    void roomTimeRowsShown();
    void stationDevicesFollowTheCheckout_data() { testsupport::engineRows(); }
    void stationDevicesFollowTheCheckout();
};

// Runs once before the other slots, so the folder is chosen before begin() writes its first
// setting. A folder already given in the environment is kept.
void TstGathScreen::initTestCase()
{
    // Run by hand, the program keeps off this machine's own settings.
    if (qEnvironmentVariableIsEmpty("KALO_SETTINGS_DIR"))
        qputenv("KALO_SETTINGS_DIR", QFile::encodeName(m_settings.path()));
}

// Prepares one data row, in an order that matters: the environment comes first because options,
// services and database are reached through it, and the bill comes last because it needs the
// finished database. Tests change single options afterwards.
void TstGathScreen::begin(const QString& engine)
{
    // Message texts are keyed by their number, which lets a test compare the prompter's list with
    // the exact wording and so prove which refusal was given.
    m_env = std::make_unique<testsupport::ScreenEnvironment>(engine, testsupport::MessageTexts{
        {"1064", "你没有操作此功能的权限！"},
        {"1077", "收款金额不正确"},
        {"1090", "没有此会员"},
        {"1156", "你还没有当班，不可以收银！"},
        {"1162", "确定客人要买单吗？"},
        {"1097", "现金券号码无效"},
        {"1098", "此单使用的现金券已经达到规定的数量！"},
        {"1096", "未结帐的单据不可以赠送礼品！"},
        {"1079", "消费金额不足以赠送此礼品！"},
        {"1080", "礼品发放成功！"},
    });
    // The object is shared by the tests, so documents caught by an earlier one would otherwise be
    // counted here.
    m_printed.clear();
    m_previewed = 0;
    // Printing ends in this list instead of at a printer. The lambda captures this, which holds
    // because the test object outlives the forms that print.
    core::services().printDocument = [this](const core::DisplayDocument& d, const QString&) { m_printed << d; };
    core::services().previewDocument = [this](QWidget*, const core::DisplayDocument&) { ++m_previewed; };
    tableservice::registerScreens();
    // These are the ids that seedBill() writes on the bill. Tests that take a scheme off again
    // compare the bill with this option.
    m_env->pub().option.disFAAut_ID = defaultOf(db(), "disFA");
    m_env->pub().option.XFAut_ID = defaultOf(db(), "B_XF");
    // With this on, a settle sets the table free, as settleFromBoard() checks; closedBillView()
    // turns it off to keep the table in its checked-out state.
    m_env->pub().option.isClearRoom = true;
    // The option's text says that a drawer hangs on the printer; settleFromBoard() expects the
    // drawer to be kicked under it.
    m_env->pub().option.OpenBox = QStringLiteral("有钱箱接打印机");
    // The drawer's printer port is a file that records what the drawer is sent.
    m_drawer = m_devices.filePath(QStringLiteral("lp-%1").arg(engine));
    // The path repeats for each test on the same engine, so the file is truncated here.
    // drawerRecording() then returns the bytes of the current test alone.
    QFile port(m_drawer);
    QVERIFY(port.open(QIODevice::WriteOnly | QIODevice::Truncate));
    port.close();
    // From here on a drawer kick by the application is written to the file, since the device
    // setting names it as the port.
    QVERIFY(platform::writeRegistryValue(QString::fromLatin1(kDrawerDeviceSetting), m_drawer));
    seedBill(db());
}

// Runs after each data row, also after one that was skipped before begin(), so it must work while
// m_env is still empty; reset() on an empty pointer does nothing.
void TstGathScreen::cleanup()
{
    // The setting is stored outside the environment and would outlast it, so the path is taken out
    // here.
    platform::writeRegistryValue(QString::fromLatin1(kDrawerDeviceSetting), QString());
    m_env.reset();
}

std::unique_ptr<TFrmGath> TstGathScreen::openCheckout(std::unique_ptr<CheckoutDevices> devices)
{
    // Devices, rights and visit are handed over before show(), because the form acts on them when
    // it appears: stationDevicesFollowTheCheckout() finds the greeting and the amount due already
    // recorded when this function returns. The caller owns the form.
    auto form = std::make_unique<TFrmGath>();
    // Without devices the call is left out and the form keeps those it has by itself; otherwise
    // ownership passes to the form.
    if (devices)
        form->setDevices(std::move(devices));
    // 4095 sets the lowest twelve bits of the mask, the same rights the board is given in
    // settleFromBoard().
    form->setRightsMask(4095);
    TableVisit v;
    v.R_ID = QStringLiteral("A01");
    v.BNo = QStringLiteral("B1");
    form->setVisit(v);
    form->resize(1000, 700);
    form->show();
    // Lets the work that showing the window has queued finish, so that callers meet a form that is
    // laid out and loaded.
    QApplication::processEvents();
    return form;
}

QByteArray TstGathScreen::drawerRecording() const
{
    // begin() has created the file, so an empty result stands for a drawer that was sent nothing.
    QFile f(m_drawer);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The board's "结账" on a taken table opens the checkout; cash typed on the pay button's
// amount box gives the change, and the settle closes the bill, frees the table (with
// isClearRoom) and kicks the drawer on the port the settings name.
void TstGathScreen::settleFromBoard()
{
    QFETCH(QString, engine);
    // Placed before begin(), so a row for an engine that is not to be run builds no environment
    // and touches no database.
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    auto board = std::make_unique<TFrmBaseRoomPos>();
    board->setRightsMask(4095);
    board->resize(1000, 700);
    board->show();
    QApplication::processEvents();
    QCOMPARE(board->grdRoom->cells().size(), 1);
    // "结账" on the board acts on the selected table, so the cell has to be chosen before the button
    // is pressed.
    board->selectCell(0);

    // The checkout lives only inside the modal call. Its texts are copied into these locals, and
    // opened proves that the handler ran at all; without it a click that opened nothing would show
    // up only as empty strings.
    bool opened = false;
    QString due, received, change, finishedCaption;
    bool closedShown = false, settleEnabled = true;
    // Runs while press() on the board is still waiting. A failed check in here leaves the lambda
    // only, so the values are compared further down, in the slot itself.
    whenModal([&](QDialog* d) {
        auto* form = qobject_cast<TFrmGath*>(d);
        QVERIFY(form);
        opened = true;
        due = form->findChild<QLineEdit*>(QStringLiteral("edtDue"))->text();
        payThrough(form, QStringLiteral("现金"), QStringLiteral("50"));
        received = form->findChild<QLineEdit*>(QStringLiteral("edtReceived"))->text();
        change = form->findChild<QLineEdit*>(QStringLiteral("edtChange"))->text();
        testsupport::press(form, QStringLiteral("cbtGath"));
        // isVisibleTo asks whether the label would show if the form did, so the answer does not
        // hang on the window system having mapped the window yet.
        closedShown = form->findChild<QLabel*>(QStringLiteral("lblFinished"))->isVisibleTo(form);
        settleEnabled = form->findChild<QPushButton*>(QStringLiteral("cbtGath"))->isEnabled();
        // Ends the modal run, and with it the press on the board's button below, which cannot
        // return earlier.
        form->close();
    });
    testsupport::press(board.get(), QStringLiteral("sbtGath"));
    QVERIFY(opened);
    // No message may have come up on the way; if one did, its text becomes the failure message.
    // The same check closes many of the steps below.
    QVERIFY2(m_env->prompter().texts().isEmpty(), qPrintable(m_env->prompter().texts().join(QLatin1Char('|'))));
    // Three dishes of 12.50 make 37.50 due; 50 received leaves 50 - 37.50 = 12.50 to give back.
    QCOMPARE(due, m("37.5").toString());
    QCOMPARE(received, m("50").toString());
    QCOMPARE(change, m("12.5").toString());
    QVERIFY(closedShown);
    QVERIFY(!settleEnabled);

    const auto h = db().one(QStringLiteral("SELECT isFinish, GathTotal, Return, Total, GathName FROM XFMaster WHERE BNo = 'B1'"));
    QVERIFY(h);
    QCOMPARE(h->integer(QStringLiteral("isFinish")), 1);
    // GathTotal is what the customer handed over, not what was due: 50 = 37.50 (Total) + 12.50
    // (Return).
    QCOMPARE(h->money(QStringLiteral("GathTotal")), m("50"));
    QCOMPARE(h->money(QStringLiteral("Return")), m("12.5"));
    QCOMPARE(h->money(QStringLiteral("Total")), m("37.5"));
    QCOMPARE(h->text(QStringLiteral("GathName")), QStringLiteral("管理员"));
    // The pay row also keeps the 50 as typed, without taking off the change.
    QCOMPARE(db().scalar(QStringLiteral("SELECT PTotal FROM XFPayList p JOIN XFMaster x ON x.Aut_ID = p.XFMasterAut_ID "
                                        "WHERE x.BNo = 'B1' AND p.PName = '现金'")).toString().toDouble(), 50.0);
    const auto table = db().one(QStringLiteral("SELECT iType, BNo FROM B_CRoom WHERE R_ID = 'A01'"));
    // Since isClearRoom is set, the table goes to state 1 and lets go of its bill number in the
    // same settle.
    QCOMPARE(table->integer(QStringLiteral("iType")), 1);
    QVERIFY(table->text(QStringLiteral("BNo")).isEmpty());
    // Comparing the whole file shows that exactly one pulse was sent; a second kick would make the
    // recording longer.
    QCOMPARE(drawerRecording(), platform::drawerPulse());
}

void TstGathScreen::memberByTypedNumber_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("pinSetting");
    QTest::addColumn<QStringList>("pins");    // typed in the PIN dialog in turn; "" leaves it by 退出
    QTest::addColumn<bool>("attached");
    // The row callback runs once per engine and has already filled the engine column, so the
    // values streamed here begin with the second column.
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("no pin asked") << false << QStringList() << true;
        row("wrong then right pin") << true << QStringList{QStringLiteral("1111"), QStringLiteral("4321")} << true;
        // A wrong PIN followed by leaving covers the path where the dialog has refused once and is
        // then given up.
        row("pin dialog left") << true << QStringList{QStringLiteral("1111"), QString()} << false;
    });
}

// A card number typed in the member field attaches the member only with the card's PIN
// where the card settings ask for it; leaving the PIN dialog attaches nobody.
void TstGathScreen::memberByTypedNumber()
{
    QFETCH(QString, engine);
    QFETCH(bool, pinSetting);
    QFETCH(QStringList, pins);
    QFETCH(bool, attached);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // The card stores a hash of 4321, not the digits, so the PIN typed in the dialog matches only
    // after the application has hashed it in the same way.
    db().exec(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, CCIP, CardPWD, YMoney, XFTotal, RecordTotal, GZTotal) "
                             "VALUES ('V7', '王先生', 'CARD-V7', :p, 0, 0, 0, 0)"),
              {{":p", testsupport::fixtureHash(QStringLiteral("4321"))}});
    // There is no WHERE, so each settings row gets the value; it is written before the form opens.
    db().exec(QStringLiteral("UPDATE P_VIPSet SET isUMIMa = :on"), {{":on", pinSetting ? 1 : 0}});
    auto form = openCheckout();
    auto* field = form->findChild<QLineEdit*>(QStringLiteral("Edit1"));
    auto* name = form->findChild<QLabel*>(QStringLiteral("lblMember"));
    QVERIFY(field && name);
    field->setText(QStringLiteral("V7"));

    bool asked = false;
    // When no PIN should be asked, no answer is queued either, and asked stays false for the
    // comparison below.
    if (!pins.isEmpty())
        whenModal([&](QDialog* pin) {
            asked = true;
            auto* box = pin->findChild<QLineEdit*>(QStringLiteral("edtPWD"));
            QVERIFY(box);
            // The PINs go into one dialog in turn, which therefore has to stay open after a
            // refusal. Nothing here empties the box, so 4321 can match after 1111 only if the
            // dialog itself makes room for the new entry.
            for (const QString& typed : pins) {
                if (typed.isEmpty()) {
                    testsupport::press(pin, QStringLiteral("btnExit"));
                    return;
                }
                QTest::keyClicks(box, typed);
                QTest::keyClick(box, Qt::Key_Return);
            }
        });
    testsupport::press(form.get(), QStringLiteral("sbtVIP"));
    QCOMPARE(asked, !pins.isEmpty());
    QCOMPARE(name->text(), attached ? QStringLiteral("王先生") : QString());
    // Leaving the PIN dialog also has to wipe the card number, so that no number stays in the
    // field without its member.
    if (!attached)
        QVERIFY(field->text().isEmpty());
}

// The member typed on page 2 and the customer picked on page 3 bring their scheme; "清除" on
// each page takes them off again with the default scheme, and the settle stores neither.
void TstGathScreen::memberAndCustomerCleared()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // Both customers below share this scheme, so attaching either one visibly moves the bill off
    // the default and clearing visibly moves it back.
    const qint64 scheme = db().insert(QStringLiteral("INSERT INTO disFA (disName, discount) VALUES ('会员价', 0.8) RETURNING Aut_ID"));
    // V7 is the card member and C01 the regular customer. The different iType keeps V7 off the
    // picker's Regular page, where exactly one row is expected.
    db().exec(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, CCIP, iType, isGZ, disFAAut_ID, YMoney, XFTotal, RecordTotal, GZTotal) "
                             "VALUES ('V7', '王先生', 'CARD-V7', 3, 0, :s, 0, 0, 0, 0), ('C01', '东方公司', '', 1, 1, :s, 0, 0, 0, 0)"),
              {{":s", scheme}});
    // Switches the PIN question off; no answer is queued for a PIN dialog in this test.
    db().exec(QStringLiteral("UPDATE P_VIPSet SET isUMIMa = 0"));
    const qint64 defaultScheme = m_env->pub().option.disFAAut_ID;
    auto form = openCheckout();
    auto* pages = form->findChild<QTabWidget*>(QStringLiteral("pcGath"));
    auto* member = form->findChild<QLabel*>(QStringLiteral("lblMember"));
    auto* client = form->findChild<QLabel*>(QStringLiteral("lblClient"));
    QVERIFY(pages && member && client);

    form->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("V7"));
    testsupport::press(form.get(), QStringLiteral("sbtVIP"));
    QCOMPARE(member->text(), QStringLiteral("王先生"));
    QCOMPARE(form->bill().header.disFAAut_ID, scheme);
    // "清除" works on the page that is showing, so the member page has to be in front before the
    // button can take the member off.
    pages->setCurrentWidget(form->findChild<QWidget*>(QStringLiteral("tsVIP")));
    testsupport::press(form.get(), QStringLiteral("bsSkinSpeedButton10"));
    QVERIFY(member->text().isEmpty());
    QCOMPARE(form->bill().header.disFAAut_ID, defaultScheme);

    // No row is clicked in the picker: btnOK has to take the one customer that is already current.
    whenModal([](QDialog* d) {
        auto* picker = qobject_cast<TFrmBaseSelClient*>(d);
        QVERIFY(picker);
        QCOMPARE(picker->grid(ClientPage::Regular)->model()->rowCount(), 1);
        testsupport::press(picker, QStringLiteral("btnOK"));
    });
    testsupport::press(form.get(), QStringLiteral("sbtClient"));
    QCOMPARE(client->text(), QStringLiteral("东方公司"));
    QCOMPARE(form->bill().header.disFAAut_ID, scheme);
    // Picking a customer brings the on-account page forward by itself, which is why no page switch
    // comes before the next clear.
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("tsGZ"));
    testsupport::press(form.get(), QStringLiteral("bsSkinSpeedButton10"));
    QVERIFY(client->text().isEmpty());
    QCOMPARE(form->bill().header.disFAAut_ID, defaultScheme);

    // Pays exactly the total the form now shows, so neither change nor a shortfall plays into the
    // settle.
    payThrough(form.get(), QStringLiteral("现金"), form->bill().header.Total.toString());
    testsupport::press(form.get(), QStringLiteral("cbtGath"));
    QVERIFY2(m_env->prompter().texts().isEmpty(), qPrintable(m_env->prompter().texts().join(QLatin1Char('|'))));
    // The stored bill is read back because the form's empty labels alone would not show that the
    // settle wrote no member or customer.
    const auto h = db().one(QStringLiteral("SELECT isFinish, V_ID, CAut_ID, C_Name, disFAAut_ID FROM XFMaster WHERE BNo = 'B1'"));
    QCOMPARE(h->integer(QStringLiteral("isFinish")), 1);
    QVERIFY(h->text(QStringLiteral("V_ID")).isEmpty());
    QCOMPARE(h->integer(QStringLiteral("CAut_ID")), 0);
    QVERIFY(h->text(QStringLiteral("C_Name")).isEmpty());
    QCOMPARE(h->integer(QStringLiteral("disFAAut_ID")), defaultScheme);
}

// The receipt of a settled bill, printed from its template screen, carries the bill's
// lines, total, pay row, amount received and change.
void TstGathScreen::receiptToPdf()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // The template goes into the fixture's own program folder, where the receipt screen looks for
    // it; its source is the tree named by KALO_SOURCE_DIR.
    const QString folder = m_env->catalog().programDir() + QStringLiteral("/rep/999");
    QDir().mkpath(folder);
    // QFile::copy does not overwrite, so a template left in the folder would make the copy fail.
    QFile::remove(folder + QStringLiteral("/999.rmf"));
    QVERIFY(QFile::copy(qEnvironmentVariable("KALO_SOURCE_DIR") + QStringLiteral("/resources/files/rep/999/999.rmf"),
                        folder + QStringLiteral("/999.rmf")));
    auto form = openCheckout();
    payThrough(form.get(), QStringLiteral("现金"), QStringLiteral("50"));
    testsupport::press(form.get(), QStringLiteral("cbtGath"));
    // Makes sure the bill is settled before it is printed; otherwise the received and change rows
    // checked below would have nothing to stand on.
    QVERIFY(form->bill().header.isFinish);

    // The print button opens the template screen as a dialog, and its own btnPrint sends the
    // document to the hook that fills m_printed.
    whenModal([](QDialog* d) { testsupport::press(d, QStringLiteral("btnPrint")); });
    testsupport::press(form.get(), QStringLiteral("bsSkinSpeedButton1"));
    QCOMPARE(m_printed.size(), 1);
    const QString text = pdfText(m_printed.first());
    QVERIFY2(text.contains(QStringLiteral("收款单")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("宫保鸡丁")) && text.contains(QStringLiteral("回锅肉")), qPrintable(text));
    // Each line: name, quantity, unit price, amount.
    QCOMPARE(lineOf(text, QStringLiteral("宫保鸡丁")), QStringLiteral("宫保鸡丁112.5012.50"));
    // The line's cells come back run together: "回锅肉112.5012.50" is the name, quantity 1, unit
    // price 12.50 and amount 12.50. The figures carry two decimals on paper, so 37.5 is looked for
    // as 37.50.
    QCOMPARE(lineOf(text, QStringLiteral("回锅肉")), QStringLiteral("回锅肉112.5012.50"));
    QCOMPARE(lineOf(text, QStringLiteral("应收金额")), QStringLiteral("应收金额37.50"));
    QCOMPARE(lineOf(text, QStringLiteral("现金")), QStringLiteral("现金50.00"));
    QCOMPARE(lineOf(text, QStringLiteral("实收金额")), QStringLiteral("实收金额50.00"));
    QCOMPARE(lineOf(text, QStringLiteral("找零")), QStringLiteral("找零12.50"));
}

void TstGathScreen::onAccountButtonsByCustomer_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("isGZ");
    QTest::addColumn<bool>("onBill");    // the bill carries the customer when it opens
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("may buy on account, picked") << true << false;
        row("may not buy on account, picked") << false << false;
        row("may buy on account, on the bill") << true << true;
    });
}

// "挂账" and "打印挂账单" on the on-account page show only for a customer who may buy on
// account: on opening, after picking and after clearing the customer.
void TstGathScreen::onAccountButtonsByCustomer()
{
    QFETCH(QString, engine);
    QFETCH(bool, isGZ);
    QFETCH(bool, onBill);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // C01 is the only customer added here, and the picker below is confirmed without choosing a
    // row.
    const qint64 client = db().insert(
        QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, CCIP, iType, isGZ, YMoney, XFTotal, RecordTotal, GZTotal) "
                       "VALUES ('C01', '东方公司', '', 1, :gz, 0, 0, 0, 0) RETURNING Aut_ID"),
        {{":gz", isGZ ? 1 : 0}});
    // In this case the customer is on the bill before the form opens, so the buttons have to
    // follow from loading alone, without the picker.
    if (onBill)
        db().exec(QStringLiteral("UPDATE XFMaster SET CAut_ID = :c, C_Name = '东方公司' WHERE BNo = 'B1'"), {{":c", client}});
    auto form = openCheckout();
    auto* onAccount = form->findChild<QPushButton*>(QStringLiteral("sbtGuaZhang"));
    auto* slip = form->findChild<QPushButton*>(QStringLiteral("bsSkinSpeedButton13"));
    QVERIFY(onAccount && slip);
    auto* flag = form->findChild<QCheckBox*>(QStringLiteral("chkIsGZ"));
    // The box only reports the customer's right; it is disabled, so the cashier cannot grant the
    // right by ticking it.
    QVERIFY(flag && !flag->isEnabled());
    // isHidden is used because the buttons sit on a page that may not be in front. isVisible would
    // be false there in either case, while isHidden is true only for a widget that was itself
    // hidden.
    const auto shown = [&] { return !onAccount->isHidden() && !slip->isHidden() && flag->isChecked(); };
    // Not simply the opposite of shown: the two buttons and the tick must agree, and a mixed state
    // satisfies neither.
    const auto hidden = [&] { return onAccount->isHidden() && slip->isHidden() && !flag->isChecked(); };
    QVERIFY(onBill ? shown() : hidden());

    if (!onBill) {
        whenModal([](QDialog* d) { testsupport::press(d, QStringLiteral("btnOK")); });
        testsupport::press(form.get(), QStringLiteral("sbtClient"));
        QCOMPARE(form->findChild<QLabel*>(QStringLiteral("lblClient"))->text(), QStringLiteral("东方公司"));
        QVERIFY(isGZ ? shown() : hidden());
    }
    // The page is brought forward so that the button clears the customer and not something that
    // belongs to another page.
    form->findChild<QTabWidget*>(QStringLiteral("pcGath"))->setCurrentWidget(form->findChild<QWidget*>(QStringLiteral("tsGZ")));
    testsupport::press(form.get(), QStringLiteral("bsSkinSpeedButton10"));
    // After clearing, the buttons go away in all three cases, including the one where they had
    // been shown since opening.
    QVERIFY(hidden());
    QVERIFY2(m_env->prompter().texts().isEmpty(), qPrintable(m_env->prompter().texts().join(QLatin1Char('|'))));
}

void TstGathScreen::itemDiscount_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("rate");      // the line's rate afterwards; empty when refused
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        // A rate is a factor, not a percentage taken off: 0.8 on 12.50 leaves 10.00, and the bill
        // falls from 37.50 to 35.00.
        row("eighty percent") << QStringLiteral("0.8") << QStringLiteral("0.8");
        // A rate above 1 is not refused but brought down to 1, so the line keeps its price while
        // the change is still stored and logged.
        row("above one") << QStringLiteral("1.5") << QStringLiteral("1");
        row("zero refused") << QStringLiteral("0") << QString();
        row("negative refused") << QStringLiteral("-0.5") << QString();
    });
}

// On the lines page the button beside the settle reads "单品折扣": after the discount
// approval the typed rate goes on the current line with the approval text, the bill is
// recalculated and the change logged; a rate of 0 or below is refused and nothing written.
void TstGathScreen::itemDiscount()
{
    QFETCH(QString, engine);
    QFETCH(QString, typed);
    QFETCH(QString, rate);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    auto form = openCheckout();
    auto* pages = form->findChild<QTabWidget*>(QStringLiteral("pcGath"));
    auto* button = form->findChild<QPushButton*>(QStringLiteral("bsSkinSpeedButton10"));
    auto* lines = form->findChild<core::DataGrid*>(QStringLiteral("grdDetail"));
    QVERIFY(pages && button && lines);
    // The caption is read before and after the page change, since this one button serves as "清除"
    // and as "单品折扣".
    QCOMPARE(button->text(), QStringLiteral("清除"));
    pages->setCurrentWidget(form->findChild<QWidget*>(QStringLiteral("tsContent")));
    QCOMPARE(button->text(), QStringLiteral("单品折扣"));
    clickRow(lines, 0);
    // The id is kept before the discount is given, so that the database row can be found whatever
    // the recalculation does to the list in the form.
    const qint64 lineId = form->bill().lines.first().Aut_ID;

    QString label, initial, reason;
    whenModal([&](QDialog* approval) {
        auto* reasons = approval->findChild<QTableWidget*>(QStringLiteral("grdMemo"));
        QVERIFY(reasons && reasons->rowCount() > 0);
        reasons->setCurrentCell(0, 0);
        reason = reasons->item(0, reasons->columnCount() - 1)->text();
        testsupport::press(approval, QStringLiteral("btnOK"));
        // Queued after the approval has been confirmed, so it answers the rate box that opens
        // next.
        whenModal([&](QDialog* box) {
            auto* edit = box->findChild<QLineEdit*>(QStringLiteral("edtInput"));
            QVERIFY(edit);
            // The texts of the box's labels are gathered into one string, so the check finds the
            // title whichever label carries it.
            for (QLabel* l : box->findChildren<QLabel*>())
                label += l->text();
            initial = edit->text();
            edit->setText(typed);
            testsupport::press(box, QStringLiteral("btnOK"));
        });
    });
    testsupport::press(form.get(), QStringLiteral("bsSkinSpeedButton10"));
    QVERIFY2(label.contains(QStringLiteral("单品折扣")), qPrintable(label));
    // The box starts with the line's present rate, which is 1 for a seeded dish.
    QCOMPARE(initial, QStringLiteral("1"));

    const auto line = db().one(QStringLiteral("SELECT disMemo, isTJ, disCount, C_Name FROM XFDetail WHERE Aut_ID = :id"), {{":id", lineId}});
    const QString logs = db().scalar(QStringLiteral("SELECT COUNT(*) FROM S_Log WHERE BNo = 'B1' AND sType = '折扣'")).toString();
    // For a refused rate there is one message, and both the row and the form must be as before:
    // rate 1, no approval text, no log entry, 37.50 due.
    if (rate.isEmpty()) {
        QCOMPARE(m_env->prompter().texts().size(), 1);
        QVERIFY2(m_env->prompter().texts().first().contains(QStringLiteral("单品折扣")), qPrintable(m_env->prompter().texts().first()));
        QCOMPARE(line->integer(QStringLiteral("isTJ")), 0);
        QVERIFY(line->text(QStringLiteral("disMemo")).isEmpty());
        QCOMPARE(line->money(QStringLiteral("disCount")), m("1"));
        QCOMPARE(logs, QStringLiteral("0"));
        QCOMPARE(form->bill().header.Total, m("37.5"));
        return;
    }
    QVERIFY2(m_env->prompter().texts().isEmpty(), qPrintable(m_env->prompter().texts().join(QLatin1Char('|'))));
    const Money r = Money::parse(rate);
    QCOMPARE(line->integer(QStringLiteral("isTJ")), 1);
    QVERIFY(!reason.isEmpty());
    QCOMPARE(line->text(QStringLiteral("disMemo")), reason);
    QCOMPARE(line->money(QStringLiteral("disCount")), r);
    QCOMPARE(form->bill().lines.first().disCount, r);
    // The two untouched dishes stay at 25.00 and only the first follows the rate: 0.8 gives 25 +
    // 10 = 35, and 1.5, brought down to 1, gives 37.50. The product uses half-even rounding.
    QCOMPARE(form->bill().header.Total, m("25") + core::mulHalfEven(m("12.5"), r));
    QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("edtDue"))->text(), form->bill().header.Total.toString());
    const auto log = db().one(QStringLiteral("SELECT Log, Operator, R_ID FROM S_Log WHERE BNo = 'B1' AND sType = '折扣'"));
    QVERIFY(log);
    // The log names the rate that was applied, not the one typed: an entry of 1.5 is logged as 1.
    QCOMPARE(log->text(QStringLiteral("Log")), QStringLiteral("宫保鸡丁修改折扣为: ") + r.toString() + QStringLiteral(" 操作"));
    QCOMPARE(log->text(QStringLiteral("Operator")), QStringLiteral("管理员"));
    QCOMPARE(log->text(QStringLiteral("R_ID")), QStringLiteral("A01"));
}

void TstGathScreen::schemeButton_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("approved");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("approved") << true;
        row("approval left") << false;
    });
}

// A scheme button switches the bill's scheme only after the discount approval; the approval
// text is stored with the settled bill and the switch is logged. Leaving the approval
// changes nothing.
void TstGathScreen::schemeButton()
{
    QFETCH(QString, engine);
    QFETCH(bool, approved);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // Inserted before the form opens; the button looked up below has to be there once
    // openCheckout() returns.
    const qint64 scheme = db().insert(QStringLiteral("INSERT INTO disFA (disName, discount) VALUES ('会员价', 0.8) RETURNING Aut_ID"));
    const qint64 before = m_env->pub().option.disFAAut_ID;
    auto form = openCheckout();
    QPushButton* button = nullptr;
    for (QPushButton* b : form->schemeButtons())
        if (b->text() == QStringLiteral("会员价"))
            button = b;
    QVERIFY(button);
    QCOMPARE(button->size(), QSize(150, 60));

    QString reason;
    whenModal([&](QDialog* approval) {
        auto* reasons = approval->findChild<QTableWidget*>(QStringLiteral("grdMemo"));
        QVERIFY(reasons && reasons->rowCount() > 0);
        if (!approved)
            return;   // left: the driver closes it unconfirmed
        reasons->setCurrentCell(0, 0);
        reason = reasons->item(0, reasons->columnCount() - 1)->text();
        testsupport::press(approval, QStringLiteral("btnOK"));
    });
    testsupport::press(form.get(), button->objectName());
    QVERIFY2(m_env->prompter().texts().isEmpty(), qPrintable(m_env->prompter().texts().join(QLatin1Char('|'))));
    // An unapproved click must leave the bill on the scheme it had, not merely keep the new one
    // from being saved.
    QCOMPARE(form->bill().header.disFAAut_ID, approved ? scheme : before);
    const auto log = db().one(QStringLiteral("SELECT Log FROM S_Log WHERE BNo = 'B1' AND sType = '折扣'"));
    // A log row exists exactly when the switch was approved.
    QCOMPARE(bool(log), approved);
    if (!approved)
        return;
    QCOMPARE(log->text(QStringLiteral("Log")), QStringLiteral("修改折扣为: 会员价 操作"));

    // The total is taken from the form, since the new scheme has already changed what is due.
    payThrough(form.get(), QStringLiteral("现金"), form->bill().header.Total.toString());
    testsupport::press(form.get(), QStringLiteral("cbtGath"));
    const auto h = db().one(QStringLiteral("SELECT isFinish, disFAAut_ID, disMemo FROM XFMaster WHERE BNo = 'B1'"));
    QCOMPARE(h->integer(QStringLiteral("isFinish")), 1);
    QCOMPARE(h->integer(QStringLiteral("disFAAut_ID")), scheme);
    // The approval text reaches the bill's own row, next to the scheme it approved.
    QCOMPARE(h->text(QStringLiteral("disMemo")), reason);
}

void TstGathScreen::lineDiscountWithoutScheme_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("lineTotal");
    QTest::addColumn<QString>("due");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        // At 0.8 the first dish drops from 12.50 to 10.00. With the free dish at 0 and the third
        // at 12.50, 22.50 is due.
        row("priced line") << 0 << QStringLiteral("10") << QStringLiteral("22.5");
        // The second dish was given free: its rate changes, but its net amount stays 0, so the due
        // amount remains 12.50 + 12.50 = 25.00.
        row("given free") << 1 << QStringLiteral("0") << QStringLiteral("25");
    });
}

// On a bill without a scheme the recalculation leaves the lines alone, so a line's new rate
// must reprice it on its own: the line's net amount and the amount due follow the rate,
// while a line given free stays at nothing.
void TstGathScreen::lineDiscountWithoutScheme()
{
    QFETCH(QString, engine);
    QFETCH(int, row);
    QFETCH(QString, lineTotal);
    QFETCH(QString, due);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // Done before the form opens, so that it loads a bill with no scheme at all.
    db().exec(QStringLiteral("UPDATE XFMaster SET disFAAut_ID = NULL WHERE BNo = 'B1'"));
    // seedBill() leaves these amounts out. Without a scheme the recalculation does not supply
    // them, so they have to be stored here for the bill to add up.
    db().exec(QStringLiteral("UPDATE XFDetail SET YTotal = 12.5, Total = 12.5"));
    // Has to come after the update above, which would otherwise put 12.50 back on the free dish.
    // Dish 1001 is row 1 of the grid.
    db().exec(QStringLiteral("UPDATE XFDetail SET TypeName = '赠单', Total = 0 WHERE B_ChuPinAut_ID = 1001"));
    auto form = openCheckout();
    QCOMPARE(form->bill().header.Total, m("25"));
    auto* pages = form->findChild<QTabWidget*>(QStringLiteral("pcGath"));
    auto* lines = form->findChild<core::DataGrid*>(QStringLiteral("grdDetail"));
    QVERIFY(pages && lines);
    pages->setCurrentWidget(form->findChild<QWidget*>(QStringLiteral("tsContent")));
    clickRow(lines, row);
    discountCurrentLine(form.get(), QStringLiteral("0.8"));
    QVERIFY2(m_env->prompter().texts().isEmpty(), qPrintable(m_env->prompter().texts().join(QLatin1Char('|'))));

    QCOMPARE(form->bill().lines[row].disCount, m("0.8"));
    QCOMPARE(form->bill().lines[row].Total, Money::parse(lineTotal));
    // The grid is checked apart from the bill, because its model could still show the old amount
    // after the bill was repriced.
    QCOMPARE(Money::fromVariant(lines->model()->value(row, QStringLiteral("Total"))), Money::parse(lineTotal));
    QCOMPARE(form->bill().header.Total, Money::parse(due));
    QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("edtDue"))->text(), Money::parse(due).toString());
}

void TstGathScreen::schemeMarkedWithDetail_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("approved");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("approved") << true;
        row("approval left") << false;
    });
}

// Page 4 marks the bill's scheme among the scheme buttons and lists that scheme's rates;
// both follow an approved switch, and a click left unapproved marks nothing new.
void TstGathScreen::schemeMarkedWithDetail()
{
    QFETCH(QString, engine);
    QFETCH(bool, approved);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    const qint64 scheme = db().insert(QStringLiteral("INSERT INTO disFA (disName, discount) VALUES ('会员价', 0.8) RETURNING Aut_ID"));
    // The rates are inserted with ID '02' before '01', so finding 热菜 first below shows that the
    // list is ordered and not in insertion order.
    db().exec(QStringLiteral("INSERT INTO disFADetail (disFAAut_ID, B_ChuPinTypeAut_ID, ID, TName, Discount) "
                             "VALUES (:f, 1, '02', '凉菜', 0.9), (:f, 2, '01', '热菜', 0.8)"),
              {{":f", scheme}});
    const qint64 before = m_env->pub().option.disFAAut_ID;
    // Counted from the database instead of assumed, as the default scheme's rates come with the
    // catalog.
    const int beforeRows = db().scalar(QStringLiteral("SELECT COUNT(*) FROM disFADetail WHERE disFAAut_ID = :f"), {{":f", before}}).toInt();
    auto form = openCheckout();
    auto* detail = form->findChild<core::DataGrid*>(QStringLiteral("grdScheme"));
    QVERIFY(detail);
    QCOMPARE(detail->parentWidget()->objectName(), QStringLiteral("tsScheme"));
    // Returns the tags of the checked buttons as a list. Comparing it with a one-element list
    // fails both when no button is marked and when two are.
    const auto marked = [&] {
        QList<qint64> on;
        for (QPushButton* b : form->schemeButtons())
            if (b->isChecked())
                on << b->property("tag").toLongLong();
        return on;
    };
    QCOMPARE(marked(), QList<qint64>{before});
    QCOMPARE(detail->model()->totalRows(), beforeRows);

    QPushButton* button = nullptr;
    for (QPushButton* b : form->schemeButtons())
        if (b->text() == QStringLiteral("会员价"))
            button = b;
    QVERIFY(button);
    whenModal([&](QDialog* approval) {
        auto* reasons = approval->findChild<QTableWidget*>(QStringLiteral("grdMemo"));
        QVERIFY(reasons && reasons->rowCount() > 0);
        if (!approved)
            return;   // left: the driver closes it unconfirmed
        reasons->setCurrentCell(0, 0);
        testsupport::press(approval, QStringLiteral("btnOK"));
    });
    testsupport::press(form.get(), button->objectName());
    QVERIFY2(m_env->prompter().texts().isEmpty(), qPrintable(m_env->prompter().texts().join(QLatin1Char('|'))));
    if (!approved) {
        // Clicking a checkable button can move its mark at once, so the form has to see that the
        // old scheme carries the mark again when the approval is left.
        QCOMPARE(marked(), QList<qint64>{before});
        QCOMPARE(detail->model()->totalRows(), beforeRows);
        return;
    }
    QCOMPARE(marked(), QList<qint64>{scheme});
    // Only the two rates of the new scheme may be listed; rows kept from the former scheme would
    // raise the count.
    QCOMPARE(detail->model()->totalRows(), 2);
    QCOMPARE(detail->model()->value(0, QStringLiteral("TName")).toString(), QStringLiteral("热菜"));
    QCOMPARE(Money::fromVariant(detail->model()->value(0, QStringLiteral("Discount"))), m("0.8"));
    QCOMPARE(detail->model()->value(1, QStringLiteral("TName")).toString(), QStringLiteral("凉菜"));
    QCOMPARE(Money::fromVariant(detail->model()->value(1, QStringLiteral("Discount"))), m("0.9"));
}

// A way button switches the consumption way without approval: the bill takes the way's
// service rate, the settle stores both, and the switch is logged.
void TstGathScreen::wayButton()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // FWL is the way's service rate; its value of 10 is looked for again as serverRate on the bill
    // and in the stored row.
    const qint64 way = db().insert(QStringLiteral("INSERT INTO B_XF (X_ID, XWay, XType, PerMoney, ZDXF, RoomMoney, FWL) "
                                                  "VALUES ('99', '包间', 0, 0, 0, 0, 10) RETURNING Aut_ID"));
    auto form = openCheckout();
    QPushButton* button = nullptr;
    for (QPushButton* b : form->wayButtons())
        if (b->text() == QStringLiteral("包间"))
            button = b;
    QVERIFY(button);
    // No dialog answer is queued here, because this switch has to go through without an approval.
    testsupport::press(form.get(), button->objectName());
    QVERIFY2(m_env->prompter().texts().isEmpty(), qPrintable(m_env->prompter().texts().join(QLatin1Char('|'))));
    QCOMPARE(form->bill().header.B_XFAut_ID, way);
    QCOMPARE(form->bill().header.serverRate, m("10"));
    const auto log = db().one(QStringLiteral("SELECT Log FROM S_Log WHERE BNo = 'B1' AND sType = '消费方式'"));
    QVERIFY(log);
    QCOMPARE(log->text(QStringLiteral("Log")), QStringLiteral("修改消费方式为: 包间 操作"));

    // Pays the total the form shows after the service rate has been taken in, so the settle does
    // not depend on a figure worked out here.
    payThrough(form.get(), QStringLiteral("现金"), form->bill().header.Total.toString());
    testsupport::press(form.get(), QStringLiteral("cbtGath"));
    QVERIFY2(m_env->prompter().texts().isEmpty(), qPrintable(m_env->prompter().texts().join(QLatin1Char('|'))));
    const auto h = db().one(QStringLiteral("SELECT isFinish, B_XFAut_ID, serverRate FROM XFMaster WHERE BNo = 'B1'"));
    QCOMPARE(h->integer(QStringLiteral("isFinish")), 1);
    QCOMPARE(h->integer(QStringLiteral("B_XFAut_ID")), way);
    QCOMPARE(h->money(QStringLiteral("serverRate")), m("10"));
}

void TstGathScreen::billRequested_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("withBillNo");
    QTest::addColumn<int>("tableState");
    QTest::addColumn<bool>("asks");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        row("bill number, dishes ordered") << true << int(core::RoomOrdered) << true;
        row("bill number, dishes served") << true << int(core::RoomServed) << true;
        row("bill number, bill asked already") << true << int(core::RoomBillAsked) << false;
        // Same table state as the first row but without the bill number, which shows that the
        // number decides whether the bill is asked for.
        row("table only, dishes ordered") << false << int(core::RoomOrdered) << false;
    });
}

// With "买单再收款" a bill opened by its number on a table with dishes ordered is first asked
// for: "买单" asks 1162, moves the table to 8 and leaves the bill open; the board's own pay
// button and a table whose bill was asked for already settle at once.
void TstGathScreen::billRequested()
{
    QFETCH(QString, engine);
    QFETCH(bool, withBillNo);
    QFETCH(int, tableState);
    QFETCH(bool, asks);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    m_env->pub().option.GathMD = true;
    // Set before the form opens, as the button's caption is decided from the table's state at that
    // point.
    db().exec(QStringLiteral("UPDATE B_CRoom SET iType = :s WHERE R_ID = 'A01'"), {{":s", tableState}});
    // Built by hand because openCheckout() hands over the bill number in any case, and one row
    // needs a visit that names only the table.
    auto form = std::make_unique<TFrmGath>();
    form->setRightsMask(4095);
    TableVisit v;
    v.R_ID = QStringLiteral("A01");
    if (withBillNo)
        v.BNo = QStringLiteral("B1");
    form->setVisit(v);
    form->show();
    auto* settle = form->findChild<QPushButton*>(QStringLiteral("cbtGath"));
    // The caption tells the mode: "买单" asks for the bill, "结账" settles it. For rows that do not
    // ask, this check is the whole test.
    QCOMPARE(settle->text(), asks ? QStringLiteral("买单") : QStringLiteral("结账"));
    if (!asks)
        return;
    QTest::mouseClick(settle, Qt::LeftButton);
    QCOMPARE(m_env->prompter().questions, QStringList{QStringLiteral("确定客人要买单吗？")});
    // After the bill has been asked for, the button is off, so the same form cannot ask again or
    // go straight on to settle.
    QVERIFY(!settle->isEnabled());
    QCOMPARE(db().scalar(QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = 'A01'")).toInt(), int(core::RoomBillAsked));
    QCOMPARE(db().scalar(QStringLiteral("SELECT COALESCE(isFinish, 0) FROM XFMaster WHERE BNo = 'B1'")).toInt(), 0);
}

// A cashier who has no shift while the options ask for one is refused with 1156.
void TstGathScreen::notOnShift()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // Both settings are needed for the refusal: the option that demands a shift, and a cashier
    // whose open shift is 0.
    m_env->pub().option.GathClass = true;
    m_env->pub().openShift = 0;
    auto form = openCheckout();
    // The exact amount is paid so that the missing shift is the only thing in the way; a short
    // payment could bring up message 1077 instead.
    payThrough(form.get(), QStringLiteral("现金"), QStringLiteral("37.5"));
    testsupport::press(form.get(), QStringLiteral("cbtGath"));
    QCOMPARE(m_env->prompter().texts(), QStringList{QStringLiteral("你还没有当班，不可以收银！")});
    QCOMPARE(db().scalar(QStringLiteral("SELECT COALESCE(isFinish, 0) FROM XFMaster WHERE BNo = 'B1'")).toInt(), 0);
}

void TstGathScreen::changeButtons_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("writtenOff");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("changeTitle");
    testsupport::forEachEngine([&](const testsupport::EngineRow& row) {
        // 40 - 37.50 = 2.50 goes back to the customer and nothing is written off.
        row("找赎 gives change") << QStringLiteral("sbtZS0") << QStringLiteral("40") << QStringLiteral("0")
                                 << QStringLiteral("2.5") << QStringLiteral("找赎");
        // 35 is 2.50 short of 37.50; with the approval that 2.50 is written off and no change is
        // due.
        row("收差抹零 approved") << QStringLiteral("sbtZS1") << QStringLiteral("35") << QStringLiteral("2.5")
                                 << QStringLiteral("0") << QStringLiteral("找赎");
        // The same 2.50 over as in the first case, but it is kept as a tip: the amount stands in
        // the same field under the title "小费".
        row("溢额小费 keeps a tip") << QStringLiteral("sbtZS2") << QStringLiteral("40") << QStringLiteral("0")
                                   << QStringLiteral("2.5") << QStringLiteral("小费");
    });
}

// Each change button sets how the difference is treated and is logged; "收差抹零" first takes
// the manager's approval, whose text goes into the caption and GathRemark. Left unapproved it
// changes nothing, and the settle of the short payment is refused.
void TstGathScreen::changeButtons()
{
    QFETCH(QString, engine);
    QFETCH(QString, button);
    QFETCH(QString, paid);
    QFETCH(QString, writtenOff);
    QFETCH(QString, change);
    QFETCH(QString, changeTitle);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    auto form = openCheckout();
    const bool writeOff = button == QStringLiteral("sbtZS1");
    QString reason;
    if (writeOff) {
        // Left first: nothing changes.
        whenModal([](QDialog*) {});
        // The handler queued for this press does nothing, so the approval ends unconfirmed.
        testsupport::press(form.get(), button);
        // "找赎" is how the form opens, and its button must still be the checked one after the
        // approval was left.
        QVERIFY(form->findChild<QPushButton*>(QStringLiteral("sbtZS0"))->isChecked());
        payThrough(form.get(), QStringLiteral("现金"), paid);
        // Without the approval the missing 2.50 stays open, which is why the settle below is
        // refused with message 1077.
        QCOMPARE(form->writtenOff(), Money());
        testsupport::press(form.get(), QStringLiteral("cbtGath"));
        QCOMPARE(m_env->prompter().texts(), QStringList{QStringLiteral("收款金额不正确")});
        // Cleared so that the empty-list check after the final settle speaks for the second
        // attempt only.
        m_env->prompter().clear();
        whenModal([&](QDialog* approval) { reason = approveWithFirstReason(approval); });
        // The 35 typed earlier is still on the form, so it is not paid again; approving now turns
        // the existing shortfall into a write-off.
        testsupport::press(form.get(), button);
        QVERIFY(!reason.isEmpty());
        QVERIFY2(form->windowTitle().endsWith(QStringLiteral("--") + reason), qPrintable(form->windowTitle()));
    } else {
        testsupport::press(form.get(), button);
        payThrough(form.get(), QStringLiteral("现金"), paid);
    }
    QVERIFY(form->findChild<QPushButton*>(button)->isChecked());
    QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("edtWriteOff"))->text(), Money::parse(writtenOff).toString());
    QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("edtChange"))->text(), Money::parse(change).toString());
    QCOMPARE(form->findChild<QLabel*>(QStringLiteral("lblChange"))->text(), changeTitle);
    const QString caption = form->findChild<QPushButton*>(button)->text();
    // The button's caption serves as the log type, and the entry's text is that caption followed
    // by "操作".
    QCOMPARE(db().scalar(QStringLiteral("SELECT Log FROM S_Log WHERE BNo = 'B1' AND sType = :t"), {{":t", caption}}).toString(),
             caption + QStringLiteral("操作"));
    QVERIFY(form->findChild<core::DataGrid*>(QStringLiteral("grdLog"))->model()->rowCount() >= 1);

    testsupport::press(form.get(), QStringLiteral("cbtGath"));
    QVERIFY2(m_env->prompter().texts().isEmpty(), qPrintable(m_env->prompter().texts().join(QLatin1Char('|'))));
    const auto h = db().one(QStringLiteral("SELECT isFinish, NoGath, Return, GathRemark, iGathType FROM XFMaster WHERE BNo = 'B1'"));
    QCOMPARE(h->integer(QStringLiteral("isFinish")), 1);
    QCOMPARE(h->money(QStringLiteral("NoGath")), Money::parse(writtenOff));
    QCOMPARE(h->money(QStringLiteral("Return")), Money::parse(change));
    // reason stays empty for the two buttons that need no approval, so GathRemark must then be
    // empty as well.
    QCOMPARE(h->text(QStringLiteral("GathRemark")), reason);
}

// Vouchers typed on the soft keypad are listed and taken off the amount due, up to the number
// the options allow (1098); an unknown one is refused (1097), one already on the bill is
// ignored, and "删除" takes the picked one off again.
void TstGathScreen::vouchersEnteredAndDeleted()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // Two of the three valid vouchers fill the limit, which leaves a further press to be refused.
    m_env->pub().option.TicketNum = 2;
    // The validity dates are set around the database server's time, one day to each side, so a
    // clock difference on this machine cannot make a voucher expire.
    const QDateTime now = db().serverNow();
    db().exec(QStringLiteral("INSERT INTO B_Ticket (TID, TName, Money, BeginDate, EndDate, isUse, isOver) "
                             "VALUES ('V1', '五元券', 5, :b, :e, 0, 0), ('V2', '十元券', 10, :b, :e, 0, 0), "
                             "('V3', '二元券', 2, :b, :e, 0, 0)"),
              {{":b", now.addDays(-1)}, {":e", now.addDays(1)}});
    auto form = openCheckout();
    auto* tickets = form->findChild<core::DataGrid*>(QStringLiteral("grdTicket"));
    QVERIFY(tickets);
    // The answer for the keypad is queued first, then the button that opens it is pressed.
    const auto enter = [&](const QString& no) {
        typeOnKeypad(no);
        testsupport::press(form.get(), QStringLiteral("bsSkinSpeedButton12"));
    };
    enter(QStringLiteral("NOPE"));
    QCOMPARE(m_env->prompter().texts(), QStringList{QStringLiteral("现金券号码无效")});
    m_env->prompter().clear();
    enter(QStringLiteral("V1"));
    // The second V1 brings neither a message nor a second row, so the voucher's 5 is taken off
    // once only.
    enter(QStringLiteral("V1"));
    QVERIFY(m_env->prompter().texts().isEmpty());
    QCOMPARE(tickets->model()->rowCount(), 1);
    enter(QStringLiteral("V2"));
    QCOMPARE(tickets->model()->rowCount(), 2);
    // 37.50 - 5 - 10 = 22.50.
    QCOMPARE(form->bill().header.Total, m("22.5"));
    QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("edtDue"))->text(), m("22.5").toString());
    // Pressed without a queued answer: the limit is checked before the keypad opens, so no number
    // is asked for.
    testsupport::press(form.get(), QStringLiteral("bsSkinSpeedButton12"));
    QCOMPARE(m_env->prompter().texts(), QStringList{QStringLiteral("此单使用的现金券已经达到规定的数量！")});

    // Row 0 is V1, the first one entered; "删除" takes off the row that is current.
    clickRow(tickets, 0);
    testsupport::press(form.get(), QStringLiteral("bsSkinSpeedButton11"));
    QCOMPARE(tickets->model()->rowCount(), 1);
    QCOMPARE(tickets->model()->value(0, QStringLiteral("T_ID")).toString(), QStringLiteral("V2"));
    // V1's 5 comes back on the bill: 37.50 - 10 = 27.50.
    QCOMPARE(form->bill().header.Total, m("27.5"));

    payThrough(form.get(), QStringLiteral("现金"), QStringLiteral("27.5"));
    testsupport::press(form.get(), QStringLiteral("cbtGath"));
    QCOMPARE(db().scalar(QStringLiteral("SELECT T_ID FROM XFTicket WHERE BNo = 'B1'")).toString(), QStringLiteral("V2"));
    // A voucher is used up by the settle, not by being entered: V1 was taken off in time and can
    // still be used, while V2 is marked.
    QCOMPARE(db().scalar(QStringLiteral("SELECT isUse FROM B_Ticket WHERE TID = 'V1'")).toInt(), 0);
    QCOMPARE(db().scalar(QStringLiteral("SELECT isUse FROM B_Ticket WHERE TID = 'V2'")).toInt(), 1);
}

// A settled bill opened again by its number shows what was stored and takes no payment: the
// amounts of the settle, "已结账", the payment controls off, its vouchers listed, and no "买单".
void TstGathScreen::closedBillView()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // Keeps the settle from freeing the table, which therefore stays in the checked-out state
    // tested below.
    m_env->pub().option.isClearRoom = false;
    {
        // The block ends the first form's life before the second opens, so the second one can get
        // its figures only from the database.
        auto first = openCheckout();
        payThrough(first.get(), QStringLiteral("现金"), QStringLiteral("50"));
        testsupport::press(first.get(), QStringLiteral("cbtGath"));
        QVERIFY(first->bill().header.isFinish);
    }
    // Switched on only after the first settle, so that the first form settles directly. For the
    // second form it shows that a closed bill does not turn the button into "买单".
    m_env->pub().option.GathMD = true;
    QCOMPARE(db().scalar(QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = 'A01'")).toInt(), int(core::RoomCheckedOut));
    // Another station changing a line's rate afterwards must not move what the closed bill shows.
    db().exec(QStringLiteral("UPDATE XFDetail SET disCount = 0.5"));
    // Opened by its bill number alone, without a table, as openCheckout() would give both.
    auto form = std::make_unique<TFrmGath>();
    form->setRightsMask(4095);
    TableVisit v;
    v.BNo = QStringLiteral("B1");
    form->setVisit(v);
    form->show();
    // A recalculation with the rate of 0.5 just written would show less; 37.50 proves that the
    // stored amounts are used.
    QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("edtDue"))->text(), m("37.5").toString());
    QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("edtReceived"))->text(), m("50").toString());
    QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("edtChange"))->text(), m("12.5").toString());
    QVERIFY(form->findChild<QLabel*>(QStringLiteral("lblFinished"))->isVisibleTo(form.get()));
    auto* settle = form->findChild<QPushButton*>(QStringLiteral("cbtGath"));
    QCOMPARE(settle->text(), QStringLiteral("结账"));
    // Some of these names are panels; disabling a panel disables the controls inside it too. The
    // name is passed on as the failure message, so the control at fault can be told.
    for (const char* name : {"cbtGath", "sbtZS1", "grpExempt", "pnlPayWay", "sbtVIP", "pnlScheme", "pnlWay", "sbtClient",
                             "edtTicketNo", "edtRemark", "bsSkinSpeedButton12"})
        QVERIFY2(!form->findChild<QWidget*>(QString::fromLatin1(name))->isEnabled(), name);
    // Printing stays possible, so a receipt can be made again from a closed bill.
    QVERIFY(form->findChild<QPushButton*>(QStringLiteral("bsSkinSpeedButton1"))->isEnabled());
    QVERIFY(m_env->prompter().texts().isEmpty());
}

// F4 to F9 bring up pages 0 to 5, wherever the focus is.
void TstGathScreen::pageKeys()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    auto form = openCheckout();
    auto* pages = form->findChild<QTabWidget*>(QStringLiteral("pcGath"));
    auto* remark = form->findChild<QLineEdit*>(QStringLiteral("edtRemark"));
    // The position in the array is the page number, so F4 goes with page 0 and F9 with page 5.
    const Qt::Key keys[] = {Qt::Key_F4, Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8, Qt::Key_F9};
    // Counting down from 5 makes each key leave the page that the one before it brought up.
    for (int i = 5; i >= 0; --i) {
        // Odd pages are keyed on the form itself and even pages on the remark field, which shows
        // that a focused edit does not swallow the keys. The cast gives both branches one pointer
        // type.
        QTest::keyClick(i % 2 ? static_cast<QWidget*>(form.get()) : remark, keys[i]);
        QCOMPARE(pages->currentIndex(), i);
    }
}

// A gift from the gift buttons is listed unwritten, its quantity typed on the keypad, handed
// out by "确认发放" (1080), and deleted again by "删除" and a second "确认发放". An open bill
// takes no gift without the option (1096), nor one above the amount due (1079).
void TstGathScreen::giftIssuedAndDeleted()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // L3 is stopped and gets no button, which is why two buttons are expected. At 30 and 100 the
    // other two lie on either side of the 37.50 due.
    db().exec(QStringLiteral("INSERT INTO B_LW (L_ID, L_Name, Total, isStop) VALUES ('L1', '玫瑰', 30, 0), ('L2', '红酒', 100, 0), "
                             "('L3', '停用', 1, 1)"));
    auto form = openCheckout();
    QCOMPARE(form->giftButtons().size(), 2);
    QPushButton* rose = form->giftButtons().first();
    QCOMPARE(rose->text(), QStringLiteral("玫瑰(") + m("30").toString() + QStringLiteral(")"));
    QCOMPARE(rose->size(), QSize(160, 60));
    testsupport::press(form.get(), rose->objectName());
    QCOMPARE(m_env->prompter().texts(), QStringList{QStringLiteral("未结帐的单据不可以赠送礼品！")});
    m_env->prompter().clear();

    // Changed while the form is open, so the option has to be read at the click and not at
    // opening.
    m_env->pub().option.GathLW = true;
    // The last button is the gift of 100, which is more than the 37.50 due.
    testsupport::press(form.get(), form->giftButtons().last()->objectName());
    QCOMPARE(m_env->prompter().texts(), QStringList{QStringLiteral("消费金额不足以赠送此礼品！")});
    m_env->prompter().clear();
    testsupport::press(form.get(), rose->objectName());
    auto* gifts = form->findChild<core::DataGrid*>(QStringLiteral("grdGift"));
    QCOMPARE(gifts->model()->rowCount(), 1);
    clickRow(gifts, 0);
    typeOnKeypad(QStringLiteral("2"));
    // Changes the quantity of the current gift, so the row is clicked first; the number comes from
    // the keypad answer queued just before.
    testsupport::press(form.get(), QStringLiteral("bsSkinSpeedButton6"));
    QCOMPARE(Money::fromVariant(gifts->model()->value(0, QStringLiteral("Amount"))), m("2"));
    // Up to here the gift exists on the screen only; "确认发放" below is what writes it.
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XFlwList")).toInt(), 0);
    testsupport::press(form.get(), QStringLiteral("bsSkinSpeedButton7"));
    QCOMPARE(m_env->prompter().texts(), QStringList{QStringLiteral("礼品发放成功！")});
    const auto g = db().one(QStringLiteral("SELECT BNo, L_ID, L_Name, Amount FROM XFlwList"));
    QVERIFY(g);
    QCOMPARE(g->text(QStringLiteral("BNo")), QStringLiteral("B1"));
    QCOMPARE(g->text(QStringLiteral("L_Name")), QStringLiteral("玫瑰"));
    QCOMPARE(g->money(QStringLiteral("Amount")), m("2"));

    clickRow(gifts, 0);
    testsupport::press(form.get(), QStringLiteral("bsSkinSpeedButton9"));
    QCOMPARE(gifts->model()->rowCount(), 0);
    // The grid is already empty but the stored row is still there: deleting is also held back
    // until the second "确认发放".
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XFlwList")).toInt(), 1);
    testsupport::press(form.get(), QStringLiteral("bsSkinSpeedButton7"));
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XFlwList")).toInt(), 0);
}

// Another station orders a dish after the checkout opened: the settle writes nothing, says
// why and shows the bill as it now stands, which then settles.
void TstGathScreen::billChangedElsewhere()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    auto form = openCheckout();
    QCOMPARE(form->bill().header.Total, m("37.5"));
    // A second connection to the same database plays the other station; the open form learns
    // nothing of what it writes.
    auto other = m_env->catalog().openAnother();
    // INSERT with SELECT fetches the bill's key by its number. The new dish costs 55.
    other->exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, C_Name, DYPrice, YPrice, SPrice, disCount, "
                               "Amount, SongAmount, TuiAmount, FeiAmount, AddPrice, JPrice) "
                               "SELECT Aut_ID, 2000, '鱼香肉丝', 55, 55, 55, 1, 1, 0, 0, 0, 0, 0 FROM XFMaster WHERE BNo = 'B1'"));
    // Pays the total the form still shows, which was right when it opened; the settle has to
    // notice that the bill has moved on.
    payThrough(form.get(), QStringLiteral("现金"), QStringLiteral("37.5"));
    testsupport::press(form.get(), QStringLiteral("cbtGath"));
    QCOMPARE(m_env->prompter().texts(), QStringList{QString::fromUtf8(kBillChangedMeanwhile)});
    QCOMPARE(db().scalar(QStringLiteral("SELECT COALESCE(isFinish, 0) FROM XFMaster WHERE BNo = 'B1'")).toInt(), 0);
    // Only rows with an amount count as payments, so pay rows that hold nothing or zero do not
    // disturb the check.
    QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XFPayList WHERE COALESCE(PTotal, 0) <> 0")).toInt(), 0);
    // 37.50 + 55 = 92.50: the refusal also reloads the bill, and the grid shows four lines.
    QCOMPARE(form->bill().header.Total, m("92.5"));
    QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("edtDue"))->text(), m("92.5").toString());
    QCOMPARE(form->findChild<core::DataGrid*>(QStringLiteral("grdDetail"))->model()->rowCount(), 4);

    // The first refusal is cleared away so that the second settle can be shown to bring no
    // message.
    m_env->prompter().clear();
    payThrough(form.get(), QStringLiteral("现金"), QStringLiteral("92.5"));
    testsupport::press(form.get(), QStringLiteral("cbtGath"));
    QVERIFY2(m_env->prompter().texts().isEmpty(), qPrintable(m_env->prompter().texts().join(QLatin1Char('|'))));
    QCOMPARE(db().scalar(QStringLiteral("SELECT isFinish FROM XFMaster WHERE BNo = 'B1'")).toInt(), 1);
}

// A bill merged away before the checkout opened it: the screen says so and offers nothing.
void TstGathScreen::billVanished()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // The table row still names B1, so the form is sent to a number that no longer leads to a
    // bill.
    db().exec(QStringLiteral("DELETE FROM XFMaster WHERE BNo = 'B1'"));
    auto form = openCheckout();
    QCOMPARE(m_env->prompter().texts().size(), 1);
    // The wording is left open, but the message must name the bill that could not be found.
    QVERIFY2(m_env->prompter().texts().first().contains(QStringLiteral("B1")), qPrintable(m_env->prompter().texts().first()));
    QVERIFY(!form->findChild<QTabWidget*>(QStringLiteral("pcGath"))->isEnabled());
    QVERIFY(!form->findChild<QPushButton*>(QStringLiteral("cbtGath"))->isEnabled());
    // Pressing print must have no effect: no dialog answer is queued, and the print hook has to
    // stay unused.
    testsupport::press(form.get(), QStringLiteral("bsSkinSpeedButton1"));
    QCOMPARE(m_printed.size(), 0);
}

// A way charged by timed periods shows the room-time rows the calculation made on page 0,
// read-only, and they add up to the room fee.
void TstGathScreen::roomTimeRowsShown()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    const qint64 way = db().insert(QStringLiteral("INSERT INTO B_XF (X_ID, XWay, XType, PerMoney, ZDXF, RoomMoney, FWL) "
                                                  "VALUES ('98', '包房计时', 1, 0, 0, 20, 0) RETURNING Aut_ID"));
    // One period covers the whole day at a price of 40, so the test gives rows at whatever hour it
    // runs. Its date lies in 2000 while the bill opened half an hour ago, so only the time of day
    // can count.
    db().exec(QStringLiteral("INSERT INTO B_XFTime (B_XFAut_ID, XBDate, XEDate, XDType, XPrice) VALUES (:w, :b, :e, '', 40)"),
              {{":w", way}, {":b", QDateTime(QDate(2000, 1, 1), QTime(0, 0))}, {":e", QDateTime(QDate(2000, 1, 1), QTime(23, 59, 59))}});
    // The way is set on the stored bill before the form opens; the time rows then come from the
    // calculation made on loading.
    db().exec(QStringLiteral("UPDATE XFMaster SET B_XFAut_ID = :w WHERE BNo = 'B1'"), {{":w", way}});
    auto form = openCheckout();
    auto* rows = form->findChild<core::DataGrid*>(QStringLiteral("grdTime"));
    QVERIFY(rows && rows->parentWidget()->objectName() == QStringLiteral("tsTime"));
    QVERIFY(!form->bill().roomTimes.isEmpty());
    // Compared with the bill instead of a fixed number, since the number of rows may depend on the
    // hour at which the test runs.
    QCOMPARE(rows->model()->rowCount(), int(form->bill().roomTimes.size()));
    Money shown;
    for (int r = 0; r < rows->model()->rowCount(); ++r)
        shown += Money::fromVariant(rows->model()->value(r, QStringLiteral("HTotal")));
    // The rows have to add up to the fee that is charged, so the cashier can explain it from the
    // page.
    QCOMPARE(shown, form->bill().header.RoomTotal);
    QCOMPARE(rows->view()->editTriggers(), QAbstractItemView::NoEditTriggers);
}

namespace {

// Devices that record what the checkout asks of them.
class RecordedDevices : public CheckoutDevices
{
public:
    // Keeps a pointer to the caller's list without owning it. The form owns this object, so the
    // list has to outlive the form.
    explicit RecordedDevices(QStringList* calls) : m_calls(calls) {}
    void opened() override { *m_calls << QStringLiteral("opened"); }
    // Label and amount are joined into one entry, which lets a test compare the order and the
    // content of the calls in one list.
    void show(const QString& label, const QString& amount) override { *m_calls << label + amount; }
    CustomerDisplay amountDue() override
    {
        // The returned function goes through show(), so amounts sent by this way are recorded like
        // the others. It captures this and may be called only while the devices exist.
        return [this](const QString& label, const QString& amount) { show(label, amount); };
    }
    void openDrawer() override { *m_calls << QStringLiteral("drawer"); }
    void closed() override { *m_calls << QStringLiteral("closed"); }

private:
    QStringList* m_calls;
};

} // namespace

// A station's devices take the back office's place: the display greets when the screen
// shows, gets the amount due, the amount received and, after the settle, the change; the
// drawer opens on the settle and on "开钱箱"; the display closes with the screen.
void TstGathScreen::stationDevicesFollowTheCheckout()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    // Declared before the form, so it is destroyed after it; the devices can still record while
    // the form goes away.
    QStringList calls;
    auto form = openCheckout(std::make_unique<RecordedDevices>(&calls));
    // The order is part of the check: the display is opened first and only then shown the amount
    // due.
    QCOMPARE(calls, (QStringList{QStringLiteral("opened"), QStringLiteral("合计:") + m("37.5").toString()}));
    calls.clear();
    payThrough(form.get(), QStringLiteral("现金"), QStringLiteral("50"));
    // Only the last entry is compared, as the display may be sent other amounts on the way.
    // value() gives an empty string when the list is empty, so a silent display fails the
    // comparison cleanly.
    QCOMPARE(calls.value(calls.size() - 1), QStringLiteral("实收:") + m("50").toString());
    calls.clear();
    testsupport::press(form.get(), QStringLiteral("cbtGath"));
    // On the settle the drawer opens before the change is shown, and neither happens a second
    // time.
    QCOMPARE(calls, (QStringList{QStringLiteral("drawer"), QStringLiteral("找赎:") + m("12.5").toString()}));
    calls.clear();
    testsupport::press(form.get(), QStringLiteral("bsSkinSpeedButton4"));
    form->close();
    // Lets work that closing has queued run, so that the closing call is in the list before it is
    // compared.
    QApplication::processEvents();
    QCOMPARE(calls, (QStringList{QStringLiteral("drawer"), QStringLiteral("closed")}));
    // The back office's own drawer was not kicked.
    QCOMPARE(drawerRecording(), QByteArray());
}

// Supplies main() with a QApplication, which the widgets need, and runs the slots. The moc output
// is included below because a class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TstGathScreen)
#include "tst_gath_screen.moc"
