// The table bill's line editor "已点出品": unit, quantity, price, cooking way, type, salesperson and note of one line, with gifts and returns approved by a manager (layout in UBaseXFPosChuPin.ui).
#pragma once
#include "tableservice/logic/TableBill.h"

#include <QDialog>
#include <memory>
#include <optional>

namespace Ui {
class TFrmBaseXFPosChuPin;
}

namespace tableservice {

// Loads the line of `lineId`; "保存" writes it in one go and closes, "关闭" and Esc discard
// every change. Choosing "赠单" or "退单" in cbxTypeName asks a manager's approval
// (TFrmBaseSelTSMemo with the gift or return kind) and then the new given or returned
// quantity ("赠送数量" / "退菜数量", at most what the other kinds leave); refused or left
// empty, the type goes back. The gift or return is made when the editor saves, through the
// bill line changes (bill log, kitchen slips of a return); a return is a returned quantity,
// never a line of −1. "点单" drops a gift or return chosen in this visit.
class TFrmBaseXFPosChuPin : public QDialog
{
    Q_OBJECT
public:
    TFrmBaseXFPosChuPin(qint64 lineId, QWidget* parent = nullptr);
    ~TFrmBaseXFPosChuPin() override;

    bool saved() const { return m_saved; }
    const std::optional<PendingGrant>& pendingGrant() const { return m_grant; }

public slots:
    void btnSaveClick();
    void unitChosen();
    void typeChosen();
    void wayChosen();
    void recompute();

private:
    LineEdit edit() const;
    // The line's quantities as they stand with the editor's quantity and chosen grant.
    ChangedLine current() const;

    std::unique_ptr<Ui::TFrmBaseXFPosChuPin> ui;
    qint64 m_lineId = 0;
    core::Row m_line;
    core::Rows m_ways;
    LineEdit m_shown;          // the line as the editor opened it: the save writes what differs
    core::Money m_wayFee;      // the fee per portion of the chosen way
    std::optional<PendingGrant> m_grant;
    QString m_type;            // the type shown before the current choice
    bool m_loading = false;
    bool m_saved = false;
};

} // namespace tableservice
