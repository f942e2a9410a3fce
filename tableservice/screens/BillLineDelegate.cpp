/*
 * Draws set meal lines through the style option of each cell: the base class fills it from the
 * model, then the row's two set meal fields override background and text colour.
 */
#include "tableservice/screens/BillLineDelegate.h"

#include "core/logic/GridModel.h"

namespace tableservice {

void BillLineDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    // Has to come first, since it would otherwise overwrite the colours set below.
    QStyledItemDelegate::initStyleOption(option, index);
    const auto* m = qobject_cast<const core::GridModel*>(index.model());
    // Over another model, a proxy included, the cell keeps the base style.
    if (!m)
        return;
    const int setKey = m->fieldIndex(QStringLiteral("B_TaoCanAut_ID"));
    const int header = m->fieldIndex(QStringLiteral("isTaoCan"));
    // Lines saved before ordinary lines stored no key carry 0 there: no set meal either.
    const QVariant key = setKey >= 0 ? m->value(index.row(), setKey) : QVariant();
    if (!key.isNull() && key.toLongLong() != 0)
        option->backgroundBrush = QColor(0xC0, 0xC0, 0xC0);
    const bool isHeader = header >= 0 && m->value(index.row(), header).toInt() != 0;
    option->palette.setColor(QPalette::Text, isHeader ? QColor(0x5B, 0x5B, 0x5B) : QColor(Qt::black));
}

} // namespace tableservice
