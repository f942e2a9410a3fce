// Quillet's "营业汇总": the takings of a period as text, printed on the receipt printer through its template (layout in UBaseYJCollect.ui).
#pragma once
#include "core/screens/UBase.h"

#include <QDateTime>
#include <functional>
#include <memory>

namespace counter {

namespace Ui {
class TFrmBaseYJCollect;
}

// The period dtBegin/tmBegin to dtEnd/tmEnd opens as today, 00:00:00 to 23:59:59. btnQuery
// "查询" shows the summary in memSummary (group grpSummary "收银情况"), taking a field still
// being typed into as typed. btnPrint "打印" previews it through the template "PosYYCollect.rmf"
// of the program folder (stored back, so a missing one is made), nothing on an empty summary;
// the check box chkDesign "设计小票" opens that template in the designer on each click, for an
// administrator only. btnClose "关闭" closes.
class TFrmBaseYJCollect : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseYJCollect(QWidget* parent = nullptr);
    ~TFrmBaseYJCollect() override;

    // The workstation's clock, for the period's day and the query time; tests fix it.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

    QString summary() const;
    QString templatePath() const;

public slots:
    void btnQueryClick();
    void btnPrintClick();
    void chkDesignClick();
    void btnCloseClick();

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::TFrmBaseYJCollect> ui;
    bool m_opened = false;
};

} // namespace counter
