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

// Drives the next modal dialog from inside its event loop; whatever the script leaves open
// is closed, so that no test can hang on a dialog.
void whenModal(std::function<void(QDialog*)> script, int triesLeft = 50);

} // namespace testsupport
