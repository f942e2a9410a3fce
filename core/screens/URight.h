// The rights screen "权限控制": groups, operators, the function tree and the rights grids (layout in URight.ui).
#pragma once
#include "core/logic/UserRights.h"
#include "core/screens/UBase.h"

#include <QHash>
#include <QListWidget>
#include <QStringList>
#include <memory>
#include <optional>

class QCheckBox;
class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace Ui {
class TFrmRight;
}

namespace core {

class DataGrid;

// Registry keys of the operator's registration screens that this screen opens; the screens
// register themselves under these keys (registerFunction) and get the operator's U_ID as
// text through OperatorKeyScreen. No function of the menu uses these numbers.
inline constexpr int kScreenOperatorCard = 1121001;       // TFrmBaseOperatorCard
inline constexpr int kScreenOperatorHand = 1121002;       // TFrmBaseOperatorHand
inline constexpr int kScreenOperatorReadCard = 1121003;   // TFrmBaseOperatorReadCard

// What a registration screen of an operator (or, in employee mode, an employee) is given.
class OperatorKeyScreen
{
public:
    virtual ~OperatorKeyScreen() = default;
    QString keyText;            // U_ID (employee mode: E_ID) as text
    bool employeeMode = false;
};

// The operator list of the rights screen: an operator dragged from it carries his U_ID as
// TFrmRight::operatorMimeType(), which the group list takes.
class OperatorList : public QListWidget
{
public:
    using QListWidget::QListWidget;

protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
};

// The rights of a group or an operator, edited only after "授权" (and, for the system's own
// group and operator, only by an administrator in initialisation mode or after "初始权限").
// objectNames: lbGroup, lbUser, sbtAddGroup, sbtDeleteGroup, sbtAddUser, sbtDeleteUser,
// tvFunction, sbtExpand, sbtCollapse, sbtRebuild, gbRight, pcRight (tsFunction, tsReport),
// gridFunction, gridReport, sbtGrant, sbtGrantMenu (pmGrantAll, pmRevokeAll), the column
// boxes chk + column (chkbBrower ... chkbExec), gbPos (chkPosUse, chkPosPay, sbtSavePos),
// sbtCard, sbtHand, sbtReadCard, sbtInitRight.
class TFrmRight : public TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmRight(QWidget* parent = nullptr);
    ~TFrmRight() override;

    // The drag-and-drop data of an operator dragged from the operator list.
    static QString operatorMimeType();

    bool editing() const { return m_editing; }
    std::optional<RightsOwner> selection() const { return m_owner; }
    // Whether the operation column (1 bAdd ... 10 bExec) of a function grid row is blank.
    bool cellBlank(int row, int column) const;

    QListWidget* lbGroup;
    QListWidget* lbUser;
    QTreeWidget* tvFunction;
    QGroupBox* gbRight;
    QTabWidget* pcRight;
    DataGrid* gridFunction;
    DataGrid* gridReport;
    QPushButton* sbtGrant;
    QToolButton* sbtGrantMenu;
    QMenu* pmGrant;
    QGroupBox* gbPos;
    QCheckBox* chkPosUse;
    QCheckBox* chkPosPay;
    QPushButton* sbtInitRight;
    QList<QCheckBox*> columnBoxes;    // bBrower ... bExec

public slots:
    void lbGroupClick();
    void lbUserClick();
    void sbtAddGroupClick();
    void sbtDeleteGroupClick();
    void sbtAddUserClick();
    void sbtDeleteUserClick();
    void sbtGrantClick();
    void pmGrantAllClick();
    void pmRevokeAllClick();
    void columnBoxClick(int column);
    void sbtSavePosClick();
    void sbtInitRightClick();
    void sbtCardClick();
    void sbtHandClick();
    void sbtReadCardClick();
    void tvFunctionClick(QTreeWidgetItem* item);
    void sbtExpandClick();
    void sbtCollapseClick();
    void sbtRebuildClick();
    // Dropping the operator U_ID on the group list's item `groupRow`.
    void dropUserOnGroup(qint64 U_ID, int groupRow);

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;

private:
    void loadGroups();
    void loadUsers();
    void loadRights();
    void buildTree();
    void setEditing(bool on);
    // "全部授权" / "全部取消" on the page shown.
    void grantAll(bool on);
    void applyFilter();
    void currentFunctionChanged();
    GrantContext grantContext() const;
    std::optional<qint64> selectedGroup() const;     // none for "全部" or no selection
    std::optional<qint64> selectedUser() const;
    void openOperatorScreen(int key);
    bool writeCell(DataGrid* grid, bool functions, int row, int col, const QVariant& value);
    QList<int> shownRows(DataGrid* grid) const;

    std::unique_ptr<Ui::TFrmRight> ui;
    std::optional<RightsOwner> m_owner;
    bool m_editing = false;
    bool m_unlocked = false;
    std::optional<int> m_nodeFilter;
    QHash<qint64, QStringList> m_titles;
    QWidget* m_columnPanel = nullptr;
};

} // namespace core
