// The main window's menu bar, navigation bar, toolbar and report bar, built from their rows.
#pragma once
#include "core/logic/Menus.h"

class QMenuBar;
class QObject;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace core {

// Each entry with a click is connected to `receiver`'s slot `clickSlot` (a SLOT() name);
// the slot finds the tag in the sender: an action's data or a button's "tag" property.
void fillMenuBar(QMenuBar* bar, const QList<MenuNode>& menu, QObject* receiver, const char* clickSlot);
void fillToolbar(QToolBar* bar, const QList<ToolButtonSpec>& buttons, QObject* receiver,
                 const char* clickSlot);
// The tag of the entry that sent a click of the menus or the toolbar.
int clickedTag(const QObject* sender);

// The navigation bar: a section per heading, an item per entry.
void fillNavBar(QTreeWidget* tree, const QList<NavSection>& nav);
// The report bar: a group per class, an item per report.
void fillReportBar(QTreeWidget* tree, const QList<ReportSection>& sections);
// What a clicked item of those bars opens: its tag (a report's number on the report bar),
// empty for a heading.
QString clickedItem(const QTreeWidgetItem* item);

} // namespace core
