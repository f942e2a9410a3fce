// The confirmation of one delivery bill before its settlement (layout in UBaseSongCanJSGath.ui).
#pragma once
#include "core/screens/UBase.h"
#include "counter/logic/DeliveryDispatch.h"

#include <memory>

namespace counter {

namespace Ui {
class TFrmBaseSongCanJSGath;
}

// Shows the bill's number, opening time and amount. btnOK "确定完成" confirms it, btnExit
// "退出" (or Escape) turns it down, which cancels the whole settlement.
class TFrmBaseSongCanJSGath : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseSongCanJSGath(const DeliveryBill& bill, QWidget* parent = nullptr);
    ~TFrmBaseSongCanJSGath() override;

    bool confirmed() const { return m_confirmed; }

public slots:
    void btnOKClick();
    void btnExitClick();

private:
    std::unique_ptr<Ui::TFrmBaseSongCanJSGath> ui;
    bool m_confirmed = false;
};

} // namespace counter
