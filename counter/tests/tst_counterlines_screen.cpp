// The counter bill's line keys, header keys and member key pressed on the screen, with the
// dialogs they open driven by their own keys.
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/QtServices.h"
#include "core/screens/UBaseMemo.h"
#include "counter/logic/CounterLines.h"
#include "counter/screens/RegisterScreens.h"
#include "counter/screens/UBasePosBill.h"
#include "counter/screens/UBaseSelVIP.h"
#include "counter/screens/UBaseVIPInf.h"
#include "frontdesk/logic/LineKeys.h"
#include "frontdesk/screens/DishPanel.h"
#include "frontdesk/screens/RegisterScreens.h"
#include "frontdesk/screens/TouchKit.h"
#include "frontdesk/screens/UBasePosBillKW.h"
#include "frontdesk/screens/UBasePosBillYWY.h"
#include "frontdesk/screens/UBaseTaoCanBOM.h"
#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/TestCatalog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStringEncoder>
#include <QTest>

using namespace counter;
using core::Db;
using core::Money;
using frontdesk::TDishPanel;
using testsupport::TestCatalog;

namespace {

// Finds a widget by type and object name anywhere below the screen. A name that is not found ends
// the whole run with that name in the message, so callers can use the pointer without a check.
template <class T>
T* W(QObject* screen, const char* name)
{
    T* w = screen->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

// Sends a real mouse click, which a disabled button ignores. A press that should work therefore
// also shows that the key is enabled.
void click(QWidget* form, const char* name)
{
    QTest::mouseClick(W<QPushButton>(form, name), Qt::LeftButton);
}

QString label(QWidget* form, const char* name)
{
    return W<QLabel>(form, name)->text();
}

// Looks up the category with ID '01', so that row has to exist before the first dish is added. The
// second unit costs 18 whatever price is given, and no third one is stored.
qint64 addDish(Db& db, const QString& code, const QString& name, const QString& price, int isPrice = 0)
{
    const QVariant category = db.scalar(QStringLiteral("SELECT Aut_ID FROM B_ChuPinType WHERE ID = '01'"));
    return db.insertRow(QStringLiteral("B_ChuPin"),
                        {{QStringLiteral("C_ID"), code},
                         {QStringLiteral("B_ChuPinTypeAut_ID"), category},
                         {QStringLiteral("C_Name"), name},
                         {QStringLiteral("Unit1"), QStringLiteral("份")},
                         {QStringLiteral("UPrice1"), price},
                         {QStringLiteral("Unit2"), QStringLiteral("大份")},
                         {QStringLiteral("UPrice2"), QStringLiteral("18")},
                         {QStringLiteral("isStop"), 0},
                         {QStringLiteral("isMertic"), 0},
                         {QStringLiteral("isPrice"), isPrice}},
                        QStringLiteral("Aut_ID"));
}

// The balance 88.5 is the same for each member; memberLookup expects it as "88.50" in the details.
qint64 addClient(Db& db, const QString& C_ID, const QString& CarNo, const QString& Tel, const QString& CCIP, qint64 scheme)
{
    return db.insertRow(QStringLiteral("B_Client"),
                        {{QStringLiteral("C_ID"), C_ID},
                         {QStringLiteral("C_Name"), QStringLiteral("客") + C_ID},
                         {QStringLiteral("CarNo"), CarNo},
                         {QStringLiteral("Tel"), Tel},
                         {QStringLiteral("CCIP"), CCIP},
                         {QStringLiteral("disFAAut_ID"), scheme},
                         {QStringLiteral("YMoney"), QStringLiteral("88.5")}},
                        QStringLiteral("Aut_ID"));
}

// The position in keys() is also the index for keyButton(). It holds for the page now on the
// panel, so it is looked up right before the click. A code without a key ends the run.
int dishKeyOf(TDishPanel* panel, const QString& code)
{
    for (int i = 0; i < panel->keys().size(); ++i)
        if (panel->keys().at(i).code == code)
            return i;
    qFatal("no dish key");
    return -1;
}

} // namespace

// Each test calls begin, which sets up catalog, program folder and the shared public object, then
// opens a bill screen on them. Keys are pressed as a user would press them, and the results are
// read from the order, the labels and the recorded messages.
class TstCounterLinesScreen : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestCatalog> m_cat;
    std::unique_ptr<testsupport::ProgramFolderFixture> m_folder;
    // Holds a plain pointer to the catalog's database and is itself registered by plain pointer
    // through setGolPub, so it must go before m_cat and be unregistered before it goes.
    std::unique_ptr<core::TZuzOvoPublic> m_pub;
    std::shared_ptr<core::ScriptedPrompter> m_prompter;
    // Key of the 九折 scheme, set in begin and compared with the bill's header in memberLookup.
    qint64 m_scheme = 0;

    // Can be used after begin has created the catalog; before that m_cat is null.
    Db& db() { return m_cat->db(); }
    // Dishes A01 (12, priced at ordering), A02 (15) and B01 (3), the set meal T01 of two
    // of them (30), a gift reason, the members V01 (telephone 8801, card CARD1, 九折) and
    // V02 (identity number V03) and V03.
    void begin(const QString& engine);

private slots:
    void init();
    void cleanup();

    void lineKeys_data() { testsupport::engineRows(); }
    void lineKeys();
    void memberLookup_data() { testsupport::engineRows(); }
    void memberLookup();
    void notesAndSalesperson_data() { testsupport::engineRows(); }
    void notesAndSalesperson();
};

// The services are cleared first, so the prompter of this test starts empty and the messages of an
// earlier one cannot be counted here.
void TstCounterLinesScreen::init()
{
    core::resetServices();
    m_prompter = std::make_shared<core::ScriptedPrompter>();
    core::installQtServices(core::ProgramKind::Quillet, m_prompter);
    frontdesk::registerScreens();
    counter::registerScreens();
}

void TstCounterLinesScreen::cleanup()
{
    // The global pointer is cleared before its object is destroyed, and the catalog goes last
    // because the public object refers to its database. Another order would leave a pointer to
    // something already gone.
    core::setGolPub(nullptr);
    m_pub.reset();
    core::resetServices();
    m_folder.reset();
    m_cat.reset();
}

void TstCounterLinesScreen::begin(const QString& engine)
{
    m_cat = std::make_unique<TestCatalog>(engine);
    // Uses the folder of the catalog, so PosSet.ini, written to the same folder below, lies where
    // the program folder is.
    m_folder = std::make_unique<testsupport::ProgramFolderFixture>(m_cat->programDir());
    QFile f(QDir(m_cat->programDir()).filePath(QStringLiteral("PosSet.ini")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Two of these values come back in lineKeys: position 7 as "No.7" on the bill, and the colour
    // 255, with red in its lowest byte, as #ff0000 on the reason key.
    f.write(QStringEncoder("GBK").encode(QStringLiteral("[KCset]\nPanel11=255\nPanel12=16777215\nKCsetPosIndex=7\n")));
    // Closing writes out what is still buffered, so the file is complete before the public object
    // and the screen are created.
    f.close();
    m_pub = std::make_unique<core::TZuzOvoPublic>(core::ProgramKind::Quillet);
    m_pub->setDb(&db());
    m_pub->programDir = m_cat->programDir();
    m_pub->currentOperator.U_ID = QStringLiteral("1");
    m_pub->currentOperator.UName = QStringLiteral("收银员甲");
    m_pub->option.isBillMan = true;
    core::setGolPub(m_pub.get());

    // Has to come before the dishes, since addDish reads this category's key.
    db().exec(QStringLiteral("INSERT INTO B_ChuPinType (ID, TName, isMertic) VALUES ('01', '热菜', 0)"));
    const qint64 a01 = addDish(db(), QStringLiteral("A01"), QStringLiteral("宫保鸡丁"), QStringLiteral("12"), 1);
    const qint64 a02 = addDish(db(), QStringLiteral("A02"), QStringLiteral("麻婆豆腐"), QStringLiteral("15"));
    const qint64 b01 = addDish(db(), QStringLiteral("B01"), QStringLiteral("米饭"), QStringLiteral("3"));
    // CPAmount is 2 while three dishes are listed below, so two of the three have to be picked.
    // This is what brings up the dialog in lineKeys.
    const qint64 meal = db().insertRow(QStringLiteral("B_TaoCan"),
                                       {{QStringLiteral("T_ID"), QStringLiteral("T01")}, {QStringLiteral("TName"), QStringLiteral("商务套餐")},
                                        {QStringLiteral("TPrice"), QStringLiteral("30")}, {QStringLiteral("CPAmount"), 2},
                                        {QStringLiteral("isStop"), 0}},
                                       QStringLiteral("Aut_ID"));
    // The codes are plain ASCII, but the names are UTF-8 and need fromUtf8 to come out right.
    for (const auto& [key, code, name] : {std::tuple{a01, "A01", "宫保鸡丁"}, std::tuple{a02, "A02", "麻婆豆腐"},
                                          std::tuple{b01, "B01", "米饭"}})
        db().insertRow(QStringLiteral("B_TaoCanBOM"), {{QStringLiteral("B_TalCanAut_ID"), meal},
                                                       {QStringLiteral("B_ChuPinAut_ID"), key},
                                                       {QStringLiteral("C_ID"), QString::fromLatin1(code)},
                                                       {QStringLiteral("C_Name"), QString::fromUtf8(name)},
                                                       {QStringLiteral("Unit"), QStringLiteral("份")},
                                                       {QStringLiteral("Amount"), 1}});
    db().exec(QStringLiteral("INSERT INTO B_Memo (Memo, mType) VALUES ('老顾客', '赠送')"));
    m_scheme = db().insertRow(QStringLiteral("disFA"), {{QStringLiteral("disName"), QStringLiteral("九折")},
                                                        {QStringLiteral("discount"), QStringLiteral("0.9")}},
                              QStringLiteral("Aut_ID"));
    addClient(db(), QStringLiteral("V01"), {}, QStringLiteral("8801"), QStringLiteral("CARD1"), m_scheme);
    // The identity number of V02 is the member number of V03. Typing V03 therefore fits two
    // members, which memberLookup uses for a refused entry.
    addClient(db(), QStringLiteral("V02"), QStringLiteral("V03"), {}, {}, 0);
    addClient(db(), QStringLiteral("V03"), {}, {}, {}, 0);
}

// A dish, its units and quantity, a set meal chosen in its dialog, a gift with approval,
// the arrows and the deletes, and what the labels and the customer display show.
void TstCounterLinesScreen::lineKeys()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    TFrmBasePosBill screen;
    // A fixed time in place of the clock keeps prices that depend on day and hour the same in each
    // run.
    screen.now = [] { return QDateTime(QDate(2024, 5, 6), QTime(8, 0)); };
    QList<frontdesk::DisplayStep> shown;
    // Collects what would go to the customer display, so the test can look at the last step after
    // each key.
    screen.showOnDisplay = [&](const frontdesk::DisplayStep& s) { shown.append(s); };
    screen.show();
    screen.activateWindow();
    QApplication::processEvents();
    auto* dishes = W<TDishPanel>(&screen, "ChuPin");
    // Returns a copy of the lines as they are at the moment of the call. Nothing refers into the
    // order while the next key changes it.
    const auto lines = [&] { return screen.order()->lines(); };

    // No line yet: the unit and price keys take no press.
    QVERIFY(!W<QPushButton>(&screen, "sbtUnit1")->isEnabled());
    QVERIFY(!W<QPushButton>(&screen, "sbtPrice")->isEnabled());
    QTest::mouseClick(dishes->keyButton(dishKeyOf(dishes, QStringLiteral("A01"))), Qt::LeftButton);
    // The header appears with the first dish; its position comes from KCsetPosIndex=7 in the file
    // written by begin.
    QCOMPARE(screen.header()->R_ID, QStringLiteral("No.7"));
    QCOMPARE(label(&screen, "lblDue"), QStringLiteral("12.00"));
    QCOMPARE(shown.last().label, QStringLiteral("合计:"));
    QCOMPARE(shown.last().amount, QStringLiteral("12.00"));
    QCOMPARE(shown.last().name, QStringLiteral("宫保鸡丁"));
    QCOMPARE(W<QPushButton>(&screen, "sbtUnit2")->text(), QStringLiteral("大份"));
    // The dish has two units, so the third key has nothing to offer and stays disabled.
    QVERIFY(!W<QPushButton>(&screen, "sbtUnit3")->isEnabled());
    QVERIFY(W<QPushButton>(&screen, "sbtPrice")->isEnabled());

    click(&screen, "sbtUnit2");
    QCOMPARE(lines().at(0).Unit, QStringLiteral("大份"));
    // The second unit brings its own price of 18. The line then goes back to the first unit, so
    // the amounts below count from 12 again.
    QCOMPARE(label(&screen, "lblDue"), QStringLiteral("18.00"));
    click(&screen, "sbtUnit1");
    // "数量" typed on the keypad; 0 is refused and the quantity stays.
    testsupport::whenModal([](QDialog* k) { testsupport::pressAll(k, {"key_3", "btnOK"}); });
    click(&screen, "sbtAmount");
    QCOMPARE(lines().at(0).Amount, Money::fromInt(3));
    QCOMPARE(label(&screen, "lblDue"), QStringLiteral("36.00"));
    // The handler has to be set before the click, because the dialog runs inside the click and the
    // next line is not reached until it has closed.
    testsupport::whenModal([](QDialog* k) { testsupport::pressAll(k, {"key_0", "btnOK"}); });
    click(&screen, "sbtAmount");
    QCOMPARE(lines().at(0).Amount, Money::fromInt(3));
    // The text is searched for among the messages so far; an exact comparison follows later, once
    // the list has been cleared.
    QVERIFY(m_prompter->texts().contains(QStringLiteral("数量必须大于 0。")));
    // One more and one less cancel out. The quantity has to be 3 again for the amounts that
    // follow.
    click(&screen, "sbtAdd");
    click(&screen, "sbtRedure");
    QCOMPARE(lines().at(0).Amount, Money::fromInt(3));

    // The set meal: two of its three dishes chosen by Enter in the dialog's list.
    click(&screen, "btnTaoCan");
    testsupport::whenModal([](QDialog* d) {
        auto* picker = qobject_cast<frontdesk::TFrmBaseTaoCanBOM*>(d);
        QVERIFY(picker);
        // Leaves out the middle row, so the chosen dishes are not simply the first two. Each Enter
        // acts on the grid's current row, which is set just before.
        for (int row : {0, 2}) {
            picker->availableGrid()->setCurrentRow(row);
            QTest::keyClick(picker->availableGrid()->view(), Qt::Key_Return);
        }
        testsupport::press(d, QStringLiteral("sbtOrder"));
    });
    // After the set meal key the panel shows set meals, and T01 is the first key on it.
    QTest::mouseClick(dishes->keyButton(0), Qt::LeftButton);
    // Four lines: the dish, the head and the two dishes picked. The head adds 30 to the 36 of the
    // first line, which makes the 66.00 below; the picked dishes add nothing of their own.
    QCOMPARE(lines().size(), 4);
    QVERIFY(lines().at(1).isTaoCan);
    QVERIFY(lines().at(2).isMember() && lines().at(3).isMember());
    QVERIFY(lines().at(3).C_Name.endsWith(QStringLiteral("[套餐]")));
    QCOMPARE(label(&screen, "lblDue"), QStringLiteral("66.00"));
    // The last line, a dish of the set meal, is current: no units, no delete.
    QVERIFY(!W<QPushButton>(&screen, "sbtUnit1")->isEnabled());
    // Removes the earlier message about the quantity, so the comparison below proves that the
    // refused delete gives exactly one text.
    m_prompter->clear();
    click(&screen, "sbtdelete");
    QCOMPARE(lines().size(), 4);
    QCOMPARE(m_prompter->texts(), QStringList{frontdesk::kSetMealPartDelete});

    // The arrows move the current line to the head: one more of it, two of each dish.
    QTest::keyClick(&screen, Qt::Key_Up);
    QTest::keyClick(&screen, Qt::Key_Up);
    QCOMPARE(screen.currentLine(), 1);
    click(&screen, "sbtAdd");
    QCOMPARE(lines().at(1).Amount, Money::fromInt(2));
    // Two set meals with one portion of each picked dish hold two of it. The due rises by 30, from
    // 66 to 96.
    QCOMPARE(lines().at(3).Amount, Money::fromInt(2));
    // Changing the head's quantity must not move the selection, or the next key would act on
    // another line.
    QCOMPARE(screen.currentLine(), 1);
    QCOMPARE(label(&screen, "lblDue"), QStringLiteral("96.00"));

    // A gift approved by the reason key, which takes the counter's own colours.
    QTest::mouseClick(screen.linePanel(0), Qt::LeftButton);
    // Filled inside the dialog and checked after it has closed, as the button may no longer exist
    // by then.
    QString reasonStyle;
    testsupport::whenModal([&](QDialog* d) {
        auto* memo = qobject_cast<core::TFrmBaseMemo*>(d);
        QVERIFY(memo);
        QTest::mouseClick(memo->btnReason, Qt::LeftButton);
        // The loop ends with the click, since the press can close the dialog and the remaining
        // buttons should not be used afterwards.
        for (QPushButton* b : memo->choiceButtons())
            if (b->text() == QStringLiteral("老顾客")) {
                reasonStyle = b->styleSheet();
                QTest::mouseClick(b, Qt::LeftButton);
                break;
            }
    });
    click(&screen, "sbtGive");
    QVERIFY2(reasonStyle.contains(QStringLiteral("#ff0000")), qPrintable(reasonStyle));
    QCOMPARE(lines().at(0).C_Name, QStringLiteral("宫保鸡丁[赠单]"));
    QCOMPARE(lines().at(0).Remark1, QStringLiteral("老顾客"));
    // The gift takes its 3 portions at 12 out of the due: 96 less 36 leaves 60 for the two set
    // meals.
    QCOMPARE(label(&screen, "lblDue"), QStringLiteral("60.00"));
    QCOMPARE(W<QLabel>(screen.linePanel(0), "name")->text(), QStringLiteral("宫保鸡丁[赠单]"));

    // Takeaway after eat-in replaces the remark.
    click(&screen, "btnTS");
    // The second key replaces the word of the first, so the label shows takeaway alone and not
    // both.
    click(&screen, "btnWM");
    QCOMPARE(label(&screen, "vlRemark"), QStringLiteral("外卖"));

    // The head goes with its dishes; the display greets; the last dish leaves the bill
    // with its number, a delete of nothing then drops it.
    QTest::mouseClick(screen.linePanel(1), Qt::LeftButton);
    click(&screen, "sbtdelete");
    // The head and its two dishes are gone and the gift is left. As a gift costs nothing, the
    // display shows 0.00 with the greeting although the bill still has a line.
    QCOMPARE(lines().size(), 1);
    QCOMPARE(shown.last().name, QStringLiteral("欢迎光临"));
    QCOMPARE(shown.last().amount, QStringLiteral("0.00"));
    click(&screen, "sbtdelete");
    QVERIFY(lines().isEmpty());
    // Copied while the header still exists. The next delete drops the header, and the number could
    // not be read from it any more.
    const QString number = screen.header()->BNo;
    QVERIFY(!number.isEmpty());
    QCOMPARE(label(&screen, "vlBNo"), number);
    // With no line left, the same key gives up the bill itself; header and number label are both
    // empty afterwards.
    click(&screen, "sbtdelete");
    QVERIFY(!screen.header());
    QCOMPARE(label(&screen, "vlBNo"), QString());
}

// The member key: a number typed and Enter (a wrong one told and the dialog kept), the
// member's scheme on the bill, then its details; the lookup's fields and keys alone.
void TstCounterLinesScreen::memberLookup()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    TFrmBasePosBill screen;
    screen.now = [] { return QDateTime(QDate(2024, 5, 6), QTime(8, 0)); };
    screen.show();
    QApplication::processEvents();

    // Noted inside the dialog and checked after the click. A check that fails inside the handler
    // would leave just the handler and not the test.
    bool stayed = false;
    testsupport::whenModal([&](QDialog* d) {
        auto* edtNo = W<QLineEdit>(d, "edtNo");
        // V03 is one member's number and another's identity number.
        testsupport::typeKeys(edtNo, QStringLiteral("V03"));
        // V03 fits two members, so the entry is refused as a wrong number and the dialog has to
        // stay open for another try.
        QTest::keyClick(edtNo, Qt::Key_Return);
        stayed = d->isVisible();
        // Selects the old entry, so that V01 replaces it instead of being added to V03.
        QTest::keyClick(edtNo, Qt::Key_A, Qt::ControlModifier);
        testsupport::typeKeys(edtNo, QStringLiteral("V01"));
        // Enter on the number pad has its own key code; the first try used Return, so both are
        // covered.
        QTest::keyClick(edtNo, Qt::Key_Enter);
    });
    click(&screen, "sbtChupinType");
    QVERIFY(stayed);
    QCOMPARE(m_prompter->texts(), QStringList{kWrongNumber});
    // No dish has been ordered yet. Choosing a member is enough to start a bill.
    QVERIFY(screen.header());
    QCOMPARE(screen.header()->C_Name, QStringLiteral("客V01"));
    QCOMPARE(screen.header()->V_ID, QStringLiteral("V01"));
    QCOMPARE(screen.header()->disFAAut_ID, m_scheme);
    QCOMPARE(label(&screen, "vlCName"), QStringLiteral("客V01"));
    QCOMPARE(label(&screen, "vlDisCount"), QStringLiteral("0.9"));

    QStringList details;
    // With a member on the bill the same key opens the details, not the lookup. The fields are
    // read before the exit key closes the dialog.
    testsupport::whenModal([&](QDialog* d) {
        for (const char* f : {"edtC_ID", "edtdisName", "edtVTName", "edtYMoney", "edtTel"})
            details << W<QLineEdit>(d, f)->text();
        click(d, "btnExit");
    });
    click(&screen, "sbtChupinType");
    // The third value is empty because the member has no type. The balance stored as 88.5 is shown
    // with two decimals.
    QCOMPARE(details, (QStringList{"V01", "九折", "", "88.50", "8801"}));

    // A member without scheme or type shows both empty.
    const qint64 v02 = db().scalar(QStringLiteral("SELECT Aut_ID FROM B_Client WHERE C_ID = 'V02'")).toLongLong();
    // Built directly and never shown: the fields are filled by the time the constructor returns.
    TFrmBaseVIPInf plain(db(), v02);
    QCOMPARE(W<QLineEdit>(&plain, "edtC_Name")->text(), QStringLiteral("客V02"));
    QCOMPARE(W<QLineEdit>(&plain, "edtCarNo")->text(), QStringLiteral("V03"));
    QCOMPARE(W<QLineEdit>(&plain, "edtdisName")->text(), QString());
    QCOMPARE(W<QLineEdit>(&plain, "edtVTName")->text(), QString());

    // The lookup alone: keys go to the number field, to the telephone once it was clicked
    // (the number emptied), replacing a selected text; "取消" empties it; a card unknown
    // changes nothing, a known one finds its member.
    TFrmBaseSelVIP lookup(db());
    QString card = QStringLiteral("CARD9");
    // Takes the place of the card reader. The lambda refers to card, so giving card another value
    // is like swiping another card.
    lookup.readCard = [&] { return card; };
    lookup.show();
    QApplication::processEvents();
    auto* edtNo = W<QLineEdit>(&lookup, "edtNo");
    auto* edtTel = W<QLineEdit>(&lookup, "edtTel");
    // The key "00" adds two digits at once, so two presses give 100.
    testsupport::pressAll(&lookup, {"key_1", "key_00"});
    QCOMPARE(edtNo->text(), QStringLiteral("100"));
    // A click on the telephone field empties the number and makes that field the target of the
    // keypad, so the next four presses go there.
    QTest::mouseClick(edtTel, Qt::LeftButton);
    QCOMPARE(edtNo->text(), QString());
    testsupport::pressAll(&lookup, {"key_8", "key_8", "key_0", "key_1"});
    QCOMPARE(edtTel->text(), QStringLiteral("8801"));
    // A selection is replaced by the next key: 8801 becomes 7 and not 88017.
    edtTel->selectAll();
    testsupport::press(&lookup, QStringLiteral("key_7"));
    QCOMPARE(edtTel->text(), QStringLiteral("7"));
    testsupport::press(&lookup, QStringLiteral("btnCancel"));
    QCOMPARE(edtTel->text(), QString());
    testsupport::typeKeys(edtTel, QStringLiteral("55"));
    // The unknown card leaves the typed 55 in place, so a wrong swipe does not cost the user the
    // entry.
    testsupport::press(&lookup, QStringLiteral("btnCard"));
    QCOMPARE(edtTel->text(), QStringLiteral("55"));
    QVERIFY(!lookup.found());
    card = QStringLiteral("CARD1");
    testsupport::press(&lookup, QStringLiteral("btnCard"));
    QVERIFY(lookup.found());
    QCOMPARE(lookup.client().text(QStringLiteral("C_ID")), QStringLiteral("V01"));

    // By telephone, and Escape leaves with nothing.
    TFrmBaseSelVIP byPhone(db());
    byPhone.show();
    QApplication::processEvents();
    // The telephone is clicked first, as a user would do it; the number field is then empty and
    // the search goes by telephone alone.
    QTest::mouseClick(W<QLineEdit>(&byPhone, "edtTel"), Qt::LeftButton);
    testsupport::typeKeys(W<QLineEdit>(&byPhone, "edtTel"), QStringLiteral("8801"));
    QTest::keyClick(W<QLineEdit>(&byPhone, "edtTel"), Qt::Key_Return);
    QVERIFY(byPhone.found());
    TFrmBaseSelVIP left(db());
    left.show();
    QApplication::processEvents();
    // Escape closes the lookup without a result, so a caller has to ask found() before it reads
    // client().
    QTest::keyClick(W<QLineEdit>(&left, "edtNo"), Qt::Key_Escape);
    QVERIFY(!left.found());
    QVERIFY(!left.isVisible());
}

// With "显示出品备注" a dish opens the item-note picker at once; "品注内容" opens it again
// with the line's note; "责任人" puts the picked employee on the line.
void TstCounterLinesScreen::notesAndSalesperson()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    begin(engine);
    QFile f(QDir(m_cat->programDir()).filePath(QStringLiteral("PosSet.ini")));
    // Opening for writing empties the file, so the position and colours from begin no longer apply
    // in this test. It has to happen before the screen is created.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArrayLiteral("[KCset]\nbsSkinCheckRadioBox5=true\n"));
    f.close();
    // Gives A02 one cooking way at 2. Its surcharge explains the due of 17.00 below: 15 for the
    // dish and 2 for the way.
    db().exec(QStringLiteral("INSERT INTO B_ChuPinJGWay (B_ChuPinAut_ID, J_ID, JGWay, JPrice) "
                             "SELECT Aut_ID, '01', '加辣', 2 FROM B_ChuPin WHERE C_ID = 'A02'"));
    // The key returned here is compared later with the one on the line, which shows that the
    // employee is stored by key as well as by name.
    const qint64 employee = db().insert(QStringLiteral("INSERT INTO B_Employee (E_ID, E_Name, isStop) VALUES ('07', '小李', 0) "
                                                       "RETURNING Aut_ID"));
    TFrmBasePosBill screen;
    screen.now = [] { return QDateTime(QDate(2024, 5, 6), QTime(8, 0)); };
    screen.show();
    QApplication::processEvents();
    auto* dishes = W<TDishPanel>(&screen, "ChuPin");

    QString noteShown;
    // Used for the dialog that opens by itself with the dish. It reads the note before a way is
    // picked, so the check further down can show that a new line starts with an empty note.
    const auto pickWay = [&](QDialog* d) {
        auto* picker = qobject_cast<frontdesk::TFrmBasePosBillKW*>(d);
        QVERIFY(picker);
        noteShown = W<QLineEdit>(d, "edtNote")->text();
        for (frontdesk::TSkinButton* b : picker->wayPanel()->buttons())
            if (b->text() == QStringLiteral("加辣"))
                QTest::mouseClick(b, Qt::LeftButton);
        testsupport::press(d, QStringLiteral("sbtOK"));
    };
    testsupport::whenModal(pickWay);
    QTest::mouseClick(dishes->keyButton(dishKeyOf(dishes, QStringLiteral("A02"))), Qt::LeftButton);
    QCOMPARE(screen.order()->lines().at(0).JGWay, QStringLiteral("加辣"));
    QCOMPARE(screen.order()->lines().at(0).JPrice, Money::fromInt(2));
    QCOMPARE(label(&screen, "lblDue"), QStringLiteral("17.00"));
    QCOMPARE(noteShown, QString());
    // The second time the dialog is left by its exit key. The note it shows must be the one on the
    // line, and leaving this way must not change the line.
    testsupport::whenModal([&](QDialog* d) {
        noteShown = W<QLineEdit>(d, "edtNote")->text();
        testsupport::press(d, QStringLiteral("sbtExit"));
    });
    click(&screen, "btnKW");
    // Just the beginning is compared, so text after the name of the way does not matter here.
    QVERIFY(noteShown.startsWith(QStringLiteral("加辣")));
    QCOMPARE(screen.order()->lines().at(0).JGWay, QStringLiteral("加辣"));

    testsupport::whenModal([](QDialog* d) {
        auto* picker = qobject_cast<frontdesk::TFrmBasePosBillYWY*>(d);
        QVERIFY(picker);
        // Picks the first button on the panel; the comparison by key below expects it to belong to
        // the employee added above.
        QTest::mouseClick(picker->panel()->buttons().at(0), Qt::LeftButton);
    });
    click(&screen, "btnYWY");
    QCOMPARE(screen.order()->lines().at(0).tcEAut_ID, employee);
    QCOMPARE(screen.order()->lines().at(0).TCEName, QStringLiteral("小李"));
}

// The screens are widgets, so this test needs the main function that creates a full application
// and not the one without a user interface.
QTEST_MAIN(TstCounterLinesScreen)
#include "tst_counterlines_screen.moc"
