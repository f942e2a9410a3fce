// "综合分析报表": the kitchens' requisitions against their usage, and goods short of their minimum or over their maximum stock (layout in UBaseStoreChuPinAnalyse.ui).
#pragma once
#include "core/screens/UBase.h"
#include "stock/logic/UsageReports.h"

#include <memory>

class QDateEdit;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;

namespace Ui {
class TFrmBaseStoreChuPinAnalyse;
}

namespace core {
class DataGrid;
}

namespace stock {

inline constexpr int kTagUsageAnalysis = 9007;

// Reads only. The department tree and the goods code filter the first page together, as
// the code is typed; 打印 and 导出 take the page shown.
class TFrmBaseStoreChuPinAnalyse : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseStoreChuPinAnalyse(QWidget* parent = nullptr);
    ~TFrmBaseStoreChuPinAnalyse() override;

    bool isLoaded() const { return m_loaded; }
    const QList<RequisitionUse>& requisitions() const { return m_use; }
    core::DataGrid* shownGrid() const;

    QDateEdit* dtpBegin;
    QDateEdit* dtpEnd;
    QPushButton* sbtRefresh;     // "刷新数据"
    QLineEdit* edtGoodsCode;     // "物料编号"
    QPushButton* sbtPrint;
    QToolButton* sbtExport;
    QPushButton* sbtClose;       // "关闭(Esc)"
    QRadioButton* rbDepartment;  // "出品部门"
    QTreeWidget* tvType;
    QTabWidget* pcMain;
    core::DataGrid* gridUse;
    core::DataGrid* gridShort;
    core::DataGrid* gridExcess;
    QMenu* pmExport;

public slots:
    void sbtRefreshClick();
    void tvTypeClick();
    void sbtPrintClick();
    void exportClick(int kind);

protected:
    void FormShow() override;
    void showEvent(QShowEvent* e) override;

private:
    void fillTree();
    void load();
    void showFiltered();

    std::unique_ptr<Ui::TFrmBaseStoreChuPinAnalyse> ui;
    QList<RequisitionUse> m_use;
    QString m_node;             // the department node kept for the code filter
    bool m_loaded = false;
    bool m_prepared = false;
};

} // namespace stock
