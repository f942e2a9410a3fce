// "报表设计": the report definitions of S_Rep and their filter rows, edited in the window until saved, previewed as the runner runs them, with the layout of the result kept in the grid dictionary (layout in UFrmRepDesign.ui).
#pragma once
#include "core/screens/UBase.h"
#include "reports/logic/ReportDesign.h"
#include "reports/logic/ReportRunner.h"

#include <memory>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

namespace Ui {
class TFrmRepDesign;
}

namespace core {
class DataGrid;
}

namespace reports {

class ReportFilterPanel;
class ReportReader;

class TFrmRepDesign : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmRepDesign(QWidget* parent = nullptr);
    ~TFrmRepDesign() override;

    // The report list as held (deleted rows left out), the current report, its filter rows.
    const QList<DesignRow>& reportRows() const { return m_reports; }
    int currentReport() const;
    const QList<DesignRow>& filterRows() const { return m_filters; }
    // The filter preview controls of "查询内容" in creation order.
    QList<QWidget*> filterControls() const;
    // The grid dictionary key the preview result was shown under (empty: none shown).
    const QString& resultKey() const { return m_resultKey; }
    ReportReader* reader() const { return m_reader; }
    // Reads the report list again (after an import), dropping every edit not saved.
    void reloadReports();

    QTabWidget* pcMain;
    QLineEdit* edtClass;         // 归类 (过滤)
    QCheckBox* cbProce;          // 存储过程 (过滤)
    QPushButton* sbtFilter;      // 过滤
    core::DataGrid* dbgReports;
    QPushButton* sbtRepAdd;
    QPushButton* sbtRepDelete;
    QPushButton* sbtRepCancel;
    QList<QCheckBox*> cbVersions;   // iVer0, iVer2 ... iVer6
    QLineEdit* edtTag;
    QLineEdit* edtRID;
    QLineEdit* edtRName;
    QLineEdit* edtFrmName;
    QLineEdit* edtDate;
    QLineEdit* edtRClass;
    QCheckBox* cbIsProce;
    QPlainTextEdit* mmSQL0;
    QPlainTextEdit* mmWhere;
    QPlainTextEdit* mmOrder;
    QDateEdit* BeginDate;
    QDateEdit* EndDate;
    QToolButton* sbtPeriod;      // 时段
    QMenu* pmPeriod;
    QPushButton* sbtSaveWidth;   // 保存列宽
    QPushButton* sbtSave;        // 保存
    QPushButton* sbtColumns;     // 显示列
    QPushButton* sbtExecute;     // 执行报表
    core::DataGrid* dbgFilter;
    QPushButton* sbtFilterAdd;
    QPushButton* sbtFilterDelete;
    QPushButton* sbtFilterSave;     // 保存 (查询字段)
    QPushButton* sbtShowFilter;     // 显示查询内容
    QPushButton* sbtExecuteFilter;  // 执行查询报表
    QWidget* pnlFilterContent;      // 查询内容
    QTabWidget* pcResult;
    core::DataGrid* dbgResult;
    QPlainTextEdit* mmConditions;
    QPlainTextEdit* mmLog;          // 出错日志
    QPushButton* sbtHelp;
    QPushButton* sbtClose;
    QPushButton* sbtUpload;         // 上传表格字段
    QPushButton* sbtDownload;       // 下载表格字段
    QPushButton* sbtExport;         // 导出报表为文件
    QPushButton* sbtImport;         // 导入报表为文件

public slots:
    void sbtFilterClick();
    void sbtRepAddClick();
    void sbtRepDeleteClick();
    void sbtRepCancelClick();
    void sbtSaveClick();
    void sbtFilterAddClick();
    void sbtFilterDeleteClick();
    void sbtFilterSaveClick();
    void sbtShowFilterClick();
    void sbtExecuteClick();
    void sbtExecuteFilterClick();
    void sbtColumnsClick();
    void sbtSaveWidthClick();
    void sbtUploadClick();
    void sbtDownloadClick();
    void sbtExportClick();
    void sbtImportClick();
    void choosePreset(DatePreset preset);

signals:
    // A preview's rows are shown.
    void previewShown();

protected:
    void FormShow() override;

private:
    void showReports(int current);
    void reportCurrentChanged();
    void showCurrentReport();
    void editChanged(const QString& column, const QVariant& value);
    void loadFilters();
    void showFilters();
    void filterEdited(const QModelIndex& from, const QModelIndex& to);
    QList<DesignRow> pendingReports() const;
    void SaveReportDefinition();
    void SaveFilterRows();
    void PreviewDefinition(const FilterWhere& filter);
    void closePreview();
    void logError(const QString& text);
    // The report's layout buttons act once the preview has run for this report.
    bool layoutReady() const;

    std::unique_ptr<Ui::TFrmRepDesign> ui;
    std::unique_ptr<ReportFilterPanel> m_panel;
    ReportReader* m_reader = nullptr;
    QList<DesignRow> m_reports;       // by the report grid's row as read
    QList<DesignRow> m_deletedReports;
    int m_current = -1;
    QList<DesignRow> m_filters;       // by the filter grid's row as read
    QList<DesignRow> m_deletedFilters;
    QString m_filterRid;              // the report code the filter rows were read for
    QString m_previewKey;             // the key of the preview running
    QString m_resultKey;
    bool m_filling = false;
    bool m_prepared = false;
};

} // namespace reports
