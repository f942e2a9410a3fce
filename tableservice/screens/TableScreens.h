// The routines that open the table service's screens by function tag (opening, table bill, ordering, kitchen notice, follow-up, checkout, reservation), and the small routines that show something: the customer picker, the table card check and the meal-period menu.
#pragma once
#include "tableservice/logic/TableRoutines.h"

#include <QString>
#include <functional>

class QMenu;
class QWidget;

namespace tableservice {

// The tags under which the table service's screens are registered with the dispatcher's
// registry. The table bill and the reservation carry their own function tags; the others
// are reached only through these routines and carry tags of the board's family.
inline constexpr int kTagReceptionBoard = 3101;    // TFrmBaseRoom
inline constexpr int kTagTableBoard = 3102;        // TFrmBaseRoomPos
inline constexpr int kTagReservation = 31011;      // TFrmBaseCOrder
inline constexpr int kTagOpenTable = 31021;        // TFrmBaseOpenBill
inline constexpr int kTagOrderDishes = 31022;      // TFrmBaseSelChuPin
inline constexpr int kTagNotifyKitchen = 31023;    // TFrmBaseGHChuBu
inline constexpr int kTagTableBill = 31024;        // TFrmBaseXFPos
inline constexpr int kTagFollowUp = 31025;         // TFrmBaseMGenDan
inline constexpr int kTagCheckout = 31026;         // TFrmGath
inline constexpr int kTagMoveBill = 31027;         // TFrmBaseChangeRoom
inline constexpr int kTagMoveLines = 31028;        // TFrmBaseLinkRoom
inline constexpr int kTagLimitedSales = 3106;      // TFrmBaseXLSale
inline constexpr int kTagBusinessDay = 3108;       // TFrmBaseYYKS
inline constexpr int kTagKitchenOutput = 7101;     // TFrmBaseCBChuPin
inline constexpr int kTagDishRunner = 7102;        // TFrmBaseDLChuanCai

// What a routine hands to the screen it opens.
struct TableVisit
{
    QString R_ID;
    QString BNo;
    qint64 billKey = 0;        // Aut_ID of the bill (the ordering screen)
    bool shared = false;       // the opening: a further party's sub-bill at this table
    bool subBill = false;      // the table bill: the cell is a shared party ("搭台开卡" hidden)
    int mode = 0;              // the opening: 0 normal, 3 arrival of a reservation
    QString reservationNo;     // the reservation form (empty: a new reservation)
};

// A table-service screen opened by one of these routines implements this besides TFrmBase:
// it is handed the visit before it is shown modally, and tells afterwards what came of it.
class TableVisitScreen
{
public:
    virtual ~TableVisitScreen() = default;
    virtual void setVisit(const TableVisit& visit) = 0;
    // The bill the screen ended on (the opening: the new bill); empty keeps the given one.
    virtual QString resultBillNo() const { return {}; }
    // The table the bill or its moved lines ended on (the moves); empty when nothing moved.
    virtual QString resultTable() const { return {}; }
};

// Opens the screen registered under `tag` modally with `mask`, hands it the visit, and
// answers the screen's bill number (the given one when it has none). Nothing opens when no
// screen is registered for the tag; the answer is then the given number.
QString runVisitScreen(int tag, int mask, const TableVisit& visit, QWidget* parent = nullptr);

// The opening of a table (mode 0 or 3). Looks up the operator's rights for the opening's
// tag; none: message 1064 and nothing opens. Answers the new bill number after an opening,
// otherwise the number it was given.
QString OpenTableInfo(const QString& R_ID, const QString& BNo, bool shared, int mode, QWidget* parent = nullptr);
// The table bill with the operator's rights for its tag; none: message 1064.
void OpenRoomBill(const QString& R_ID, const QString& BNo, bool subBill, QWidget* parent = nullptr);
// A move screen (kTagMoveBill or kTagMoveLines) for the bill at R_ID, with the caller's
// mask. True when something moved; R_ID is then the table the bill or its lines went to.
// Nothing opens (false) when no screen is registered for the tag.
bool runMoveScreen(int tag, int mask, QString& R_ID, const QString& BNo, QWidget* parent = nullptr);
// The reservation form with `mask`, or with the operator's rights for its tag when the
// mask is 0; no rights: message 1064.
void OpenReservation(const QString& reservationNo, int mask, QWidget* parent = nullptr);

// The customer picker on a page (0 regular customers, 1 members, 2 groups). Answers the
// chosen key and fills the code and the name, or -1 when nothing was chosen.
qint64 SelectClient(int page, QString& code, QString& name, QWidget* parent = nullptr);

// True, after message 1095, when a bill already carries the table card number.
bool TableCardExists(const QString& cardNo);

// Adds one item per meal period of B_BC to the menu (caption B_Name, its key as the
// item's data); choosing one calls `chosen` with the period's key.
void FillShiftMenu(QMenu* menu, const std::function<void(qint64 key)>& chosen);

} // namespace tableservice
