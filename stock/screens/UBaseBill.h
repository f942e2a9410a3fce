// The stock document lists "TFrmBaseBill" and its eleven kinds: a period, the state radios and a flat category tree over one grid of a kind's documents; new, edit, delete, print and export.
#pragma once
#include "core/logic/QueryPanel.h"
#include "core/logic/Statement.h"
#include "core/screens/UBase.h"
#include "stock/logic/StockKinds.h"
#include "stock/logic/StockLists.h"

#include <QString>
#include <functional>
#include <memory>

class QTreeWidget;
class QPushButton;

namespace Ui {
class TFrmBaseBill;
}

namespace core {
class DataGrid;
}

namespace stock {

class TFrmBaseBill : public core::TFrmBase, public core::ListScreen
{
    Q_OBJECT
    Q_PROPERTY(QString SQL MEMBER SQL)
    Q_PROPERTY(QString Filter MEMBER Filter)
    Q_PROPERTY(QString dateField MEMBER dateField)
    Q_PROPERTY(QString keyField MEMBER keyField)
    Q_PROPERTY(QString TField MEMBER TField)
    Q_PROPERTY(QString PField MEMBER PField)
    Q_PROPERTY(QString TValue MEMBER TValue)
    Q_PROPERTY(int iBillType MEMBER iBillType)
public:
    explicit TFrmBaseBill(QWidget* parent = nullptr);
    ~TFrmBaseBill() override;

    QString SQL;
    // A condition of the screen's own (never typed) for the first load; empty in every kind.
    QString Filter;
    QString dateField;
    QString keyField;
    QString TField;
    QString PField;
    QString TValue;
    int iBillType = -1;

    virtual void OpenEditor() {}
    // Sets the kind's values and fills its tree; every kind overrides it.
    virtual void InitList() {}

    void PrepareList() override;
    // The kind's documents of the period, narrowed by `condition`.
    void LoadDocumentList(const core::SqlCondition& condition = {});
    // Runs the loaded statement again and moves back to the row whose Aut_ID is `key`.
    void ReloadDocumentList(const QString& key);

    const StockKind& kind() const { return m_kind; }
    core::DataGrid* grid() const;
    QTreeWidget* tree() const;

public slots:
    void sbtNewClick();
    void sbtEnterClick();
    void sbtDeleteClick();
    void cbtRefreshClick();
    void sbtFindClick();
    void cbtPrintClick();
    void exportClick(int kind);
    void cbtFieldClick();
    void TVClick();
    void stateClick(stock::StateFilter filter);

protected:
    // What InitList of a kind runs.
    void setKind(int billType);
    // A button of the kind's own beside the toolbar.
    QPushButton* addExtraButton(const QString& name, const QString& text);
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void loadStatement();
    void applyCaptions();
    void applyFilter();
    void selectKey(const QString& key);
    QString currentKey() const;
    void openEditor(bool add);

    std::unique_ptr<Ui::TFrmBaseBill> ui;
    StockKind m_kind;
    core::Statement m_loaded;
    // The state radio or the tree node in force, whichever was chosen last.
    std::function<bool(int row)> m_filter;
    bool m_prepared = false;
    bool m_layoutSaved = false;
};

// The kinds, each with its own values.
#define KALO_STOCK_LIST(Name, kindNumber)                                                     \
    class Name : public TFrmBaseBill                                                          \
    {                                                                                         \
    public:                                                                                   \
        using TFrmBaseBill::TFrmBaseBill;                                                     \
        void InitList() override { setKind(kindNumber); }                                     \
    };
KALO_STOCK_LIST(TFrmBaseBillSGD, 0)
KALO_STOCK_LIST(TFrmBaseBillCGDD, 1)
KALO_STOCK_LIST(TFrmBaseBillYSRK, 2)
KALO_STOCK_LIST(TFrmBaseBillTHCK, 3)
KALO_STOCK_LIST(TFrmBaseBillCKDB, 4)
KALO_STOCK_LIST(TFrmBaseBillBMDB, 5)
KALO_STOCK_LIST(TFrmBaseBillBMTH, 6)
KALO_STOCK_LIST(TFrmBaseBillHPBS, 7)
KALO_STOCK_LIST(TFrmBaseBillLX, 10)
KALO_STOCK_LIST(TFrmBaseBillTL, 11)
#undef KALO_STOCK_LIST

// The stock count's list has the count sheet besides.
class TFrmBaseBillHPPD : public TFrmBaseBill
{
    Q_OBJECT
public:
    explicit TFrmBaseBillHPPD(QWidget* parent = nullptr);
    void InitList() override { setKind(8); }
public slots:
    void btnCountSheetClick();
};

// Registers the eleven lists by their function tags.
void registerStockLists();

} // namespace stock
