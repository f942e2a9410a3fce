// "积分处理": points added to or taken off a customer by hand, with a reason, and the history of these changes.
#pragma once
#include "core/logic/Db.h"
#include "core/screens/UBase.h"

#include <memory>

class QLineEdit;
class QPushButton;

namespace core {
class DataGrid;
}

namespace Ui {
class TFrmBaseVIPRecordUse;
}

namespace stock {

class TFrmBaseVIPRecordUse : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseVIPRecordUse(QWidget* parent = nullptr);
    ~TFrmBaseVIPRecordUse() override;

    QLineEdit* edtFindCard;
    QPushButton* btnFind;
    QLineEdit* edtPoints;
    QLineEdit* edtReason;
    core::DataGrid* grdHistory;
    QPushButton* btnSave;
    QPushButton* btnClose;

    const core::Rows& customers() const { return m_customers; }

public slots:
    void btnFindClick();
    void btnSaveClick();

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::TFrmBaseVIPRecordUse> ui;
    void showCustomers(const core::Rows& rows);

    core::Rows m_customers;
};

} // namespace stock
