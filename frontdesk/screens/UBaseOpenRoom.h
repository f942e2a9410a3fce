// The touch front desk's opening form "开台": a free or reserved table opened, the open bill's guests and card changed, or a further party seated at the table; "开席" chooses the banquet's tables first.
#pragma once
#include "core/screens/UBase.h"
#include "tableservice/logic/OpenBill.h"
#include "tableservice/screens/TableScreens.h"

#include <memory>

class QLineEdit;

namespace core {
class TKeypad;
}

namespace frontdesk {

namespace Ui {
class TFrmBaseOpenRoom;
}

// Registered as kPosOpenScreen and handed the board's table, bill, shared flag and mode
// (the table's state; 3 is a reservation's arrival). The number of a new bill is drawn when
// the visit is handed over. Layout in UBaseOpenRoom.ui: edtR_ID, edtX_ID (a double click
// opens the touch keyboard), edtMNum, vlC_Name with sbtSName "姓", the keypad in
// pnlKeypad, sbtBack "←", sbtSwitch "切换", the reservation list grdOrder, and the keys
// sbtOpen "开台", bsSkinSpeedButton1 "开席", sbtExit "退出".
class TFrmBaseOpenRoom : public core::TFrmBase, public tableservice::TableVisitScreen
{
    Q_OBJECT
public:
    explicit TFrmBaseOpenRoom(QWidget* parent = nullptr);
    ~TFrmBaseOpenRoom() override;

    void setVisit(const tableservice::TableVisit& visit) override;
    QString resultBillNo() const override { return m_resultBNo; }

    const tableservice::OpenBillDraft& draft() const { return m_draft; }
    core::TKeypad* keypad() const { return m_pad; }

public slots:
    void sbtOpenClick();
    void bsSkinSpeedButton1Click();
    void sbtSNameClick();
    void sbtSwitchClick();
    void sbtBackClick();
    void edtX_IDDblClick();

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    tableservice::OpenBillOptions options() const;
    void showDraft();
    void readFields();
    void save();
    void typeKey(const QString& text);

    std::unique_ptr<Ui::TFrmBaseOpenRoom> ui;
    core::TKeypad* m_pad = nullptr;
    QLineEdit* m_field = nullptr;   // the field the keypad types into
    tableservice::TableVisit m_visit;
    tableservice::OpenBillDraft m_draft;
    QString m_resultBNo;
};

} // namespace frontdesk
