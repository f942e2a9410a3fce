// "核算点菜用料": the costing run of the sold dishes with its two progress bars (layout in UBaseCalCPMertic.ui).
#pragma once
#include "core/screens/UBase.h"
#include "stock/logic/Costing.h"

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace Ui {
class TFrmBaseCalCPMertic;
}

namespace stock {

// The run goes in a worker on a connection of its own, so this window repaints and front
// desks keep saving; closing the window stops it after the batch in hand.
class TFrmBaseCalCPMertic : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseCalCPMertic(QWidget* parent = nullptr);
    ~TFrmBaseCalCPMertic() override;

    bool isRunning() const { return m_run && m_run->isRunning(); }

    QLabel* lblInfo1;
    QLabel* lblInfo2;
    QLabel* lblInfo3;
    QProgressBar* pbBills;
    QProgressBar* pbRows;
    QPushButton* btnCal;
    QPushButton* btnClose;

public slots:
    void btnCalClick();

protected:
    void done(int r) override;

private:
    void showProgress(const CostingProgress& p);
    void runEnded();

    std::unique_ptr<Ui::TFrmBaseCalCPMertic> ui;
    CostingRun* m_run = nullptr;
};

} // namespace stock
