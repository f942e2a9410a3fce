// 盘点货品打印: the book stock of every goods per store, printed with empty columns for what is counted.
#pragma once
#include "stock/screens/UBaseStoreTotalSum.h"

#include <memory>

namespace Ui {
class TFrmBaseStoreToolSumPrint;
}

namespace stock {

class TFrmBaseStoreToolSumPrint : public TFrmStoreQuantities
{
    Q_OBJECT
public:
    explicit TFrmBaseStoreToolSumPrint(QWidget* parent = nullptr);
    ~TFrmBaseStoreToolSumPrint() override;

private:
    std::unique_ptr<Ui::TFrmBaseStoreToolSumPrint> ui;
};

// Opens the sheet modally with the rights mask of the count list that asks for it.
void openStockCountSheet(QWidget* parent, int mask);

} // namespace stock
