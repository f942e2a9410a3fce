// The takeout history "外卖单【只显示历史五张单】": the operator's last five takeout bills, from which a bill goes to the checkout.
#pragma once
#include "core/logic/Db.h"
#include "core/screens/UBase.h"

#include <memory>

namespace core {
class DataGrid;
}

namespace frontdesk {

namespace Ui {
class TFrmWMHistory;
}

// Registered as kPosTakeoutHistoryScreen. The list is read once when the window shows (not
// again after a checkout). Layout in UFrmWMHistory.ui: grdHistory, sbtUp, sbtDown (and the
// arrow keys) move the current row, sbtGath "收款情况" or a double click opens the checkout
// (kPosCheckoutScreen) for the current row, sbtClose "关闭".
class TFrmWMHistory : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmWMHistory(QWidget* parent = nullptr);
    ~TFrmWMHistory() override;

    core::DataGrid* grid() const;

public slots:
    void sbtUpClick();
    void sbtDownClick();
    void sbtGathClick();

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::TFrmWMHistory> ui;
    core::Rows m_rows;
    bool m_read = false;
};

} // namespace frontdesk
