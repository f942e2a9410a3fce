/*
 * Moves caption texts between a form's named objects and a caption file. gather walks the object
 * tree and makes a Binding for each caption source, pairing the text as it stands with a function
 * that writes a text back. ApplyLanguage passes the collected items through applyCaptions and then
 * runs each store function on the item at the same index. CtrlF1Execute puts the caption editor in
 * front of that and applies the captions again once it closes.
 */
#include "core/screens/ApplyLanguage.h"

#include "core/screens/ShowMessage.h"
#include "core/screens/ULanguageEdit.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>
#include <functional>

namespace core {

namespace {

const char* const kItemValues = "itemValues";

// The item is a snapshot taken by gather. store takes its text from its argument, not from this
// member, so changed copies of the items can be written back.
struct Binding
{
    CaptionItem item;
    std::function<void(const CaptionItem&)> store;
};

bool isQtPart(const QObject* o)
{
    return o->objectName().startsWith(QLatin1String("qt_"));
}

// The object name is the key a caption is kept under, so an object without one cannot take part.
bool takesPart(const QObject* o)
{
    return !o->objectName().isEmpty() && !isQtPart(o);
}

// Composite widgets build named children of their own (the tab bar's scroll buttons are
// "ScrollLeftButton"); those are Qt's, not the screen's. Containers named "qt_..." (a tab
// widget's page stack, a scroll area's viewport) hold the screen's own widgets, though.
bool insideQtWidget(const QObject* o, const QObject* form)
{
    // The walk begins at the parent, so a tab bar does not count as inside itself, and it ends at
    // the form, so what encloses the form has no effect.
    for (const QObject* p = o->parent(); p && p != form; p = p->parent()) {
        if (qobject_cast<const QTabBar*>(p) || qobject_cast<const QComboBox*>(p)
            || qobject_cast<const QAbstractSpinBox*>(p))
            return true;
    }
    return false;
}

void addCaption(QList<Binding>& out, const QString& name, const QString& caption,
                std::function<void(const QString&)> set)
{
    Binding b;
    b.item.name = name;
    b.item.kind = CaptionItem::Kind::Caption;
    b.item.caption = caption;
    b.store = [set = std::move(set)](const CaptionItem& it) { set(it.caption); };
    out.append(std::move(b));
}

QList<Binding> gather(QWidget* form)
{
    QList<Binding> out;
    // Searches for QObject rather than QWidget because actions and button groups are not widgets.
    // The search is recursive and leaves out the form itself, whose title ApplyLanguage handles.
    const QList<QObject*> all = form->findChildren<QObject*>();

    // Buttons of a named radio group are its items, not captions of their own.
    QSet<const QObject*> grouped;
    // A pass of its own, because a button can come before its group in the child list and would
    // otherwise be bound as a caption already.
    for (QObject* o : all) {
        if (auto* g = qobject_cast<QButtonGroup*>(o); g && takesPart(g)) {
            for (QAbstractButton* b : g->buttons())
                grouped.insert(b);
        }
    }

    for (QObject* o : all) {
        if (!takesPart(o) || grouped.contains(o) || insideQtWidget(o, form))
            continue;
        if (qobject_cast<QComboBox*>(o))
            continue;
        if (auto* g = qobject_cast<QButtonGroup*>(o)) {
            Binding b;
            b.item.name = g->objectName();
            // The presence of the property decides the kind: a group whose itemValues is an empty
            // list is still data-bound.
            const QVariant values = g->property(kItemValues);
            b.item.kind = values.isValid() ? CaptionItem::Kind::DataRadioGroup
                                           : CaptionItem::Kind::RadioGroup;
            const QList<QAbstractButton*> buttons = g->buttons();
            for (QAbstractButton* btn : buttons)
                b.item.items.append(btn->text());
            b.item.values = values.toStringList();
            // The store functions hold guarded pointers, so a widget deleted between gathering and
            // storing is skipped.
            QPointer<QButtonGroup> gp(g);
            b.store = [gp](const CaptionItem& it) {
                if (!gp)
                    return;
                const QList<QAbstractButton*> buttons = gp->buttons();
                // Stops at the shorter list: with three buttons and two items the third button
                // keeps its text.
                for (qsizetype i = 0; i < buttons.size() && i < it.items.size(); ++i)
                    buttons[i]->setText(it.items[i]);
                if (it.kind == CaptionItem::Kind::DataRadioGroup)
                    gp->setProperty(kItemValues, it.values);
            };
            out.append(std::move(b));
        } else if (auto* tabs = qobject_cast<QTabWidget*>(o)) {
            for (int i = 0; i < tabs->count(); ++i) {
                QWidget* page = tabs->widget(i);
                if (!page || !takesPart(page))
                    continue;
                QPointer<QTabWidget> tp(tabs);
                QPointer<QWidget> pp(page);
                addCaption(out, page->objectName(), tabs->tabText(i), [tp, pp](const QString& t) {
                    if (tp && pp) {
                        // The tab is looked up again when storing, since pages can be moved or
                        // removed; -1 means the page has left the tab widget.
                        const int at = tp->indexOf(pp);
                        if (at >= 0)
                            tp->setTabText(at, t);
                    }
                });
            }
        } else if (auto* label = qobject_cast<QLabel*>(o)) {
            QPointer<QLabel> p(label);
            addCaption(out, label->objectName(), label->text(), [p](const QString& t) {
                if (p)
                    p->setText(t);
            });
        } else if (auto* button = qobject_cast<QAbstractButton*>(o)) {
            QPointer<QAbstractButton> p(button);
            addCaption(out, button->objectName(), button->text(), [p](const QString& t) {
                if (p)
                    p->setText(t);
            });
        } else if (auto* box = qobject_cast<QGroupBox*>(o)) {
            QPointer<QGroupBox> p(box);
            addCaption(out, box->objectName(), box->title(), [p](const QString& t) {
                if (p)
                    p->setTitle(t);
            });
        } else if (auto* menu = qobject_cast<QMenu*>(o)) {
            QPointer<QMenu> p(menu);
            addCaption(out, menu->objectName(), menu->title(), [p](const QString& t) {
                if (p)
                    p->setTitle(t);
            });
        } else if (auto* action = qobject_cast<QAction*>(o)) {
            QPointer<QAction> p(action);
            addCaption(out, action->objectName(), action->text(), [p](const QString& t) {
                if (p)
                    p->setText(t);
            });
        }
    }
    return out;
}

} // namespace

void ApplyLanguage(QWidget* form, bool initMode, const QString& section, const CaptionFile& file)
{
    if (!form)
        return;
    const QString s = section.isEmpty() ? form->objectName() : section;
    if (s.isEmpty())
        return;   // a screen without a name has no section to keep its captions in

    QList<Binding> bindings = gather(form);
    // The items are copied out in binding order. The last loop pairs them by index, so
    // applyCaptions must keep their number and order.
    QList<CaptionItem> items;
    items.reserve(bindings.size());
    for (const Binding& b : bindings)
        items.append(b.item);

    QString title = form->windowTitle();
    applyCaptions(file, s, title, items, initMode);
    form->setWindowTitle(title);
    for (qsizetype i = 0; i < bindings.size(); ++i)
        bindings[i].store(items[i]);
}

bool CtrlF1Execute(QWidget* form, bool isAdmin, bool initMode, const QString& section,
                   const CaptionFile& file)
{
    if (!form)
        return false;
    if (!isAdmin) {
        ShowMsg(QStringLiteral("1113"));
        return false;
    }
    const QString s = section.isEmpty() ? form->objectName() : section;
    {
        // exec() blocks until the editor closes. Its result is not looked at, so the captions are
        // applied again after a cancel too, and the scope destroys the editor before that happens.
        TFrmLanguageEdit editor(s, file, form);
        editor.exec();
    }
    ApplyLanguage(form, initMode, s, file);
    return true;
}

} // namespace core
