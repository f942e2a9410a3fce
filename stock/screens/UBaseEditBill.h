// The stock document editor "TFrmBaseEditBill" and its eleven kinds: head lookups, goods lines in up to three units, save, post and reverse.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Money.h"
#include "core/screens/UBase.h"
#include "stock/logic/StockDocuments.h"
#include "stock/screens/UBaseSelGoods.h"

#include <QPointer>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;

namespace Ui {
class TFrmBaseEditBill;
}

namespace core {
class DataGrid;
}

namespace stock {

class TFrmBaseEditBill : public core::TFrmBase, public core::BillEditScreen
{
    Q_OBJECT
public:
    explicit TFrmBaseEditBill(QWidget* parent = nullptr);
    ~TFrmBaseEditBill() override;

    // The kind's values; every kind sets its own.
    virtual void SetDocumentKind() {}

    void EditDocument() override;
    // Everything EditDocument does before it shows the editor.
    void prepareDocument();
    // Loads the document of that number (TValue when empty), or an empty one.
    void OpenDocument(const QString& number = {});
    // Fills a line from the goods; 1 when the goods was refused as already present.
    int AddGoods(qint64 goodsKey, core::Money q1, core::Money q2, core::Money q3);
    bool CheckRequired();
    // Pending changes: saved when the operator says yes, dropped when no. False when a save
    // was asked for and did not go through.
    bool AskSaveChanges();
    void LookupByCode(const QString& column, const QString& code);
    void PickForLookup(const QString& column);

    // What the editor holds now.
    const StockKind& kind() const { return m_kind; }
    const QVariantMap& head() const { return m_head; }
    QList<QVariantMap> lines() const;
    bool isPending() const { return m_dirty; }
    core::DataGrid* grid() const;
    QComboBox* lookupBox(const QString& column) const;
    QLineEdit* codeBox(const QString& column) const;
    // The non-modal picker once it was opened.
    TFrmBaseSelGoods* goodsPicker() const { return m_picker; }

    QAction* actDeleteLine;
    QAction* actDiscard;
    QAction* actReverse;

public slots:
    void btnNewClick();
    void btnSaveClick();
    void btnPostClick();
    void btnRedClick();
    void btnDeleteClick();
    void btnPrintClick();
    void btnColSetClick();
    void btnCloseClick();
    void discardChanges();

protected:
    void setKind(int billType);
    bool eventFilter(QObject* watched, QEvent* e) override;
    void done(int r) override;

private:
    struct Lookup
    {
        HeadLookup def;
        QComboBox* box = nullptr;
        QLineEdit* code = nullptr;
        core::Rows rows;
    };

    void buildLookups();
    void showHead();
    void showLines(const QList<QVariantMap>& lines);
    void showState();
    void setHeadValue(const QString& column, const QVariant& value);
    void lookupChanged(const Lookup& l);
    Lookup* lookupOf(const QString& column);
    const core::Row* lookupRow(const Lookup& l, qint64 key) const;
    void newHead();
    bool saveDocumentNow();
    void openPicker(bool modal);
    void gridEnter();
    void barCodeEnter();
    bool editLine(int row, int col, const QVariant& value);
    core::Db& db() const;

    std::unique_ptr<Ui::TFrmBaseEditBill> ui;
    StockKind m_kind;
    StockDocument m_loaded;
    QVariantMap m_head;
    QList<Lookup> m_lookups;
    core::Rows m_goods;
    bool m_dirty = false;
    bool m_showing = false;
    bool m_readOnly = false;
    int m_editRow = -1;
    QPointer<TFrmBaseSelGoods> m_picker;
    QMenu* m_gridMenu = nullptr;
};

// The kinds, each with its own values.
#define KALO_STOCK_EDITOR(Name, kindNumber)                                                  \
    class Name : public TFrmBaseEditBill                                                      \
    {                                                                                         \
    public:                                                                                   \
        using TFrmBaseEditBill::TFrmBaseEditBill;                                             \
        void SetDocumentKind() override { setKind(kindNumber); }                              \
    };
KALO_STOCK_EDITOR(TFrmBaseEditBillSGD, 0)
KALO_STOCK_EDITOR(TFrmBaseEditBillCGDD, 1)
KALO_STOCK_EDITOR(TFrmBaseEditBillYSRK, 2)
KALO_STOCK_EDITOR(TFrmBaseEditBillTHCK, 3)
KALO_STOCK_EDITOR(TFrmBaseEditBillCKDB, 4)
KALO_STOCK_EDITOR(TFrmBaseEditBillBMDB, 5)
KALO_STOCK_EDITOR(TFrmBaseEditBillBMTH, 6)
KALO_STOCK_EDITOR(TFrmBaseEditBillHPBS, 7)
KALO_STOCK_EDITOR(TFrmBaseEditBillHPPD, 8)
KALO_STOCK_EDITOR(TFrmBaseEditBillLX, 10)
KALO_STOCK_EDITOR(TFrmBaseEditBillTL, 11)
#undef KALO_STOCK_EDITOR

// Registers the eleven editors by their editor tags.
void registerStockEditors();

} // namespace stock
