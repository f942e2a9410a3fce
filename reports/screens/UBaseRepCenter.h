// The report centre's pages: the report tree of one branch on the left, on the right the chosen SQL report (query panel, period, result grid with a chart, print, export, drill-down) or an embedded fixed report.
#pragma once
#include "core/logic/GridModel.h"
#include "core/screens/UBase.h"
#include "reports/logic/ReportCentre.h"
#include "reports/screens/UBaseRepTmpFrm.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace core {
class DataGrid;
}

namespace reports {

class ReportChart;
class ReportReader;

class TFrmBaseRepCenter : public core::TFrmBase
{
    Q_OBJECT
public:
    // `prefix` selects the branch of the tree (empty: every row).
    TFrmBaseRepCenter(const QString& prefix, const QString& caption, QWidget* parent = nullptr);
    ~TFrmBaseRepCenter() override;

    QString prefix() const { return m_prefix; }
    QString filterDescription() const { return m_filterDescription; }
    const ReportDef& currentReport() const { return m_def; }
    // The rows read by the last run, and those the F9 filter lets through (shown).
    const core::GridRows& result() const { return m_result; }
    const core::GridRows& shownRows() const { return m_shown; }
    TFrmBaseRepTmpFrm* embeddedReport() const { return m_embedded; }
    ReportReader* reader() const { return m_reader; }
    // The text of the print's page header.
    QString printHeader() const;

    QTreeWidget* tvReport;
    QLabel* lblTitle;
    QWidget* pnlQuery;
    QWidget* pnlReport;       // the SQL report's area
    QWidget* pnlTool;
    QWidget* pnlDate;
    QDateEdit* Date1;
    QLineEdit* Time1;
    QDateEdit* Date2;
    QLineEdit* Time2;
    QPushButton* sbtRefresh;  // 刷新(F&5)
    QTabWidget* pcReport;
    core::DataGrid* dbgReport;
    ReportChart* chart;
    QPushButton* sbtColumns;  // 列设置
    QPushButton* sbtPrint;    // 打印表格
    QToolButton* sbtExport;   // 导出
    QPushButton* sbtDetail;   // 明细
    QPushButton* sbtSetup;    // 设置
    QPushButton* sbtClose;    // 关闭
    QWidget* pnlEmbed;        // holds a fixed report
    QMenu* pmExport;

public slots:
    void LoadReportTree();
    void RunQueryReport();
    void applyPanelFilter();  // F9, "查找(&F9)"
    void OpenBillDetail();
    void sbtPrintClick();
    void exportClick(int kind);
    void sbtColumnsClick();
    void sbtSetupClick();

protected:
    void FormShow() override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void nodeClicked(QTreeWidgetItem* item);
    void openReportKey(qint64 autId);
    void OpenQueryReport(const QString& id);
    void OpenFixedReport(const QString& id, const QString& name, const QString& tableName);
    void CloseEmbeddedReports();
    void buildQueryPanel(const QString& id);
    QList<PanelInput> panelInputs() const;
    void showResult(const QList<core::GridRows>& read);
    void showRows(const core::GridRows& rows);

    QString m_prefix;
    ReportDef m_def;
    QString m_gridKey;
    QString m_detailKey;
    QString m_filterDescription;
    core::GridRows m_result;
    core::GridRows m_shown;
    bool m_hasResult = false;
    bool m_prepared = false;
    ReportReader* m_reader = nullptr;
    QPointer<TFrmBaseRepTmpFrm> m_embedded;
    struct PanelControl
    {
        int controlType;
        QString hint;
        QWidget* widget;
    };
    QList<PanelControl> m_controls;
};

// The five pages.
class TFrmBaseRepCenterBook : public TFrmBaseRepCenter
{
    Q_OBJECT
public:
    explicit TFrmBaseRepCenterBook(QWidget* parent = nullptr);
};
class TFrmBaseRepCenterOpen : public TFrmBaseRepCenter
{
    Q_OBJECT
public:
    explicit TFrmBaseRepCenterOpen(QWidget* parent = nullptr);
};
class TFrmBaseRepCenterCaiWu : public TFrmBaseRepCenter
{
    Q_OBJECT
public:
    explicit TFrmBaseRepCenterCaiWu(QWidget* parent = nullptr);
};
class TFrmBaseRepCenterJYAnalyse : public TFrmBaseRepCenter
{
    Q_OBJECT
public:
    explicit TFrmBaseRepCenterJYAnalyse(QWidget* parent = nullptr);
};
class TFrmBaseRepCenterVIP : public TFrmBaseRepCenter
{
    Q_OBJECT
public:
    explicit TFrmBaseRepCenterVIP(QWidget* parent = nullptr);
};

// Opens the bill of a result row that carries a bill number (BNo) in the checkout, for an
// operator with the table board's payment right; a row without one opens nothing.
void openReportBill(const core::GridRows& rows, int row, QWidget* owner);

} // namespace reports
