// The repayment dialog "回款" and the adjustment dialog "调整" of the on-account ledger, and RepayDialog and AdjustDialog that open them (layouts in UBaseHuikuan.ui and UBaseTiaoZheng.ui).
#pragma once
#include "core/logic/PrintData.h"
#include "core/screens/UBase.h"
#include "tableservice/logic/OnAccount.h"

#include <memory>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace Ui {
class TFrmBaseHuikuan;
class TFrmBaseTiaoZheng;
}

namespace tableservice {

inline constexpr int kTagRepaymentSlip = 777;
inline constexpr int kTagAdjustmentSlip = 776;

// A new repayment (row -1) of a customer, or a stored one shown with its print. `mask` is
// the caller's rights mask, which the slip's template screen keeps. True when it saved.
bool RepayDialog(qint64 rowId, qint64 clientId, const QString& clientName, const QString& clientNo, int mask,
                 QWidget* parent = nullptr);
bool AdjustDialog(qint64 rowId, qint64 clientId, const QString& clientName, const QString& clientNo, int mask,
                  QWidget* parent = nullptr);

// What both dialogs share: the row shown, the saving and the slip's print.
class TFrmLedgerMovement : public core::TFrmBase
{
    Q_OBJECT
public:
    using core::TFrmBase::TFrmBase;

    // Row -1 starts a new movement for the customer; any other row is shown as stored.
    void prepare(qint64 rowId, qint64 clientId, const QString& clientName, const QString& clientNo);
    bool saved() const { return m_saved; }
    qint64 rowId() const { return m_rowId; }
    // The movement shown, as the slip reads it (RMDSQuery).
    core::PrintData printData() const;

    QPushButton* sbtSave = nullptr;
    QToolButton* sbtPrint = nullptr;    // the template screen; its menu: "预览", "打印"
    QPushButton* sbtClose = nullptr;
    QMenu* pmPrint = nullptr;
    QAction* miPreview = nullptr;
    QAction* miPrint = nullptr;

public slots:
    void sbtSaveClick();
    void sbtPrintClick();
    void miPrintClick();

protected:
    void setUpButtons();
    virtual QString kindCaption() const = 0;
    virtual void showNew(const QString& operatorName, const QDateTime& now) = 0;
    virtual void showStored(const core::Row& row) = 0;
    virtual LedgerMovement gathered() const = 0;
    // Reads the typed amounts into the movement, checks it and asks where the dialog asks;
    // throws on a refusal.
    virtual bool confirm(LedgerMovement& m) = 0;
    virtual LedgerSaved save(core::Db& db, const LedgerMovement& m, const LedgerContext& ctx) = 0;

    qint64 m_clientId = 0;
    QString m_clientNo;
    QString m_clientName;

private:
    void showRow(qint64 rowId);

    qint64 m_rowId = -1;
    bool m_saved = false;
};

class TFrmBaseHuikuan : public TFrmLedgerMovement
{
    Q_OBJECT
public:
    explicit TFrmBaseHuikuan(QWidget* parent = nullptr);
    ~TFrmBaseHuikuan() override;

    QLineEdit* edtBNo;
    QLineEdit* edtGDate;
    QLineEdit* edtOMoney;       // 回款金额
    QComboBox* cbWay;           // 收款方式
    QLineEdit* edtTicket;
    QLineEdit* edtTicketMoney;
    QLineEdit* edtGMan;         // 回款人
    QLineEdit* edtMemo;
    QLineEdit* edtOperator;

protected:
    QString kindCaption() const override;
    void showNew(const QString& operatorName, const QDateTime& now) override;
    void showStored(const core::Row& row) override;
    LedgerMovement gathered() const override;
    bool confirm(LedgerMovement& m) override;
    LedgerSaved save(core::Db& db, const LedgerMovement& m, const LedgerContext& ctx) override;

private:
    std::unique_ptr<Ui::TFrmBaseHuikuan> ui;
};

class TFrmBaseTiaoZheng : public TFrmLedgerMovement
{
    Q_OBJECT
public:
    explicit TFrmBaseTiaoZheng(QWidget* parent = nullptr);
    ~TFrmBaseTiaoZheng() override;

    QLineEdit* edtBNo;
    QLineEdit* edtGDate;
    QLineEdit* edtIMoney;       // 调整金额, negative lowers what is owed
    QLineEdit* edtMemo;
    QLineEdit* edtOperator;

protected:
    QString kindCaption() const override;
    void showNew(const QString& operatorName, const QDateTime& now) override;
    void showStored(const core::Row& row) override;
    LedgerMovement gathered() const override;
    bool confirm(LedgerMovement& m) override;
    LedgerSaved save(core::Db& db, const LedgerMovement& m, const LedgerContext& ctx) override;

private:
    std::unique_ptr<Ui::TFrmBaseTiaoZheng> ui;
};

} // namespace tableservice
