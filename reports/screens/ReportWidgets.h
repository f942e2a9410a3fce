// The small widgets the report screens lay out in code: named keys that never take Enter,
// and date boxes with a calendar in the report period's format.
#pragma once

#include <QDateEdit>
#include <QPushButton>
#include <QString>

namespace reports {

inline QPushButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

inline QDateEdit* dateBox(const char* name, QWidget* parent)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}

} // namespace reports
