/*
 * Copies one bill's number, time and total into the fields at construction and leaves the answer
 * in m_confirmed, which payWayClick() reads after exec().
 */
#include "counter/screens/UBaseSongCanJSGath.h"

#include "frontdesk/screens/TouchKit.h"
#include "ui_UBaseSongCanJSGath.h"

namespace counter {

TFrmBaseSongCanJSGath::TFrmBaseSongCanJSGath(const DeliveryBill& bill, QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseSongCanJSGath>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseSongCanJSGath"));
    frontdesk::applyTouchFont(this, 14);
    ui->edtBNo->setText(bill.BNo);
    ui->edtDate->setText(bill.X_Date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // Rounding to two decimals affects the display only; the caller passes on its own bill.Total.
    ui->edtTotal->setText(bill.Total.toString(2));
    frontdesk::SetButtonColor(this);
    connect(ui->btnOK, &QPushButton::clicked, this, &TFrmBaseSongCanJSGath::btnOKClick);
    connect(ui->btnExit, &QPushButton::clicked, this, &TFrmBaseSongCanJSGath::btnExitClick);
}

TFrmBaseSongCanJSGath::~TFrmBaseSongCanJSGath() = default;

void TFrmBaseSongCanJSGath::btnOKClick()
{
    // Set nowhere else, so btnExit and Escape both count as a refusal.
    m_confirmed = true;
    accept();
}

void TFrmBaseSongCanJSGath::btnExitClick()
{
    reject();
}

} // namespace counter
