/*
 * Keeps a form's MDI subwindow maximized with the navigation panel hidden, at once and again
 * whenever that subwindow is activated. A form without such a parent is left as it is.
 */
#include "tableservice/screens/ReportWindow.h"

#include "core/screens/UBase.h"
#include "core/screens/UFunctions.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace tableservice {

namespace {

void bringForward(QMdiSubWindow* sub)
{
    if (!sub->isMaximized())
        sub->showMaximized();
    core::hideNavPanelFor(sub);
}

} // namespace

void showAsReportWindow(core::TFrmBase* form)
{
    auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    if (!sub)
        return;
    bringForward(sub);
    QMdiArea* area = sub->mdiArea();
    const char* mark = "reportWindowFollows";
    if (!area || sub->property(mark).toBool())
        return;
    // Marks the subwindow as connected, so showing the form twice still leaves one handler. With
    // sub as context, the connection ends when the subwindow is destroyed.
    sub->setProperty(mark, true);
    QObject::connect(area, &QMdiArea::subWindowActivated, sub, [sub](QMdiSubWindow* w) {
        if (w == sub)
            bringForward(sub);
    });
}

} // namespace tableservice
