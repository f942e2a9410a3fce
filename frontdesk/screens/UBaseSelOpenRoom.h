// The opening-kind dialog "选择开台类型" of the touch board: the open bill's opening data, a further party at the table, or nothing.
#pragma once
#include "core/screens/UBase.h"

#include <memory>

namespace frontdesk {

namespace Ui {
class TFrmBaseSelOpenRoom;
}

// Layout in UBaseSelOpenRoom.ui: sbtOpenExisting "原开台" (OpenExisting), sbtNewShared
// "新搭台" (closes with both answers off; hidden when FromSharedTable is set), sbtExit "退出"
// (Cancelled). Both answers are set off each time the dialog shows.
class TFrmBaseSelOpenRoom : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseSelOpenRoom(QWidget* parent = nullptr);
    ~TFrmBaseSelOpenRoom() override;

    bool FromSharedTable = false;
    bool OpenExisting = false;
    bool Cancelled = false;

public slots:
    void sbtOpenExistingClick();
    void sbtNewSharedClick();
    void sbtExitClick();

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::TFrmBaseSelOpenRoom> ui;
};

} // namespace frontdesk
