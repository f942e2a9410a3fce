// "储值卡查询": one member's card, balance and stored-value journal, the recharge rules to read, and the member's PIN change.
#pragma once
#include "core/screens/UBase.h"
#include "core/logic/Db.h"

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace core {
class DataGrid;
}

namespace Ui {
class TFrmBaseVIPMoneyFind;
}

namespace stock {

class TFrmBaseVIPMoneyFind : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseVIPMoneyFind(QWidget* parent = nullptr);
    ~TFrmBaseVIPMoneyFind() override;

    QLabel* lblCardNo;
    QTabWidget* pgcMain;
    QPushButton* btnReadCard;
    QPushButton* btnEditPWD;
    QWidget* pnlFind;
    QLineEdit* edtFindCard;
    QPushButton* btnFind;
    QLineEdit* edtCardBalance;
    core::DataGrid* grdRules;
    core::DataGrid* grdHistory;
    QPushButton* btnExport;
    QPushButton* btnClose;

    const core::Rows& members() const { return m_members; }

public slots:
    void btnReadCardClick();
    void btnFindClick();
    void btnEditPWDClick();
    void btnExportClick();

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::TFrmBaseVIPMoneyFind> ui;
    // Shows the members found and the journal of the first; the PIN is changed only for a
    // member the card number names alone.
    void showMembers(const core::Rows& rows);
    void reloadMember();

    core::Rows m_members;
    bool m_opened = false;
};

} // namespace stock
