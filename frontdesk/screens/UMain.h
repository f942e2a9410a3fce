// The login station of both front desks (TFrmMainPOS in Mesaro, TFrmMainKC in Quillet): start-up, the four ways to log in, settings, shifts and the back office.
#pragma once
#include "core/logic/DataModule.h"
#include "core/logic/Login.h"
#include "core/logic/MifareCard.h"
#include "core/logic/ZuzOvoPublic.h"
#include "frontdesk/logic/Station.h"

#include <QDate>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;

namespace core {
class CardWaiter;
class TLoginPicture;
}

namespace frontdesk {

class TCardCatcher;
class TSkinButton;

// The window stays as the station's login screen for the whole run; each login opens the
// program's next screen (the touch table board, the counter bill) modally and comes back.
// objectNames: Label1 (title), Image1, Label2 (company), Image2 (finger), Edit1 (wedge card
// field), bsSkinSpeedButton1 "登陆点菜", bsSkinSpeedButton2 "参数设置", bsSkinSpeedButton3
// "退出", sbtCorvane "后台管理", sbtClass "当班交班".
class TFrmMainPOS : public QWidget
{
    Q_OBJECT
public:
    explicit TFrmMainPOS(const StationParams& params, QWidget* parent = nullptr);
    ~TFrmMainPOS() override;

    const StationParams& params() const { return m_params; }
    core::TZuzOvoPublic& pub() const { return *m_pub; }
    core::TDM& dm() const { return *m_dm; }

    // The start-up; false when the program ended on the way. Runs on the first show.
    bool Start();
    bool started() const { return m_started; }
    bool ended() const { return m_ended; }

    // What the station asks of the outside; tests put their own in.
    std::function<bool(core::TDM&)> connectDatabase;   // default: connectStation
    std::function<QDate()> today;                       // the workstation's date
    std::function<void()> terminate;                    // ends the program

    bool boardOpen() const { return m_boardOpen; }
    int skinNo() const { return m_skin; }
    bool fingerReady() const;
    bool cardPolling() const { return cardTimer.isActive(); }

    QLabel* Label1;
    core::TLoginPicture* Image1;
    QLabel* Label2;
    QLabel* lblStationHint;   // shown while the station was never set up
    core::TLoginPicture* Image2;
    TCardCatcher* Edit1;
    TSkinButton* bsSkinSpeedButton1;
    TSkinButton* bsSkinSpeedButton2;
    TSkinButton* bsSkinSpeedButton3;
    TSkinButton* sbtCorvane;
    TSkinButton* sbtClass;
    QTimer cardTimer;

public slots:
    void bsSkinSpeedButton1Click();   // password login
    void bsSkinSpeedButton2Click();   // station settings
    void bsSkinSpeedButton3Click();   // exit
    void sbtCorvaneClick();
    void sbtClassClick();
    void Edit1Enter(const QString& text);
    void cardTimerTimer();
    void fingerCaptured(const QString& capturedTemplate);
    void cycleSkin();

signals:
    // The screen a login opens was asked for (whether or not it is installed).
    void loginScreenRequested(int tag);

protected:
    void showEvent(QShowEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    bool ConnectDatabase();
    void readColours();
    void applyTitleSkin();
    void readPracticeMode();
    void loadPicture();
    void end();
    void completeCardLogin(const core::LoginOutcome& outcome);
    void openLoginScreen(bool markOpen);
    core::LoginRules rules() const { return core::LoginRules{true, false}; }

    StationParams m_params;
    std::function<bool(core::TDM&)> m_previousLinkDB;
    std::unique_ptr<core::TZuzOvoPublic> m_pub;
    std::unique_ptr<core::TDM> m_dm;
    std::unique_ptr<core::CardPoll> m_poll;
    core::CardWaiter* m_finger = nullptr;
    bool m_started = false;
    bool m_ended = false;
    bool m_boardOpen = false;
    int m_skin = 0;
};

// Quillet's window is the same window with its own parameters.
using TFrmMainKC = TFrmMainPOS;

} // namespace frontdesk
