/*
 * Edits the access rights of operator groups and single operators. A click in the group or user
 * list sets m_owner, and loadRights then fills the function and report grids for that owner. Both
 * grids stay read-only until sbtGrantClick has passed its checks and turned m_editing on; picking
 * another owner turns it off again. From then on a ticked cell, a column box or the grant menu
 * writes straight to the database, so there is no separate save step for these grids. The function
 * tree narrows the visible function rows, and the bulk actions touch only visible rows. Database
 * work runs inside guarded, which the checks leave by throwing.
 */
#include "core/screens/URight.h"

#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/logic/Rights.h"
#include "core/screens/DataGrid.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/GolPub.h"
#include "core/screens/UFunctions.h"
#include "core/screens/UUGroup.h"
#include "core/screens/UUser.h"
#include "ui_URight.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace core {

namespace {

// Doubles as "no group": selectedGroup and loadUsers compare the stored key with it, so a real
// group with R_ID 0 would be taken for this entry.
constexpr int kAll = 0;   // the list item "全部"

// Indexed in step with rightsColumnNames(), so the order must match and there must be at least as
// many titles as names. Entry 0 is the plain use right; entries 1 to 10 are the operations a
// function may lack or rename.
const char* const kColumnTitles[] = {"使用", "新增", "保存", "删除", "打印", "修打印",
                                     "导出", "审核", "冲红", "作废", "运行"};

// Operation cells that do not apply to a function are drawn empty and take no clicks.
class BlankCellDelegate : public QStyledItemDelegate
{
public:
    // The column here is the operation's index in rightsColumnNames(), not the grid column, which
    // is 3 higher.
    BlankCellDelegate(const TFrmRight* form, int column, QObject* parent)
        : QStyledItemDelegate(parent), m_form(form), m_column(column)
    {
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Filling with the base colour replaces the whole cell, so neither the check box nor a
        // selection highlight shows there.
        if (m_form->cellBlank(index.row(), m_column)) {
            p->fillRect(option.rect, option.palette.color(QPalette::Base));
            return;
        }
        QStyledItemDelegate::paint(p, option, index);
    }
    bool editorEvent(QEvent* e, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        // Returning true reports the event as handled, so the base delegate never gets to toggle
        // the check box of a blank cell.
        if (m_form->cellBlank(index.row(), m_column))
            return true;
        return QStyledItemDelegate::editorEvent(e, model, option, index);
    }

private:
    const TFrmRight* m_form;
    int m_column;
};

void setColumnTitle(DataGrid* grid, const QString& field, const QString& title)
{
    // A field the grid does not hold gives a negative column and the call does nothing.
    const int c = grid->logicalColumn(field);
    if (c < 0)
        return;
    GridModel::Column col = grid->model()->column(c);
    // currentFunctionChanged calls this for ten columns on each row change, so an unchanged title
    // skips the model update.
    if (col.title == title)
        return;
    col.title = title;
    grid->model()->setColumn(c, col);
}

void setCheckColumn(DataGrid* grid, const QString& field, const QString& title)
{
    const int c = grid->logicalColumn(field);
    if (c < 0)
        return;
    GridModel::Column col = grid->model()->column(c);
    col.title = title;
    col.format = ColumnFormat::Check;
    col.baseFormat = ColumnFormat::Check;
    grid->model()->setColumn(c, col);
}

// The field list fixes both the column order and the order of values in a row. For the function
// grid that puts Aut_ID, BID and BMName at 0 to 2 and the rights from column 3 on, which the
// delegates set in the constructor rely on.
void loadRows(DataGrid* grid, const Rows& rows, const QStringList& fields)
{
    QList<QVariantList> data;
    for (const Row& r : rows) {
        QVariantList v;
        for (const QString& f : fields)
            v.append(r.value(f));
        data.append(v);
    }
    grid->setRows(fields, data);
    // applyFilter and shownRows loop up to rowCount(), so all rows are fetched now; a row still
    // pending would be missed by filtering and by bulk grants.
    grid->model()->fetchAll();
}

} // namespace

QString TFrmRight::operatorMimeType()
{
    return QStringLiteral("application/x-kalo-operator");
}

QStringList OperatorList::mimeTypes() const
{
    return {TFrmRight::operatorMimeType()};
}

QMimeData* OperatorList::mimeData(const QList<QListWidgetItem*>& items) const
{
    // With no data object the view starts no drag.
    if (items.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    // Carries only the first item's key, as decimal text: key 12 travels as "12", and eventFilter
    // turns it back into a number. The caller takes ownership of the object.
    data->setData(TFrmRight::operatorMimeType(), items.first()->data(Qt::UserRole).toString().toLatin1());
    return data;
}

TFrmRight::TFrmRight(QWidget* parent) : TFrmBase(parent), ui(std::make_unique<Ui::TFrmRight>())
{
    // The base form names itself, and setupUi names only an unnamed form.
    setObjectName(QStringLiteral("FrmRight"));
    ui->setupUi(this);
    lbGroup = ui->lbGroup;
    lbUser = ui->lbUser;
    tvFunction = ui->tvFunction;
    gbRight = ui->gbRight;
    pcRight = ui->pcRight;
    gridFunction = ui->gridFunction;
    gridReport = ui->gridReport;
    sbtGrant = ui->sbtGrant;
    sbtGrantMenu = ui->sbtGrantMenu;
    gbPos = ui->gbPos;
    chkPosUse = ui->chkPosUse;
    chkPosPay = ui->chkPosPay;
    sbtInitRight = ui->sbtInitRight;
    m_columnPanel = ui->pnlColumnBoxes;
    ui->splMain->setStretchFactor(1, 1);

    // Drops land on the list's viewport, which the filter watches.
    lbGroup->viewport()->setAcceptDrops(true);
    lbGroup->viewport()->installEventFilter(this);

    pmGrant = new QMenu(this);
    pmGrant->setObjectName(QStringLiteral("pmGrant"));
    QAction* pmGrantAll = pmGrant->addAction(QStringLiteral("全部授权"));
    pmGrantAll->setObjectName(QStringLiteral("pmGrantAll"));
    QAction* pmRevokeAll = pmGrant->addAction(QStringLiteral("全部取消"));
    pmRevokeAll->setObjectName(QStringLiteral("pmRevokeAll"));
    sbtGrantMenu->setMenu(pmGrant);

    // The boxes are found by object name, "chk" plus the right's column name, so renaming one in
    // the form breaks the lookup. Appending in this order makes a box's index equal its right's
    // index, as columnBoxClick expects.
    for (int i = 0; i < rightsColumnNames().size(); ++i) {
        auto* box = m_columnPanel->findChild<QCheckBox*>(QStringLiteral("chk") + rightsColumnNames().at(i));
        Q_ASSERT(box);
        columnBoxes.append(box);
        // Uses clicked rather than toggled because setEditing clears the boxes with setChecked,
        // which does not emit clicked. With toggled, that clearing could reach columnBoxClick and
        // revoke rights.
        connect(box, &QCheckBox::clicked, this, [this, i] { columnBoxClick(i); });
    }

    // Operation c sits in grid column 3 + c, after the three leading fields: c = 1 is column 4 and
    // c = 10 is column 13. Column 3, the use right, keeps the normal delegate. The view does not
    // own its delegates, so the grid is made their parent.
    for (int c = 1; c <= 10; ++c)
        gridFunction->view()->setItemDelegateForColumn(3 + c, new BlankCellDelegate(this, c, gridFunction));
    // Routes a user's edit of a cell through writeCell, whose answer tells the model whether the
    // edit went through.
    gridFunction->model()->editFilter = [this](int row, int col, const QVariant& v) {
        return writeCell(gridFunction, true, row, col, v);
    };
    gridReport->model()->editFilter = [this](int row, int col, const QVariant& v) {
        return writeCell(gridReport, false, row, col, v);
    };
    for (DataGrid* g : {gridFunction, gridReport}) {
        g->view()->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(g->view(), &QWidget::customContextMenuRequested, this, [this, g](const QPoint& pos) {
            // The menu's actions change rights in bulk, so outside editing a right click opens
            // nothing.
            if (m_editing)
                pmGrant->popup(g->view()->viewport()->mapToGlobal(pos));
        });
    }

    connect(lbGroup, &QListWidget::itemClicked, this, &TFrmRight::lbGroupClick);
    connect(lbUser, &QListWidget::itemClicked, this, &TFrmRight::lbUserClick);
    connect(ui->sbtAddGroup, &QPushButton::clicked, this, &TFrmRight::sbtAddGroupClick);
    connect(ui->sbtDeleteGroup, &QPushButton::clicked, this, &TFrmRight::sbtDeleteGroupClick);
    connect(ui->sbtAddUser, &QPushButton::clicked, this, &TFrmRight::sbtAddUserClick);
    connect(ui->sbtDeleteUser, &QPushButton::clicked, this, &TFrmRight::sbtDeleteUserClick);
    connect(sbtGrant, &QPushButton::clicked, this, &TFrmRight::sbtGrantClick);
    connect(pmGrantAll, &QAction::triggered, this, &TFrmRight::pmGrantAllClick);
    connect(pmRevokeAll, &QAction::triggered, this, &TFrmRight::pmRevokeAllClick);
    connect(ui->sbtSavePos, &QPushButton::clicked, this, &TFrmRight::sbtSavePosClick);
    connect(sbtInitRight, &QPushButton::clicked, this, &TFrmRight::sbtInitRightClick);
    connect(ui->sbtCard, &QPushButton::clicked, this, &TFrmRight::sbtCardClick);
    connect(ui->sbtHand, &QPushButton::clicked, this, &TFrmRight::sbtHandClick);
    connect(ui->sbtReadCard, &QPushButton::clicked, this, &TFrmRight::sbtReadCardClick);
    connect(tvFunction, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* i) { tvFunctionClick(i); });
    connect(ui->sbtExpand, &QPushButton::clicked, this, &TFrmRight::sbtExpandClick);
    connect(ui->sbtCollapse, &QPushButton::clicked, this, &TFrmRight::sbtCollapseClick);
    connect(ui->sbtRebuild, &QPushButton::clicked, this, &TFrmRight::sbtRebuildClick);

    gbPos->hide();
    setEditing(false);
}

// Defined here, where ui_URight.h is included, because destroying the unique_ptr needs the
// complete Ui type.
TFrmRight::~TFrmRight() = default;

void TFrmRight::showEvent(QShowEvent* e)
{
    TFrmBase::showEvent(e);
    // The parent is a sub-window only when the form runs inside the MDI area; opened any other way
    // it keeps its size and the navigation panel is left alone.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        sub->showMaximized();
        hideNavPanelFor(sub);
    }
}

void TFrmRight::FormShow()
{
    TFrmBase::FormShow();
    // loadGroups always adds the "全部" entry, so an empty list means nothing has been loaded yet.
    // Later shows keep the lists and selection, and if reading the titles throws, the list stays
    // empty and the next show tries again.
    if (!lbGroup->count()) {
        guarded([&] {
            m_titles = operationTitles(golPub().db());
            loadGroups();
            buildTree();
        });
    }
    sbtInitRight->setVisible(hasGolPub() && golPub().isInit);
}

// Built afresh for each call, so a rights change is judged by the current operator and by the
// present state of m_unlocked, not by what held when editing began.
GrantContext TFrmRight::grantContext() const
{
    const TZuzOvoPublic& pub = golPub();
    GrantContext ctx;
    ctx.isInit = pub.isInit;
    ctx.isAdmin = pub.currentOperator.isAdmin();
    ctx.unlocked = m_unlocked;
    ctx.program = pub.programKind();
    return ctx;
}

void TFrmRight::loadGroups()
{
    lbGroup->clear();
    auto* all = new QListWidgetItem(QStringLiteral("全部"), lbGroup);
    all->setData(Qt::UserRole, kAll);
    for (const UserGroup& g : userGroups(golPub().db())) {
        auto* item = new QListWidgetItem(g.UGroup, lbGroup);
        item->setData(Qt::UserRole, g.R_ID);
    }
    // The users listed belonged to a group selection that no longer exists after the reload.
    lbUser->clear();
}

// Gives no value both when nothing is selected and when "全部" is, so callers need only one test
// before acting on a real group.
std::optional<qint64> TFrmRight::selectedGroup() const
{
    const QListWidgetItem* item = lbGroup->currentItem();
    if (!item || item->data(Qt::UserRole).toLongLong() == kAll)
        return std::nullopt;
    return item->data(Qt::UserRole).toLongLong();
}

std::optional<qint64> TFrmRight::selectedUser() const
{
    const QListWidgetItem* item = lbUser->currentItem();
    if (!item)
        return std::nullopt;
    return item->data(Qt::UserRole).toLongLong();
}

void TFrmRight::loadUsers()
{
    lbUser->clear();
    const QListWidgetItem* g = lbGroup->currentItem();
    if (!g)
        return;
    const qint64 key = g->data(Qt::UserRole).toLongLong();
    // "全部" passes no group at all instead of key 0, which would otherwise be looked up as a
    // group's key.
    for (const UserEntry& u : operatorsOf(golPub().db(), key == kAll ? std::nullopt : std::optional<qint64>(key))) {
        auto* item = new QListWidgetItem(u.caption(), lbUser);
        item->setData(Qt::UserRole, u.U_ID);
    }
}

void TFrmRight::lbGroupClick()
{
    guarded([&] {
        setEditing(false);
        // The unlock won by sbtInitRightClick lasts only until another group or user is clicked.
        m_unlocked = false;
        buildTree();
        loadUsers();
        gbPos->hide();
        const std::optional<qint64> g = selectedGroup();
        // "全部" lists operators but cannot own rights, so the owner is dropped and both grids are
        // emptied of rows and fields. With no owner, writeCell, grantAll and columnBoxClick refuse
        // to write.
        if (!g) {
            m_owner.reset();
            gbRight->setTitle(QStringLiteral("操作权限"));
            gridFunction->setRows({}, {});
            gridReport->setRows({}, {});
            return;
        }
        m_owner = RightsOwner{true, *g};
        gbRight->setTitle(QStringLiteral("操作权限-->[操作用户组]->[%1]").arg(lbGroup->currentItem()->text()));
        loadRights();
    });
}

void TFrmRight::lbUserClick()
{
    guarded([&] {
        setEditing(false);
        m_unlocked = false;
        // Rebuilding also drops the tree's node filter, so the new owner starts with all function
        // rows visible.
        buildTree();
        const std::optional<qint64> u = selectedUser();
        if (!u)
            return;
        m_owner = RightsOwner{false, *u};
        const std::optional<UserEntry> entry = findUser(golPub().db(), *u);
        // Prefers the name just read from the database; the list caption serves when the operator
        // is no longer found, in which case the POS box is hidden too.
        gbRight->setTitle(QStringLiteral("操作权限-->[用户]->[%1]").arg(entry ? entry->UName : lbUser->currentItem()->text()));
        gbPos->setVisible(entry.has_value());
        if (entry) {
            // PosRight is read as two bits, 1 for use and 2 for pay: a value of 3 ticks both
            // boxes, 2 only the second.
            chkPosUse->setChecked(entry->PosRight & 1);
            chkPosPay->setChecked(entry->PosRight & 2);
        }
        loadRights();
    });
}

// Refills both grids for m_owner and sets up their columns again: hidden key fields, titles,
// read-only names and check boxes. Does nothing without an owner, so it may be called after any
// change that could affect the rights shown.
void TFrmRight::loadRights()
{
    if (!m_owner)
        return;
    Db& db = golPub().db();
    QStringList fields{QStringLiteral("Aut_ID"), QStringLiteral("BID"), QStringLiteral("BMName")};
    fields += rightsColumnNames();
    fields += {QStringLiteral("MiRight"), QStringLiteral("iTitle"), QStringLiteral("ShowOrder"),
               QStringLiteral("iParentNode"), QStringLiteral("iNode")};
    loadRows(gridFunction, functionRights(db, *m_owner), fields);
    // These fields are hidden, not left out, because the code reads them by name: Aut_ID for
    // writes, BID for titles, MiRight for blank cells and the node fields for filtering.
    for (const char* hidden : {"Aut_ID", "BID", "MiRight", "iTitle", "ShowOrder", "iParentNode", "iNode"})
        gridFunction->view()->setColumnHidden(gridFunction->logicalColumn(QString::fromLatin1(hidden)), true);
    setColumnTitle(gridFunction, QStringLiteral("BMName"), QStringLiteral("功能模块"));
    {
        const int c = gridFunction->logicalColumn(QStringLiteral("BMName"));
        GridModel::Column col = gridFunction->model()->column(c);
        col.readOnly = true;
        gridFunction->model()->setColumn(c, col);
    }
    for (int i = 0; i < rightsColumnNames().size(); ++i)
        setCheckColumn(gridFunction, rightsColumnNames().at(i), QString::fromUtf8(kColumnTitles[i]));

    loadRows(gridReport, reportRights(db, *m_owner),
             {QStringLiteral("Aut_ID"), QStringLiteral("BID"), QStringLiteral("RName"), QStringLiteral("bBrower")});
    gridReport->view()->setColumnHidden(gridReport->logicalColumn(QStringLiteral("Aut_ID")), true);
    gridReport->view()->setColumnHidden(gridReport->logicalColumn(QStringLiteral("BID")), true);
    setColumnTitle(gridReport, QStringLiteral("RName"), QStringLiteral("报表名称"));
    {
        const int c = gridReport->logicalColumn(QStringLiteral("RName"));
        GridModel::Column col = gridReport->model()->column(c);
        col.readOnly = true;
        gridReport->model()->setColumn(c, col);
    }
    setCheckColumn(gridReport, QStringLiteral("bBrower"), QStringLiteral("使用"));

    // A reload can happen in the middle of editing, after a drop or after sbtInitRightClick, so
    // the editable state is applied again from m_editing.
    gridFunction->model()->setEditable(m_editing);
    gridReport->model()->setEditable(m_editing);
    // This runs on every load; the unique connection keeps a single link to the slot, so a row
    // change does not retitle the columns several times.
    connect(gridFunction->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFrmRight::currentFunctionChanged, Qt::UniqueConnection);
    // A reload that did not rebuild the tree must hide rows again according to the node still
    // chosen.
    applyFilter();
}

bool TFrmRight::cellBlank(int row, int column) const
{
    GridModel* m = gridFunction->model();
    // An emptied grid has no MiRight field, and the delegates may still ask about it; such cells
    // count as not blank.
    if (row < 0 || row >= m->totalRows() || m->fieldIndex(QStringLiteral("MiRight")) < 0)
        return false;
    return !operationApplies(m->value(row, QStringLiteral("MiRight")).toInt(), column);
}

void TFrmRight::currentFunctionChanged()
{
    const int row = gridFunction->currentRow();
    if (row < 0)
        return;
    // The function's own titles start at the first operation, so column k takes entry k - 1:
    // column 1 uses entry 0. Column 0 keeps its fixed title. A function without own titles, or
    // with a short or empty entry, gets the default back, which also undoes the titles of the row
    // visited before.
    const QStringList titles = m_titles.value(gridFunction->model()->value(row, QStringLiteral("BID")).toLongLong());
    for (int k = 1; k < rightsColumnNames().size(); ++k) {
        const QString own = titles.value(k - 1);
        setColumnTitle(gridFunction, rightsColumnNames().at(k), own.isEmpty() ? QString::fromUtf8(kColumnTitles[k]) : own);
    }
    gridFunction->view()->viewport()->update();
}

// Builds the tree in one pass, so a parent has to come before its children in the rows. A row
// whose parent has not been seen, or that names itself as parent, lands at the top level.
void TFrmRight::buildTree()
{
    tvFunction->clear();
    m_nodeFilter.reset();
    QHash<int, QTreeWidgetItem*> byNode;
    for (const Row& r : functionTreeRows(golPub().db())) {
        const int node = int(r.integer(QStringLiteral("iNode")));
        const int parent = int(r.integer(QStringLiteral("iParentNode")));
        QTreeWidgetItem* under = byNode.value(parent);
        auto* item = under ? new QTreeWidgetItem(under) : new QTreeWidgetItem(tvFunction);
        item->setText(0, r.text(QStringLiteral("BMName")));
        item->setData(0, Qt::UserRole, node);
        // When a node number repeats, the first item keeps it and later children hang under that
        // one.
        if (!byNode.contains(node))
            byNode.insert(node, item);
    }
    tvFunction->collapseAll();
    applyFilter();
}

void TFrmRight::tvFunctionClick(QTreeWidgetItem* item)
{
    if (!item)
        return;
    m_nodeFilter = item->data(0, Qt::UserRole).toInt();
    applyFilter();
}

// Shows the rows of the chosen node and its direct children only. With node 5 chosen, a row with
// iNode 5 or iParentNode 5 stays, while a child of node 51 is hidden even if 51 lies under 5.
// Without a chosen node all rows show.
void TFrmRight::applyFilter()
{
    GridModel* m = gridFunction->model();
    // The tree is first built before any rights are loaded, when the grid has no such field yet.
    if (m->fieldIndex(QStringLiteral("iNode")) < 0)
        return;
    for (int r = 0; r < m->rowCount(); ++r) {
        bool shown = true;
        if (m_nodeFilter)
            shown = m->value(r, QStringLiteral("iNode")).toInt() == *m_nodeFilter
                    || m->value(r, QStringLiteral("iParentNode")).toInt() == *m_nodeFilter;
        gridFunction->view()->setRowHidden(r, !shown);
    }
}

void TFrmRight::sbtExpandClick() { tvFunction->expandAll(); }
void TFrmRight::sbtCollapseClick() { tvFunction->collapseAll(); }
void TFrmRight::sbtRebuildClick()
{
    guarded([&] { buildTree(); });
}

// Takes the view's hidden state as the scope of a bulk change, so a node chosen in the tree limits
// what is granted or revoked.
QList<int> TFrmRight::shownRows(DataGrid* grid) const
{
    QList<int> rows;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (!grid->view()->isRowHidden(r))
            rows.append(r);
    return rows;
}

// Switches everything that depends on the editing state together. The column boxes are commands,
// not a display of the stored rights, so they start unticked on each switch.
void TFrmRight::setEditing(bool on)
{
    m_editing = on;
    gridFunction->model()->setEditable(on);
    gridReport->model()->setEditable(on);
    sbtGrantMenu->setVisible(on);
    m_columnPanel->setVisible(on);
    for (QCheckBox* b : columnBoxes)
        b->setChecked(false);
}

void TFrmRight::sbtGrantClick()
{
    guarded([&] {
        // The result is not read, so a refusal stops the step only by throwing out of the lambda;
        // setEditing(true) is reached when this check and checkRightsEditable both return.
        CheckRight(kRightSave, rightsMask(), true, golPub().programKind());
        if (!m_owner)
            return;
        checkRightsEditable(*m_owner, grantContext());
        setEditing(true);
    });
}

// Writes one cell to the database while the edit is still pending and returns how guarded ended,
// so that the grid and the stored right stay in step. The row's Aut_ID and the column's field name
// pick the right; any nonzero value grants it.
bool TFrmRight::writeCell(DataGrid* grid, bool functions, int row, int col, const QVariant& value)
{
    if (!m_editing || !m_owner)
        return false;
    const QString field = grid->model()->column(col).field;
    const qint64 id = grid->model()->value(row, QStringLiteral("Aut_ID")).toLongLong();
    return guarded([&] {
        if (functions)
            setFunctionRights(golPub().db(), *m_owner, grantContext(), {id}, {field}, value.toInt() != 0);
        else
            setReportRights(golPub().db(), *m_owner, grantContext(), {id}, value.toInt() != 0);
    });
}

void TFrmRight::pmGrantAllClick()
{
    grantAll(true);
}

void TFrmRight::grantAll(bool on)
{
    guarded([&] {
        CheckRight(kRightSave, rightsMask(), true, golPub().programKind());
        if (!m_editing || !m_owner)
            return;
        // Tab 1 holds the report grid; the menu acts on the tab in front.
        const bool reports = pcRight->currentIndex() == 1;
        DataGrid* grid = reports ? gridReport : gridFunction;
        const QList<int> rows = shownRows(grid);
        QList<qint64> ids;
        for (int r : rows)
            ids.append(grid->model()->value(r, QStringLiteral("Aut_ID")).toLongLong());
        // The database is written before the grid. If the write throws, the loop below is skipped
        // and the cells keep their old values.
        if (reports)
            setReportRights(golPub().db(), *m_owner, grantContext(), ids, on);
        else
            setFunctionRights(golPub().db(), *m_owner, grantContext(), ids, rightsColumnNames(), on);
        const QStringList cols = reports ? QStringList{QStringLiteral("bBrower")} : rightsColumnNames();
        for (int r : rows)
            for (const QString& c : cols)
                grid->model()->setValue(r, c, on ? 1 : 0);
        grid->view()->viewport()->update();
    });
}

void TFrmRight::pmRevokeAllClick()
{
    grantAll(false);
}

void TFrmRight::columnBoxClick(int column)
{
    guarded([&] {
        if (!m_editing || !m_owner || column < 0 || column >= columnBoxes.size())
            return;
        const QList<int> rows = shownRows(gridFunction);
        if (rows.isEmpty())
            return;
        // A click has already flipped the box, so its new state is the value to store: ticking
        // grants the right on all visible rows, unticking revokes it.
        const bool on = columnBoxes.at(column)->isChecked();
        const QString field = rightsColumnNames().at(column);
        QList<qint64> ids;
        for (int r : rows)
            ids.append(gridFunction->model()->value(r, QStringLiteral("Aut_ID")).toLongLong());
        setFunctionRights(golPub().db(), *m_owner, grantContext(), ids, {field}, on);
        for (int r : rows)
            gridFunction->model()->setValue(r, field, on ? 1 : 0);
        gridFunction->view()->viewport()->update();
    });
}

void TFrmRight::sbtAddGroupClick()
{
    guarded([&] {
        CheckRight(kRightAdd, rightsMask(), true, golPub().programKind());
        TFrmUGroup dlg(this);
        dlg.exec();
        // A key of 0 means the dialog closed without creating a group, so the lists and the
        // selection stay as they were.
        if (dlg.newKey() == 0)
            return;
        loadGroups();
        m_owner.reset();
    });
}

void TFrmRight::sbtDeleteGroupClick()
{
    guarded([&] {
        CheckRight(kRightDelete, rightsMask(), true, golPub().programKind());
        const std::optional<qint64> g = selectedGroup();
        if (!g)
            return;
        // The reserved group is refused before the question is asked, so the user never confirms a
        // deletion that cannot happen.
        if (*g == kSystemKey)
            throw UserError(QStringLiteral("系统保留不可以删除！"));
        if (!askConfirm(QStringLiteral("是否要删除这个操作用户组，请确认！")))
            return;
        deleteUserGroup(golPub().db(), *g);
        loadGroups();
        m_owner.reset();
        setEditing(false);
        gridFunction->setRows({}, {});
        gridReport->setRows({}, {});
    });
}

void TFrmRight::sbtAddUserClick()
{
    guarded([&] {
        CheckRight(kRightAdd, rightsMask(), true, golPub().programKind());
        TFrmUser dlg(this);
        // Presets the new operator's group from the selection; under "全部" there is none to preset.
        if (const std::optional<qint64> g = selectedGroup())
            dlg.setGroup(*g);
        dlg.exec();
        if (dlg.newKey() == 0)
            return;
        loadUsers();
    });
}

void TFrmRight::sbtDeleteUserClick()
{
    guarded([&] {
        CheckRight(kRightDelete, rightsMask(), true, golPub().programKind());
        const std::optional<qint64> u = selectedUser();
        if (!u)
            return;
        if (*u == kSystemKey)
            throw UserError(QStringLiteral("系统保留不可以删除！"));
        if (!askConfirm(QStringLiteral("是否要删除这个操作用户，请确认！")))
            return;
        deleteUser(golPub().db(), *u);
        loadUsers();
        // The current list item can move by keyboard without a click, so the deleted operator need
        // not be the one whose rights are shown. The right side is cleared only when it is; a
        // group's rights stay on screen.
        if (m_owner && !m_owner->isGroup && m_owner->key == *u) {
            m_owner.reset();
            setEditing(false);
            gbPos->hide();
            gridFunction->setRows({}, {});
            gridReport->setRows({}, {});
        }
    });
}

void TFrmRight::dropUserOnGroup(qint64 U_ID, int groupRow)
{
    guarded([&] {
        QListWidgetItem* item = lbGroup->item(groupRow);
        // Dropping on "全部" has no group to copy from and is ignored.
        if (!item || item->data(Qt::UserRole).toLongLong() == kAll)
            return;
        // Copying a group's rights changes the operator's rights as granting does.
        CheckRight(kRightSave, rightsMask(), true, golPub().programKind());
        copyGroupToUser(golPub().db(), U_ID, item->data(Qt::UserRole).toLongLong());
        // The grids are stale only if they show this very operator, so other owners are not
        // reloaded.
        if (m_owner && !m_owner->isGroup && m_owner->key == U_ID)
            loadRights();
    });
}

bool TFrmRight::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lbGroup->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // One cast serves both events because QDragEnterEvent derives from QDragMoveEvent.
            // Returning true keeps the list's own drag handling from refusing the foreign format.
            auto* e = static_cast<QDragMoveEvent*>(event);
            if (e->mimeData()->hasFormat(operatorMimeType())) {
                e->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* e = static_cast<QDropEvent*>(event);
            if (e->mimeData()->hasFormat(operatorMimeType())) {
                const qint64 uid = QString::fromLatin1(e->mimeData()->data(operatorMimeType())).toLongLong();
                // The position is relative to the viewport, which is what itemAt expects. A drop
                // below the last group finds no item and is consumed without effect.
                QListWidgetItem* target = lbGroup->itemAt(e->position().toPoint());
                e->acceptProposedAction();
                if (target)
                    dropUserOnGroup(uid, lbGroup->row(target));
                return true;
            }
        }
    }
    return TFrmBase::eventFilter(watched, event);
}

void TFrmRight::sbtSavePosClick()
{
    guarded([&] {
        CheckRight(kRightSave, rightsMask(), true, golPub().programKind());
        // The POS rights belong to a single operator; a group has none to save.
        if (!m_owner || m_owner->isGroup)
            return;
        savePosRight(golPub().db(), m_owner->key, chkPosUse->isChecked(), chkPosPay->isChecked());
        showInfo(QStringLiteral("保存成功！"));
    });
}

void TFrmRight::sbtInitRightClick()
{
    guarded([&] {
        initialRights(golPub().db(), grantContext());
        // Set only once initialRights has returned, so a failure leaves the grant context locked.
        // Titles and rows are then read again to replace what was on screen; without an owner
        // loadRights returns at once.
        m_unlocked = true;
        m_titles = operationTitles(golPub().db());
        loadRights();
    });
}

void TFrmRight::openOperatorScreen(int key)
{
    guarded([&] {
        const std::optional<qint64> u = selectedUser();
        if (!u)
            return;
        std::unique_ptr<TFrmBase> form(createFunctionScreen(key));
        if (!form)
            return;
        // Only screens that implement OperatorKeyScreen receive the selected operator's key as
        // text; others open without it.
        if (auto* screen = dynamic_cast<OperatorKeyScreen*>(form.get()))
            screen->keyText = QString::number(*u);
        // The unique_ptr owns the form. Were it to delete itself on closing, the pointer would
        // delete it a second time.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->exec();
    });
}

void TFrmRight::sbtCardClick() { openOperatorScreen(kScreenOperatorCard); }
void TFrmRight::sbtHandClick() { openOperatorScreen(kScreenOperatorHand); }
void TFrmRight::sbtReadCardClick() { openOperatorScreen(kScreenOperatorReadCard); }

} // namespace core
