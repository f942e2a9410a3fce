// Quillet's advert window for the customers' screen: a slideshow or a loop of videos from "ADimage", the current bill's lines and the amount to pay (layout in UBaseAD.ui), and its settings dialog TFrmBaseADSet (UBaseADSet.ui).
#pragma once
#include "core/screens/UBase.h"
#include "counter/logic/Adverts.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>

class QVideoWidget;

namespace counter {

namespace Ui {
class TFrmBaseAD;
class TFrmBaseADSet;
}

// What plays the videos: Qt Multimedia in the program, a recording stand-in in tests.
class AdvertPlayer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Clears what played, opens the file and plays it.
    virtual void play(const QString& file) = 0;
    virtual void stop() = 0;
    // 0 to 10000, the volume bar's range.
    virtual void setVolume(int volume) = 0;
    virtual int volume() const = 0;

signals:
    void positionChanged(qint64 ms);
    void durationChanged(qint64 ms);
    // The video played to its end.
    void ended();
};

// The player of the program: QMediaPlayer into the window's video output, with its own
// audio output.
std::unique_ptr<AdvertPlayer> makeMediaPlayer(QVideoWidget* output);

// One line of the current bill as the customers see it.
struct AdvertLine
{
    QString No, C_Name, Amount, SPrice, JPrice, JGWay;
};

// The borderless window opens maximised on the screen beside the primary one (the primary
// one without a second). Pages pcAD (tabs at the bottom): tsPicture with imgAD, tsVideo
// with vdAD, barPosition and barVolume (0 .. 10000); both titled with advertCaption. The
// black band pnlBottom (113 high): imgLogo ("logo.jgp" of the program folder; a double
// click opens the settings), pnlLines (the bill's lines three per row), lblMoneyTitle
// ("应收金额：") above lblMoney ("0.00"). Pictures change on SlideTimer only while the
// picture page shows; videos play in turn, the first again after the last.
class TFrmBaseAD : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseAD(QWidget* parent = nullptr);
    ~TFrmBaseAD() override;

    // The window of this program run, for the counter bill; null when none is open.
    static TFrmBaseAD* instance();

    // Before the window shows; without one it makes the program's player.
    void setPlayer(std::unique_ptr<AdvertPlayer> player);

    // The counter bill's lines and what its customer display shows.
    void showLines(const QList<AdvertLine>& lines);
    void showAmount(const QString& label, const QString& amount);

    const AdvertLists& adverts() const { return m_lists; }
    int position() const { return m_position; }
    const QTimer& slideTimer() const { return m_slide; }
    QString shownPicture() const { return m_shownPicture; }

public slots:
    void SlideTimer();
    void videoEnded();
    void barVolumeChange(int value);
    void imgLogoDblClick();

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeOnCustomerScreen();
    void loadAdverts(AdvertMoment moment);
    void playVideo();

    std::unique_ptr<Ui::TFrmBaseAD> ui;
    std::unique_ptr<AdvertPlayer> m_player;
    QTimer m_slide;
    AdvertLists m_lists;
    std::optional<QString> m_folder;
    bool m_videos = false;
    int m_position = 0;
    QString m_shownPicture;
    bool m_opened = false;
};

// "设置": "播放模式" (rbPicture "图片模式" / rbVideo "影片模式"), "刷新时间秒" (spnTime, 0 to
// 300, moved by its arrows only), "广告标语" (edtTitle); btnOK "确定" writes ADIndex, ADTime
// and ADTitle and closes, btnExit "退出" closes.
class TFrmBaseADSet : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseADSet(QWidget* parent = nullptr);
    ~TFrmBaseADSet() override;

public slots:
    void btnOKClick();
    void btnExitClick();

private:
    std::unique_ptr<Ui::TFrmBaseADSet> ui;
};

} // namespace counter
