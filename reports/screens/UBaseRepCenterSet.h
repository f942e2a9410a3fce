// "报表设置": the report tree's rows and each report's query-panel rows, edited and saved through their checks, and the trial of a report's SQL (layout in UBaseRepCenterSet.ui).
#pragma once
#include "core/screens/UBase.h"
#include "reports/logic/ReportSettings.h"

#include <memory>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace Ui {
class TFrmBaseRepCenterSet;
}

namespace core {
class DataGrid;
}

namespace reports {

class TFrmBaseRepCenterSet : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseRepCenterSet(QWidget* parent = nullptr);
    ~TFrmBaseRepCenterSet() override;

    const QList<ReportDef>& reportRows() const { return m_reports; }
    const QList<ReportQueryRow>& queryRows() const { return m_queries; }

    core::DataGrid* dbgRep;      // 报表列表
    QLineEdit* edtID;
    QLineEdit* edtTableName;
    QLineEdit* edtRName;
    QCheckBox* cbIsFrm;          // 外程序
    QPlainTextEdit* mmSQL;       // 报表SQL语句
    QLineEdit* edtMinXiType;     // 明细类别
    QLineEdit* edtMinXiKey;      // 明细字段
    QCheckBox* cbIsDate;         // 限制日期
    QLineEdit* edtDateField;     // 日期字段
    QLineEdit* edtGroupBy;       // group by
    QLineEdit* edtOrderBy;       // order by
    QPushButton* sbtRepAdd;
    QPushButton* sbtRepSave;
    QPushButton* sbtRepDelete;

    core::DataGrid* dbgQuery;    // 查询字段
    QSpinBox* edtSOrder;
    QSpinBox* edtControlType;
    QLineEdit* edtLName;
    QLineEdit* edtHint;
    QLineEdit* edtFTable;
    QLineEdit* edtFKey;
    QLineEdit* edtFList;
    QPushButton* sbtQueryAdd;
    QPushButton* sbtQuerySave;
    QPushButton* sbtQueryDelete;

    QPushButton* sbtExec;        // 执行SQL
    QPlainTextEdit* mmMessage;
    core::DataGrid* dbgTrial;

public slots:
    void sbtRepAddClick();
    void sbtRepSaveClick();
    void sbtRepDeleteClick();
    void sbtQueryAddClick();
    void sbtQuerySaveClick();
    void sbtQueryDeleteClick();
    void sbtExecClick();

protected:
    void FormShow() override;

private slots:
    void reportCurrentChanged();
    void queryCurrentChanged();

private:
    void loadReports(qint64 current);
    void loadQueries(qint64 current);
    ReportDef editedReport() const;
    ReportQueryRow editedQuery() const;
    QString currentReportId() const;

    std::unique_ptr<Ui::TFrmBaseRepCenterSet> ui;
    QList<ReportDef> m_reports;
    QList<ReportQueryRow> m_queries;
    qint64 m_reportKey = 0;      // 0: a new row being typed
    qint64 m_queryKey = 0;
    bool m_prepared = false;
};

} // namespace reports
