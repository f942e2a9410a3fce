// The base list screen of master data: a category tree, the table's rows in the one grid with
// their stored layout, a find panel and the commands add, edit, delete, refresh, print,
// export and column setup; the eight master-data lists derive from it.
#pragma once
#include "core/screens/UBase.h"
#include "stock/logic/MasterData.h"
#include "stock/logic/MasterTables.h"

#include <QString>
#include <memory>

class QRadioButton;
class QTreeWidget;
class QPushButton;

namespace Ui {
class TFrmBaseList;
}

namespace core {
class DataGrid;
}

namespace stock {

class TFrmBaseList : public core::TFrmBase
{
    Q_OBJECT
    Q_PROPERTY(QString SQL MEMBER SQL)
    Q_PROPERTY(QString Filter MEMBER Filter)
    Q_PROPERTY(QString dateField MEMBER dateField)
    Q_PROPERTY(QString keyField MEMBER keyField)
    Q_PROPERTY(QString TField MEMBER TField)
    Q_PROPERTY(QString PField MEMBER PField)
    Q_PROPERTY(QString TValue MEMBER TValue)
public:
    // `tag` names the list's definition (MasterTables.h).
    explicit TFrmBaseList(int tag, QWidget* parent = nullptr);
    ~TFrmBaseList() override;

    QString SQL;
    QString Filter;
    QString dateField;
    QString keyField;
    QString TField;
    QString PField;
    QString TValue;

    // Sets the statement and the first tree choice; every list overrides it.
    virtual void InitList() {}
    void LoadList(const QString& condition, const core::Params& params = {});
    void RefreshList(const QString& key);

    core::DataGrid* grid() const;
    QTreeWidget* tree() const;
    const ListDefinition& definition() const { return m_def; }
    // The tree choice in force (the radio checked).
    const TreeChoice& treeChoice() const { return m_def.trees.at(m_choice); }

public slots:
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnRefreshClick();
    void btnFindClick();
    void btnPrintClick();
    void printShortcut();
    void exportGrid(int kind);
    void btnColSetClick();
    void tvTypeClick();
    // Virtual: the dish list opens its own category editor.
    virtual void btnTypeAddClick();
    virtual void btnTypeEditClick();
    void btnTypeDeleteClick();

protected:
    void FormShow() override;
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    // The definition's statement and first tree: what the lists' InitList runs.
    void useDefinition();
    // Fills the tree from choice `index` and sets TField, PField and the tree buttons.
    void chooseTree(int index);
    // A button of the list's own beside the toolbar.
    QPushButton* addExtraButton(const QString& name, const QString& text);
    // The panel of the list's own controls beside the toolbar.
    QWidget* extraPanel() const;
    // 增加 and 删除 of the popup and Ctrl+N, Ctrl+D only where the goods are kept (always the
    // back office, the head office): the lists of dishes and set meals.
    void useGoodsFlag();

private:
    QString currentKey() const;
    void openEditor(bool add);
    void selectKey(const QString& key);
    void applyCaptions();

    std::unique_ptr<Ui::TFrmBaseList> ui;
    ListDefinition m_def;
    int m_choice = 0;
    QList<QRadioButton*> m_radios;
    QString m_lastSql;
    core::Params m_lastParams;
    bool m_shown = false;
    bool m_layoutSaved = false;
};

// The eight lists.
class TFrmBaseListVendor : public TFrmBaseList
{
    Q_OBJECT
public:
    explicit TFrmBaseListVendor(QWidget* parent = nullptr) : TFrmBaseList(kTagVendorList, parent) {}
    void InitList() override { useDefinition(); }
};
class TFrmBaseListDepartMentChuPin : public TFrmBaseList
{
    Q_OBJECT
public:
    explicit TFrmBaseListDepartMentChuPin(QWidget* parent = nullptr);
    void InitList() override { useDefinition(); }
public slots:
    // "设置出品": the batch assignment of dishes, under the add right.
    void btnSetChuPinClick();
};
// The dish list: its flag radios, "生成简拼" and its own category editor.
class TFrmBaseListChuPin : public TFrmBaseList
{
    Q_OBJECT
public:
    explicit TFrmBaseListChuPin(QWidget* parent = nullptr);
    void InitList() override { useDefinition(); }
public slots:
    void btnJianPinClick();
    void btnTypeAddClick() override;
    void btnTypeEditClick() override;
    void filterClick(const QString& caption);

protected:
    void FormShow() override;
};
class TFrmBaseListTaoCan : public TFrmBaseList
{
    Q_OBJECT
public:
    explicit TFrmBaseListTaoCan(QWidget* parent = nullptr) : TFrmBaseList(kTagSetMealList, parent) {}
    void InitList() override { useDefinition(); }

protected:
    void FormShow() override;
};
class TFrmBaseListStore : public TFrmBaseList
{
    Q_OBJECT
public:
    explicit TFrmBaseListStore(QWidget* parent = nullptr) : TFrmBaseList(kTagStoreList, parent) {}
    void InitList() override { useDefinition(); }
};
class TFrmBaseListDepartMent : public TFrmBaseList
{
    Q_OBJECT
public:
    explicit TFrmBaseListDepartMent(QWidget* parent = nullptr) : TFrmBaseList(kTagDepartmentList, parent) {}
    void InitList() override { useDefinition(); }
};
class TFrmBaseListEmployee : public TFrmBaseList
{
    Q_OBJECT
public:
    explicit TFrmBaseListEmployee(QWidget* parent = nullptr);
    void InitList() override { useDefinition(); }
public slots:
    void btnPwdClick();
    void btnCardCheckClick();
};
class TFrmBaseListLW : public TFrmBaseList
{
    Q_OBJECT
public:
    explicit TFrmBaseListLW(QWidget* parent = nullptr) : TFrmBaseList(kTagGiftList, parent) {}
    void InitList() override { useDefinition(); }
};

} // namespace stock
