// The filter fields of a report on a panel: a label and a control per S_RepFilter row, and the condition the filled controls make; the runner's filter column and the designer's "查询内容" share it.
#pragma once
#include "core/logic/Db.h"
#include "reports/logic/ReportRunner.h"

#include <QList>

class QWidget;

namespace reports {

class ReportFilterPanel
{
public:
    // The controls go on `host`, placed by position.
    explicit ReportFilterPanel(QWidget* host);

    // Removes every control built before, then builds one per row, top to bottom: the label
    // right-aligned at 60, the control at 70 with the row's width and its field as hint. A
    // lookup or choice box reads its source now.
    void build(core::Db& db, const QList<ReportFilterDef>& filters);
    // The condition of the controls as the user left them (a date that is not one is refused).
    FilterWhere where() const;

    QList<QWidget*> controls() const { return m_controls; }
    const QList<ReportFilterDef>& filters() const { return m_filters; }
    bool isEmpty() const { return m_filters.isEmpty(); }

private:
    QWidget* m_host;
    QList<ReportFilterDef> m_filters;
    QList<QWidget*> m_controls;
    QList<QWidget*> m_labels;
};

} // namespace reports
