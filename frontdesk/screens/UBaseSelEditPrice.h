// The price-change kind dialog "改价类型" of the touch follow-up: the unit price, a surcharge, or nothing.
#pragma once
#include "core/screens/UBase.h"

#include <memory>

namespace frontdesk {

namespace Ui {
class TFrmBaseSelEditPrice;
}

// Layout in UBaseSelEditPrice.ui: sbtUnitPrice "改单价" (UnitPrice), sbtSurcharge "另加价"
// (Surcharge), sbtExit "退出" (neither). No close box; both answers are set off each time the
// dialog shows.
class TFrmBaseSelEditPrice : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseSelEditPrice(QWidget* parent = nullptr);
    ~TFrmBaseSelEditPrice() override;

    bool UnitPrice = false;
    bool Surcharge = false;

public slots:
    void sbtUnitPriceClick();
    void sbtSurchargeClick();
    void sbtExitClick();

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::TFrmBaseSelEditPrice> ui;
};

} // namespace frontdesk
