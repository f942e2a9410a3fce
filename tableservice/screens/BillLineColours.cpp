#include "tableservice/screens/BillLineColours.h"

namespace tableservice {

core::RowColours billLineColours(const core::GridModel& model, int row)
{
    core::RowColours c;
    const int setKey = model.fieldIndex(QStringLiteral("B_TaoCanAut_ID"));
    const int header = model.fieldIndex(QStringLiteral("isTaoCan"));
    if (setKey >= 0 && !model.value(row, setKey).isNull())
        c.background = QColor(0xC0, 0xC0, 0xC0);
    const bool isHeader = header >= 0 && model.value(row, header).toInt() != 0;
    c.text = isHeader ? QColor(0x5B, 0x5B, 0x5B) : QColor(Qt::black);
    return c;
}

void paintBillLines(core::DataGrid* grid)
{
    grid->setRowColours([grid](int row) { return billLineColours(*grid->model(), row); });
}

} // namespace tableservice
