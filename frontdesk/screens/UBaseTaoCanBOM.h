// The set-meal composition dialog "套餐出品选择": which dishes of a set meal go to the kitchen, handed back only when their portions make the set meal's number.
#pragma once
#include "core/logic/Db.h"
#include "tableservice/logic/SetMealChoice.h"

#include "core/screens/UBase.h"

#include <memory>
#include <optional>

class QLineEdit;
class QTabBar;

namespace core {
class DataGrid;
}

namespace frontdesk {

namespace Ui {
class TFrmBaseTaoCanBOM;
}

// Layout in UBaseTaoCanBOM.ui. "套餐信息" (edtTID, edtTName, edtTPrice, edtCPAmount), "可选出品" (tabGroup: "全部" and
// the group names; grdAvailable), "已选出品" (grdChosen) and the keys sbtChoose "选定",
// sbtDelete "删除", sbtAmount "数量", sbtOrder "下单", sbtExit "退出", sbtUp, sbtDown.
// Enter or a double click chooses in grdAvailable and removes in grdChosen. A set meal whose
// components make its number together confirms by itself 200 ms after it shows.
class TFrmBaseTaoCanBOM : public core::TFrmBase
{
    Q_OBJECT
public:
    // `T_ID`: the set meal's code. An unknown code is told at once, and the dialog closes
    // unconfirmed as soon as it shows.
    TFrmBaseTaoCanBOM(core::Db& db, const QString& T_ID, QWidget* parent = nullptr);
    ~TFrmBaseTaoCanBOM() override;

    // True only after a successful "下单".
    bool confirmed() const { return m_confirmed; }
    // The set meal (Aut_ID, T_ID, TName, TPrice, CPAmount ...) and the chosen component rows
    // of B_TaoCanBOM in their order, each with the portions chosen in Amount: what
    // tableservice::DishOrder::addSetMeal takes.
    core::Row setMeal() const;
    core::Rows chosen() const;

    core::DataGrid* availableGrid() const { return m_available; }
    core::DataGrid* chosenGrid() const { return m_chosen; }
    QTabBar* groupTabs() const { return m_tabs; }

public slots:
    void sbtChooseClick();
    void sbtDeleteClick();
    void sbtAmountClick();
    void sbtOrderClick();
    void moveRow(int step);

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::unique_ptr<Ui::TFrmBaseTaoCanBOM> ui;
    void redraw();
    void confirmItself();

    std::optional<tableservice::SetMealChoice> m_choice;
    bool m_confirmed = false;
    bool m_shown = false;
    QTabBar* m_tabs = nullptr;
    core::DataGrid* m_available = nullptr;
    core::DataGrid* m_chosen = nullptr;
};

} // namespace frontdesk
