// The move-kind dialog "选择移台类型" of the touch follow-up: the whole bill, single items, or nothing.
#pragma once
#include "core/screens/UBase.h"

#include <memory>

namespace frontdesk {

namespace Ui {
class TFrmBaseSelMoveRoom;
}

// Layout in UBaseSelMoveRoom.ui: sbtWholeTable "整台移" (WholeTable), sbtItems "单品移" (closes
// with both answers off), sbtExit "退出" (Cancelled). Both answers are set off each time the
// dialog shows.
class TFrmBaseSelMoveRoom : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseSelMoveRoom(QWidget* parent = nullptr);
    ~TFrmBaseSelMoveRoom() override;

    bool WholeTable = false;
    bool Cancelled = false;

public slots:
    void sbtWholeTableClick();
    void sbtItemsClick();
    void sbtExitClick();
    // "退出" and Esc alike: nothing is moved.
    void reject() override;

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::TFrmBaseSelMoveRoom> ui;
};

} // namespace frontdesk
