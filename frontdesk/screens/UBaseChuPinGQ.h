// Mesaro's sold-out list "出品沽清": the sold-out, limited and stopped dishes in one grid, and a dish picker by category whose keys mark a dish sold out with one touch.
#pragma once
#include "core/logic/Db.h"
#include "core/screens/UBase.h"
#include "frontdesk/logic/PosSettings.h"

#include <QDateTime>
#include <QTimer>
#include <functional>
#include <memory>

namespace core {
class DataGrid;
}

namespace frontdesk {

namespace Ui {
class TBaseChuPinGQ;
}

class TButtonPanel;
class TDishPanel;

// Opened modally by the touch board's "出品沽清" under kPosSoldOutScreen, with or without a
// table chosen; it changes only the dishes' sold-out marks (isGQ, GQTime), never their
// limits, sold quantities or stops. The widgets carry the names of the form
// (UBaseChuPinGQ.ui): the tabs bsSkinTabControl1 over the list grdList; the keys sbtJGWay
// "可售(来料)", sbtKW "清空沽清表", sbtClose "退出"; the picker's rows pnlType (top
// categories), pnlSub (sub-categories) and pnlDish, each with its two held scroll keys
// (bsSkinSpeedButton6/1, 7/11, 16/17); the status bar lblOperator, lblClock, lblCompany.
class TBaseChuPinGQ : public core::TFrmBase
{
    Q_OBJECT
public:
    // The tabs of the list, in their order.
    enum Tab { SoldOutTab = 0, LimitedTab = 1, StoppedTab = 2 };

    explicit TBaseChuPinGQ(QWidget* parent = nullptr);
    ~TBaseChuPinGQ() override;

    void BuildTypeButtons();
    void BuildSubTypeButtons(const QString& code);
    void BuildDishButtons(const QString& prefix);
    void MarkSoldOut(const QString& code);
    void RefreshSoldOutList();

    TButtonPanel* typeRow() const;
    TButtonPanel* subTypeRow() const;
    TDishPanel* dishArea() const;
    core::DataGrid* list() const;
    // The rows the list shows (as read, whatever the grid's order).
    const core::Rows& listed() const { return m_listed; }

    // The clock's time (tests fix it).
    std::function<QDateTime()> now;

public slots:
    void sbtJGWayClick();
    void sbtKWClick();
    void sbtCloseClick();
    void bsSkinTabControl1Change(int index);
    void bsSkinTabControl1MouseDown(int index);
    void Timer1Timer();

protected:
    void FormShow() override;
    void changeEvent(QEvent* e) override;
    void done(int r) override;

private:
    void FormActivate();
    core::Db& db() const;

    std::unique_ptr<Ui::TBaseChuPinGQ> ui;
    PosSettings m_settings;
    core::Rows m_listed;
    QTimer Timer1;          // the status bar's clock, every second
    bool m_shown = false;
};

} // namespace frontdesk
