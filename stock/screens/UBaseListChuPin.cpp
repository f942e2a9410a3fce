// The dish list's own commands: the flag radios, "生成简拼" and its category editor.
#include "core/logic/CategoryTree.h"
#include "core/logic/Guard.h"
#include "core/logic/Rights.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/GridServices.h"
#include "core/screens/ShowMessage.h"
#include "stock/logic/Dishes.h"
#include "stock/screens/UBaseList.h"
#include "stock/screens/UBaseListChuPinTypeEdit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace stock {

using core::guarded;

TFrmBaseListChuPin::TFrmBaseListChuPin(QWidget* parent) : TFrmBaseList(kTagDishList, parent)
{
    QWidget* panel = extraPanel();
    for (const char* caption : {"全部", "不参与最低消费", "推介", "库存", "原料"}) {
        const QString text = QString::fromUtf8(caption);
        auto* r = new QRadioButton(text, panel);
        // The radio already has the panel as its parent, so the count includes it: with no other
        // radios there, "全部" becomes rbFilter1 and "原料" rbFilter5.
        r->setObjectName(QStringLiteral("rbFilter%1").arg(panel->findChildren<QRadioButton*>().size()));
        r->setChecked(text == QStringLiteral("全部"));
        panel->layout()->addWidget(r);
        connect(r, &QRadioButton::clicked, this, [this, text] { filterClick(text); });
    }
    connect(addExtraButton(QStringLiteral("btnJianPin"), QStringLiteral("生成简拼")), &QPushButton::clicked, this,
            &TFrmBaseListChuPin::btnJianPinClick);
}

void TFrmBaseListChuPin::FormShow()
{
    TFrmBaseList::FormShow();
    useGoodsFlag();
}

void TFrmBaseListChuPin::filterClick(const QString& caption)
{
    // The radios replace the tree's filter: "库存" shows every stock dish whatever the category.
    const QString column = dishFilterColumn(caption);
    // An empty column means the caption stands for no flag, so the predicate is cleared and no row
    // is held back.
    if (column.isEmpty()) {
        grid()->model()->setRowPredicate({});
        return;
    }
    // The predicate outlives this call, so it holds its own copy of the column name. A null flag
    // converts to 0 and hides its row.
    grid()->model()->setRowPredicate(
        [column](const core::GridModel& m, int row) { return m.value(row, column).toInt() == 1; });
}

void TFrmBaseListChuPin::btnJianPinClick()
{
    guarded([&] {
        core::CheckRight(8, rightsMask(), true);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The destructor puts the cursor back on every way out, also when the fill throws;
        // override cursors stack, so each set needs one restore.
        struct Restore
        {
            ~Restore() { QApplication::restoreOverrideCursor(); }
        } restore;
        fillDishPinyin(core::golPub().db(), [] { QApplication::processEvents(); });
        core::ShowMsg(QStringLiteral("1144"));
        // The current row's Aut_ID is read before the list reloads; without a current row an empty
        // key goes in.
        RefreshList(grid()->currentRow() >= 0 ? grid()->currentValue(QStringLiteral("Aut_ID")).toString() : QString());
    });
}

void TFrmBaseListChuPin::btnTypeAddClick()
{
    guarded([&] {
        TFrmBaseListChuPinTypeEdit dlg(QString(), this);
        dlg.exec();
        // The tree is refilled whatever exec returned, as continuous add may have written
        // categories before the dialog was closed by reject.
        core::FillTypeTree(tree(), QStringLiteral("B_ChuPinType"), QStringLiteral("ID"), QStringLiteral("TName"), true);
    });
}

void TFrmBaseListChuPin::btnTypeEditClick()
{
    guarded([&] {
        QTreeWidgetItem* item = tree()->currentItem();
        // Only a node whose text holds "[" is asked for its code; with no node chosen, or another
        // kind, no editor opens.
        if (!item || !item->text(0).contains(QLatin1Char('[')))
            return;
        TFrmBaseListChuPinTypeEdit dlg(core::nodeCode(item->text(0)), this);
        dlg.exec();
        core::FillTypeTree(tree(), QStringLiteral("B_ChuPinType"), QStringLiteral("ID"), QStringLiteral("TName"), true);
    });
}

} // namespace stock
