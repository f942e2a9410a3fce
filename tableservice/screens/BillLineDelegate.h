// How the lists of a bill's lines draw set meals: members on silver, a set meal's own line in dark grey.
#pragma once
#include <QStyledItemDelegate>

namespace tableservice {

// For a grid over core::GridModel whose rows carry B_TaoCanAut_ID (set on a set meal's
// member lines) and isTaoCan (the set meal's own line); other rows are drawn in black.
class BillLineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace tableservice
