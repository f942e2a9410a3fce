/*
 * Builds one pad button as a child of the given parent, which owns and deletes it.
 */
#include "core/screens/TouchKeys.h"

namespace core {

QPushButton* makeTouchKey(QWidget* parent, const QString& name, const QString& caption,
                          int pointSize)
{
    auto* key = new QPushButton(caption, parent);
    key->setObjectName(name);
    key->setFocusPolicy(Qt::NoFocus);
    // Otherwise Enter in a dialog could press this key as its default button.
    key->setAutoDefault(false);
    key->setMinimumSize(64, 52);
    if (pointSize > 0) {
        QFont f = key->font();
        f.setPointSize(pointSize);
        key->setFont(f);
    }
    return key;
}

} // namespace core
