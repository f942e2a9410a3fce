// The event log viewer "事件日志": lists, filters, deletes, prints and exports the event log (layout in UBaseSysLog.ui).
#pragma once
#include "core/logic/MenuDesigner.h"
#include "core/screens/UBase.h"

#include <memory>

class QAction;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace Ui {
class TFrmBaseSysLog;
}

namespace core {

class DataGrid;

class TFrmBaseSysLog : public TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseSysLog(QWidget* parent = nullptr);
    ~TFrmBaseSysLog() override;

    // The date fields stand blank at their minimum; a blank date does not filter.
    static QDate blankDate();
    LogFilter filter() const;

    QDateEdit* dtpFrom;
    QDateEdit* dtpTo;
    QLineEdit* edtOperator;
    QLineEdit* edtModule;
    QLineEdit* edtType;
    QPushButton* sbtFind;
    DataGrid* gridLog;
    QCheckBox* chkAll;           // "全部删除"
    QPushButton* sbtDelete;
    QToolButton* sbtPrint;       // the template screen; its menu: "预览", "打印"
    QToolButton* sbtExport;      // "导出EXCEL", "导出WORD", "导出网页", "导出文本"
    QPushButton* sbtClose;
    QMenu* pmPrint;
    QAction* miPreview;
    QAction* miPrint;            // Ctrl+P
    QMenu* pmExport;

public slots:
    void sbtFindClick();
    void sbtDeleteClick();
    void sbtPrintClick();
    void miPrintClick();
    void exportClick(int kind);

protected:
    void FormShow() override;

private:
    void load(const LogFilter& f);

    std::unique_ptr<Ui::TFrmBaseSysLog> ui;
    bool m_followsFrame = false;
};

} // namespace core
