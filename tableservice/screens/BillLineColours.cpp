/*
 * Works out how a bill line of a set meal is coloured. The callback paintBillLines gives the grid
 * turns a row number into that row's fields, and these decide the colours in setMealLineColours.
 */
#include "tableservice/screens/BillLineColours.h"

namespace tableservice {

core::RowColours setMealLineColours(bool member, bool header)
{
    core::RowColours c;
    if (member)
        c.background = QColor(0xC0, 0xC0, 0xC0);
    // Background and text are chosen separately: a line that is both member and header gets dark
    // grey on silver.
    c.text = header ? QColor(0x5B, 0x5B, 0x5B) : QColor(Qt::black);
    return c;
}

core::RowColours billLineColours(const core::GridModel& model, int row)
{
    const int setKey = model.fieldIndex(QStringLiteral("B_TaoCanAut_ID"));
    const int header = model.fieldIndex(QStringLiteral("isTaoCan"));
    // Lines saved before ordinary lines stored no key carry 0 there: no set meal either.
    const QVariant key = setKey >= 0 ? model.value(row, setKey) : QVariant();
    // A column the model lacks has index -1 and counts as not set, so the row stays black.
    return setMealLineColours(!key.isNull() && key.toLongLong() != 0, header >= 0 && model.value(row, header).toInt() != 0);
}

void paintBillLines(core::DataGrid* grid)
{
    grid->setRowColours([grid](int row) { return billLineColours(*grid->model(), row); });
}

} // namespace tableservice
