// The fixed sales reports embedded in a report page: the base form (period, result grid with footer and chart, print, export, columns, the layout kept when it goes) and its six reports.
#pragma once
#include "core/screens/UBase.h"
#include "reports/logic/FixedReports.h"

class QComboBox;
class QDateEdit;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QWidget;

namespace core {
class DataGrid;
}

namespace reports {

class ReportChart;
class ReportReader;

class TFrmBaseRepTmpFrm : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseRepTmpFrm(QWidget* parent = nullptr);
    // Keeps the grid's column order and widths under its key.
    ~TFrmBaseRepTmpFrm() override;

    QString gridKey() const { return m_gridKey; }
    void setGridKey(const QString& key) { m_gridKey = key; }
    const FixedResult& result() const { return m_result; }
    ReportReader* reader() const { return m_reader; }
    // The print's page header.
    virtual QString printHeader(const QString& caption) const;

    QGroupBox* gbCaption;
    QWidget* pnlQueryBar;
    QHBoxLayout* queryBarLayout;
    QPushButton* sbtQuery;      // 查询
    QTabWidget* pcReport;
    core::DataGrid* dbgReport;
    ReportChart* chart;
    QWidget* pnlDate;
    QHBoxLayout* dateLayout;
    QDateEdit* Date1;
    QDateEdit* Date2;
    QLineEdit* Time1;
    QLineEdit* Time2;
    QPushButton* sbtRefresh;    // 刷新(F&5)
    QWidget* pnlTool;
    QHBoxLayout* toolLayout;
    QPushButton* sbtPrint;      // 打印表格
    QPushButton* sbtColumns;    // 列设置
    QToolButton* sbtExport;     // 导出
    QMenu* pmExport;

public slots:
    // Fills the result of the report (nothing in the base).
    virtual void RunReport();
    void refreshClick();
    virtual void sbtQueryClick();
    virtual void sbtPrintClick();
    void exportClick(int kind);
    void sbtColumnsClick();

signals:
    // A run's rows are shown.
    void reportShown();

protected:
    void FormShow() override;
    void keyPressEvent(QKeyEvent* e) override;
    // Reads the run in the background; the rows shown stay until it is in.
    void startRun(const FixedRun& run);
    // Shows a run's result (the main grid; the summary adds its side grids).
    virtual void showResult(const FixedResult& result);
    void loadChartFields();
    // The period of the boxes, the to-time to the end of its second.
    ReportPeriod period() const;
    // The accounting month into the date boxes (the month report sets its own year).
    virtual void setDefaultDates();
    void checkRight(int bit) const;

    FixedResult m_result;
    bool m_prepared = false;

private:
    QString m_gridKey;
    ReportReader* m_reader = nullptr;
    std::function<FixedResult(const QList<core::GridRows>&)> m_build;
};

// 206 "时间段营业分析"
class TFrmBaseRepTmpFrmTimeSale : public TFrmBaseRepTmpFrm
{
    Q_OBJECT
public:
    explicit TFrmBaseRepTmpFrmTimeSale(QWidget* parent = nullptr);
    QSpinBox* edtHours;         // 时间段 … 小时
    QDateEdit* edtDay;          // 日期
public slots:
    void RunReport() override;
protected:
    void FormShow() override;
};

// 207 "日营业收入分析"
class TFrmBaseRepTmpFrmDateSale : public TFrmBaseRepTmpFrm
{
    Q_OBJECT
public:
    explicit TFrmBaseRepTmpFrmDateSale(QWidget* parent = nullptr);
    QComboBox* cbDay;           // 当天 / 次日
public slots:
    void RunReport() override;
};

// 214 "月营业收入分析"
class TFrmBaseRepTmpFrmMonthSale : public TFrmBaseRepTmpFrm
{
    Q_OBJECT
public:
    explicit TFrmBaseRepTmpFrmMonthSale(QWidget* parent = nullptr);
public slots:
    void RunReport() override;
protected:
    void setDefaultDates() override;
};

// 302 "营业汇总报表"
class TFrmBaseRepTmpFrmSaleCollect : public TFrmBaseRepTmpFrm
{
    Q_OBJECT
public:
    explicit TFrmBaseRepTmpFrmSaleCollect(QWidget* parent = nullptr);
    QString printHeader(const QString& caption) const override;
    core::DataGrid* dbgDepartment;   // 部门出品金额汇总
    core::DataGrid* dbgType;         // 出品类别汇总
    QPushButton* sbtPrintDepartment; // 打印部门汇总
    QPushButton* sbtPrintType;       // 打印类别汇总
public slots:
    void RunReport() override;
    void sbtPrintDepartmentClick();
    void sbtPrintTypeClick();
protected:
    void showResult(const FixedResult& result) override;
private:
    void printSide(core::DataGrid* grid, const QString& caption);
};

// 303 "销售统计报表"
class TFrmBaseRepTmpFrmSaleTJRep : public TFrmBaseRepTmpFrm
{
    Q_OBJECT
public:
    explicit TFrmBaseRepTmpFrmSaleTJRep(QWidget* parent = nullptr);
    QRadioButton* rbDish;        // 出品
    QRadioButton* rbType;        // 出品类别
    QRadioButton* rbDepartment;  // 出品部门
    SaleGrouping grouping() const;
public slots:
    void RunReport() override;
};

// 304 "出品销售评估"
class TFrmBaseRepTmpFrmChupinPG : public TFrmBaseRepTmpFrm
{
    Q_OBJECT
public:
    explicit TFrmBaseRepTmpFrmChupinPG(QWidget* parent = nullptr);
    QLineEdit* edtCode;          // 出品编号
    QLineEdit* edtName;          // 出品名称
public slots:
    void RunReport() override;
    // Filters the rows shown; runs nothing.
    void sbtQueryClick() override;
};

// The fixed report form of a code (206, 207, 214, 302, 303, 304); null for another.
TFrmBaseRepTmpFrm* createFixedReport(int code, QWidget* parent);

} // namespace reports
