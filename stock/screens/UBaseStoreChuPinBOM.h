// "出品用料报表": the materials the sold dishes used, summed and row by row, by dish category; the kitchen-department report derives from it (layout in UBaseStoreChuPinBOM.ui).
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
class TFrmBaseStoreChuPinBOM;
}

namespace core {
class BackgroundQuery;
class DataGrid;
class QueryProgress;
}

namespace stock {

inline constexpr int kTagDishUsage = 9005;

// Reads only. The tree selects among the rows loaded; 查询 loads again with the code typed.
// A cancelled load keeps the rows shown.
class TFrmBaseStoreChuPinBOM : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseStoreChuPinBOM(QWidget* parent = nullptr);
    ~TFrmBaseStoreChuPinBOM() override;

    bool isLoaded() const { return m_loaded; }
    // A load reads in the background, with its progress and "取消" over the pages.
    bool isLoading() const { return m_loading; }
    core::QueryProgress* queryProgress() const { return m_progress; }
    const QList<UsageLine>& summary() const { return m_summary; }
    const QList<UsageLine>& detail() const { return m_detail; }
    // The grids 打印 and 导出 use.
    core::DataGrid* printedGrid() const;
    core::DataGrid* exportedGrid() const;

    QDateEdit* dtpBegin;
    QDateEdit* dtpEnd;
    QPushButton* sbtRefresh;     // "刷新数据"
    QLineEdit* edtCode;          // "出品编号"
    QPushButton* sbtFind;        // "查询"
    QPushButton* sbtPrint;
    QToolButton* sbtExport;      // "导出EXCEL", "导出WORD", "导出网页", "导出文本"
    QPushButton* sbtClose;       // "关闭(Esc)"
    QRadioButton* rbTree;        // "出品类别" (the department report: "出品部门")
    QTreeWidget* tvType;
    QTabWidget* pcMain;
    core::DataGrid* gridSum;
    core::DataGrid* gridDetail;
    QMenu* pmExport;

public slots:
    void sbtRefreshClick();
    void sbtFindClick();
    void tvTypeClick();
    void sbtPrintClick();
    void exportClick(int kind);

protected:
    // For the department report: it sets up its own form, then takes its widgets.
    TFrmBaseStoreChuPinBOM(UsageGrouping grouping, QWidget* parent);
    template <class Form>
    void takeWidgets(Form& f, QRadioButton* radio)
    {
        rbTree = radio;
        dtpBegin = f.dtpBegin;
        dtpEnd = f.dtpEnd;
        sbtRefresh = f.sbtRefresh;
        edtCode = f.edtCode;
        sbtFind = f.sbtFind;
        sbtPrint = f.sbtPrint;
        sbtExport = f.sbtExport;
        sbtClose = f.sbtClose;
        tvType = f.tvType;
        pcMain = f.pcMain;
        gridSum = f.gridSum;
        gridDetail = f.gridDetail;
        connectWidgets();
    }
    void FormShow() override;
    void showEvent(QShowEvent* e) override;

private:
    void connectWidgets();
    void fillTree();
    void load(const QString& dishCode);
    void loadFinished();
    void showFiltered();
    bool byCategory() const { return m_grouping == UsageGrouping::Category; }

    std::unique_ptr<Ui::TFrmBaseStoreChuPinBOM> ui;
    UsageGrouping m_grouping;
    QList<UsageLine> m_summary;
    QList<UsageLine> m_detail;
    core::BackgroundQuery* m_query = nullptr;
    core::QueryProgress* m_progress = nullptr;
    bool m_loaded = false;
    bool m_loading = false;
    bool m_prepared = false;
};

} // namespace stock
