// The key of the on-screen pads.
#pragma once
#include <QPushButton>

namespace core {

// A key of an on-screen pad: large for a finger, and never taking the focus, since a key
// that took it would drop the target field's selection. `pointSize` 0 keeps the form's font.
QPushButton* makeTouchKey(QWidget* parent, const QString& name, const QString& caption,
                          int pointSize = 18);

} // namespace core
