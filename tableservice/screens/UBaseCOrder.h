// The reservation form "预订登记": one reservation with its tables, pre-ordered dishes and banquet invitees (layout in UBaseCOrder.ui).
#pragma once
#include "core/logic/PrintData.h"
#include "core/screens/UBase.h"
#include "tableservice/logic/ReservationForm.h"
#include "tableservice/screens/TableScreens.h"

#include <memory>

class QAction;
class QMenu;

namespace Ui {
class TFrmBaseCOrder;
}

namespace tableservice {

// Opened through OpenReservation with a reservation number (empty: a new one). "新增(F2)"
// starts a new reservation, "保存(F4)" saves it in one transaction, "取消(F5)" drops the
// unsaved changes, "删除(F8)" deletes a reservation whose guests have not come and whose
// deposit is nil or refunded. "安排房号" adds tables with the table chooser at the arrival
// time, "选择菜品" dishes with the ordering screen in its reservation mode; the lists'
// popup item "删除" takes a row off. A finished or void reservation is shown read-only.
class TFrmBaseCOrder : public core::TFrmBase, public TableVisitScreen
{
    Q_OBJECT
public:
    explicit TFrmBaseCOrder(QWidget* parent = nullptr);
    ~TFrmBaseCOrder() override;

    void setVisit(const TableVisit& visit) override;

    const ReservationDraft& draft() const { return m_draft; }
    // Whether the header or a list holds changes not yet saved.
    bool unsaved() const;
    core::PrintData printData() const;

    QAction* actDelRoom = nullptr;
    QAction* actDelMenu = nullptr;
    QAction* actDelMan = nullptr;

public slots:
    void btnNewClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnDeleteClick();
    void btnRoomClick();
    void btnDishClick();
    void btnPrintClick();
    void btnSNameClick();
    void btnClientClick();
    void btnServerClick();
    void btnManAddClick();
    void btnManDelClick();
    void actDelRoomClick();
    void actDelMenuClick();
    void actDelManClick();
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    ReservationContext context() const;
    void showDraft();
    void showLists();
    ReservationHeader readHeader() const;
    void readFields();
    bool listHasFocus() const;

    std::unique_ptr<Ui::TFrmBaseCOrder> ui;
    QMenu* m_meals = nullptr;
    ReservationDraft m_draft;
    ReservationDraft m_loaded;       // as last loaded, made or saved ("取消(F5)" goes back to it)
    ReservationHeader m_shown;       // the header as last shown (for the unsaved test)
    bool m_listsChanged = false;
    bool m_filling = false;
};

} // namespace tableservice
