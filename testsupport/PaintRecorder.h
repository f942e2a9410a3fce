// What some widgets painted: for the tests that a refresh repaints only what changed.
#pragma once
#include <QHash>
#include <QObject>
#include <QRegion>
#include <QWidget>
#include <initializer_list>

namespace testsupport {

// Watches the paint events of the widgets given (a scroll area's viewport, not the area)
// from its making on; the painted places are in each widget's own coordinates.
class PaintRecorder : public QObject
{
public:
    explicit PaintRecorder(std::initializer_list<QWidget*> widgets);
    QRegion painted(const QWidget* w) const { return m_painted.value(w); }
    bool paintedNothing() const;
    // Lets the pending layouts and repaints run (an item view lays out on a timer first).
    void flush();
    // Flushes and forgets what was painted so far.
    void settle();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QHash<const QObject*, QRegion> m_painted;
};

} // namespace testsupport
