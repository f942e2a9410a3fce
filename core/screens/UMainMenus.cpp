/*
 * Builds the main window's menus, toolbar and two trees from plain row lists, and later reads back
 * which entry was clicked. Each builder clears its widget, then stores the tag where its reader
 * looks: action data or a "tag" property for clickedTag, item roles for clickedItem. Menu and
 * toolbar clicks are connected here, while the trees are only filled.
 */
#include "core/screens/UMainMenus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>

namespace core {

namespace {

// Both roles are set by addLeaf alone. A section heading has neither, so its click flag reads as
// false.
constexpr int kTagRole = Qt::UserRole;
constexpr int kClickRole = Qt::UserRole + 1;

QTreeWidgetItem* addLeaf(QTreeWidgetItem* top, const QString& caption, const QVariant& tag, bool clickable)
{
    auto* leaf = new QTreeWidgetItem(top, QStringList{caption});
    leaf->setData(0, kTagRole, tag);
    leaf->setData(0, kClickRole, clickable);
    return leaf;
}

} // namespace

void fillMenuBar(QMenuBar* bar, const QList<MenuNode>& menu, QObject* receiver, const char* clickSlot)
{
    bar->clear();
    // A std::function is used because the lambda calls itself for submenus. A node with children
    // becomes a menu and one without becomes a plain action, to any depth.
    std::function<void(QWidget*, const MenuNode&)> add = [&](QWidget* under, const MenuNode& node) {
        QAction* action = nullptr;
        if (!node.children.isEmpty()) {
            auto* sub = new QMenu(node.caption, under);
            sub->setObjectName(QStringLiteral("mnu%1").arg(node.node));
            for (const MenuNode& child : node.children)
                add(sub, child);
            // The parent is either a submenu made by this lambda or, for the top rows, the bar
            // itself, which is why the static_cast below holds.
            if (auto* m = qobject_cast<QMenu*>(under))
                action = m->addMenu(sub);
            else
                action = static_cast<QMenuBar*>(under)->addMenu(sub);
        } else {
            action = new QAction(node.caption, under);
            under->addAction(action);
        }
        action->setObjectName(QStringLiteral("act%1").arg(node.node));
        if (node.clickable) {
            action->setData(node.tag);
            // The slot arrives as a string, so the connection is checked only at run time: a
            // misspelt name compiles but never fires.
            QObject::connect(action, SIGNAL(triggered()), receiver, clickSlot);
        }
    };
    for (const MenuNode& node : menu)
        add(bar, node);
}

void fillToolbar(QToolBar* bar, const QList<ToolButtonSpec>& buttons, QObject* receiver,
                 const char* clickSlot)
{
    bar->clear();
    auto add = [&](const ToolButtonSpec& button) {
        auto* b = new QToolButton(bar);
        b->setText(button.caption);
        b->setObjectName(QStringLiteral("tb%1").arg(button.tag));
        b->setProperty("tag", button.tag);
        b->setProperty("imageIndex", button.imageIndex);
        // Text and style are set before the width, because the size hint depends on both.
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // The stored width was measured for another font; the caption must still fit.
        b->setFixedWidth(qMax(button.width, b->sizeHint().width()));
        QObject::connect(b, SIGNAL(clicked()), receiver, clickSlot);
        bar->addWidget(b);
    };
    // Two passes keep the row order within each side: A, B (right-aligned), C comes out as A, C,
    // spacer, B.
    for (const ToolButtonSpec& button : buttons)
        if (!button.rightAligned)
            add(button);
    // Right-aligned buttons follow a spacer that takes the free width.
    auto* spacer = new QWidget(bar);
    spacer->setObjectName(QStringLiteral("tbSpacer"));
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    for (const ToolButtonSpec& button : buttons)
        if (button.rightAligned)
            add(button);
}

int clickedTag(const QObject* sender)
{
    // An action without data, an object without the property and a null sender all give 0.
    if (auto* action = qobject_cast<const QAction*>(sender))
        return action->data().toInt();
    return sender ? sender->property("tag").toInt() : 0;
}

void fillNavBar(QTreeWidget* tree, const QList<NavSection>& nav)
{
    tree->clear();
    for (const NavSection& section : nav) {
        auto* top = new QTreeWidgetItem(tree, QStringList{section.caption});
        for (const NavItem& item : section.items)
            addLeaf(top, item.caption, item.tag, item.clickable);
    }
    tree->expandAll();
}

void fillReportBar(QTreeWidget* tree, const QList<ReportSection>& sections)
{
    tree->clear();
    for (const ReportSection& section : sections) {
        auto* top = new QTreeWidgetItem(tree, QStringList{section.caption});
        for (const ReportItem& item : section.items)
            addLeaf(top, item.caption, item.iTag, true);
    }
    tree->expandAll();
}

QString clickedItem(const QTreeWidgetItem* item)
{
    // A null item, a heading and an entry marked not clickable all give an empty string.
    if (!item || !item->data(0, kClickRole).toBool())
        return QString();
    return item->data(0, kTagRole).toString();
}

} // namespace core
