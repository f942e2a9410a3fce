// "酒水寄放": guests' deposit accounts and the bottles deposited on them, with taking out and print (layout in UBaseFSCF.ui).
#pragma once
#include "core/logic/PrintData.h"
#include "core/screens/UBase.h"
#include "stock/logic/DrinksDeposit.h"

#include <memory>

class QAction;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QGroupBox;
class QTabWidget;

namespace Ui {
class TFrmBaseFSCF;
}

namespace core {
class DataGrid;
}

namespace stock {

inline constexpr int kTagDrinksDeposit = 6104;

// Accounts and items are edited in memory and written by their own "保存"; taking an item
// out is written at once. The account grid shows the loaded accounts the find keeps.
class TFrmBaseFSCF : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseFSCF(QWidget* parent = nullptr);
    ~TFrmBaseFSCF() override;

    QString masterDictName() const { return objectName() + QStringLiteral("Master"); }
    QString detailDictName() const { return objectName() + QStringLiteral("Detail"); }
    // The account on show (its values as edited); none without one.
    const DepositAccount* currentAccount() const;
    const DepositItem* currentItem() const;
    int shownAccounts() const { return int(m_shown.size()); }
    int shownItems() const { return int(m_items.size()); }
    bool accountsPending() const;
    bool itemsPending() const;
    core::PrintData printData() const;

    QGroupBox* gbFind;
    QLineEdit* edtFindName;
    QLineEdit* edtFindNo;
    QPushButton* sbtFind;
    core::DataGrid* gridMaster;
    core::DataGrid* gridDetail;
    QTabWidget* pcDetail;
    QLineEdit* edtJID;
    QLineEdit* edtJDate;
    QLineEdit* edtJMan;
    QLineEdit* edtTel;
    QLineEdit* edtOperator;
    QLineEdit* edtJMemo;
    QLineEdit* edtCFDate;
    QLineEdit* edtJSContent;
    QSpinBox* edtKDateNum;
    QLineEdit* edtCOperator;
    QLineEdit* edtStatus;
    QLineEdit* edtQZDate;
    QLineEdit* edtQOperator;
    QLineEdit* edtRemark;
    QPushButton* sbtAddM;
    QPushButton* sbtSaveM;
    QPushButton* sbtDelM;
    QPushButton* sbtCancelM;
    QPushButton* sbtAddD;
    QPushButton* sbtSaveD;
    QPushButton* sbtDelD;
    QPushButton* sbtCancelD;
    QPushButton* sbtTakeOut;
    QPushButton* sbtPrintDesign;
    QPushButton* sbtPrint;
    QPushButton* sbtClose;
    QAction* acPrint;   // Ctrl+P

public slots:
    void sbtFindClick();
    void sbtAddMClick();
    void sbtSaveMClick();
    void sbtDelMClick();
    void sbtCancelMClick();
    void sbtAddDClick();
    void sbtSaveDClick();
    void sbtDelDClick();
    void sbtCancelDClick();
    void sbtTakeOutClick();
    void sbtPrintDesignClick();
    void sbtPrintClick();

protected:
    void FormShow() override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <class T>
    struct Entry
    {
        T seen;          // as read (empty for an added row)
        T now;           // as edited
        bool added = false;
        bool changed = false;
    };

    void loadAccounts(qint64 keepAccount);
    void showAccounts(int selectIndex);
    void accountMoved();
    void showAccountFields();
    void loadItems(qint64 keepItem);
    void showItems(int selectRow);
    void showItemFields();
    int currentAccountIndex() const;   // into m_accounts, -1 for none
    int currentItemIndex() const;      // into m_items
    void editAccount(const std::function<void(DepositAccount&)>& change);
    void editItem(const std::function<void(DepositItem&)>& change);

    std::unique_ptr<Ui::TFrmBaseFSCF> ui;
    QList<Entry<DepositAccount>> m_accounts;
    QList<DepositAccount> m_deletedAccounts;
    QList<int> m_shown;                 // indices of m_accounts on show, in grid order
    QList<Entry<DepositItem>> m_items;  // the current account's
    QList<DepositItem> m_deletedItems;
    bool m_prepared = false;
    bool m_filling = false;             // fields being filled, not edited
};

} // namespace stock
