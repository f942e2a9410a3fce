// Bill remarks and the reason memos of the privileged changes, by kind.
#pragma once
#include "core/screens/UBase.h"
#include "stock/screens/MasterGrid.h"

#include <memory>

class QTreeWidgetItem;

namespace Ui {
class TFrmBaseRemarkBill;
}

namespace stock {

class TFrmBaseRemarkBill : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseRemarkBill(QWidget* parent = nullptr);
    ~TFrmBaseRemarkBill() override;

    MasterGrid& remarks() { return *m_remarks; }
    MasterGrid& memos() { return *m_memos; }
    // The kind chosen in the tree; empty under "全部".
    QString memoKind() const { return m_kind; }

public slots:
    void sbtAddClick();
    void sbtSaveClick();
    void sbtDeleteClick();
    void sbtCancelClick();
    void tvKindClick(QTreeWidgetItem* item);

protected:
    void FormShow() override;

private:
    bool onMemoPage() const;
    void filterMemos();

    std::unique_ptr<Ui::TFrmBaseRemarkBill> ui;
    std::unique_ptr<MasterGrid> m_remarks, m_memos;
    QString m_kind;
    bool m_loaded = false;
};

} // namespace stock
