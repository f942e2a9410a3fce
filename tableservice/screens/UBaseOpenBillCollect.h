// "单据核查": the bills opened in a time window with their outcome, corrected here by walk-out, void or re-open, and opened in the checkout (layout in UBaseOpenBillCollect.ui).
#pragma once
#include "core/logic/Db.h"
#include "core/screens/UBase.h"
#include "tableservice/logic/BillCheck.h"

#include <memory>

class QMenu;

namespace core {
class DataGrid;
}
namespace Ui {
class TFrmBaseOpenBillCollect;
}

namespace tableservice {

// The bill check's function tag.
inline constexpr int kTagBillCheck = 6106;

// The list loads when the screen shows and on "刷新获取数据"; "内容查询" filters the loaded
// list, and a correction reloads it under the same filter. A child window of the frame,
// shown maximised; whenever it becomes active the report navigator is hidden.
class TFrmBaseOpenBillCollect : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseOpenBillCollect(QWidget* parent = nullptr);
    ~TFrmBaseOpenBillCollect() override;

    core::DataGrid* grid() const;
    QMenu* shiftMenu() const { return m_shiftMenu; }
    // The bill of the grid's current row, or null on an empty list.
    const core::Row* currentBill() const;

public slots:
    void btnRefreshClick();
    void btnQueryClick();
    void btnDetailClick();
    void btnWalkOutClick();
    void btnReopenClick();
    void btnVoidClick();
    void shiftChosen(qint64 key);

protected:
    void FormShow() override;
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadBills();
    void showBills();
    void giveFirstLayout();
    void correct(BillCorrection kind);
    BillCheckFilter typedFilter() const;

    std::unique_ptr<Ui::TFrmBaseOpenBillCollect> ui;
    QMenu* m_shiftMenu = nullptr;
    core::Rows m_loaded;
    core::Rows m_shown;
    bool m_filtered = false;
};

} // namespace tableservice
