// "收银金额统计": the takings of a span of time, for all cashiers or one, with the bills, the sums per pay way and the summary (layout in UBaseGathCollect.ui).
#pragma once
#include "core/logic/PrintData.h"
#include "core/screens/UBase.h"
#include "tableservice/logic/Takings.h"

#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace Ui {
class TFrmBaseGathCollect;
}

namespace core {
class DataGrid;
}

namespace tableservice {

inline constexpr int kTagTakings = 3105;

// The detail button (and a double-click or Enter on a bill) opens the checkout on the bill,
// for an operator who may take payment at the table board.
class TFrmBaseGathCollect : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseGathCollect(QWidget* parent = nullptr);
    ~TFrmBaseGathCollect() override;

    const TakingsSummary& summary() const { return m_summary; }
    const QList<PayWayTakings>& payWays() const { return m_payWays; }
    const core::Rows& shownBills() const { return m_shown; }
    QString caption() const { return m_caption; }
    // The bills and pay ways on show, and the print's variables.
    core::PrintData printData() const;

    QDateEdit* dtpFrom;
    QLineEdit* Time1;
    QDateEdit* dtpTo;
    QLineEdit* Time2;
    QComboBox* cbUser;            // empty: every cashier
    QPushButton* sbtFind;
    QToolButton* sbtShift;        // "收银班次"
    QMenu* pmShift;
    QLabel* lblCaption;
    QTabWidget* pcCollect;
    core::DataGrid* gridPay;
    core::DataGrid* gridBill;
    QRadioButton* rbAll;
    QRadioButton* rbFinished;
    QRadioButton* rbOpen;
    QRadioButton* rbOnAccount;
    QRadioButton* rbWalkOut;
    QRadioButton* rbTip;
    QRadioButton* rbChange;
    QPushButton* sbtDetail;
    QToolButton* sbtPrint;        // its menu: "预览"
    QToolButton* sbtExport;       // "导出EXCEL", "导出WORD", "导出网页", "导出文本"
    QPushButton* sbtHelp;
    QPushButton* sbtClose;
    QMenu* pmPrint;
    QAction* miPreview;
    QMenu* pmExport;

public slots:
    void sbtFindClick();
    void sbtDetailClick();
    void sbtPrintClick();
    void exportClick(int kind);
    void shiftChosen(qint64 key);
    void filterClick();

protected:
    void FormShow() override;
    void showEvent(QShowEvent* e) override;

private:
    std::optional<TakingsCashier> cashier() const;
    void buildShiftMenu();

    std::unique_ptr<Ui::TFrmBaseGathCollect> ui;
    core::Rows m_bills;
    core::Rows m_shown;
    QList<PayWayTakings> m_payWays;
    TakingsSummary m_summary;
    QString m_caption;
    std::optional<TakingsCashier> m_cashier;
    bool m_prepared = false;
};

} // namespace tableservice
