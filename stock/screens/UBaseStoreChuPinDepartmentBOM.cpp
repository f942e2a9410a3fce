/*
 * Starts the shared dish-usage screen grouped by department and hands it this form's own widgets.
 */
#include "stock/screens/UBaseStoreChuPinDepartmentBOM.h"

#include "ui_UBaseStoreChuPinDepartmentBOM.h"

namespace stock {

TFrmBaseStoreChuPinDepartmentBOM::TFrmBaseStoreChuPinDepartmentBOM(QWidget* parent)
    : TFrmBaseStoreChuPinBOM(UsageGrouping::Department, parent), ui(std::make_unique<Ui::TFrmBaseStoreChuPinDepartmentBOM>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseStoreChuPinDepartmentBOM"));
    // Must follow setupUi, since it copies the widget pointers and connects them.
    takeWidgets(*ui, ui->rbDepartment);
}

TFrmBaseStoreChuPinDepartmentBOM::~TFrmBaseStoreChuPinDepartmentBOM() = default;

} // namespace stock
