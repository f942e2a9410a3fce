#pragma once
#include <QPushButton>

namespace core {

// A key of an on-screen pad: large for a finger, and never taking the focus, since a key
// that took it would drop the target field's selection.
QPushButton* makeTouchKey(QWidget* parent, const QString& name, const QString& caption);

} // namespace core
