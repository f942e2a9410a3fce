// "出品部门用料情况": the dish usage report by kitchen department; prints and exports its summary (layout in UBaseStoreChuPinDepartmentBOM.ui).
#pragma once
#include "stock/screens/UBaseStoreChuPinBOM.h"

namespace Ui {
class TFrmBaseStoreChuPinDepartmentBOM;
}

namespace stock {

inline constexpr int kTagDepartmentUsage = 9006;

class TFrmBaseStoreChuPinDepartmentBOM : public TFrmBaseStoreChuPinBOM
{
    Q_OBJECT
public:
    explicit TFrmBaseStoreChuPinDepartmentBOM(QWidget* parent = nullptr);
    ~TFrmBaseStoreChuPinDepartmentBOM() override;

private:
    std::unique_ptr<Ui::TFrmBaseStoreChuPinDepartmentBOM> ui;
};

} // namespace stock
