/*
 * Sends clicks and keys to widgets through QTest and answers modal dialogs from timers. Opening a
 * dialog with exec() blocks the caller, so whenModal() has to be called before the action that
 * opens it; the timer then fires inside the dialog's own event loop.
 */
#include "testsupport/ScreenDriver.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace testsupport {

void press(QWidget* form, const QString& name)
{
    auto* key = form->findChild<QPushButton*>(name);
    QVERIFY2(key, qPrintable(name));
    // Each tab widget that encloses the button is switched, so a button on nested tab pages is
    // shown at every level.
    for (auto* pages : form->findChildren<QTabWidget*>())
        for (int i = 0; i < pages->count(); ++i)
            if (pages->widget(i)->isAncestorOf(key))
                pages->setCurrentIndex(i);
    QTest::mouseClick(key, Qt::LeftButton);
}

void pressAll(QWidget* form, const QStringList& names)
{
    for (const QString& n : names)
        press(form, n);
}

void typeKeys(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

namespace {

void pollForModal(std::function<void(QDialog*)> script, int triesLeft, int delayMs)
{
    QTimer::singleShot(delayMs, [script, triesLeft] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d) {
            // The first look comes after 0 ms and each retry 20 ms after the one before, so 500
            // retries make about ten seconds.
            if (triesLeft > 0)
                pollForModal(script, triesLeft - 1, 20);
            return;
        }
        script(d);
        if (d->isVisible())
            d->reject();
    });
}

} // namespace

void whenModal(std::function<void(QDialog*)> script, int triesLeft)
{
    pollForModal(std::move(script), triesLeft, 0);
}

} // namespace testsupport
