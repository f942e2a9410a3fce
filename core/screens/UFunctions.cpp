/*
 * Opens the program's screens by number: functions by their tag, master and bill editors by their
 * editor number. OpenFunction takes a rights mask from admitFunction, finds the tag's opening way
 * in the function table, and goes on to a modal screen, a child window or a shell target. The
 * screens come from the registry, so a number without a registered screen ends quietly. Child
 * windows are kept in one table by tag, which allows a single window per tag, and are placed in
 * the frame held by the services object. The work runs inside guarded, so an error ends the
 * opening and the editors then answer false.
 */
#include "core/screens/UFunctions.h"

#include "core/logic/FunctionTable.h"
#include "core/logic/Guard.h"
#include "core/logic/Services.h"
#include "core/logic/StartUp.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/GolPub.h"
#include "core/screens/UBase.h"
#include "platform/logic/ProgramFolder.h"

#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <memory>

namespace core {

namespace {

// Null when no area is set or the stored object is not a QMdiArea, so callers test the result
// before using it.
QMdiArea* frame()
{
    return qobject_cast<QMdiArea*>(services().dispatchFrame.area.data());
}

// One instance per child window kind; the pointer clears itself when the window is gone.
QHash<int, QPointer<TFrmBase>>& childWindows()
{
    // Keyed by function tag. A missing tag and a window that is already gone both read as null.
    static QHash<int, QPointer<TFrmBase>> c;
    return c;
}

// A form placed in the frame has its sub-window as parent, and that sub-window is what must be
// restored, activated and raised. A form without one is a window of its own and is activated
// directly.
void bringToFront(TFrmBase* form)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget())) {
        if (sub->isMinimized())
            sub->showNormal();
        if (sub->mdiArea())
            sub->mdiArea()->setActiveSubWindow(sub);
        sub->raise();
    } else {
        form->raise();
        form->activateWindow();
    }
    form->setFocus();
}

// Places a new child window in the frame; it is released when it closes.
void placeChild(TFrmBase* form)
{
    form->setAttribute(Qt::WA_DeleteOnClose);
    QMdiArea* area = frame();
    if (!area) {
        QObject::connect(form, &TFrmBase::closed, form, &QObject::deleteLater);
        return;
    }
    QMdiSubWindow* sub = area->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(form->windowTitle());
    // Queued, so the sub-window closes from the event loop, after the form has finished emitting
    // closed. The sub-window is the context object, so the call is dropped if it is gone by then.
    QObject::connect(form, &TFrmBase::closed, sub, [sub] { sub->close(); }, Qt::QueuedConnection);
    QObject::connect(form, &QWidget::windowTitleChanged, sub, &QWidget::setWindowTitle);
}

void showPlaced(TFrmBase* form)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget()))
        sub->show();
    form->show();
}

void runModal(std::unique_ptr<TFrmBase> form)
{
    // The unique_ptr owns the form. If closing also deleted it, it would be freed twice, and
    // callers could not read results after exec.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->exec();
}

void openChild(int tag, int mask, OpenWay way)
{
    // An open window is only brought forward. It keeps the rights mask it was given when it was
    // built; the new mask is not applied.
    if (TFrmBase* open = childWindows().value(tag)) {
        bringToFront(open);
        return;
    }
    if (!isFunctionRegistered(tag))
        return;
    // The frame is not redrawn while the window is built, then once with all its children.
    QWidget* top = way == OpenWay::ChildPlain || !frame() ? nullptr : frame()->window();
    // Taken only if updates were on. In a nested opening the inner call finds them off and leaves
    // switching them on again to the outer one.
    const bool locked = top && top->updatesEnabled();
    if (locked)
        top->setUpdatesEnabled(false);
    // A destructor does the unlocking, so the early return below and an exception also turn
    // redrawing on again.
    struct Unlock
    {
        QWidget* top;
        bool locked;
        ~Unlock()
        {
            if (locked && top) {
                top->setUpdatesEnabled(true);
                top->update();
            }
        }
    } unlock{top, locked};

    TFrmBase* form = createFunctionScreen(tag);
    if (!form)
        return;
    form->setRightsMask(mask);
    form->setFunctionTag(tag);
    // Entered before the form is placed and shown, so a second opening of the tag during that time
    // finds this window. The entry goes as soon as closed is emitted, without waiting for the
    // deletion, so the tag can be opened afresh at once.
    childWindows().insert(tag, form);
    QObject::connect(form, &TFrmBase::closed, form, [tag] { childWindows().remove(tag); });
    placeChild(form);
    if (way == OpenWay::List) {
        if (auto* list = dynamic_cast<ListScreen*>(form)) {
            // The list is prepared after it is placed but before it is shown, so it first appears
            // with its content.
            list->PrepareList();
            if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget()))
                sub->show();
            else
                form->show();
        } else {
            showPlaced(form);
        }
    } else {
        showPlaced(form);
    }
    if (way == OpenWay::ChildPlain)
        bringToFront(form);
}

void openModal(int tag, int mask, bool withMask)
{
    std::unique_ptr<TFrmBase> form(createFunctionScreen(tag));
    if (!form)
        return;
    // Without the mask the screen keeps whatever rights it starts with; only the tag is passed on.
    if (withMask)
        form->setRightsMask(mask);
    form->setFunctionTag(tag);
    runModal(std::move(form));
}

} // namespace

RightsContext rightsContextOf(const TZuzOvoPublic& pub)
{
    RightsContext ctx;
    ctx.U_ID = pub.currentOperator.U_ID;
    ctx.UName = pub.currentOperator.UName;
    ctx.isAdmin = pub.currentOperator.isAdmin();
    ctx.isLog = pub.option.isLog;
    ctx.program = pub.programKind();
    const ProgramKind kind = pub.programKind();
    // The kind is captured by value, so the context may outlive the reference to pub.
    ctx.logFailure = [kind](const QString& text) { writeErrorLog(kind, text); };
    return ctx;
}

void setDispatchFrame(QMdiArea* area, std::function<QString()> webAddress)
{
    // The whole record is replaced, so a window must add its navigator and data module callbacks
    // after this call.
    services().dispatchFrame = DispatchFrame{area, {}, {}, {}};
    services().webAddress = std::move(webAddress);
}

QMdiArea* dispatchFrame()
{
    return frame();
}

namespace {
// Whether a screen (or its child window) sits in the dispatch frame.
bool inDispatchFrame(const QWidget* w)
{
    // A screen counts as inside only once it has been placed, since the test follows the parent
    // chain. Null and a missing frame give false.
    const QMdiArea* area = frame();
    return w && area && area->isAncestorOf(w);
}
} // namespace

void hideNavPanelFor(const QWidget* child)
{
    const DispatchFrame& f = services().dispatchFrame;
    if (f.showNavPanel && inDispatchFrame(child))
        f.showNavPanel(false);
}

void restoreNavPanelFor(const QWidget* child)
{
    const DispatchFrame& f = services().dispatchFrame;
    // The operator's setting is asked last, only when both callbacks exist and the screen is in
    // the frame.
    if (f.showNavPanel && f.navPanelKept && inDispatchFrame(child) && f.navPanelKept())
        f.showNavPanel(true);
}

TDM* frameDataModule()
{
    const DispatchFrame& f = services().dispatchFrame;
    return f.dataModule ? f.dataModule() : nullptr;
}

TFrmBase* openChildWindow(int tag)
{
    return childWindows().value(tag);
}

void OpenFunction(int tag)
{
    guarded([&] {
        TZuzOvoPublic& pub = golPub();
        // A mask of 0 means refused, so nothing below runs, not even the table lookup.
        const int mask = admitFunction(pub.db(), rightsContextOf(pub), tag, pub.currentTag);
        if (mask == 0)
            return;
        const FunctionEntry* entry = findFunction(tag);
        if (!entry)
            return;
        switch (entry->way) {
        case OpenWay::Modal:
            openModal(tag, mask, true);
            return;
        case OpenWay::ModalTagOnly:
            openModal(tag, mask, false);
            return;
        case OpenWay::Child:
            // The table board has a further condition, tested after the right was granted. If it
            // fails, no window is created.
            if (tag == kTagTableBoard && !CheckPosDefaults())
                return;
            openChild(tag, mask, entry->way);
            return;
        case OpenWay::ChildPlain:
        case OpenWay::List:
            openChild(tag, mask, entry->way);
            return;
        case OpenWay::Shell: {
            const std::function<QString()> source = services().webAddress;
            // Without a web address source the target is built with an empty address.
            const QString address = source ? source() : QString();
            shellOpen(shellTargetOf(tag, platform::programPath(QStringLiteral("hlp.chm")), address));
            return;
        }
        }
    });
}

bool OpenMasterEdit(int number, const QString& keyValue, bool bNew, const QString& TField,
                    const QString& TValue, int mask, QString* savedKey)
{
    bool saved = false;
    guarded([&] {
        TZuzOvoPublic& pub = golPub();
        const int granted = admitMasterEdit(pub.db(), rightsContextOf(pub), number, mask, pub.currentTag);
        if (granted == 0 || !findMasterEditor(number))
            return;
        std::unique_ptr<TFrmBase> form(createMasterEditor(number));
        // The cast also yields null for a null form, so one test covers a failed creation and a
        // screen that is no master editor.
        auto* editor = dynamic_cast<MasterEditScreen*>(form.get());
        if (!editor)
            return;
        form->setRightsMask(granted);
        editor->bNew = bNew;
        editor->keyValue = keyValue;
        editor->TField = TField;
        editor->TValue = TValue;
        editor->saved = false;
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->exec();
        // Both results are copied out before the form is destroyed at the end of the block.
        // savedKey is filled even when nothing was saved, but stays untouched if the editor never
        // opened.
        saved = editor->saved;
        if (savedKey)
            *savedKey = editor->savedKey;
    });
    return saved;
}

bool OpenBillEdit(int number, const QString& keyText, bool bNew, const QString& TField,
                  const QString& TValue, int mask)
{
    bool saved = false;
    guarded([&] {
        TZuzOvoPublic& pub = golPub();
        // This runs before the editor lookup, so a number without an editor also reaches the log
        // call.
        logOpening(pub.db(), rightsContextOf(pub), number);
        if (!findBillEditor(number))
            return;
        std::unique_ptr<TFrmBase> form(createBillEditor(number));
        auto* editor = dynamic_cast<BillEditScreen*>(form.get());
        if (!editor)
            return;
        editor->bNew = bNew;
        editor->keyField = keyText;
        editor->TField = TField;
        editor->TValue = TValue;
        editor->saved = false;
        form->setFunctionTag(number);
        form->setRightsMask(mask);
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        // The editor runs its own opening routine here instead of a plain exec, so its fields, tag
        // and mask must all be set first.
        editor->EditDocument();
        saved = editor->saved;
    });
    return saved;
}

void EditTypeContent(QWidget* tree, const QString& tableName, const QString& nodeText, int mode)
{
    if (const TypeContentEditor editor = services().typeContentEditor)
        guarded([&] { editor(tree, tableName, nodeText, mode); });
}

bool GridColumnSetup(const QString& gridName)
{
    if (gridName.isEmpty())
        return false;
    bool result = false;
    guarded([&] {
        // Without the shared object a default Operator is checked in its place, so the
        // administrator test is not skipped.
        requireAdministrator(hasGolPub() ? golPub().currentOperator : Operator{});
        if (const GridColumnEditor editor = services().gridColumnEditor)
            result = editor(gridName);
    });
    return result;
}

} // namespace core
