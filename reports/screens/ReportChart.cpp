/*
 * Turns a set of result rows into a bar, line or pie chart. The field lists, the rows and the kind
 * buttons are set independently, and each change ends in rebuild(), which reads the current
 * choices, refills m_points from m_rows and puts a whole new QChart into the view. The stored
 * points therefore match what is drawn. Until both chosen fields are found in the rows, the chart
 * stays empty.
 */
#include "reports/screens/ReportChart.h"

#include "core/logic/Money.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPieSeries>
#include <QRadioButton>
#include <QValueAxis>
#include <QVBoxLayout>

namespace reports {

namespace {

// Matches names without regard to case. A result of -1, for a field the rows lack or an empty axis
// list, makes rebuild() draw no points.
int fieldIndex(const core::GridRows& rows, const QString& field)
{
    for (int i = 0; i < rows.fields.size(); ++i)
        if (rows.fields[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A null or unreadable cell counts as 0, so its row keeps its label and place on the chart instead
// of dropping out. Values that aren't Money already are parsed from their trimmed text.
double numberOf(const QVariant& v)
{
    if (v.isNull())
        return 0;
    if (v.metaType() == QMetaType::fromType<core::Money>())
        return v.value<core::Money>().toDouble();
    core::Money m;
    return core::Money::tryParse(v.toString().trimmed(), &m) ? m.toDouble() : 0;
}

} // namespace

ReportChart::ReportChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ReportChart"));
    auto* box = new QGroupBox(QStringLiteral("图形类型"), this);
    box->setObjectName(QStringLiteral("rgChartKind"));
    rbBar = new QRadioButton(QStringLiteral("柱型图"), box);
    rbBar->setObjectName(QStringLiteral("rbBar"));
    rbLine = new QRadioButton(QStringLiteral("线型图"), box);
    rbLine->setObjectName(QStringLiteral("rbLine"));
    rbPie = new QRadioButton(QStringLiteral("饼型图"), box);
    rbPie->setObjectName(QStringLiteral("rbPie"));
    // Checked before buttonToggled is connected; otherwise rebuild() would run while the combo
    // boxes and the view don't exist yet.
    rbBar->setChecked(true);
    m_kind = new QButtonGroup(this);
    m_kind->addButton(rbBar);
    m_kind->addButton(rbLine);
    m_kind->addButton(rbPie);
    auto* kindLayout = new QHBoxLayout(box);
    kindLayout->addWidget(rbBar);
    kindLayout->addWidget(rbLine);
    kindLayout->addWidget(rbPie);

    cbX = new QComboBox(this);
    cbX->setObjectName(QStringLiteral("cbX"));
    cbY = new QComboBox(this);
    cbY->setObjectName(QStringLiteral("cbY"));
    view = new QChartView(this);
    view->setObjectName(QStringLiteral("ChartView"));
    view->setRenderHint(QPainter::Antialiasing);

    auto* top = new QHBoxLayout;
    top->addWidget(box);
    top->addWidget(new QLabel(QStringLiteral("X轴内容"), this));
    top->addWidget(cbX);
    top->addWidget(new QLabel(QStringLiteral("Y轴内容"), this));
    top->addWidget(cbY);
    top->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(view, 1);

    // A switch of kind toggles two buttons, one off and one on; reacting only to the one turned on
    // gives a single rebuild.
    connect(m_kind, &QButtonGroup::buttonToggled, this, [this](QAbstractButton*, bool on) {
        if (on)
            rebuild();
    });
    connect(cbX, &QComboBox::currentIndexChanged, this, [this] { rebuild(); });
    connect(cbY, &QComboBox::currentIndexChanged, this, [this] { rebuild(); });
}

void ReportChart::setFields(const ChartFields& fields)
{
    // Clearing a box and adding its first item both change its current index. With signals
    // blocked, those changes don't rebuild the chart from half-filled lists, and the one call at
    // the end does the work.
    const QSignalBlocker bx(cbX), by(cbY);
    cbX->clear();
    cbY->clear();
    for (const ChartField& f : fields.x)
        cbX->addItem(f.caption, f.field);
    for (const ChartField& f : fields.y)
        cbY->addItem(f.caption, f.field);
    rebuild();
}

void ReportChart::setRows(const core::GridRows& rows)
{
    m_rows = rows;
    rebuild();
}

// Drops the rows but keeps the axis lists and their choice, so the next setRows() draws with the
// same fields.
void ReportChart::clear()
{
    m_rows = core::GridRows();
    rebuild();
}

QString ReportChart::seriesKind() const
{
    return rbPie->isChecked() ? QStringLiteral("pie") : rbLine->isChecked() ? QStringLiteral("line") : QStringLiteral("bar");
}

void ReportChart::rebuild()
{
    m_points.clear();
    const int xc = fieldIndex(m_rows, cbX->currentData().toString());
    const int yc = fieldIndex(m_rows, cbY->currentData().toString());
    auto* chart = new QChart;
    chart->legend()->setVisible(rbPie->isChecked());
    if (xc >= 0 && yc >= 0) {
        // Cells lie row after row in one flat list, so with 5 fields the cell at row 2, column 3
        // is at 2 * 5 + 3 = 13.
        const int w = m_rows.fields.size();
        for (int r = 0; r < m_rows.rows; ++r)
            m_points.append({m_rows.cells[r * w + xc].toString(), numberOf(m_rows.cells[r * w + yc])});
    }
    if (!m_points.isEmpty()) {
        QStringList labels;
        for (const auto& p : m_points)
            labels << p.first;
        if (rbPie->isChecked()) {
            auto* pie = new QPieSeries;
            for (const auto& [label, value] : m_points)
                pie->append(label, value);
            chart->addSeries(pie);
        } else {
            auto* axisX = new QBarCategoryAxis;
            axisX->append(labels);
            auto* axisY = new QValueAxis;
            chart->addAxis(axisX, Qt::AlignBottom);
            chart->addAxis(axisY, Qt::AlignLeft);
            // Starting both bounds at 0 keeps the zero line in view: values 20 and 50 give 0 to
            // 50, and -5 and 30 give -5 to 30. When all values are 0 the bounds coincide, and the
            // range becomes 0 to 1 so the axis has a height.
            double lo = 0, hi = 0;
            for (const auto& p : m_points) {
                lo = qMin(lo, p.second);
                hi = qMax(hi, p.second);
            }
            axisY->setRange(lo, hi == lo ? lo + 1 : hi);
            if (rbBar->isChecked()) {
                auto* set = new QBarSet(cbY->currentText());
                for (const auto& p : m_points)
                    *set << p.second;
                auto* bars = new QBarSeries;
                bars->append(set);
                // The series must be in the chart before its axes are attached, since Qt refuses
                // to attach an axis to a series without a chart.
                chart->addSeries(bars);
                bars->attachAxis(axisX);
                bars->attachAxis(axisY);
            } else {
                auto* line = new QLineSeries;
                // The point's index serves as its x value, because a category axis centres its
                // first label on 0, the next on 1 and so on.
                for (int i = 0; i < m_points.size(); ++i)
                    line->append(i, m_points[i].second);
                chart->addSeries(line);
                line->attachAxis(axisX);
                line->attachAxis(axisY);
            }
        }
    }
    // setChart() gives the view ownership of the new chart and releases the old one, so the old
    // pointer is taken first and deleted only after the swap.
    QChart* old = view->chart();
    view->setChart(chart);
    delete old;
}

} // namespace reports
