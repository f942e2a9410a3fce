#include "tableservice/screens/FollowUpLines.h"

#include "core/logic/Money.h"
#include "core/screens/DataGrid.h"

#include <iterator>

namespace tableservice {

namespace {

struct LineColumn
{
    const char* field;
    const char* title;
    core::ColumnFormat format;
};

using F = core::ColumnFormat;

// The shown columns in their order; the keys after them are hidden.
const LineColumn kLineColumns[] = {
    {"No", "序号", F::Text},           {"C_ID", "编号", F::Text},          {"C_Name", "出品名称", F::Text},
    {"Unit", "单位", F::Text},         {"SPrice", "单价", F::Money},       {"JPrice", "加工费", F::Money},
    {"AddPrice", "另加", F::Money},    {"Amount", "下单", F::Quantity},    {"SongAmount", "送", F::Quantity},
    {"TuiAmount", "退", F::Quantity},  {"FeiAmount", "废", F::Quantity},   {"ChuPinAmount", "出品", F::Quantity},
    {"NoCPAmount", "未出", F::Quantity}, {"TypeName", "类别", F::Text},    {"XDate", "下单时间", F::DateTime},
    {"JGWay", "原品注", F::Text},      {"Remark", "新品注", F::Text},      {"Operator", "下单人", F::Text},
    {"isPrint", "厨打", F::Check},     {"isTaoCan", "套餐", F::Check},     {"Remark1", "备注", F::Text},
};
const LineColumn kOutputColumn = {"isChuPin", "出品", F::Check};
const char* const kHiddenColumns[] = {"Aut_ID", "B_TaoCanAut_ID", "isPrice"};

QVariant shownValue(const core::Row& line, const QString& field, core::ColumnFormat format)
{
    const QVariant v = line.value(field);
    switch (format) {
    case F::Money:
    case F::Quantity:
        return core::Money::fromVariant(v).toDouble();
    case F::DateTime:
        return line.dateTime(field);
    case F::Check:
        return line.flag(field) ? 1 : 0;
    default:
        return v;
    }
}

} // namespace

void showFollowUpLines(core::DataGrid* grid, const core::Rows& lines, bool withOutputFlag)
{
    QList<LineColumn> shown(std::begin(kLineColumns), std::end(kLineColumns));
    if (withOutputFlag)
        shown << kOutputColumn;
    QStringList fields;
    for (const LineColumn& c : shown)
        fields << QString::fromLatin1(c.field);
    for (const char* f : kHiddenColumns)
        fields << QString::fromLatin1(f);
    QList<QVariantList> rows;
    for (const core::Row& line : lines) {
        QVariantList v;
        for (const LineColumn& c : shown)
            v << shownValue(line, QString::fromLatin1(c.field), c.format);
        for (const char* f : kHiddenColumns)
            v << line.value(QString::fromLatin1(f));
        rows << v;
    }
    const bool first = grid->model()->columnCount() == 0;
    grid->setRows(fields, rows);
    if (!first)
        return;
    QList<core::GridColumnState> cols = grid->columnStates();
    for (int i = 0; i < cols.size(); ++i) {
        if (i < shown.size()) {
            cols[i].title = QString::fromUtf8(shown[i].title);
            cols[i].format = cols[i].baseFormat = shown[i].format;
        } else {
            cols[i].visible = false;
        }
    }
    grid->setColumnStates(cols);
}

} // namespace tableservice
