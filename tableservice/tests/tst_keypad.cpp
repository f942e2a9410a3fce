/*
 * Checks the keypad's entry rules, key handling and return values, then the surname picker's
 * sorting, filtering and pinyin initials. Rules and initials are compared as plain function
 * results, while the dialogs are driven through their real buttons and fields. SoftKeypad and
 * SelectSurname do not return until their dialog ends, so the script of presses goes to whenModal
 * before the call. Refusals are read back from the scripted prompter, which init() replaces before
 * each data row. The surname dialog tests run once per database engine, each on its own
 * TestCatalog.
 */
#include "core/logic/KeyboardInput.h"
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/screens/QtServices.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/TestCatalog.h"
#include "tableservice/logic/KeypadRules.h"
#include "tableservice/logic/Surnames.h"
#include "tableservice/screens/USoftKeypad.h"

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace tableservice;
using core::Db;
using testsupport::TestCatalog;

// Test data columns carry their values by metatype, so addColumn and QFETCH can pass the variant
// from a row to its test.
Q_DECLARE_METATYPE(tableservice::KeypadVariant)

using testsupport::press;
using testsupport::pressAll;
using testsupport::whenModal;

namespace {

// The time is a QVariant so that a caller can pass a null date for a surname that was never used.
void addSurname(Db& db, const QString& x, const QString& py, const QVariant& used)
{
    db.exec(QStringLiteral("INSERT INTO B_XSName (X, PY, uTime) VALUES (:x, :py, :t)"),
            {{":x", x}, {":py", py}, {":t", used}});
}

// Reads row by row, left to right, and skips cells without an item, so unfilled places do not show
// up. The tests depend on this order when they compare sorting.
QStringList gridTexts(QTableWidget* grid)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c)
            if (auto* item = grid->item(r, c))
                out << item->text();
    return out;
}

} // namespace

class TstKeypad : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void limits_data();
    void limits();
    void typing_data();
    void typing();
    void tableServiceMaximumKeepsKeypadOpen();
    void leavingGivesNothing_data();
    void leavingGivesNothing();
    void startTextAndEnter();

    void initials_data();
    void initials();
    // These rows supply the "engine" column that the test fetches.
    void surnamePicker_data() { testsupport::engineRows(); }
    void surnamePicker();
    void surnameInitialsRecomputed_data() { testsupport::engineRows(); }
    void surnameInitialsRecomputed();

private:
    // Shared with the installed services, so texts() shows what the dialogs under test have
    // prompted.
    std::shared_ptr<core::ScriptedPrompter> m_prompter;
};

// QTest runs this slot before every data row. The tests compare the whole list of prompts, so a
// prompter kept from the row before would bring its old texts along.
void TstKeypad::init()
{
    m_prompter = std::make_shared<core::ScriptedPrompter>();
    core::resetServices();
    core::installQtServices(core::ProgramKind::Mesaro, m_prompter);
}

void TstKeypad::limits_data()
{
    QTest::addColumn<KeypadVariant>("variant");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("maximum");
    QTest::addColumn<int>("number");    // the refusal's message number, 0 for a literal text
    QTest::addColumn<QString>("refusal"); // empty: accepted
    const auto back = KeypadVariant::BackOffice, desk = KeypadVariant::TableService,
               counter = KeypadVariant::Counter;
    const QString enter = QStringLiteral("请输入内容！");
    QTest::newRow("back office, empty") << back << "" << "" << 1078 << "1078";
    // Emptiness is reported ahead of the limit: with a maximum of 5 the desk still gets the
    // request for input.
    QTest::newRow("desk, empty") << desk << "" << "5" << 0 << enter;
    QTest::newRow("counter, empty") << counter << "" << "" << 0 << enter;
    QTest::newRow("desk, above") << desk << "6" << "5" << 0 << "数量不对，不能大于 5";
    QTest::newRow("desk, equal") << desk << "5" << "5" << 0 << "";
    // The comparison keeps at least four decimals. Rounding 5.0001 to 5.000 would let it through.
    QTest::newRow("desk, a ten-thousandth above") << desk << "5.0001" << "5" << 0
                                                  << "数量不对，不能大于 5";
    // A maximum of "0" is a real limit, unlike the empty maximum below, which means no limit at
    // all.
    QTest::newRow("desk, limit 0 admits 0") << desk << "0" << "0" << 0 << "";
    QTest::newRow("desk, limit 0 refuses 1") << desk << "1" << "0" << 0 << "数量不对，不能大于 0";
    QTest::newRow("desk, no limit") << desk << "999" << "" << 0 << "";
    // Text that does not read as a number is not held against the limit, so an accepted entry is
    // not necessarily numeric.
    QTest::newRow("desk, unreadable passes") << desk << "1..2" << "5" << 0 << "";
    QTest::newRow("back office checks no limit") << back << "999" << "5" << 0 << "";
    QTest::newRow("counter checks no limit") << counter << "999" << "5" << 0 << "";
}

void TstKeypad::limits()
{
    QFETCH(KeypadVariant, variant);
    QFETCH(QString, text);
    QFETCH(QString, maximum);
    QFETCH(int, number);
    QFETCH(QString, refusal);
    const auto got = checkKeypadEntry(variant, text, maximum);
    // A result that converts to true is a refusal; an accepted entry gives none.
    QCOMPARE(bool(got), !refusal.isEmpty());
    if (got) {
        QCOMPARE(got->number, number);
        // A numbered refusal is matched by number here. Its text is covered by the prompter check
        // at the end, which expects "1078".
        if (number == 0)
            QCOMPARE(got->text, refusal);
    }

    // The same through the keypad's own 确定: refused keeps it open and says why.
    TFrmBasePosBillDiscount pad(variant);
    pad.setMaximum(maximum);
    pad.show();
    pad.field()->setText(text);
    press(&pad, "btnOK");
    QCOMPARE(pad.isAccepted(), refusal.isEmpty());
    QCOMPARE(pad.isVisible(), !refusal.isEmpty());
    // Comparing the full list also proves that a refusal prompts once and that an accepted entry
    // prompts nothing.
    QCOMPARE(m_prompter->texts(), refusal.isEmpty() ? QStringList() : QStringList{refusal});
}

void TstKeypad::typing_data()
{
    QTest::addColumn<KeypadVariant>("variant");
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("expected");
    const auto back = KeypadVariant::BackOffice, desk = KeypadVariant::TableService,
               counter = KeypadVariant::Counter;
    // key_00 adds two zeros in one press: 1 to 9, then 0, then 00, then the dot make
    // "123456789000.".
    QTest::newRow("every key") << back << "" << false
        << QStringList{"key_1", "key_2", "key_3", "key_4", "key_5", "key_6", "key_7", "key_8",
                       "key_9", "key_0", "key_00", "key_dot"}
        << "123456789000.";
    // The keys do not guard against a second dot, which is how text like "1..2" can reach the
    // entry check.
    QTest::newRow("dot twice is allowed") << desk << "" << false
        << QStringList{"key_1", "key_dot", "key_dot"} << "1..";
    QTest::newRow("backspace") << desk << "" << false
        << QStringList{"key_4", "key_2", "btnBack"} << "4";
    QTest::newRow("backspace on empty") << counter << "" << false << QStringList{"btnBack"} << "";
    // With "12" fully selected, back office and desk still add at the end, giving "123". The
    // counter types over the selection: 3 replaces "12", then 4 follows, giving "34".
    QTest::newRow("back office appends to a selection") << back << "12" << true
        << QStringList{"key_3"} << "123";
    QTest::newRow("desk appends to a selection") << desk << "12" << true
        << QStringList{"key_3"} << "123";
    QTest::newRow("counter replaces a selection") << counter << "12" << true
        << QStringList{"key_3", "key_4"} << "34";
}

void TstKeypad::typing()
{
    QFETCH(KeypadVariant, variant);
    QFETCH(QString, start);
    QFETCH(bool, selectAll);
    QFETCH(QStringList, keys);
    QFETCH(QString, expected);
    TFrmBasePosBillDiscount pad(variant);
    pad.show();
    pad.field()->setText(start);
    // Selecting has to come after setText, which clears any selection.
    if (selectAll)
        pad.field()->selectAll();
    pressAll(&pad, keys);
    QCOMPARE(pad.text(), expected);
    // The cursor must end behind the last character after every sequence, backspace included.
    QCOMPARE(pad.field()->cursorPosition(), expected.size());
}

void TstKeypad::tableServiceMaximumKeepsKeypadOpen()
{
    // Recorded in the script and verified after the call. A failing QVERIFY inside the lambda
    // would merely return from it and could leave the dialog open.
    bool openAfterSix = false;
    whenModal([&](QDialog* d) {
        pressAll(d, {"key_6", "btnOK"});
        openAfterSix = d->isVisible();
        // The refused 6 is still in the field, so it is deleted first; 5 then equals the maximum
        // and is accepted.
        pressAll(d, {"btnBack", "key_5", "btnOK"});
    });
    QCOMPARE(SoftKeypad(KeypadVariant::TableService, QStringLiteral("5")), QStringLiteral("5"));
    QVERIFY(openAfterSix);
    QCOMPARE(m_prompter->texts(), QStringList{"数量不对，不能大于 5"});
}

void TstKeypad::leavingGivesNothing_data()
{
    QTest::addColumn<KeypadVariant>("variant");
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("back office, 退出") << KeypadVariant::BackOffice << false;
    QTest::newRow("desk, Esc") << KeypadVariant::TableService << true;
    QTest::newRow("counter, 退出") << KeypadVariant::Counter << false;
}

void TstKeypad::leavingGivesNothing()
{
    QFETCH(KeypadVariant, variant);
    QFETCH(bool, byEscape);
    bool closedItself = false;
    whenModal([&](QDialog* d) {
        // Something is typed first, so an empty result cannot come from an empty field. For the
        // desk, 7.5 is also above its maximum of 3, and leaving must work all the same.
        pressAll(d, {"key_7", "key_dot", "key_5"});
        if (byEscape)
            QTest::keyClick(d->findChild<QLineEdit*>("edtKw"), Qt::Key_Escape);
        else
            press(d, "btnExit");
        // Read while the script still runs, so the closing is seen to follow from the key or
        // button itself.
        closedItself = !d->isVisible();
    });
    QCOMPARE(SoftKeypad(variant, QStringLiteral("3")), QString());
    QVERIFY(closedItself);
}

void TstKeypad::startTextAndEnter()
{
    // Only the back office takes its argument as the field's start text.
    QString shown[2];
    int i = 0;
    for (KeypadVariant v : {KeypadVariant::BackOffice, KeypadVariant::Counter}) {
        // The script captures i by reference and runs during the SoftKeypad call below, before i
        // is raised.
        whenModal([&](QDialog* d) {
            auto* field = d->findChild<QLineEdit*>("edtKw");
            shown[i] = field->text();
            press(d, "key_1");
            // Return in the field confirms like the OK button: the back office gives "8" + "1" =
            // "81", the counter "1".
            QTest::keyClick(field, Qt::Key_Return);
        });
        const QString got = SoftKeypad(v, QStringLiteral("8"));
        QCOMPARE(got, shown[i] + "1");
        ++i;
    }
    QCOMPARE(shown[0], QStringLiteral("8"));
    QCOMPARE(shown[1], QString());
}

void TstKeypad::initials_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("initials");
    QTest::newRow("one") << "王" << "W";
    QTest::newRow("compound") << "欧阳" << "OY";
    // Level-1 characters of GB2312 are ordered by pinyin, so an initial follows from the position.
    // These rows test both ends of that range and the border between X and Y.
    QTest::newRow("first level-1 character") << "啊" << "A";
    QTest::newRow("last level-1 character") << "座" << "Z";
    QTest::newRow("last X before Y") << "迅" << "X";
    QTest::newRow("first Y") << "压" << "Y";
    // The two Latin letters add nothing; the single L comes from 李.
    QTest::newRow("latin letters give none") << "Li李" << "L";
    // Level-2 characters are ordered by radical, so their position says nothing about the sound.
    QTest::newRow("level-2 character gives none") << "亍" << "";
    QTest::newRow("empty") << "" << "";
}

void TstKeypad::initials()
{
    QFETCH(QString, text);
    QFETCH(QString, initials);
    QCOMPARE(pinyinInitials(text), initials);
}

void TstKeypad::surnamePicker()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    const QDateTime now = QDateTime::currentDateTime();
    // A typed null date stands for never used. The four rows go in out of order, so the listing
    // has to be sorted to match.
    addSurname(db, QStringLiteral("张"), QStringLiteral("Z"), QVariant(QMetaType(QMetaType::QDateTime)));
    addSurname(db, QStringLiteral("李"), QStringLiteral("L"), now.addDays(-3));
    addSurname(db, QStringLiteral("王"), QStringLiteral("W"), now);
    addSurname(db, QStringLiteral("刘"), QStringLiteral("L"), now.addDays(-1));

    QStringList listed, filtered;
    whenModal([&](QDialog* d) {
        auto* grid = d->findChild<QTableWidget*>("grdName");
        listed = gridTexts(grid);
        // A lower-case l finds the stored "L", and the grid has already been refilled when it is
        // read on the next line.
        QTest::keyClicks(d->findChild<QLineEdit*>("edtPY"), QStringLiteral("l"));
        filtered = gridTexts(grid);
        // After filtering, the first row holds 刘 and 李, so column 1 picks 李 and the button adds
        // 女士.
        grid->setCurrentCell(0, 1);
        press(d, "btnWoman");
    });
    QCOMPARE(SelectSurname(db, SurnameVariant::FrontDesk), QStringLiteral("李女士"));
    // Most recently used first, never used last.
    QCOMPARE(listed, QStringList({"王", "刘", "李", "张"}));
    QCOMPARE(filtered, QStringList({"刘", "李"}));

    whenModal([&](QDialog* d) {
        auto* grid = d->findChild<QTableWidget*>("grdName");
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);  // the first surname is current
    });
    // Return on the grid gives the 先生 form. 王 is still first although 李 was picked just before.
    QCOMPARE(SelectSurname(db, SurnameVariant::BackOffice), QStringLiteral("王先生"));

    whenModal([&](QDialog* d) { press(d, "btnClose"); });
    QCOMPARE(SelectSurname(db, SurnameVariant::BackOffice), QString());

    // No surname matches: confirming has nothing to give.
    whenModal([&](QDialog* d) {
        QTest::keyClicks(d->findChild<QLineEdit*>("edtPY"), QStringLiteral("Q"));
        press(d, "btnMan");
    });
    QCOMPARE(SelectSurname(db, SurnameVariant::BackOffice), QString());
}

void TstKeypad::surnameInitialsRecomputed()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    TestCatalog cat(engine);
    Db& db = cat.db();
    addSurname(db, QStringLiteral("欧阳"), QString(), QDateTime::currentDateTime());
    // One surname has no initials and one has wrong ones, so the test covers both filling and
    // overwriting.
    addSurname(db, QStringLiteral("王"), QStringLiteral("X"), QDateTime::currentDateTime());
    // Loads from the database at each call and sorts, so the comparison does not depend on the two
    // nearly equal times of use.
    const auto stored = [&] {
        QStringList out;
        for (const Surname& s : loadSurnames(db))
            out << s.x + "=" + s.py;
        out.sort();
        return out;
    };

    // The front desks' picker leaves the initials alone.
    {
        TFrmBaseSelSName picker(db, SurnameVariant::FrontDesk);
        picker.show();
        QTest::mouseDClick(picker.findChild<QFrame*>("pnlTop"), Qt::LeftButton);
        QCOMPARE(stored(), QStringList({"欧阳=", "王=X"}));
    }
    TFrmBaseSelSName picker(db, SurnameVariant::BackOffice);
    picker.show();
    // The double click that changed nothing at the front desk rewrites the stored initials here.
    QTest::mouseDClick(picker.findChild<QFrame*>("pnlTop"), Qt::LeftButton);
    QCOMPARE(stored(), QStringList({"欧阳=OY", "王=W"}));
    // The grid follows at once: the new initials filter.
    QTest::keyClicks(picker.findChild<QLineEdit*>("edtPY"), QStringLiteral("OY"));
    // 欧阳 had no initials when this picker opened, so a match on "OY" proves that its own list was
    // renewed too.
    QCOMPARE(gridTexts(picker.grid()), QStringList{"欧阳"});
}

QTEST_MAIN(TstKeypad)
#include "tst_keypad.moc"
