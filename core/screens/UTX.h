// A short reminder that rises at the bottom right of the screen and closes itself.
#pragma once
#include <QTimer>
#include <QWidget>

class QLabel;

namespace core {

// "提醒": a reminder that rises from below the bottom right corner of the screen, stays a
// while and closes itself (after 131 ticks of 100 ms). It is freed when it closes.
class TFrmTX : public QWidget
{
    Q_OBJECT
public:
    explicit TFrmTX(QWidget* parent = nullptr);

    QLabel* Label1;     // first line, green
    QLabel* Label2;     // second line, white
    QTimer Timer1;
    int ticks() const { return m_ticks; }

public slots:
    void Timer1Timer();

protected:
    void showEvent(QShowEvent* e) override;

private:
    QRect screenArea() const;
    int m_ticks = 0;
};

} // namespace core
