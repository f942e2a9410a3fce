// The back office's background window behind the child screens of the main frame.
#pragma once
#include <QPixmap>
#include <QTimer>
#include <QWidget>

class QMdiSubWindow;

namespace core {

class TFrmMain;

// The background of the main window: a borderless child that fills the frame with a
// stretched picture ("main.jpg" of the program folder when present).
class TFrmBG : public QWidget
{
    Q_OBJECT
public:
    explicit TFrmBG(TFrmMain& main);

    QMdiSubWindow* subWindow() const { return m_sub; }
    const QPixmap& picture() const { return m_picture; }
    bool hasOwnPicture() const { return m_ownPicture; }

    // Disabled and without work; the command "TIME" only sets its interval.
    QTimer Timer1;

public slots:
    void FormShow();
    void FormActivate();
    void FormResize();

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    TFrmMain& m_main;
    QMdiSubWindow* m_sub = nullptr;
    QPixmap m_picture;
    bool m_ownPicture = false;
};

} // namespace core
