// The small widgets the report screens lay out in code: named keys that never take Enter,
// date boxes with a calendar in the report period's format, and the "时段" menu.
#pragma once
#include "reports/logic/ReportRunner.h"

#include <QAction>
#include <QDateEdit>
#include <QMenu>
#include <QPushButton>
#include <QString>
#include <QToolButton>
#include <functional>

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

// The date presets on `button`'s menu; choosing one calls `chosen`. Without `lastWeek`
// "上一周" stands in the menu and does nothing.
inline QMenu* addPeriodMenu(QToolButton* button, const std::function<void(DatePreset)>& chosen, bool lastWeek)
{
    auto* menu = new QMenu(button);
    const std::pair<const char*, DatePreset> presets[] = {
        {"今天", DatePreset::Today},         {"本周", DatePreset::ThisWeek},  {"本月", DatePreset::ThisMonth},
        {"本年", DatePreset::ThisYear},      {"上一周", DatePreset::LastWeek}, {"上一月", DatePreset::LastMonth},
        {"上一年", DatePreset::LastYear},
    };
    for (const auto& [text, preset] : presets) {
        const DatePreset p = preset;
        QAction* a = menu->addAction(QString::fromUtf8(text));
        if (p != DatePreset::LastWeek || lastWeek)
            QObject::connect(a, &QAction::triggered, button, [chosen, p] { chosen(p); });
    }
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(menu);
    return menu;
}

} // namespace reports
