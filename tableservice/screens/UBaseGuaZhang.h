// "挂账管理": the customers who owe on account, a customer's ledger for a period, repayments and adjustments, print and export (layout in UBaseGuaZhang.ui).
#pragma once
#include "core/logic/PrintData.h"
#include "core/screens/UBase.h"

#include <memory>

class QAction;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace Ui {
class TFrmBaseGuaZhang;
}

namespace core {
class DataGrid;
}

namespace tableservice {

inline constexpr int kTagOnAccount = 6103;

class TFrmBaseGuaZhang : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseGuaZhang(QWidget* parent = nullptr);
    ~TFrmBaseGuaZhang() override;

    const core::Rows& clients() const { return m_clients; }
    const core::Rows& ledger() const { return m_ledger; }
    int currentClient() const;        // row in clients(), -1 for none
    // The customers (current one first in the print's sense) and the ledger on show.
    core::PrintData printData() const;
    QString clientDictName() const { return objectName() + QStringLiteral("Client"); }
    QString ledgerDictName() const { return objectName() + QStringLiteral("Zhang"); }

    QTabWidget* pcFind;
    QLineEdit* edtName;
    QLineEdit* edtNo;
    QPushButton* sbtFindClient;
    QDateEdit* dtpFrom;
    QDateEdit* dtpTo;
    QPushButton* sbtFindZhang;
    QGroupBox* gbClient;
    core::DataGrid* gridClient;
    QGroupBox* pnlZhang;
    core::DataGrid* gridZhang;
    QPushButton* sbtHuikuan;
    QPushButton* sbtTiaoZheng;
    QPushButton* sbtDetail;
    QToolButton* sbtPrint;        // the template screen; its menu: "预览", "打印"
    QToolButton* sbtExport;
    QPushButton* sbtClose;
    QMenu* pmPrint;
    QAction* miPreview;
    QAction* miPrint;
    QMenu* pmExport;

public slots:
    void sbtFindClientClick();
    void loadLedger();
    void sbtHuikuanClick();
    void sbtTiaoZhengClick();
    void sbtDetailClick();
    void sbtPrintClick();
    void miPrintClick();
    void exportClick(int kind);

protected:
    void FormShow() override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadClients(qint64 keepClient);
    void movement(bool repayment);

    std::unique_ptr<Ui::TFrmBaseGuaZhang> ui;
    core::Rows m_clients;
    core::Rows m_ledger;
    bool m_prepared = false;
};

} // namespace tableservice
