// Mesaro's kitchen notice "知会厨部": bill lines put on a notice list, item notes and a bill note built from note buttons, sent to the kitchen in one go.
#pragma once
#include "core/screens/UBase.h"
#include "frontdesk/logic/NoticeList.h"
#include "tableservice/logic/TableBill.h"
#include "tableservice/screens/TableScreens.h"

#include <QDateTime>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace core {
class DataGrid;
}

namespace frontdesk {

namespace Ui {
class TFrmBaseZhiHuiCB;
}

class TButtonPanel;

// Opened modally under kPosNotifyScreen by the touch board's and the follow-up's "知会厨部"
// with the table and the bill number. Nothing is written before "发出知会", which sends in
// one transaction and closes; "退出" closes without writing. The widgets carry the names of
// the form (UBaseZhiHuiCB.ui): gbMaster with edtR_ID, edtX_ID, edtRemark (read-only) and
// edtMRemark (the bill note); grdDetail (the bill's lines less the listed ones) with
// bsSkinSpeedButton10 "选定", bsSkinSpeedButton11 "删除", bsSkinSpeedButton6 "删除出品" and the
// line arrows bsSkinSpeedButton8 (next) and bsSkinSpeedButton9 (previous); grdNotice (the
// notice list, its 新品注 column editable); sbtOpen "单注", bsSkinSpeedButton2 "品注",
// bsSkinSpeedButton4 "取消单注", bsSkinSpeedButton5 "取消品注"; on splNotes the left note panel
// pnlNoteKinds (bill notes or cooking-way categories, held scroll keys bsSkinSpeedButton7 and
// bsSkinSpeedButton12) and the right one pnlCookingWays (bsSkinSpeedButton3, sbtCollect);
// bsSkinSpeedButton1 "发出知会", sbtQuit "退出"; the status bar lblOperator, lblClock,
// lblCompany.
class TFrmBaseZhiHuiCB : public core::TFrmBase, public tableservice::TableVisitScreen
{
    Q_OBJECT
public:
    // What the left note panel holds.
    enum class NoteKinds { BillRemarks, CookingTypes };

    explicit TFrmBaseZhiHuiCB(QWidget* parent = nullptr);
    ~TFrmBaseZhiHuiCB() override;

    void setVisit(const tableservice::TableVisit& visit) override;

    void LoadNoticeBill();
    void BuildBillRemarkButtons();
    void BuildCookingTypeButtons();
    // 0: the ways of every category.
    void BuildCookingWayButtons(qint64 category);
    void AddBillRemark(const QString& caption);
    void AddCookingWay(const QString& caption);

    TButtonPanel* noteKindPanel() const;
    TButtonPanel* cookingWayPanel() const;
    NoteKinds noteKinds() const { return m_kinds; }
    core::DataGrid* billGrid() const;
    core::DataGrid* noticeGrid() const;
    // The notice list as the send takes it, in the bill's order.
    const QList<tableservice::NoticeLine>& listed() const { return m_listed; }
    QString billNote() const;

    // The clock's time (tests fix it).
    std::function<QDateTime()> now;

public slots:
    void bsSkinSpeedButton10Click();
    void bsSkinSpeedButton11Click();
    void bsSkinSpeedButton6Click();
    void bsSkinSpeedButton4Click();
    void bsSkinSpeedButton5Click();
    void bsSkinSpeedButton8Click();
    void bsSkinSpeedButton9Click();
    void bsSkinSpeedButton1Click();
    void sbtQuitClick();
    void Timer1Timer();

protected:
    void FormShow() override;
    void changeEvent(QEvent* e) override;
    void done(int r) override;

private:
    void FormActivate();
    void showLists();
    // The current line of the notice list (its place in m_listed), or -1 when it is empty.
    int currentListed() const;
    void colourNotePanel(TButtonPanel* panel);
    void moveLine(int step);

    std::unique_ptr<Ui::TFrmBaseZhiHuiCB> ui;
    tableservice::TableVisit m_visit;
    std::optional<tableservice::NoticeBill> m_bill;
    NoticeFilter m_filter;
    QList<tableservice::NoticeLine> m_listed;
    NoteKinds m_kinds = NoteKinds::BillRemarks;
    QTimer Timer1;          // the status bar's clock, every second
    bool m_shown = false;
};

} // namespace frontdesk
