// "现金券管理": the cash voucher register: the list with its detail, single and batch creation,
// search and sort, the issue register, print and export (layout in UBaseTicket.ui).
#pragma once
#include "core/logic/PrintData.h"
#include "core/screens/UBase.h"
#include "tableservice/logic/Vouchers.h"

#include <QSet>
#include <memory>
#include <optional>

class QAction;
class QMenu;

namespace Ui {
class TFrmBaseTicket;
}

namespace core {
class DataGrid;
}

namespace tableservice {

// The function tag of the voucher register, also the folder of its print templates.
constexpr int kTagCashVouchers = 5103;

class TFrmBaseTicket : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseTicket(QWidget* parent = nullptr);
    ~TFrmBaseTicket() override;

    core::DataGrid* grdTicket() const;
    core::DataGrid* grdAvail() const;
    core::DataGrid* grdIssue() const;
    const TicketList& tickets() const { return m_list; }
    // The list entries the grid shows, in its row order.
    QList<int> shownRows() const { return m_shown; }
    // The datasets of this screen's prints: RMDSQuery, the vouchers as the list shows them.
    core::PrintData printData() const;

    QMenu* pmPrint;
    QAction* miPreview;
    QAction* miPrint;
    QMenu* pmExport;

public slots:
    void btnAddClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnDeleteClick();
    void btnBatchClick();
    void btnFindClick();
    void scopeClick(TicketScope scope);
    void sortBy(int column);
    void btnIssueAddClick();
    void btnIssueDelClick();
    void btnIssueClick();
    void sbtPrintClick();
    void miPrintClick();
    void exportClick(int kind);

protected:
    void FormShow() override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void done(int r) override;

private:
    void reloadList();
    void showList(int keepEntry = -1);
    void showDetail();
    void takeDetail();
    int currentEntry() const;
    void reloadIssueLists();
    void showIssueLists();
    bool mayDropChanges();

    std::unique_ptr<Ui::TFrmBaseTicket> ui;
    TicketList m_list;
    TicketScope m_scope = TicketScope::All;
    std::optional<TicketFilter> m_filter;
    QString m_sortField;
    bool m_ascending = true;
    QList<int> m_shown;
    QList<TicketRow> m_available;      // vouchers that may be handed out
    QList<qint64> m_selected;          // the issue list, in the order added
    bool m_filling = false;
    bool m_layoutApplied = false;
};

} // namespace tableservice
