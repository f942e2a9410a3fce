// The back office's main window: the frame around the child windows.
#pragma once
#include "core/logic/Menus.h"
#include "core/logic/Services.h"
#include "core/logic/StartUp.h"
#include "core/logic/ZuzOvoPublic.h"

#include <QDate>
#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QSplitter;
class QTabBar;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace core {

class TDM;
class TFrmBG;

// The back office's main window: the MDI frame. FormCreate runs the start-up sequence of
// the logic (runBackOfficeStartUp) with this window as its frame; the login is the login
// form, the operator's open shift is loaded from the shifts' logic. Menus, toolbar, report
// bar (UMainMenus), alerts, the timer's work, the program starter and the date are the
// shell's own unless the services' main-window steps replace them (tests); the command
// box's commands run in UMainCommandBox. The window is the services' dispatch frame while
// it lives.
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

    static constexpr int kVerNo = kBackOfficeEdition;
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
    QSplitter* Splitter1;               // beside the navigator
    QToolBar* ToolBar1;
    QTreeWidget* nbNav;                 // navigation bar: sections and their items
    QTreeWidget* nbReport;              // report bar: groups and their reports
    QLineEdit* edtOrder;                // command box
    QLabel* lblTime;                    // clock
    QLabel* lblLast;                    // last panel: double-click opens the report designer
    QTabBar* tabWindows;                // one tab per child window; never shown
    QTimer Timer1;

    // The reports the report bar may open (shown and of this edition).
    QList<ReportDefinition> reportList;

    // What the shell builds after the login, from the function table and the reports.
    void buildMenusFromTable();
    void buildToolbarFromTable();
    void buildReportNavFromTable();
    // The one-second tick: the clock and, every 301st tick, the reservation check.
    void timerTick();
    // The anomaly warnings of a mode (0 dishes, 1 reservation conflicts).
    void showAlerts(int mode);

    // Opens a function as a menu entry does: the dispatcher, then the window tabs.
    void openMenuFunction(int tag);
    void OpenReport(const QString& number);
    void ShowNavPanel(bool shown);
    void RefreshWindowTabs();
    // Runs a text of the command box.
    void runCommand(const QString& text);
    // Ends the program without the exit question (start-up stops, fatal errors).
    void terminate();

public slots:
    void FormShow();
    void sbCKPosClick();
    void sbPosClick();
    void Timer1Timer();
    void MnuClickClick();
    void bsSkinCheckRadioBox1Click();
    void edtOrderEnter();
    void lblLastDblClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool runStartUp();
    bool startProgram(const QString& program);
    QDate today() const;
    bool FormCloseQuery();
    void FormClose();
    void stop();
    void navItemClicked(QTreeWidgetItem* item);
    void reportItemClicked(QTreeWidgetItem* item);
    void setSplitterShown(bool shown, int leftEdge);

    TDM& m_dm;
    std::unique_ptr<TZuzOvoPublic> m_pub;
    TFrmBG* m_bg = nullptr;
    bool m_stopped = false;
    bool m_closingWithoutQuestion = false;
    bool m_shown = false;
    bool m_noReports = false;    // nothing for the navigator to show: it stays hidden
    QMetaObject::Connection m_alertRoute;
    ErrorHandler m_previousErrorHandler;
    RefusalHandler m_previousRefusalHandler;
    NumberedMessageHandler m_previousNumberedHandler;
    std::function<bool(TDM&)> m_previousLinkDB;
    std::function<void(TDM&)> m_previousLearnAccount;

    friend class MainStartUp;
};

} // namespace core
