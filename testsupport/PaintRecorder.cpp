/*
 * Works as an event filter that adds the region of each paint event to a total kept per widget. A
 * test calls settle() first, makes its change, calls flush() and then asks what was painted.
 */
#include "testsupport/PaintRecorder.h"

#include <QApplication>
#include <QPaintEvent>
#include <QWidget>

namespace testsupport {

PaintRecorder::PaintRecorder(std::initializer_list<QWidget*> widgets)
{
    for (QWidget* w : widgets)
        w->installEventFilter(this);
}

bool PaintRecorder::paintedNothing() const
{
    for (const QRegion& r : m_painted)
        if (!r.isEmpty())
            return false;
    return true;
}

void PaintRecorder::flush()
{
    for (int round = 0; round < 5; ++round)
        QApplication::processEvents();
}

void PaintRecorder::settle()
{
    flush();
    m_painted.clear();
}

bool PaintRecorder::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Paint)
        m_painted[watched] += static_cast<QPaintEvent*>(e)->region();
    // False passes the event on, so the widget still paints.
    return false;
}

} // namespace testsupport
