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

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace core {

namespace {

constexpr int kAll = 0;   // the list item "全部"

const char* const kBoxCaptions[] = {"使用", "新增", "保存", "删除", "打印", "改打印",
                                    "导出", "审核", "冲红", "作废", "执行"};
const char* const kColumnTitles[] = {"使用", "新增", "保存", "删除", "打印", "修打印",
                                     "导出", "审核", "冲红", "作废", "运行"};

// The operator list hands the dragged operator's key to the group list.
class OperatorList : public QListWidget
{
public:
    using QListWidget::QListWidget;

protected:
    QStringList mimeTypes() const override { return {TFrmRight::operatorMimeType()}; }
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override
    {
        if (items.isEmpty())
            return nullptr;
        auto* data = new QMimeData;
        data->setData(TFrmRight::operatorMimeType(), items.first()->data(Qt::UserRole).toString().toLatin1());
        return data;
    }
};

// Operation cells that do not apply to a function are drawn empty and take no clicks.
class BlankCellDelegate : public QStyledItemDelegate
{
public:
    BlankCellDelegate(const TFrmRight* form, int column, QObject* parent)
        : QStyledItemDelegate(parent), m_form(form), m_column(column)
    {
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (m_form->cellBlank(index.row(), m_column)) {
            p->fillRect(option.rect, option.palette.color(QPalette::Base));
            return;
        }
        QStyledItemDelegate::paint(p, option, index);
    }
    bool editorEvent(QEvent* e, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        if (m_form->cellBlank(index.row(), m_column))
            return true;
        return QStyledItemDelegate::editorEvent(e, model, option, index);
    }

private:
    const TFrmRight* m_form;
    int m_column;
};

QPushButton* button(const QString& name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

void setColumnTitle(DataGrid* grid, const QString& field, const QString& title)
{
    const int c = grid->logicalColumn(field);
    if (c < 0)
        return;
    GridModel::Column col = grid->model()->column(c);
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
    grid->model()->fetchAll();
}

} // namespace

QString TFrmRight::operatorMimeType()
{
    return QStringLiteral("application/x-kalo-operator");
}

TFrmRight::TFrmRight(QWidget* parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmRight"));
    setWindowTitle(QStringLiteral("权限控制"));
    resize(1000, 680);

    // ---- left: groups, operators, function tree
    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);

    auto* gbGroup = new QGroupBox(QStringLiteral("操作用户组"), left);
    gbGroup->setObjectName(QStringLiteral("gbGroup"));
    auto* gl = new QVBoxLayout(gbGroup);
    lbGroup = new QListWidget(gbGroup);
    lbGroup->setObjectName(QStringLiteral("lbGroup"));
    lbGroup->setAcceptDrops(true);
    lbGroup->viewport()->setAcceptDrops(true);
    lbGroup->viewport()->installEventFilter(this);
    gl->addWidget(lbGroup);
    auto* gb = new QHBoxLayout;
    auto* sbtAddGroup = button(QStringLiteral("sbtAddGroup"), QStringLiteral("新增"), gbGroup);
    auto* sbtDeleteGroup = button(QStringLiteral("sbtDeleteGroup"), QStringLiteral("删除"), gbGroup);
    gb->addWidget(sbtAddGroup);
    gb->addWidget(sbtDeleteGroup);
    gl->addLayout(gb);
    leftLayout->addWidget(gbGroup);

    auto* gbUser = new QGroupBox(QStringLiteral("操作用户"), left);
    gbUser->setObjectName(QStringLiteral("gbUser"));
    auto* ul = new QVBoxLayout(gbUser);
    lbUser = new OperatorList(gbUser);
    lbUser->setObjectName(QStringLiteral("lbUser"));
    lbUser->setDragEnabled(true);
    lbUser->setDragDropMode(QAbstractItemView::DragOnly);
    ul->addWidget(lbUser);
    auto* ub = new QHBoxLayout;
    auto* sbtAddUser = button(QStringLiteral("sbtAddUser"), QStringLiteral("新增"), gbUser);
    auto* sbtDeleteUser = button(QStringLiteral("sbtDeleteUser"), QStringLiteral("删除"), gbUser);
    ub->addWidget(sbtAddUser);
    ub->addWidget(sbtDeleteUser);
    ul->addLayout(ub);
    leftLayout->addWidget(gbUser);

    auto* gbTree = new QGroupBox(QStringLiteral("功能模块"), left);
    auto* tl = new QVBoxLayout(gbTree);
    tvFunction = new QTreeWidget(gbTree);
    tvFunction->setObjectName(QStringLiteral("tvFunction"));
    tvFunction->setHeaderHidden(true);
    tl->addWidget(tvFunction);
    auto* tb = new QHBoxLayout;
    auto* sbtExpand = button(QStringLiteral("sbtExpand"), QStringLiteral("展开"), gbTree);
    auto* sbtCollapse = button(QStringLiteral("sbtCollapse"), QStringLiteral("收缩"), gbTree);
    auto* sbtRebuild = button(QStringLiteral("sbtRebuild"), QStringLiteral("刷新"), gbTree);
    tb->addWidget(sbtExpand);
    tb->addWidget(sbtCollapse);
    tb->addWidget(sbtRebuild);
    tl->addLayout(tb);
    leftLayout->addWidget(gbTree, 1);

    // ---- right: the rights of the selection
    gbRight = new QGroupBox(QStringLiteral("操作权限"), this);
    gbRight->setObjectName(QStringLiteral("gbRight"));
    auto* rl = new QVBoxLayout(gbRight);
    auto* bar = new QHBoxLayout;
    sbtGrant = button(QStringLiteral("sbtGrant"), QStringLiteral("授权"), gbRight);
    bar->addWidget(sbtGrant);
    pmGrant = new QMenu(this);
    pmGrant->setObjectName(QStringLiteral("pmGrant"));
    QAction* pmGrantAll = pmGrant->addAction(QStringLiteral("全部授权"));
    pmGrantAll->setObjectName(QStringLiteral("pmGrantAll"));
    QAction* pmRevokeAll = pmGrant->addAction(QStringLiteral("全部取消"));
    pmRevokeAll->setObjectName(QStringLiteral("pmRevokeAll"));
    sbtGrantMenu = new QToolButton(gbRight);
    sbtGrantMenu->setObjectName(QStringLiteral("sbtGrantMenu"));
    sbtGrantMenu->setText(QStringLiteral("授权操作"));
    sbtGrantMenu->setMenu(pmGrant);
    sbtGrantMenu->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(sbtGrantMenu);
    m_columnPanel = new QWidget(gbRight);
    m_columnPanel->setObjectName(QStringLiteral("pnlColumnBoxes"));
    auto* cl = new QHBoxLayout(m_columnPanel);
    cl->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < rightsColumnNames().size(); ++i) {
        auto* box = new QCheckBox(QString::fromUtf8(kBoxCaptions[i]), m_columnPanel);
        box->setObjectName(QStringLiteral("chk") + rightsColumnNames().at(i));
        cl->addWidget(box);
        columnBoxes.append(box);
        connect(box, &QCheckBox::clicked, this, [this, i] { columnBoxClick(i); });
    }
    bar->addWidget(m_columnPanel);
    bar->addStretch();
    rl->addLayout(bar);

    pcRight = new QTabWidget(gbRight);
    pcRight->setObjectName(QStringLiteral("pcRight"));
    auto* tsFunction = new QWidget;
    tsFunction->setObjectName(QStringLiteral("tsFunction"));
    auto* fl = new QVBoxLayout(tsFunction);
    gridFunction = new DataGrid(tsFunction);
    gridFunction->setObjectName(QStringLiteral("gridFunction"));
    fl->addWidget(gridFunction);
    pcRight->addTab(tsFunction, QStringLiteral("功能权限"));
    auto* tsReport = new QWidget;
    tsReport->setObjectName(QStringLiteral("tsReport"));
    auto* rpl = new QVBoxLayout(tsReport);
    gridReport = new DataGrid(tsReport);
    gridReport->setObjectName(QStringLiteral("gridReport"));
    rpl->addWidget(gridReport);
    pcRight->addTab(tsReport, QStringLiteral("报表权限"));
    rl->addWidget(pcRight, 1);

    auto* bottom = new QHBoxLayout;
    gbPos = new QGroupBox(QStringLiteral("触摸前台权限"), gbRight);
    gbPos->setObjectName(QStringLiteral("gbPos"));
    auto* pl = new QHBoxLayout(gbPos);
    chkPosUse = new QCheckBox(QStringLiteral("使用前台"), gbPos);
    chkPosUse->setObjectName(QStringLiteral("chkPosUse"));
    chkPosPay = new QCheckBox(QStringLiteral("收款功能"), gbPos);
    chkPosPay->setObjectName(QStringLiteral("chkPosPay"));
    auto* sbtSavePos = button(QStringLiteral("sbtSavePos"), QStringLiteral("保存权限"), gbPos);
    pl->addWidget(chkPosUse);
    pl->addWidget(chkPosPay);
    pl->addWidget(sbtSavePos);
    bottom->addWidget(gbPos);
    auto* sbtCard = button(QStringLiteral("sbtCard"), QStringLiteral("制作操作员登陆卡"), gbRight);
    auto* sbtHand = button(QStringLiteral("sbtHand"), QStringLiteral("登记操作员指纹"), gbRight);
    auto* sbtReadCard = button(QStringLiteral("sbtReadCard"), QStringLiteral("登记只读卡"), gbRight);
    sbtInitRight = button(QStringLiteral("sbtInitRight"), QStringLiteral("初始权限"), gbRight);
    bottom->addWidget(sbtCard);
    bottom->addWidget(sbtHand);
    bottom->addWidget(sbtReadCard);
    bottom->addWidget(sbtInitRight);
    bottom->addStretch();
    rl->addLayout(bottom);

    auto* split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(gbRight);
    split->setStretchFactor(1, 1);
    auto* top = new QVBoxLayout(this);
    top->addWidget(split);

    for (int c = 1; c <= 10; ++c)
        gridFunction->view()->setItemDelegateForColumn(3 + c, new BlankCellDelegate(this, c, gridFunction));
    gridFunction->model()->editFilter = [this](int row, int col, const QVariant& v) {
        return writeCell(gridFunction, true, row, col, v);
    };
    gridReport->model()->editFilter = [this](int row, int col, const QVariant& v) {
        return writeCell(gridReport, false, row, col, v);
    };
    for (DataGrid* g : {gridFunction, gridReport}) {
        g->view()->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(g->view(), &QWidget::customContextMenuRequested, this, [this, g](const QPoint& pos) {
            if (m_editing)
                pmGrant->popup(g->view()->viewport()->mapToGlobal(pos));
        });
    }

    connect(lbGroup, &QListWidget::itemClicked, this, &TFrmRight::lbGroupClick);
    connect(lbUser, &QListWidget::itemClicked, this, &TFrmRight::lbUserClick);
    connect(sbtAddGroup, &QPushButton::clicked, this, &TFrmRight::sbtAddGroupClick);
    connect(sbtDeleteGroup, &QPushButton::clicked, this, &TFrmRight::sbtDeleteGroupClick);
    connect(sbtAddUser, &QPushButton::clicked, this, &TFrmRight::sbtAddUserClick);
    connect(sbtDeleteUser, &QPushButton::clicked, this, &TFrmRight::sbtDeleteUserClick);
    connect(sbtGrant, &QPushButton::clicked, this, &TFrmRight::sbtGrantClick);
    connect(pmGrantAll, &QAction::triggered, this, &TFrmRight::pmGrantAllClick);
    connect(pmRevokeAll, &QAction::triggered, this, &TFrmRight::pmRevokeAllClick);
    connect(sbtSavePos, &QPushButton::clicked, this, &TFrmRight::sbtSavePosClick);
    connect(sbtInitRight, &QPushButton::clicked, this, &TFrmRight::sbtInitRightClick);
    connect(sbtCard, &QPushButton::clicked, this, &TFrmRight::sbtCardClick);
    connect(sbtHand, &QPushButton::clicked, this, &TFrmRight::sbtHandClick);
    connect(sbtReadCard, &QPushButton::clicked, this, &TFrmRight::sbtReadCardClick);
    connect(tvFunction, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* i) { tvFunctionClick(i); });
    connect(sbtExpand, &QPushButton::clicked, this, &TFrmRight::sbtExpandClick);
    connect(sbtCollapse, &QPushButton::clicked, this, &TFrmRight::sbtCollapseClick);
    connect(sbtRebuild, &QPushButton::clicked, this, &TFrmRight::sbtRebuildClick);

    gbPos->hide();
    setEditing(false);
}

void TFrmRight::showEvent(QShowEvent* e)
{
    TFrmBase::showEvent(e);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        sub->showMaximized();
        hideNavPanelFor(sub);
    }
}

void TFrmRight::FormShow()
{
    TFrmBase::FormShow();
    if (!lbGroup->count()) {
        guarded([&] {
            m_titles = operationTitles(golPub().db());
            loadGroups();
            buildTree();
        });
    }
    sbtInitRight->setVisible(hasGolPub() && golPub().isInit);
}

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
    lbUser->clear();
}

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
    for (const UserEntry& u : operatorsOf(golPub().db(), key == kAll ? std::nullopt : std::optional<qint64>(key))) {
        auto* item = new QListWidgetItem(u.caption(), lbUser);
        item->setData(Qt::UserRole, u.U_ID);
    }
}

void TFrmRight::lbGroupClick()
{
    guarded([&] {
        setEditing(false);
        m_unlocked = false;
        buildTree();
        loadUsers();
        gbPos->hide();
        const std::optional<qint64> g = selectedGroup();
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
        buildTree();
        const std::optional<qint64> u = selectedUser();
        if (!u)
            return;
        m_owner = RightsOwner{false, *u};
        const std::optional<UserEntry> entry = findUser(golPub().db(), *u);
        gbRight->setTitle(QStringLiteral("操作权限-->[用户]->[%1]").arg(entry ? entry->UName : lbUser->currentItem()->text()));
        gbPos->setVisible(entry.has_value());
        if (entry) {
            chkPosUse->setChecked(entry->PosRight & 1);
            chkPosPay->setChecked(entry->PosRight & 2);
        }
        loadRights();
    });
}

void TFrmRight::loadRights()
{
    if (!m_owner)
        return;
    Db& db = golPub().db();
    QStringList fields{QStringLiteral("Aut_ID"), QStringLiteral("BID"), QStringLiteral("BMName")};
    fields += rightsColumnNames();
    fields += {QStringLiteral("MiRight"), QStringLiteral("iTitle"), QStringLiteral("ShowOrder"),
               QStringLiteral("iParentNode"), QStringLiteral("iNode")};
    loadRows(gridFunction, FunctionRights(db, *m_owner), fields);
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

    loadRows(gridReport, ReportRights(db, *m_owner),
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

    gridFunction->model()->setEditable(m_editing);
    gridReport->model()->setEditable(m_editing);
    connect(gridFunction->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFrmRight::currentFunctionChanged, Qt::UniqueConnection);
    applyFilter();
}

bool TFrmRight::cellBlank(int row, int column) const
{
    GridModel* m = gridFunction->model();
    if (row < 0 || row >= m->totalRows() || m->fieldIndex(QStringLiteral("MiRight")) < 0)
        return false;
    return !operationApplies(m->value(row, QStringLiteral("MiRight")).toInt(), column);
}

void TFrmRight::currentFunctionChanged()
{
    const int row = gridFunction->currentRow();
    if (row < 0)
        return;
    const QStringList titles = m_titles.value(gridFunction->model()->value(row, QStringLiteral("BID")).toLongLong());
    for (int k = 1; k < rightsColumnNames().size(); ++k) {
        const QString own = titles.value(k - 1);
        setColumnTitle(gridFunction, rightsColumnNames().at(k), own.isEmpty() ? QString::fromUtf8(kColumnTitles[k]) : own);
    }
    gridFunction->view()->viewport()->update();
}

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

void TFrmRight::applyFilter()
{
    GridModel* m = gridFunction->model();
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

QList<int> TFrmRight::shownRows(DataGrid* grid) const
{
    QList<int> rows;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (!grid->view()->isRowHidden(r))
            rows.append(r);
    return rows;
}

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
        CheckRight(kRightSave, rightsMask(), true, golPub().programKind());
        if (!m_owner)
            return;
        CheckRightsEditable(*m_owner, grantContext());
        setEditing(true);
    });
}

bool TFrmRight::writeCell(DataGrid* grid, bool functions, int row, int col, const QVariant& value)
{
    if (!m_editing || !m_owner)
        return false;
    const QString field = grid->model()->column(col).field;
    const qint64 id = grid->model()->value(row, QStringLiteral("Aut_ID")).toLongLong();
    return guarded([&] {
        if (functions)
            SetFunctionRights(golPub().db(), *m_owner, grantContext(), {id}, {field}, value.toInt() != 0);
        else
            SetReportRights(golPub().db(), *m_owner, grantContext(), {id}, value.toInt() != 0);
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
        const bool reports = pcRight->currentIndex() == 1;
        DataGrid* grid = reports ? gridReport : gridFunction;
        const QList<int> rows = shownRows(grid);
        QList<qint64> ids;
        for (int r : rows)
            ids.append(grid->model()->value(r, QStringLiteral("Aut_ID")).toLongLong());
        if (reports)
            SetReportRights(golPub().db(), *m_owner, grantContext(), ids, on);
        else
            SetFunctionRights(golPub().db(), *m_owner, grantContext(), ids, rightsColumnNames(), on);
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
        const bool on = columnBoxes.at(column)->isChecked();
        const QString field = rightsColumnNames().at(column);
        QList<qint64> ids;
        for (int r : rows)
            ids.append(gridFunction->model()->value(r, QStringLiteral("Aut_ID")).toLongLong());
        SetFunctionRights(golPub().db(), *m_owner, grantContext(), ids, {field}, on);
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
        if (*g == kSystemKey)
            throw UserError(QStringLiteral("系统保留不可以删除！"));
        if (!askConfirm(QStringLiteral("是否要删除这个操作用户组，请确认！")))
            return;
        DeleteUserGroup(golPub().db(), *g);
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
        DeleteUser(golPub().db(), *u);
        loadUsers();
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
        if (!item || item->data(Qt::UserRole).toLongLong() == kAll)
            return;
        // Copying a group's rights changes the operator's rights as granting does.
        CheckRight(kRightSave, rightsMask(), true, golPub().programKind());
        CopyGroupToUser(golPub().db(), U_ID, item->data(Qt::UserRole).toLongLong());
        if (m_owner && !m_owner->isGroup && m_owner->key == U_ID)
            loadRights();
    });
}

bool TFrmRight::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lbGroup->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* e = static_cast<QDragMoveEvent*>(event);
            if (e->mimeData()->hasFormat(operatorMimeType())) {
                e->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* e = static_cast<QDropEvent*>(event);
            if (e->mimeData()->hasFormat(operatorMimeType())) {
                const qint64 uid = QString::fromLatin1(e->mimeData()->data(operatorMimeType())).toLongLong();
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
        if (!m_owner || m_owner->isGroup)
            return;
        SavePosRight(golPub().db(), m_owner->key, chkPosUse->isChecked(), chkPosPay->isChecked());
        showInfo(QStringLiteral("保存成功！"));
    });
}

void TFrmRight::sbtInitRightClick()
{
    guarded([&] {
        InitialRights(golPub().db(), grantContext());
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
        if (auto* screen = dynamic_cast<OperatorKeyScreen*>(form.get()))
            screen->keyText = QString::number(*u);
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->exec();
    });
}

void TFrmRight::sbtCardClick() { openOperatorScreen(kScreenOperatorCard); }
void TFrmRight::sbtHandClick() { openOperatorScreen(kScreenOperatorHand); }
void TFrmRight::sbtReadCardClick() { openOperatorScreen(kScreenOperatorReadCard); }

} // namespace core
