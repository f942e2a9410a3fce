// The front desks' privilege dialog "特权备注": managers and reasons as large touch buttons (layout in UBaseMemo.ui).
#pragma once
#include "core/logic/ManagerApproval.h"
#include "core/logic/ZuzOvoPublic.h"
#include "core/screens/CardWaiter.h"

#include <QColor>
#include <memory>

class QPushButton;
class QScrollArea;

namespace Ui {
class TFrmBaseMemo;
}

namespace core {

// The colours of the choice buttons: keys panel11 (button) and panel12 (font) of the
// program's station section of "PosSet" ("set"; Quillet's "KCset"), read afresh each time;
// invalid colours leave the style's own.
struct ChoiceColors
{
    QColor button, font;
};
ChoiceColors choiceButtonColors(const TZuzOvoPublic& pub);

// The back office's approval rules on a touch screen: "经理允许"
// (btnManager) shows the managers, "特殊原因" (btnReason) the reasons of the memo kind, both
// as 110 × 60 buttons in the scrolling panel pnlChoice (btnPrior and btnNext scroll it while
// held). A manager approves by his button and password, by a card on the keyboard-wedge
// reader (edtCard, one pixel wide) or the Mifare reader, or by his finger; the last two and
// the wedge card only with TCReadCard. "退出" (btnExit) closes without a result. Other
// objectNames: lblCard ("请刷卡"), imgFinger; each choice button carries its row key in the
// property "tag".
class TFrmBaseMemo : public StaffCardDialog
{
    Q_OBJECT
public:
    TFrmBaseMemo(TZuzOvoPublic& pub, int memoKind, QWidget* parent = nullptr);
    ~TFrmBaseMemo() override;

    static constexpr int ButtonWidth = 110;
    static constexpr int ButtonHeight = 60;

    bool confirmed() const { return m_approval.approved(); }
    QString resultText() const { return m_approval.resultText(); }
    // 0: the manager buttons are shown, 1: the reason buttons.
    int mode() const { return m_mode; }
    QList<QPushButton*> choiceButtons() const { return m_buttons; }

    QPushButton* btnManager;
    QPushButton* btnReason;
    QPushButton* btnExit;
    QPushButton* btnPrior;
    QPushButton* btnNext;
    QScrollArea* pnlChoice;

public slots:
    void FormShow() override;
    void btnManagerClick();
    void btnReasonClick();
    void btnExitClick();
    void btnPriorClick();
    void btnNextClick();
    void choiceClick();
    void edtCardEnter() override;
    void cardRead(const QString& text) override;
    void fingerCaptured(const QString& capturedTemplate) override;

private:
    void showManagers();
    void showReasons();
    void buildButtons(const Rows& rows, const QString& captionField);
    void approveByCard(const QString& text);

    std::unique_ptr<Ui::TFrmBaseMemo> ui;
    ManagerApproval m_approval;
    QWidget* m_panel = nullptr;
    QList<QPushButton*> m_buttons;
    int m_mode = 0;
};

} // namespace core
