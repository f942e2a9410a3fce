// Mesaro's follow-up "跟单": changes to an open table bill after it was ordered, each written and logged at once, on the touch keypad (layout in UBasePosBillGenDan.ui).
#pragma once
#include "core/logic/Db.h"
#include "core/screens/UBase.h"
#include "tableservice/screens/TableScreens.h"

#include <QDateTime>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace core {
class DataGrid;
}

namespace tableservice {
enum class LineGrant;
struct ChangedLine;
class FollowUpLineList;
}

namespace frontdesk {

namespace Ui {
class TFrmBasePosBillGenDan;
}

// Opened by the touch board's "跟单" under kPosFollowUpScreen for a table whose bill is ordered
// or served. The widgets carry the names of the form: gbMaster with the header's edt<field>
// (R_ID, R_Name, X_Date, BNo, XFTotal, ZDXFMoney, RoomTotal, Pay, ServerMoney, TeaMoney,
// JGMoney, Total, X_ID, MNum), grdDetail with the lines, the keys of the bill (sbtGuests "人数",
// sbtCard "改卡号", sbtAdd "加单", sbtNotify "知会厨部", sbtMove "转台") and of the current line
// (sbtPrice "改价", sbtAmount "改数量", sbtGift "赠菜", sbtReturn "退菜", sbtVoid "作废",
// sbtKitchen "安排厨房打印", shown only for a line held back from the kitchen), sbtUp and sbtDown
// (and the arrow keys) moving the current line, sbtExit "退出", and the status line
// lblOperator, lblClock, lblCompany. Values come from the table-service soft keypad (a grant's
// limit as its maximum); gifts, returns, voids and surcharges ask the privilege dialog first.
// Every change compares the line with what the list showed and reloads when another station
// changed it; the bill is read again after each sub-screen, and the screen closes itself when
// a move leaves no line on the bill.
class TFrmBasePosBillGenDan : public core::TFrmBase, public tableservice::TableVisitScreen
{
    Q_OBJECT
public:
    explicit TFrmBasePosBillGenDan(QWidget* parent = nullptr);
    ~TFrmBasePosBillGenDan() override;

    void setVisit(const tableservice::TableVisit& visit) override;

    core::DataGrid* grdDetail() const;
    const core::Rows& lines() const;
    // The table the bill stands at now (a whole-bill move changes it).
    QString tableCode() const { return m_visit.R_ID; }
    // The current line's key; 0 when the bill has no lines.
    qint64 currentLineId() const;
    void selectLine(qint64 lineId);

    // The clock's time (tests fix it).
    std::function<QDateTime()> now;

public slots:
    void sbtGuestsClick();
    void sbtCardClick();
    void sbtPriceClick();
    void sbtAmountClick();
    void sbtGiftClick();
    void sbtReturnClick();
    void sbtVoidClick();
    void sbtAddClick();
    void sbtNotifyClick();
    void sbtMoveClick();
    void sbtKitchenClick();
    void sbtUpClick();
    void sbtDownClick();
    void ClockTimer();

protected:
    void FormShow() override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void loadBill();
    void loadLines();
    void showCurrentLine();
    void stepLine(int by);
    const core::Row* currentLine() const;
    tableservice::TableVisit visitOfBill() const;
    // The table-service keypad; `maximum` empty: any value. Empty when nothing was typed.
    QString typeNumber(const QString& maximum = {});
    // The privilege dialog of `kind`; nullopt when it was not approved or gave no text.
    std::optional<QString> approve(int kind);
    // Runs a change that answers whether it wrote; the bill is read again after a write,
    // and also when another station changed what the screen showed (then the refusal is told).
    void change(const std::function<bool()>& write);
    // A change of the bill's `field` typed on the keypad, compared with the header as shown.
    using BillRoutine = bool (*)(core::Db& db, const QString& operatorName, qint64 billKey, const QString& shown,
                                 const QString& typed);
    void changeOfBill(const QString& field, BillRoutine routine);
    // A change of a line as the list showed it, typed on the keypad.
    using LineRoutine = bool (*)(core::Db& db, const QString& operatorName, const tableservice::ChangedLine& shown,
                                 const QString& typed);
    void changeOfLine(const tableservice::ChangedLine& line, LineRoutine routine);
    void grantLine(tableservice::LineGrant kind);
    void runSubScreen(int tag);

    std::unique_ptr<Ui::TFrmBasePosBillGenDan> ui;
    tableservice::TableVisit m_visit;
    std::optional<core::Row> m_header;
    std::unique_ptr<tableservice::FollowUpLineList> m_list;
    QTimer m_clock;
};

} // namespace frontdesk
