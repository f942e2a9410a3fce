// "酒水取存": recording that a deposited item was taken out, with who and a remark (layout in UBaseFSCFGet.ui).
#pragma once
#include "core/screens/UBase.h"
#include "stock/logic/DrinksDeposit.h"

#include <memory>

class QLineEdit;
class QPushButton;

namespace Ui {
class TFrmBaseFSCFGet;
}

namespace stock {

// Shows the item as it was loaded; "保存" takes it out at once and closes as done, "关闭"
// leaves it as it is.
class TFrmBaseFSCFGet : public core::TFrmBase
{
    Q_OBJECT
public:
    TFrmBaseFSCFGet(const DepositItem& item, const QString& operatorName, QWidget* parent = nullptr);
    ~TFrmBaseFSCFGet() override;

    QLineEdit* edtCFDate;
    QLineEdit* edtCOperator;
    QLineEdit* edtJSContent;
    QLineEdit* edtKDateNum;
    QLineEdit* edtQZDate;
    QLineEdit* edtQOperator;
    QLineEdit* edtRemark;
    QPushButton* sbtSave;
    QPushButton* sbtClose;

public slots:
    void sbtSaveClick();

private:
    std::unique_ptr<Ui::TFrmBaseFSCFGet> ui;
    DepositItem m_item;
};

} // namespace stock
