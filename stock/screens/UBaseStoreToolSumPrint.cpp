/*
 * Runs the shared quantity screen in its count-sheet form, as a modal window that lives for one
 * call.
 */
#include "stock/screens/UBaseStoreToolSumPrint.h"

#include "core/logic/Guard.h"
#include "ui_UBaseStoreToolSumPrint.h"

namespace stock {

TFrmBaseStoreToolSumPrint::TFrmBaseStoreToolSumPrint(QWidget* parent)
    : TFrmStoreQuantities(QuantityList::CountSheet, parent), ui(std::make_unique<Ui::TFrmBaseStoreToolSumPrint>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseStoreToolSumPrint"));
    setWidgets(ui->DBGrid1, ui->edtFind, ui->tvType, ui->tvStore, ui->lblCaption, ui->btnPrint, ui->btnClose);
}

TFrmBaseStoreToolSumPrint::~TFrmBaseStoreToolSumPrint() = default;

void openStockCountSheet(QWidget* parent, int mask)
{
    core::guarded([&] {
        TFrmBaseStoreToolSumPrint sheet(parent);
        // The mask must be set before exec, which returns only after the window closes; the print
        // click reads it meanwhile.
        sheet.setRightsMask(mask);
        sheet.exec();
    });
}

} // namespace stock
