// The chart tab of the report pages and the fixed reports: bar, line or pie over the rows shown, its X and Y fields chosen from the grid dictionary's axis rows.
#pragma once
#include "core/logic/GridModel.h"
#include "reports/logic/ReportCentre.h"

#include <QWidget>

class QButtonGroup;
class QComboBox;
class QRadioButton;

class QChartView;
class QChart;

namespace reports {

class ReportChart : public QWidget
{
    Q_OBJECT
public:
    explicit ReportChart(QWidget* parent = nullptr);

    // The axis lists ("X轴内容", "Y轴内容"); the first of each is chosen.
    void setFields(const ChartFields& fields);
    // The rows the series take their labels and values from.
    void setRows(const core::GridRows& rows);
    void clear();

    QRadioButton* rbBar;     // 柱型图 (default)
    QRadioButton* rbLine;    // 线型图
    QRadioButton* rbPie;     // 饼型图
    QComboBox* cbX;
    QComboBox* cbY;
    QChartView* view;

    // What the active series shows: its kind and its (label, value) points.
    QString seriesKind() const;
    QList<std::pair<QString, double>> points() const { return m_points; }

private:
    void rebuild();

    QButtonGroup* m_kind;
    core::GridRows m_rows;
    QList<std::pair<QString, double>> m_points;
};

} // namespace reports
