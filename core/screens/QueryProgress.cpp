/*
 * Floats a small frame over the waiting widget, driven by the signals of the query: started resets
 * and shows it, progress updates the row count, finished hides it. The button only requests the
 * cancel; the frame stays up until finished arrives.
 */
#include "core/screens/QueryProgress.h"

#include "core/logic/BackgroundQuery.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace core {

QueryProgress::QueryProgress(BackgroundQuery* query, QWidget* over) : QFrame(over), m_query(query)
{
    setObjectName(QStringLiteral("queryProgress"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("lblQueryProgress"));
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 0);          // how many rows will come is not known
    bar->setTextVisible(false);
    bar->setMaximumWidth(120);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("btnQueryCancel"));
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(bar);
    layout->addWidget(m_cancel);
    hide();

    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // The QPointer turns null when the query is destroyed, so a later click changes only the
        // label and the button.
        if (m_query)
            m_query->cancel();
        m_label->setText(QStringLiteral("正在取消…"));
        // Stays disabled until the next started signal, so one run is cancelled at most once from
        // here.
        m_cancel->setEnabled(false);
    });
    connect(query, &BackgroundQuery::started, this, [this] {
        m_cancel->setEnabled(true);
        showRows(0);
        place();
        show();
        raise();
    });
    connect(query, &BackgroundQuery::progress, this, &QueryProgress::showRows);
    connect(query, &BackgroundQuery::finished, this, &QWidget::hide);
    // A child is not moved when its parent is resized, so the parent's resize events are watched
    // to centre the frame again.
    over->installEventFilter(this);
}

QString QueryProgress::text() const
{
    return m_label->text();
}

void QueryProgress::showRows(int rows)
{
    m_label->setText(rows > 0 ? QStringLiteral("正在读取数据，已读 %1 行…").arg(rows) : QStringLiteral("正在读取数据…"));
    // The text changes the width, so the size must be settled before place() computes the centre
    // from it.
    adjustSize();
    place();
}

void QueryProgress::place()
{
    // For example, a parent 800 wide and a frame 300 wide give x = 250.
    if (QWidget* over = parentWidget())
        move((over->width() - width()) / 2, (over->height() - height()) / 2);
}

bool QueryProgress::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QFrame::eventFilter(watched, event);
}

} // namespace core
