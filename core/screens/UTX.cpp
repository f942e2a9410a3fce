/*
 * Shows a frameless two-line window and slides it up into view by timer. Showing the window places
 * it just below the screen, resets the tick count and starts Timer1; the timeouts then drive both
 * the climb and the final close. Closing also deletes the object, so create it with new and keep
 * no pointer past that point.
 */
#include "core/screens/UTX.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace core {

namespace {
constexpr int kStep = 20;        // pixels per tick
constexpr int kLastTick = 131;   // about thirteen seconds in view
} // namespace

TFrmTX::TFrmTX(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FrmTX"));
    setWindowTitle(QStringLiteral("提醒"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    Label1 = new QLabel(QStringLiteral("欢迎使用餐饮管理系统"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("祝您生意兴隆，工作愉快！"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont big = font();
    big.setPointSize(18);
    big.setBold(true);
    for (QLabel* l : {Label1, Label2})
        l->setFont(big);
    Label1->setStyleSheet(QStringLiteral("color: #00ff00;"));
    Label2->setStyleSheet(QStringLiteral("color: #ffffff;"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    resize(360, 110);

    Timer1.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, &TFrmTX::Timer1Timer);
}

QRect TFrmTX::screenArea() const
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 1024, 768);
}

void TFrmTX::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    const QRect area = screenArea();
    // QRect::right() and bottom() name the last pixel inside the area, hence the + 1.
    move(area.right() + 1 - width(), area.bottom() + 1);
    m_ticks = 0;
    Timer1.start();
}

void TFrmTX::Timer1Timer()
{
    ++m_ticks;
    const QRect area = screenArea();
    // Climbs while the lower edge is less than 20 pixels above the screen's: at height 110 on a
    // 768 pixel screen, y goes from 768 to 628 in seven ticks and then stays.
    if (y() + height() > area.bottom() + 1 - kStep)
        move(x(), y() - kStep);
    if (m_ticks >= kLastTick) {
        Timer1.stop();
        close();
    }
}

} // namespace core
