/*
 * Asks which kind of price change is wanted and leaves the answer in two public flags for the
 * opener to read. Showing the dialog clears both flags; a choice sets one and accepts, while
 * leaving rejects with both still false.
 */
#include "frontdesk/screens/UBaseSelEditPrice.h"

#include "frontdesk/screens/TouchKit.h"
#include "ui_UBaseSelEditPrice.h"

namespace frontdesk {

TFrmBaseSelEditPrice::TFrmBaseSelEditPrice(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseSelEditPrice>())
{
    ui->setupUi(this);
    // CustomizeWindowHint drops the default title bar buttons, so only the title itself is asked
    // for.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    applyTouchFont(this, 14);
    connect(ui->sbtUnitPrice, &QPushButton::clicked, this, &TFrmBaseSelEditPrice::sbtUnitPriceClick);
    connect(ui->sbtSurcharge, &QPushButton::clicked, this, &TFrmBaseSelEditPrice::sbtSurchargeClick);
    connect(ui->sbtExit, &QPushButton::clicked, this, &TFrmBaseSelEditPrice::sbtExitClick);
}

TFrmBaseSelEditPrice::~TFrmBaseSelEditPrice() = default;

void TFrmBaseSelEditPrice::FormShow()
{
    core::TFrmBase::FormShow();
    UnitPrice = false;
    Surcharge = false;
    SetButtonColor(this);
}

void TFrmBaseSelEditPrice::sbtUnitPriceClick()
{
    UnitPrice = true;
    accept();
}

void TFrmBaseSelEditPrice::sbtSurchargeClick()
{
    Surcharge = true;
    accept();
}

void TFrmBaseSelEditPrice::sbtExitClick()
{
    reject();
}

} // namespace frontdesk
