/*
 * Drives the touch keyboard and the input box by pressing their named keys, then compares the
 * resulting text, answers and messages, next to table tests of the two text helpers behind them.
 * TouchKeyboard and InputText open a modal dialog, so a test first hands whenModal a callback that
 * presses keys and ends by closing the dialog, then makes the call and checks what the callback
 * captured. Other tests build the form on the stack, show it and press its keys directly. Each
 * test starts from services and a prompter that init has just renewed.
 */
#include "core/logic/Errors.h"
#include "core/logic/KeyboardInput.h"
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/screens/QtServices.h"
#include "testsupport/ScreenDriver.h"
#include "core/screens/UBaseInput.h"
#include "core/screens/UBaseKeyBoard.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace core;

using testsupport::press;
using testsupport::pressAll;
using testsupport::whenModal;

// A slot ending in _data supplies the rows for the slot of the same name. Qt Test runs init before
// every row, so one row never sees the messages of another.
class TstKeyboard : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void splitBracketed_data();
    void splitBracketed();
    void inputCheck_data();
    void inputCheck();

    void keyboardTypesIntoOwnBox();
    void keyboardCancelGivesNothing_data();
    void keyboardCancelGivesNothing();
    void keyboardPasswordMasks();
    void keyboardTypesIntoCallersBox();
    void keyboardSitsBottomRight();
    void keyboardConfirmation();
    void keyboardRows_data();
    void keyboardRows();
    void keyboardShiftTypesTheShiftedSigns();

    void inputBox_data();
    void inputBox();
    void inputTextRoutine();
    void inputEscapeClearsThenCloses();
    void numberedMessageHook();

private:
    // Shared with the installed services, so a test can read back here what a form showed to the
    // user.
    std::shared_ptr<ScriptedPrompter> m_prompter;
};

void TstKeyboard::init()
{
    m_prompter = std::make_shared<ScriptedPrompter>();
    // The reset comes before the install so that nothing set by an earlier test survives. The hook
    // set in numberedMessageHook, for one, refers to a local list that is gone once that test
    // ends.
    resetServices();
    installQtServices(ProgramKind::Corvane, m_prompter);
}

// The outside column is the text with the marked pieces cut out and its ends trimmed. The inside
// column joins the pieces in order with their marks kept, and count is the number of pieces.
void TstKeyboard::splitBracketed_data()
{
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("close");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("outside");
    QTest::addColumn<QString>("inside");
    QTest::addColumn<int>("count");
    QTest::newRow("two notes") << "[" << "]" << "鱼[少辣][加葱]汤" << "鱼汤" << "[少辣][加葱]" << 2;
    QTest::newRow("open without close") << "[" << "]" << "a[b" << "a[b" << "" << 0;
    // A close mark counts only after an open mark, so the first ] stays as plain text and [c] is
    // the one piece found.
    QTest::newRow("close before open") << "[" << "]" << "a]b[c]" << "a]b" << "[c]" << 1;
    QTest::newRow("trimmed first") << "[" << "]" << "  N[101] " << "N" << "[101]" << 1;
    QTest::newRow("no marks") << "[" << "]" << "清蒸" << "清蒸" << "" << 0;
    QTest::newRow("empty") << "[" << "]" << "" << "" << "" << 0;
    // A piece runs from an open mark to the first close mark after it, without matching pairs:
    // [b[c] is cut out of a[b[c]d], and the rest joins to ad].
    QTest::newRow("nested ends at first close") << "[" << "]" << "a[b[c]d]" << "ad]" << "[b[c]" << 1;
    QTest::newRow("rest after a late open") << "[" << "]" << "[1]x[2" << "x[2" << "[1]" << 1;
    QTest::newRow("marks of two characters") << "<<" << ">>" << "x<<1>>y<<2>>" << "xy"
                                             << "<<1>><<2>>" << 2;
    // With equal marks the first | opens and the second closes, so |b| is cut out and a and c
    // remain.
    QTest::newRow("same open and close") << "|" << "|" << "a|b|c" << "ac" << "|b|" << 1;
    // An empty mark turns the splitting off but not the trimming, so the blanks at both ends still
    // go.
    QTest::newRow("empty mark splits nothing") << "" << "]" << " a]b " << "a]b" << "" << 0;
}

void TstKeyboard::splitBracketed()
{
    QFETCH(QString, open);
    QFETCH(QString, close);
    QFETCH(QString, text);
    QFETCH(QString, outside);
    QFETCH(QString, inside);
    QFETCH(int, count);
    // Both outputs start with junk, so the rows that expect an empty string or 0 prove that they
    // are written even when nothing is found. The text itself is passed last and changed in place.
    QString in = QStringLiteral("stale");
    int n = -1;
    SplitBracketed(open, close, in, n, text);
    QCOMPARE(text, outside);
    QCOMPARE(in, inside);
    QCOMPARE(n, count);
}

void TstKeyboard::inputCheck_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("maximum");
    QTest::addColumn<int>("verdict");  // -1: a conversion error
    const int ok = int(InputVerdict::Accepted), above = int(InputVerdict::AboveMaximum),
              empty = int(InputVerdict::Empty);
    QTest::newRow("equal to the maximum") << "10" << "10" << ok;
    // The fourth decimal place still counts: 10.0001 is above 10.
    QTest::newRow("a ten-thousandth above") << "10.0001" << "10" << above;
    QTest::newRow("below, other notation") << "9.99" << "10.00" << ok;
    QTest::newRow("maximum 0 is none") << "99999" << "0" << ok;
    QTest::newRow("empty maximum is none") << "99999" << "" << ok;
    // Without a maximum there is nothing to compare with, so the text is not converted and even
    // letters pass. The last row shows that a maximum brings the conversion error back.
    QTest::newRow("no maximum, any text") << "abc" << "0" << ok;
    QTest::newRow("empty text") << "" << "10" << empty;
    // The check for empty text applies with or without a maximum.
    QTest::newRow("empty text, no maximum") << "" << "0" << empty;
    QTest::newRow("not a number with a maximum") << "1..2" << "10" << -1;
}

void TstKeyboard::inputCheck()
{
    QFETCH(QString, text);
    QFETCH(QString, maximum);
    QFETCH(int, verdict);
    // The return is needed, since the call below would throw a second time and nothing there would
    // catch it.
    if (verdict < 0) {
        QVERIFY_THROWS_EXCEPTION(UserError, checkInputText(text, maximum));
        return;
    }
    QCOMPARE(int(checkInputText(text, maximum)), verdict);
}

// The keys give "hi .78", btnBack takes the 8 away and key_0 makes it "hi .70". With no field
// passed in, the typing lands in the keyboard's own edtText.
void TstKeyboard::keyboardTypesIntoOwnBox()
{
    QString seen;
    whenModal([&](QDialog* d) {
        pressAll(d, {"key_h", "key_i", "key_space", "key_dot", "key_7", "key_8", "btnBack",
                     "key_0"});
        // Read before OK, while the dialog still exists, so that the text in the box and the
        // returned answer are checked separately.
        seen = d->findChild<QLineEdit*>("edtText")->text();
        press(d, "btnOK");
    });
    const QString typed = TouchKeyboard(0);
    QCOMPARE(seen, QStringLiteral("hi .70"));
    QCOMPARE(typed, QStringLiteral("hi .70"));
}

void TstKeyboard::keyboardCancelGivesNothing_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("close key") << false;
    QTest::newRow("Esc") << true;
}

void TstKeyboard::keyboardCancelGivesNothing()
{
    QFETCH(bool, byEscape);
    bool closedItself = false;
    whenModal([&](QDialog* d) {
        pressAll(d, {"key_a", "key_1"});
        if (byEscape)
            QTest::keyClick(d->findChild<QLineEdit*>("edtText"), Qt::Key_Escape);
        else
            press(d, "btnClose");
        // Taken inside the callback: once TouchKeyboard has returned, the dialog is gone in any
        // case, and its state would no longer show that this key closed it.
        closedItself = !d->isVisible();
    });
    QCOMPARE(TouchKeyboard(0), QString());
    QVERIFY(closedItself);
}

// The argument 1 masks the display only. displayText gives one star for each character, while the
// answer is still the plain "p9w".
void TstKeyboard::keyboardPasswordMasks()
{
    QString shown;
    whenModal([&](QDialog* d) {
        pressAll(d, {"key_p", "key_9", "key_w"});
        shown = d->findChild<QLineEdit*>("edtText")->displayText();
        press(d, "btnOK");
    });
    QCOMPARE(TouchKeyboard(1), QStringLiteral("p9w"));
    QCOMPARE(shown, QStringLiteral("***"));
}

void TstKeyboard::keyboardTypesIntoCallersBox()
{
    QWidget caller;
    auto* field = new QLineEdit(QStringLiteral("A"), &caller);
    caller.show();

    // Cancelled: the answer is empty, but what was typed stays in the caller's box.
    QString grown;
    whenModal([&](QDialog* d) {
        press(d, "key_b");
        // Read while the keyboard is open, which proves that each key reaches the caller's field
        // at once and not just on closing.
        grown = field->text();
        press(d, "key_2");
        press(d, "btnClose");
    });
    QCOMPARE(TouchKeyboard(0, field, &caller), QString());
    QCOMPARE(grown, QStringLiteral("Ab"));
    QCOMPARE(field->text(), QStringLiteral("Ab2"));
    QCOMPARE(field->cursorPosition(), 3);

    // The second run goes on from the "Ab2" left by the cancelled one: btnBack removes the 2 and
    // key_c makes "Abc". OK returns the whole content of the field, not only the keys pressed this
    // time.
    whenModal([&](QDialog* d) {
        pressAll(d, {"btnBack", "key_c"});
        press(d, "btnOK");
    });
    QCOMPARE(TouchKeyboard(0, field, &caller), QStringLiteral("Abc"));
    QCOMPARE(field->text(), QStringLiteral("Abc"));
}

void TstKeyboard::keyboardSitsBottomRight()
{
    TFrmBaseKeyBoard kb;
    kb.show();
    // The window frame has its final size and place only once the window is on screen, so the
    // geometry must not be read before this wait.
    QVERIFY(QTest::qWaitForWindowExposed(&kb));
    const QRect avail = kb.screen()->availableGeometry();
    const QRect frame = kb.frameGeometry();
    QCOMPARE(frame.right(), avail.right());
    // The form stays 25 pixels above the lower edge of the available area. QRect::bottom is the
    // last row inside on both sides, so no correction by one is needed.
    QCOMPARE(frame.bottom(), avail.bottom() - 25);
}

void TstKeyboard::keyboardConfirmation()
{
    TFrmBaseKeyBoard kb;
    QStringList tried;
    // The callback decides whether the typed text is accepted, and recording each attempt shows
    // what it was given at each press of OK.
    kb.setConfirmation(QStringLiteral("7"), QStringLiteral("张三"), [&](const QString& typed) {
        tried << typed;
        return typed == QLatin1String("12");
    });
    kb.show();
    QCOMPARE(kb.windowTitle(), QStringLiteral("【张三】确认操作"));

    pressAll(&kb, {"key_1", "key_3"});
    QCOMPARE(kb.ownBox()->displayText(), QStringLiteral("**"));
    press(&kb, "btnOK");
    QVERIFY(kb.isVisible());
    QVERIFY(!kb.confirmed());
    QCOMPARE(kb.text(), QString());  // a wrong password is wiped for the next try

    // Works only because the rejected text was wiped; otherwise the callback would receive "1312"
    // instead of "12".
    pressAll(&kb, {"key_1", "key_2", "btnOK"});
    QVERIFY(kb.confirmed());
    QVERIFY(!kb.isVisible());
    QCOMPARE(tried, QStringList({"13", "12"}));
}

// Rows and columns count from 0. The top row holds ten letters, so p is in column 9; the dot in
// column 8 leaves column 7 empty after m; the space key starts in column 1 and covers columns 1 to
// 5.
void TstKeyboard::keyboardRows_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("span");
    QTest::newRow("q") << "tsLetters" << "key_q" << 0 << 0 << 1;
    QTest::newRow("p ends the top row") << "tsLetters" << "key_p" << 0 << 9 << 1;
    QTest::newRow("a") << "tsLetters" << "key_a" << 1 << 0 << 1;
    QTest::newRow("m") << "tsLetters" << "key_m" << 2 << 6 << 1;
    QTest::newRow("dot after a gap") << "tsLetters" << "key_dot" << 2 << 8 << 1;
    QTest::newRow("wide space") << "tsLetters" << "key_space" << 3 << 1 << 5;
    QTest::newRow("1") << "tsDigits" << "key_1" << 0 << 0 << 1;
    QTest::newRow("0") << "tsDigits" << "key_0" << 0 << 9 << 1;
}

void TstKeyboard::keyboardRows()
{
    QFETCH(QString, page);
    QFETCH(QString, key);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, span);
    TFrmBaseKeyBoard kb;
    auto* pages = kb.findChild<QTabWidget*>("pcKeys");
    QVERIFY(pages);
    QCOMPARE(pages->count(), 2);
    auto* host = pages->findChild<QWidget*>(page);
    QVERIFY(host);
    auto* grid = qobject_cast<QGridLayout*>(host->layout());
    QVERIFY(grid);
    auto* button = host->findChild<QPushButton*>(key);
    QVERIFY(button);
    // If the button is not directly in this grid, indexOf gives -1 and getItemPosition leaves
    // these values alone, so the -1 start values make the comparison fail.
    int r = -1, c = -1, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(button), &r, &c, &rows, &columns);
    QCOMPARE(r, row);
    QCOMPARE(c, column);
    QCOMPARE(columns, span);
}

void TstKeyboard::keyboardShiftTypesTheShiftedSigns()
{
    TFrmBaseKeyBoard kb;
    kb.show();
    auto* lamp = kb.findChild<QLabel*>("shpShift");
    QVERIFY(lamp);
    // The lamp's look is compared with its own start state, so the test does not depend on
    // particular colours.
    const QString off = lamp->styleSheet();
    QVERIFY(!kb.findChild<QPushButton*>("btnShiftL")->isVisible());
    QVERIFY(!kb.findChild<QPushButton*>("btnShiftR")->isVisible());
    QCOMPARE(kb.findChild<QPushButton*>("key_3")->toolTip(), QStringLiteral("#"));

    pressAll(&kb, {"key_a", "key_1"});
    // The two shift keys are hidden, so the handler is called directly instead of through a press.
    kb.btnShiftClick();
    QVERIFY(kb.shiftOn());
    QVERIFY(lamp->styleSheet() != off);
    // With shift on, a gives A and 1 gives !, while space and dot stay as they are. Together with
    // the keys before and after, that makes "a1A! .b". The label of key_a stays in lower case
    // throughout.
    pressAll(&kb, {"key_a", "key_1", "key_space", "key_dot"});
    QCOMPARE(kb.findChild<QPushButton*>("key_a")->text(), QStringLiteral("a"));
    kb.btnShiftClick();
    QVERIFY(!kb.shiftOn());
    QCOMPARE(lamp->styleSheet(), off);
    press(&kb, "key_b");
    QCOMPARE(kb.text(), QStringLiteral("a1A! .b"));
}

// A numbered message reaches the prompter as its number in text form, which is why the message
// column holds "1076" or "1081". An empty message means that OK was accepted without a word.
void TstKeyboard::inputBox_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("maximum");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("text");       // the box's text before 确定
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("message");    // what 确定 showed, if anything

    QTest::newRow("key replaces the selected start value")
        << "12" << "0" << QStringList{"key_5"} << "5" << true << "";
    // The keys give 100.5 and the backspace leaves "100.", which passes because there is no
    // maximum to compare it with.
    QTest::newRow("00, dot and backspace")
        << "" << "" << QStringList{"key_1", "key_00", "key_dot", "key_5", "btnBack"} << "100."
        << true << "";
    QTest::newRow("maximum itself passes")
        << "" << "10" << QStringList{"key_1", "key_0"} << "10" << true << "";
    QTest::newRow("just above the maximum")
        << "" << "10" << QStringList{"key_1", "key_0", "key_dot", "key_0", "key_0", "key_0", "key_1"}
        << "10.0001" << false << "1081";
    QTest::newRow("maximum 0 takes any amount")
        << "" << "0" << QStringList{"key_9", "key_9", "key_9", "key_9"} << "9999" << true << "";
    QTest::newRow("empty refused")
        << "" << "10" << QStringList{} << "" << false << "1076";
    // The cancel key empties the box but leaves the form open, so the OK that follows is refused
    // as empty.
    QTest::newRow("cancel key clears")
        << "35" << "" << QStringList{"btnCancel"} << "" << false << "1076";
    QTest::newRow("not a number with a maximum")
        << "1..2" << "10" << QStringList{} << "1..2" << false
        << "金额或数量格式不正确：1..2";
}

void TstKeyboard::inputBox()
{
    QFETCH(QString, initial);
    QFETCH(QString, maximum);
    QFETCH(QStringList, keys);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QString, message);

    TFrmBaseInput box;
    box.setPrompt(QStringLiteral("修改人数"));
    box.setInitialText(initial);
    box.setMaximum(maximum);
    box.show();
    pressAll(&box, keys);
    QCOMPARE(box.text(), text);
    press(&box, "btnOK");
    QCOMPARE(box.confirmed(), accepted);
    QCOMPARE(box.isVisible(), !accepted);
    // The whole list is compared, so a second message would fail the row as surely as a missing
    // one.
    QCOMPARE(m_prompter->texts(), message.isEmpty() ? QStringList() : QStringList{message});
}

void TstKeyboard::inputTextRoutine()
{
    QString prompt, maxShown;
    whenModal([&](QDialog* d) {
        prompt = d->findChild<QLabel*>("lblPrompt")->text();
        maxShown = d->findChild<QLabel*>("lblMax")->text();
        pressAll(d, {"key_4", "btnOK"});
    });
    // The start value 3 is replaced by the typed 4, not extended to 34, and 4 is within the
    // maximum of 5.
    QCOMPARE(InputText(QStringLiteral("赠送"), QStringLiteral("3"), QStringLiteral("5")),
             QStringLiteral("4"));
    QCOMPARE(prompt, QStringLiteral("赠送"));
    QVERIFY(maxShown.contains(QLatin1String("5")));

    // Closed after typing: nothing comes back.
    whenModal([&](QDialog* d) { pressAll(d, {"key_4", "btnClose"}); });
    // Closing gives an empty answer, neither the typed 4 nor the start value 3, so a caller can
    // tell it from a confirmed value.
    QCOMPARE(InputText(QStringLiteral("赠送"), QStringLiteral("3"), QStringLiteral("0")),
             QString());
}

void TstKeyboard::inputEscapeClearsThenCloses()
{
    TFrmBaseInput box;
    box.setInitialText(QStringLiteral("8"));
    box.show();
    // The first Esc only empties the box; an Esc in an empty box closes the form without
    // confirming.
    QTest::keyClick(box.box(), Qt::Key_Escape);
    QCOMPARE(box.text(), QString());
    QVERIFY(box.isVisible());
    QTest::keyClick(box.box(), Qt::Key_Escape);
    QVERIFY(!box.isVisible());
    QVERIFY(!box.confirmed());

    // Enter and F4 confirm as the 确定 key does.
    TFrmBaseInput again;
    again.show();
    // The empty box makes Enter visible: the refusal "1076" shows that the key took the same way
    // as OK, and the form stays open for the F4 try.
    QTest::keyClick(again.box(), Qt::Key_Return);
    QCOMPARE(m_prompter->texts(), QStringList{"1076"});
    again.box()->setText(QStringLiteral("2"));
    QTest::keyClick(again.box(), Qt::Key_F4);
    QVERIFY(again.confirmed());
}

void TstKeyboard::numberedMessageHook()
{
    QList<int> shown;
    // A hook set here receives the message numbers in place of the prompter, which must therefore
    // stay silent.
    services().numberedMessage = [&](int n) { shown << n; };
    TFrmBaseInput box;
    box.setMaximum(QStringLiteral("1"));
    box.show();
    press(&box, "btnOK");
    // The first OK met an empty box; now 2 is above the maximum of 1, so the hook hears the two
    // refusals in that order.
    pressAll(&box, {"key_2", "btnOK"});
    QCOMPARE(shown, QList<int>({MsgInputEmpty, MsgInputAboveMaximum}));
    QVERIFY(m_prompter->messages.isEmpty());
}

QTEST_MAIN(TstKeyboard)
#include "tst_keyboard.moc"
