/*
 * Tests the touch keypad on its own, apart from any form that acts on its keys. twoPages builds a
 * layout with a digit page, a letter page and a side column; character keys report their text
 * through the typed signal, while side keys run the callback they were built with. The tests check
 * that both kinds leave the focus and selection of a neighbouring field alone, and that the input
 * box holds to the same focus rule.
 */
#include "core/screens/Keypad.h"
#include "core/screens/UBaseInput.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

using namespace core;

// The pad of the touch forms, on a form of its own with the field it types into.
class TstKeypad : public QObject
{
    Q_OBJECT
private slots:
    void keysLeaveTheFieldItsFocusAndSelection_data();
    void keysLeaveTheFieldItsFocusAndSelection();
    void keysSayWhatTheyAre();
    void inputBoxKeysTakeNoFocus();
};

namespace {

// Without a list the callbacks do nothing. A list passed in must outlive the pad, since the
// callbacks keep the pointer.
KeypadLayout twoPages(QStringList* handled = nullptr)
{
    auto command = [handled](const char* name, KeypadRole role) {
        // The inner callback runs long after this function has returned, so it captures by copy;
        // name stays valid because it points to a string literal.
        return KeypadKey::command(QString::fromLatin1(name), QString::fromLatin1(name), role,
                                  [handled, name] {
                                      if (handled)
                                          *handled << QString::fromLatin1(name);
                                  });
    };
    KeypadLayout layout;
    layout.pages = {{QStringLiteral("数字"), digitPadKeys()},
                    {QStringLiteral("字母"),
                     {KeypadKey::character(QStringLiteral("key_a"), QStringLiteral("a")),
                      KeypadKey::character(QStringLiteral("key_space"), QStringLiteral("空格"),
                                           QStringLiteral(" "))}}};
    layout.side = {command("btnBack", KeypadRole::Backspace),
                   command("btnClear", KeypadRole::Clear), command("btnOK", KeypadRole::Enter),
                   command("btnClose", KeypadRole::Close)};
    return layout;
}

} // namespace

void TstKeypad::keysLeaveTheFieldItsFocusAndSelection_data()
{
    QTest::addColumn<QString>("key");
    for (const char* k : {"key_7", "key_00", "key_dot", "key_a", "key_space", "btnBack", "btnClear",
                          "btnOK", "btnClose"})
        QTest::newRow(k) << QString::fromLatin1(k);
}

void TstKeypad::keysLeaveTheFieldItsFocusAndSelection()
{
    // A key that took the focus would take the selection with it, and the first key
    // would no longer replace a start value.
    QFETCH(QString, key);
    QWidget form;
    auto* field = new QLineEdit(QStringLiteral("12"), &form);
    auto* pad = new TKeypad(twoPages(), &form);
    auto* lay = new QVBoxLayout(&form);
    lay->addWidget(field);
    lay->addWidget(pad);
    form.show();
    QApplication::setActiveWindow(&form);
    // A widget has the focus only in the active window, so this wait must come before setFocus and
    // the checks that follow.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    field->setFocus();
    field->selectAll();
    QVERIFY(field->hasFocus());

    QPushButton* b = pad->key(key);
    QVERIFY(b);
    QCOMPARE(b->focusPolicy(), Qt::NoFocus);
    QVERIFY(pad->pages());
    // A key on the page behind must be brought to the front before it can be clicked. Side keys
    // lie on no page, so for them the loop changes nothing.
    for (int i = 0; i < pad->pages()->count(); ++i)
        if (pad->pages()->widget(i)->isAncestorOf(b))
            pad->pages()->setCurrentIndex(i);
    QTest::mouseClick(b, Qt::LeftButton);
    QVERIFY(field->hasFocus());
    // Nothing here connects the pad to the field, so even Backspace and Clear must leave "12" both
    // in place and selected.
    QCOMPARE(field->selectedText(), QStringLiteral("12"));
}

void TstKeypad::keysSayWhatTheyAre()
{
    QStringList handled;
    TKeypad pad(twoPages(&handled));
    QSignalSpy typed(&pad, &TKeypad::typed);
    for (const char* k :
         {"key_7", "key_00", "key_dot", "key_space", "btnBack", "btnClear", "btnOK", "btnClose"})
        pad.key(QString::fromLatin1(k))->click();
    QStringList texts;
    for (const QList<QVariant>& args : typed)
        texts << args.at(0).toString();
    // Only character keys emit typed, with the text they type rather than their label: key_space
    // shows 空格 but sends a blank.
    QCOMPARE(texts, (QStringList{"7", "00", ".", " "}));
    QCOMPARE(handled, (QStringList{"btnBack", "btnClear", "btnOK", "btnClose"}));
    QCOMPARE(pad.keyTyping(QStringLiteral(" ")), pad.key(QStringLiteral("key_space")));
    QCOMPARE(pad.key(QStringLiteral("key_space"))->text(), QStringLiteral("空格"));

    // One page needs no tabs.
    KeypadLayout one;
    one.pages = {{QString(), digitPadKeys()}};
    QVERIFY(!TKeypad(one).pages());
}

void TstKeypad::inputBoxKeysTakeNoFocus()
{
    TFrmBaseInput box;
    const QList<QPushButton*> keys = box.findChildren<QPushButton*>();
    QCOMPARE(keys.size(), 16);
    // Besides the focus, autoDefault must be off, or a dialog could let a key button answer Enter
    // instead of the box.
    for (QPushButton* k : keys)
        QVERIFY2(k->focusPolicy() == Qt::NoFocus && !k->autoDefault(), qPrintable(k->objectName()));
}

QTEST_MAIN(TstKeypad)
#include "tst_keypad.moc"
