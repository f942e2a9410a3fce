// Quillet's station settings dialog "参数设置": every key of its section of "PosSet", checked before anything is written.
#pragma once
#include "core/screens/UBase.h"
#include "counter/logic/CounterSettings.h"

#include <array>
#include <memory>

class QLabel;

namespace counter {

namespace Ui {
class TFrmBasePosSet;
}

// Shown by the login station after an administrator's login; writes the section on "确定"
// and nothing on "退出". The widgets carry the names of the form (UBasePosSet.ui): cbTitle,
// cbMoneyBox, edMoneyBoxFile, sbtFile, edButtonWidth, edButtonHeight (each with its arrows
// tb<Width|Height><Up|Down>), seKCsetPosIndex, cbPrint, cbKMonitor, cbKMonitorPort,
// Panel1 .. Panel12, cbx<switch key>, btnOK, btnExit.
class TFrmBasePosSet : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBasePosSet(QWidget* parent = nullptr);
    ~TFrmBasePosSet() override;

    // What the controls hold now, checked as "确定" checks it (throws core::UserError).
    CounterSettings gathered() const;
    int colour(int panel) const { return m_colours.at(panel); }   // panel 0 .. 11

public slots:
    void btnOKClick();
    void btnExitClick();
    void sbtFileClick();
    void cbMoneyBoxChange(int index);
    void PanelDblClick(int panel);

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void fill(const CounterSettings& s);
    void showColour(int panel);

    std::unique_ptr<Ui::TFrmBasePosSet> ui;
    std::array<QLabel*, frontdesk::kColourKeys> m_panels{};
    std::array<int, frontdesk::kColourKeys> m_colours{};
};

} // namespace counter
