// Mesaro's station settings dialog "参数设置": every key of its section of "PosSet", checked before anything is written.
#pragma once
#include "core/screens/UBase.h"
#include "frontdesk/logic/PosSettings.h"

#include <array>
#include <memory>

class QLabel;

namespace frontdesk {

namespace Ui {
class TFrmBasePosSet;
}

// Shown by the login station after an administrator's login; writes the section on "确定"
// and nothing on "退出". The widgets carry the names of the form (UBasePosSet.ui): cbArea,
// cbTitle, seButtonWidth, seButtonHeight, seTypeWidth, seTypeHeight, cbKMonitor,
// cbKMonitorPort, cbMoneyBox, edMoneyBoxFile, sbtFile, Panel1 .. Panel12, cbx<switch key>,
// btnOK, btnExit.
class TFrmBasePosSet : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBasePosSet(QWidget* parent = nullptr);
    ~TFrmBasePosSet() override;

    // What the controls hold now, checked as "确定" checks it (throws core::UserError).
    PosSettings gathered() const;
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
    void fill(const PosSettings& s);
    void showColour(int panel);

    std::unique_ptr<Ui::TFrmBasePosSet> ui;
    std::array<QLabel*, kColourKeys> m_panels{};
    std::array<int, kColourKeys> m_colours{};
};

} // namespace frontdesk
