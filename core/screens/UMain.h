#pragma once
#include "core/logic/ZuzOvoPublic.h"

#include <QDate>
#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QMdiArea;
class QTabWidget;
class QToolButton;
class QWidget;

namespace core {

class TDM;
class TFrmBG;

// The back office's main window: the MDI frame. FormCreate runs the whole start-up; the
// later parts of the shell (login, menus, toolbar, report bar, shift) come in through the
// hooks below, which start out doing nothing (the login: the placeholder).
class TFrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFrmMain(TDM& dm, QWidget* parent = nullptr);
    ~TFrmMain() override;

    // The start-up sequence. True when the window is ready; false when the start-up
    // stopped (the window is then closed and the program is to end).
    bool FormCreate();
    bool stopped() const { return m_stopped; }

    TZuzOvoPublic& pub() { return *m_pub; }
    TDM& dm() { return m_dm; }
    TFrmBG* background() const { return m_bg; }

    // Hooks the later parts of the shell fill.
    std::function<bool(TZuzOvoPublic&)> login;            // true once an operator logged in
    std::function<void(TZuzOvoPublic&)> LoadOpenShift;
    std::function<void(TFrmMain&)> BuildMenus;
    std::function<void(TFrmMain&)> BuildToolbar;
    std::function<void(TFrmMain&)> BuildReportNav;
    std::function<void(TFrmMain&, int mode)> ShowAlerts;
    std::function<void(TFrmMain&)> onTimer;              // the one-second tick's work
    // Raising or starting the front desks; replaceable so tests see what was asked.
    std::function<bool(const QString& windowClass, const QString& program)> raiseOrStart;
    std::function<bool(const QString& program)> startProgram;
    std::function<QDate()> today;                        // the workstation's date

    static constexpr int kVerNo = 3;
    int verNo = 0;
    int skinNo = 1;           // stored skin in use (1-5)
    int tickCount = 0;        // ticks towards the reservation check
    bool navShown = false;

    // Window parts.
    QMdiArea* mdiArea;
    QWidget* pnlNav;                    // navigator panel
    QTabWidget* pcNav;                  // "【功能导航】", "【报表中心】"
    QCheckBox* bsSkinCheckRadioBox1;    // "报表中心"
    QLabel* lblOperator;
    QLabel* lblVersion;
    QToolButton* sbSCPos;               // "外卖前台": shown only, no action
    QToolButton* sbPos;                 // "点菜前台"
    QToolButton* sbCKPos;               // "快餐前台"
    QTimer Timer1;

    void ShowNavPanel(bool shown);
    // Ends the program without the exit question (start-up stops, fatal errors).
    void terminate();

public slots:
    void FormShow();
    void sbCKPosClick();
    void sbPosClick();
    void Timer1Timer();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    bool runStartUp();
    bool FormCloseQuery();
    void FormClose();
    void stop();

    TDM& m_dm;
    std::unique_ptr<TZuzOvoPublic> m_pub;
    TFrmBG* m_bg = nullptr;
    bool m_stopped = false;
    bool m_closingWithoutQuestion = false;
    bool m_shown = false;
};

} // namespace core
