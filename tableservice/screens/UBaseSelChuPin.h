// The ordering screen "点菜": dishes, recommended dishes, daily specials and set meals into the cached order list of a table bill, saved in one go.
#pragma once
#include "core/screens/UBase.h"
#include "tableservice/logic/Ordering.h"
#include "tableservice/logic/SetMealChoice.h"
#include "tableservice/screens/TableScreens.h"

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace core {
class DataGrid;
}

namespace tableservice {

// The tabs tsChuPin (dishes, under tvType and edtFilter "过滤(F1)"), tsTJ " 推介菜",
// tsMRTJ "今日特价" and tsTaoCan "套餐列表" (set meals, their composition grdBOM and the
// chosen grdSel "已选出品"); "增加到点菜(F2)" or a double click adds from the active tab.
// The order list grdOrder with the panel under it edits the current line; "确定下单(F4)"
// saves and closes, "删除(F8)" deletes the current line, "关闭" and Esc close unsaved.
class TFrmBaseSelChuPin : public core::TFrmBase, public TableVisitScreen
{
    Q_OBJECT
public:
    explicit TFrmBaseSelChuPin(QWidget* parent = nullptr);
    ~TFrmBaseSelChuPin() override;

    void setVisit(const TableVisit& visit) override;
    // Reservation mode: collects lines and writes nothing; the reservation's tables and guests.
    void setReservation(int tables, int guests);

    bool saved() const { return m_saved; }
    const DishOrder* order() const { return m_order.get(); }
    core::DataGrid* dishGrid() const { return m_dishes; }
    core::DataGrid* orderGrid() const { return m_lines; }

public slots:
    void btnAddClick();
    void btnSaveClick();
    void btnDeleteClick();
    void btnMemoClick();
    void btnEmployeeClick();
    void btnByGuestsClick();
    void btnBanquetClick();
    void btnServeAtClick();
    void btnAddSelClick();
    void btnDelSelClick();
    void addDishCode(const QString& C_ID);

protected:
    void FormShow() override;
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;

private:
    OrderOptions options() const;
    void showDishes();
    void loadSetMeal();
    void redrawComposition();
    void showLines(int current = -1);
    void refreshLines();
    void showCurrentLine();
    void lineChanged();
    // Writes the quantity and price boxes into the line they show; true when one changed.
    bool commitPanel();
    // commitPanel through the guard; a refusal shows the line's stored values again.
    bool commitOrRestore();
    int currentLine() const;

    std::unique_ptr<DishOrder> m_order;
    TableVisit m_visit;
    bool m_reservation = false;
    int m_reservedTables = 0;
    int m_reservedGuests = 0;
    bool m_saved = false;
    bool m_filling = false;
    int m_panelRow = -1;            // the line the panel under the list shows
    qint64 m_bomMeal = 0;           // the set meal whose composition is shown
    std::optional<SetMealChoice> m_meal;

    QTreeWidget* m_tree = nullptr;
    QLineEdit* m_filter = nullptr;
    QTabWidget* m_tabs = nullptr;
    core::DataGrid* m_dishes = nullptr;
    core::DataGrid* m_recommended = nullptr;
    core::DataGrid* m_specials = nullptr;
    core::DataGrid* m_setMeals = nullptr;
    core::DataGrid* m_bomGrid = nullptr;
    core::DataGrid* m_selGrid = nullptr;
    core::DataGrid* m_lines = nullptr;
    QLabel* m_takerLabel = nullptr;
    QComboBox* m_taker = nullptr;
    QLabel* m_timeBox = nullptr;
    QComboBox* m_unit = nullptr;
    QComboBox* m_lineTaker = nullptr;
    QLineEdit* m_amount = nullptr;
    QLineEdit* m_price = nullptr;
    QPushButton* m_byGuests = nullptr;
    QPushButton* m_serveAt = nullptr;
};

} // namespace tableservice
