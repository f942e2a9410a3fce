// "客户档案": members, regular customers and groups on three pages, each with its finds, grid and details; group members, card links and the stored-value buttons.
#pragma once
#include "core/screens/UBase.h"
#include "stock/logic/Clients.h"

#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace Ui {
class TFrmBaseClient;
}

namespace core {
class DataGrid;
}

namespace stock {

// The rows of the page shown are held in memory; edits, new rows and deletes wait for 保存
// (group members for their own 保存), except that a delete and a card link write at once.
class TFrmBaseClient : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseClient(QWidget* parent = nullptr);
    ~TFrmBaseClient() override;

    // Page 0 members, 1 regular customers, 2 groups.
    int page() const;
    static int kindOfPage(int page);
    QString dictName(int page) const;
    const QList<PendingRow>& rows() const { return m_rows; }
    // The row of m_rows on show in the current grid; -1 for none.
    int currentIndex() const;
    int shownRows() const { return int(m_shown.size()); }
    core::DataGrid* grid(int page) const { return m_pages[page].grid; }
    QWidget* editor(int page, const QString& column) const { return m_pages[page].editors.value(column.toLower()); }
    QLineEdit* findBox(int page, int n) const { return m_pages[page].finds.value(n); }
    QPushButton* findButton(int page) const { return m_pages[page].find; }
    core::DataGrid* memberGrid() const { return m_memberGrid; }
    const QList<PendingRow>& groupMembers() const { return m_members; }
    bool pending() const;

    QTabWidget* pcMain;
    QPushButton* btnAdd;
    QPushButton* btnSave;
    QPushButton* btnCancel;
    QPushButton* btnDelete;
    QPushButton* btnColSet;
    QPushButton* btnPrintDesign;
    QPushButton* btnPrint;
    QToolButton* btnExport;
    QRadioButton* rbAll;
    QRadioButton* rbUse;
    QRadioButton* rbStop;
    QRadioButton* rbLost;
    QPushButton* btnClose;
    QPushButton* btnReadCard;
    QPushButton* btnRecharge;
    QPushButton* btnWriteCard;
    QPushButton* btnQuery;
    QLabel* imgPhoto;
    QPushButton* btnMemberAdd;
    QPushButton* btnMemberCancel;
    QPushButton* btnMemberDelete;
    QPushButton* btnMemberSave;
    QPushButton* btnAgreement;

public slots:
    void btnAddClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnDeleteClick();
    void btnColSetClick();
    void btnPrintDesignClick();
    void btnPrintClick();
    void exportClick(int kind);
    void stateClick(const QString& radio);
    void findClick();
    void btnReadCardClick();
    void btnRechargeClick();
    void btnQueryClick();
    void btnWriteCardClick();
    void btnServerManClick();
    void btnMemberAddClick();
    void btnMemberSaveClick();
    void btnMemberCancelClick();
    void btnMemberDeleteClick();
    void btnAgreementClick();
    void loadPhoto();
    void clearPhoto();

protected:
    void FormShow() override;
    void showEvent(QShowEvent* e) override;

private:
    enum class Kind { Text, ReadOnly, Lookup, Choice, Check, Date, Money, Int, Employee };
    struct Field
    {
        const char* column;
        Kind kind = Kind::Text;
        const char* lookup = nullptr;        // table of a lookup
        const char* lookupColumn = nullptr;  // its name column
    };
    struct Page
    {
        QWidget* widget = nullptr;
        QList<QLineEdit*> finds;
        QStringList findColumns;
        QPushButton* find = nullptr;
        core::DataGrid* grid = nullptr;
        QHash<QString, QWidget*> editors;    // by lower-case column
        QList<Field> fields;
    };

    static QList<Field> pageFields(int page);
    void bindPage(int page);
    void bindEditor(Page& p, const Field& f, const QString& suffix);
    void loadPage(qint64 keepKey);
    void showRowsOfPage(qint64 keepKey);
    void rowMoved();
    void fillEditors();
    void setValue(const QString& column, const QVariant& value);
    QVariant shownValue(const QString& column, const QVariant& value) const;
    QList<QVariantList> gridValues() const;
    bool currentEditing() const;
    qint64 currentKey() const;
    void selectIndex(int index);
    void loadMembers();
    void showMembers();
    void pageChanged(int page);
    void showPhoto();

    std::unique_ptr<Ui::TFrmBaseClient> ui;
    std::array<Page, 3> m_pages;
    QList<PendingRow> m_rows;
    QList<int> m_shown;                 // indices into m_rows, in grid order
    QList<ClientFind> m_finds;          // the find in force (empty: none)
    QString m_state;                    // the state radio in force (empty: none)
    QHash<QString, QHash<qint64, QString>> m_names;   // lookup names by lower-case column
    QList<PendingRow> m_members;
    qint64 m_membersOf = -1;
    core::DataGrid* m_memberGrid = nullptr;
    int m_page = 0;
    bool m_filling = false;
    bool m_opened = false;
};

} // namespace stock
