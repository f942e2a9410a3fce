// Driving screens in tests: pressing their buttons and answering their modal dialogs.
#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

namespace testsupport {

// Clicks a button by objectName, first showing the tab page that holds it.
void press(QWidget* form, const QString& name);
void pressAll(QWidget* form, const QStringList& names);

// Types `text` into the widget key by key, as the keyboard would (any characters, Chinese
// ones included: each arrives as a key press carrying its text).
void typeKeys(QWidget* widget, const QString& text);

// Drives the next modal dialog from inside its event loop; whatever the script leaves open
// is closed, so that no test can hang on a dialog. It waits up to ten seconds for the dialog:
// on a loaded machine the work before it opens can take well over a second, and a dialog
// that opens after the script gave up would hang the test.
void whenModal(std::function<void(QDialog*)> script, int triesLeft = 500);

} // namespace testsupport
