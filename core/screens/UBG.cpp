/*
 * Keeps a background window maximized in the main window's MDI area and paints it with a picture
 * or a gradient. Activation and resizing both lead to FormResize, which maximizes the window
 * again.
 */
#include "core/screens/UBG.h"
#include "core/screens/UMain.h"
#include "platform/logic/ProgramFolder.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>

namespace core {

TFrmBG::TFrmBG(TFrmMain& main) : QWidget(nullptr), m_main(main)
{
    setObjectName(QStringLiteral("FrmBG"));
    // One hour in milliseconds; the timer is not started here.
    Timer1.setInterval(3600000);
    m_sub = main.mdiArea->addSubWindow(this, Qt::FramelessWindowHint);
    m_sub->setObjectName(QStringLiteral("FrmBGWindow"));
    connect(main.mdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        // The signal comes for each child window, and with null when none is active, so only this
        // window's own activation counts.
        if (w == m_sub)
            FormActivate();
    });
}

void TFrmBG::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    FormShow();
}

void TFrmBG::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    FormResize();
}

void TFrmBG::FormShow()
{
    const QString file = platform::programPath(QStringLiteral("main.jpg"));
    QPixmap p;
    // Loading into a local pixmap first means that a missing or unreadable file leaves the current
    // picture in place.
    if (QFileInfo::exists(file) && p.load(file)) {
        m_picture = p;
        m_ownPicture = true;
    }
    update();
}

void TFrmBG::FormActivate()
{
    FormResize();
    m_main.ShowNavPanel(m_main.bsSkinCheckRadioBox1->isChecked());
}

void TFrmBG::FormResize()
{
    // m_sub is still null for events that arrive before addSubWindow returns. The isMaximized test
    // keeps the resize caused by showMaximized from calling it again.
    if (m_sub && !m_sub->isMaximized())
        m_sub->showMaximized();
}

void TFrmBG::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_picture.isNull()) {
        // Stretches the picture to the whole window without keeping its proportions.
        p.drawPixmap(rect(), m_picture);
        return;
    }
    // The built-in background.
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, QColor(0x2b, 0x5d, 0x8c));
    g.setColorAt(1, QColor(0x9c, 0xc3, 0xe6));
    p.fillRect(rect(), g);
}

} // namespace core
