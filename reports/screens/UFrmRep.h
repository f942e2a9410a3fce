// The report runner: one report of S_Rep shown modally and maximised, with its range, its filter panel, the result grid with footer, chart and classic grid, print, export, column settings and drill-down to a bill.
#pragma once
#include "core/logic/GridModel.h"
#include "core/logic/Menus.h"
#include "core/screens/UBase.h"
#include "reports/logic/ReportRunner.h"

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QToolButton;
class QWidget;

namespace core {
class DataGrid;
}

namespace reports {

class ReportChart;
class ReportFilterPanel;
class ReportReader;

class TFrmRep : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmRep(QWidget* parent = nullptr);
    // Keeps the result grid's column order and widths.
    ~TFrmRep() override;

    // Prepares the window for a report (range, filter panel, columns, maximised) and shows
    // it modally; the report runs when the user asks.
    void ShowReport(const core::ReportDefinition& report);
    // All of ShowReport but the modal showing.
    void prepareReport(const core::ReportDefinition& report);

    const core::ReportDefinition& report() const { return m_report; }
    const core::GridRows& result() const { return m_result; }
    bool hasResult() const { return m_open; }
    ReportReader* reader() const { return m_reader; }
    // The filter controls in creation order.
    QList<QWidget*> filterControls() const;

    QGroupBox* gbRange;         // *按时间段查询
    QDateEdit* BeginDate;
    QLineEdit* Time1;
    QDateEdit* EndDate;
    QLineEdit* Time2;
    QToolButton* sbtPeriod;     // 时段
    QMenu* pmPeriod;
    QPushButton* sbtFind;       // 查找
    QTabWidget* pcMain;
    QSplitter* splResult;
    core::DataGrid* dbgResult;  // 数据内容
    QWidget* pnlFilter;         // 内容查找列表
    QWidget* pnlFilterFields;
    QPushButton* sbtFilter;     // 按内容查询
    QPlainTextEdit* mmConditions;
    QPushButton* sbtToggle;     // 隐藏/显示查询栏
    ReportChart* chart;         // 图形内容
    core::DataGrid* dbgClassic; // 传统
    QPushButton* sbtHelp;       // 帮助(&F1)
    QPushButton* sbtClose;      // 关闭
    QPushButton* sbtPrint;      // 打印
    QPushButton* sbtRefresh;    // 刷新
    QPushButton* sbtColumns;    // 列设置
    QToolButton* sbtExport;     // 导出
    QMenu* pmExport;
    QMenu* pmGrid;              // 编辑显示列

public slots:
    void sbtFindClick();
    void sbtFilterClick();
    void sbtRefreshClick();
    void sbtPrintClick();
    void sbtColumnsClick();
    void sbtToggleClick();
    void exportClick(int kind);
    void choosePreset(DatePreset preset);

signals:
    // A run's rows are shown.
    void reportShown();

protected:
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void BuildFilterPanel();
    FilterWhere BuildFilterWhere() const;
    void ExecuteReport(const FilterWhere& filter);
    void showResult(core::GridRows rows);
    void closeResult();
    void BuildResultColumns();
    void SaveResultColumns();
    std::optional<ReportPeriod> range() const;

    core::ReportDefinition m_report;
    QList<ReportFilterDef> m_filters;
    std::unique_ptr<ReportFilterPanel> m_panel;
    ReportReader* m_reader = nullptr;
    core::GridRows m_result;
    bool m_open = false;
    bool m_prepared = false;
    FilterWhere m_lastFilter;
};

} // namespace reports
