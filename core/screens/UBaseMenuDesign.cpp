/*
 * Lets an administrator edit the program's function rows, tree and report list, and export both as
 * scripts. Edits collect in the grid models: m_dirty holds the changed function rows, while the
 * report model tracks its own. Nearly every path that reloads the function grid goes through
 * loadFunctions, which first writes pending rows with postFunctions, because m_dirty holds row
 * numbers that mean nothing once the rows are replaced. Clicking a tree node filters the grid by
 * it, and dropping a node writes the move to the catalog before the tree changes. m_showing marks
 * the time in which the form itself fills controls, so that nothing is posted or recorded then.
 */
#include "core/screens/UBaseMenuDesign.h"

#include "core/logic/Guard.h"
#include "core/logic/MenuDesigner.h"
#include "core/logic/Prompter.h"
#include "core/logic/Rights.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "ui_UBaseMenuDesign.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/logic/ProgramFolder.h"

namespace core {

namespace {

// Grid titles by column name, built on the first call. loadFunctions reads them with value(), so a
// column without an entry here gets an empty title.
const QHash<QString, QString>& functionTitles()
{
    static const QHash<QString, QString> t = {
        {QStringLiteral("iParentNode"), QStringLiteral("父点")}, {QStringLiteral("iNode"), QStringLiteral("顺点")},
        {QStringLiteral("BModel"), QStringLiteral("窗体")},      {QStringLiteral("BMName"), QStringLiteral("标题")},
        {QStringLiteral("ShowOrder"), QStringLiteral("顺序")},   {QStringLiteral("isRight"), QStringLiteral("控权")},
        {QStringLiteral("MiRight"), QStringLiteral("权限")},     {QStringLiteral("isNav"), QStringLiteral("导航")},
        {QStringLiteral("isToolBar"), QStringLiteral("工具")},   {QStringLiteral("isMenuShow"), QStringLiteral("菜单")},
        {QStringLiteral("TImgIndex"), QStringLiteral("图序")},   {QStringLiteral("iTitle"), QStringLiteral("级数")},
        {QStringLiteral("iType"), QStringLiteral("类别")},       {QStringLiteral("Tag"), QStringLiteral("标识")},
        {QStringLiteral("isPrint"), QStringLiteral("打印")},     {QStringLiteral("tLayout"), QStringLiteral("层次")},
        {QStringLiteral("tWidth"), QStringLiteral("宽度")},
    };
    return t;
}

// Puts the rows into the grid with one column per name in `fields`, in that order. Grid row r is
// therefore rows[r], and the fields left out of the list cannot be read back from the model later.
void loadRows(DataGrid* grid, const Rows& rows, const QStringList& fields)
{
    QList<QVariantList> data;
    data.reserve(rows.size());
    for (const Row& r : rows) {
        QVariantList v;
        for (const QString& f : fields)
            v.append(r.value(f));
        data.append(v);
    }
    grid->setRows(fields, data);
    grid->model()->fetchAll();
}

// Changes the title and editing of one column, and leaves a field the grid does not have alone.
// The column description is a copy, so nothing takes effect until setColumn puts it back. Without
// `check` the existing format stays as it was.
void setColumn(DataGrid* grid, const QString& field, const QString& title, bool check, bool readOnly)
{
    const int c = grid->logicalColumn(field);
    if (c < 0)
        return;
    GridModel::Column col = grid->model()->column(c);
    col.title = title;
    col.readOnly = readOnly;
    if (check) {
        col.format = ColumnFormat::Check;
        col.baseFormat = ColumnFormat::Check;
    }
    grid->model()->setColumn(c, col);
}

} // namespace

// Dragging is limited to moves inside this tree. The owner does the real work of a drop; the tree
// only tells it which two items are involved.
FunctionTree::FunctionTree(TFrmBaseMenuDesign* owner, QWidget* parent) : QTreeWidget(parent), m_owner(owner)
{
    setObjectName(QStringLiteral("tvFunction"));
    setHeaderHidden(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
}

// Replaces Qt's own move entirely: the base class is not called, and the designer rebuilds the
// branch itself. The item under the pointer becomes the new parent, so a drop does not pick a
// place between two siblings; with no item there the target is null.
void FunctionTree::dropEvent(QDropEvent* e)
{
    QTreeWidgetItem* dragged = currentItem();
    QTreeWidgetItem* target = itemAt(e->position().toPoint());
    // After a drag that ends as a move, the Qt view removes the dragged rows itself. Reporting
    // IgnoreAction prevents that, since dropNode has already put the item in its new place.
    e->setDropAction(Qt::IgnoreAction);
    e->accept();
    if (dragged && dragged != target)
        m_owner->dropNode(dragged, target);
}

TFrmBaseMenuDesign::TFrmBaseMenuDesign(QWidget* parent)
    : TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseMenuDesign>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseMenuDesign"));
    pcMain = ui->pcMain;
    chkRight = ui->chkRight;
    gridFunction = ui->gridFunction;
    gridReport = ui->gridReport;
    memExport = ui->memExport;
    memRep = ui->memRep;
    tvFunction = new FunctionTree(this, ui->pnlTreeHost);
    auto* treeLayout = new QVBoxLayout(ui->pnlTreeHost);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->addWidget(tvFunction);

    // operationBoxes[i] belongs to operationBits().at(i); showCurrent and sbtSetRightClick depend
    // on this shared index. The boxes are found by name, so column bAdd needs a box called chkbAdd
    // in the layout, and a new operation needs its box there too.
    for (const OperationBit& b : operationBits()) {
        auto* box = findChild<QCheckBox*>(QStringLiteral("chk") + QLatin1String(b.column));
        Q_ASSERT(box);
        operationBoxes << box;
    }
    // One line edit for each caption column and one for iNode, named "edt" plus the column.
    // textEdited fires for typing but not for setText, so filling the fields in showCurrent does
    // not count as an edit.
    for (const QString& c : operationCaptionColumns() + QStringList{QStringLiteral("iNode")}) {
        QLineEdit* edit = findChild<QLineEdit*>(QStringLiteral("edt") + c);
        Q_ASSERT(edit);
        captionEdits.insert(c, edit);
        connect(edit, &QLineEdit::textEdited, this, [this, c](const QString& t) { captionEdited(c, t); });
    }
    gridFunction->model()->setEditable(true);
    gridReport->model()->setEditable(true);
    // A change may span several rows: from row 2 to row 4 marks 2, 3 and 4 for the next post.
    connect(gridFunction->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
                for (int r = from.row(); r <= to.row(); ++r)
                    m_dirty.insert(r);
            });

    connect(ui->sbtSetRight, &QPushButton::clicked, this, &TFrmBaseMenuDesign::sbtSetRightClick);
    connect(ui->sbtPost, &QPushButton::clicked, this, &TFrmBaseMenuDesign::sbtPostClick);
    connect(ui->sbtCancel, &QPushButton::clicked, this, &TFrmBaseMenuDesign::sbtCancelClick);
    connect(ui->sbtDeleteRow, &QPushButton::clicked, this, &TFrmBaseMenuDesign::sbtDeleteRowClick);
    connect(ui->sbtRefresh, &QPushButton::clicked, this, &TFrmBaseMenuDesign::sbtRefreshClick);
    connect(ui->sbtExport, &QPushButton::clicked, this, &TFrmBaseMenuDesign::sbtExportClick);
    connect(ui->sbtExportRep, &QPushButton::clicked, this, &TFrmBaseMenuDesign::sbtExportRepClick);
    connect(ui->sbtRepPost, &QPushButton::clicked, this, &TFrmBaseMenuDesign::sbtRepPostClick);
    connect(ui->sbtRepCancel, &QPushButton::clicked, this, &TFrmBaseMenuDesign::loadReports);
    connect(ui->sbtRepRefresh, &QPushButton::clicked, this, &TFrmBaseMenuDesign::loadReports);
    connect(ui->sbtExpand, &QPushButton::clicked, tvFunction, &QTreeWidget::expandAll);
    connect(ui->sbtCollapse, &QPushButton::clicked, tvFunction, &QTreeWidget::collapseAll);
    // The tree is rebuilt, which removes the clicked node, so the grid goes back to being
    // unfiltered.
    connect(chkRight, &QCheckBox::toggled, this, [this] {
        guarded([&] {
            buildTree();
            loadFunctions(std::nullopt);
        });
    });
    connect(tvFunction, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        guarded([&] { loadFunctions(item->data(0, Qt::UserRole).toInt()); });
    });
}

TFrmBaseMenuDesign::~TFrmBaseMenuDesign() = default;

// The rights check stands before the form is created, so a refused operator leaves no window
// behind. show() returns at once, and WA_DeleteOnClose then owns the form's lifetime.
void TFrmBaseMenuDesign::openDesigner()
{
    guarded([] {
        TZuzOvoPublic& pub = golPub();
        requireAdministrator(pub.currentOperator, pub.programKind());
        auto* form = new TFrmBaseMenuDesign;
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->setWindowFlag(Qt::WindowStaysOnTopHint);
        form->setModal(false);
        form->show();
    });
}

void TFrmBaseMenuDesign::FormShow()
{
    TFrmBase::FormShow();
    guarded([&] {
        loadFunctions(std::nullopt);
        loadReports();
        buildTree();
    });
}

// QDialog leads accept, reject and closing the window through here, so each of them posts first.
// Functions go before reports: if only the reports fail, the function rows are already written and
// unmarked, and the next attempt has just the reports left.
void TFrmBaseMenuDesign::done(int r)
{
    const bool posted = guarded([&] {
        postFunctions();
        postReports();
    });
    if (posted)
        TFrmBase::done(r);
}

// Two passes, because a child's row may come before its parent's: the first creates an item for
// each row, the second links them. A row whose parent is not among the rows, or which names itself
// as parent, goes to the top level: with no row 0, iParentNode 0 gives a top-level item. Clearing
// the tree deletes the old items, so item pointers must not be kept across this call.
void TFrmBaseMenuDesign::buildTree()
{
    const Rows rows = designerTreeRows(golPub().db(), chkRight->isChecked());
    tvFunction->clear();
    QHash<int, QTreeWidgetItem*> items;
    for (const Row& r : rows) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, r.text(QStringLiteral("BMName")));
        item->setData(0, Qt::UserRole, int(r.integer(QStringLiteral("iNode"))));
        items.insert(int(r.integer(QStringLiteral("iNode"))), item);
    }
    for (const Row& r : rows) {
        QTreeWidgetItem* item = items.value(int(r.integer(QStringLiteral("iNode"))));
        QTreeWidgetItem* parent = items.value(int(r.integer(QStringLiteral("iParentNode"))));
        if (parent && parent != item)
            parent->addChild(item);
        else
            tvFunction->addTopLevelItem(item);
    }
    tvFunction->collapseAll();
}

QTreeWidgetItem* TFrmBaseMenuDesign::nodeItem(int node) const
{
    for (QTreeWidgetItemIterator it(tvFunction); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == node)
            return *it;
    return nullptr;
}

// Shows the functions of one node, or with no node the unfiltered rows. A failing post throws
// before m_node changes, so the grid, its filter and the unwritten edits stay together.
void TFrmBaseMenuDesign::loadFunctions(std::optional<int> node)
{
    postFunctions();
    m_node = node;
    // A grid without columns has not been loaded yet. The column setup and the connection to the
    // selection model below must happen once only; repeated on each load, one row change would run
    // the handler several times.
    const bool first = gridFunction->model()->columnCount() == 0;
    // While the rows are replaced, row changes may reach the handler below; the flag makes
    // postFunctions return at once, so old row numbers are not applied to new rows. Marks set by
    // the loading itself are dropped right after it.
    m_showing = true;
    loadRows(gridFunction, designerFunctionRows(golPub().db(), chkRight->isChecked(), node), designerFunctionFields());
    m_dirty.clear();
    m_showing = false;
    if (first) {
        for (const QString& f : functionGridColumns()) {
            // Columns shown as check boxes: isNav and isPrint match by their prefix, iTitle by
            // name, while iNode and iType stay plain.
            const bool check = f.startsWith(QLatin1String("is")) || f == QLatin1String("iTitle");
            setColumn(gridFunction, f, functionTitles().value(f), check, false);
        }
        // BID is the key by which postFunctions saves and sbtDeleteRowClick deletes. It must stay
        // in the model, so it is hidden and read-only rather than left out.
        setColumn(gridFunction, QStringLiteral("BID"), QStringLiteral("BID"), false, true);
        gridFunction->view()->setColumnHidden(gridFunction->logicalColumn(QStringLiteral("BID")), true);
        // The captions are edited in the line edits, not in the grid, but their values live in
        // these hidden columns and are posted from there.
        for (const QString& f : operationCaptionColumns())
            gridFunction->view()->setColumnHidden(gridFunction->logicalColumn(f), true);
        // Leaving a row writes it before the next one is shown. If the post throws, showCurrent is
        // skipped and the boxes and fields still show the earlier row.
        connect(gridFunction->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this] { guarded([&] {
                    postFunctions();
                    showCurrent();
                }); });
    }
    if (gridFunction->model()->totalRows() > 0)
        gridFunction->view()->setCurrentIndex(gridFunction->model()->index(0, gridFunction->logicalColumn(QStringLiteral("BMName"))));
    // Called directly because an empty result makes no row current, and the boxes and fields must
    // be cleared then as well.
    showCurrent();
}

// Copies the current row into the boxes and line edits: MiRight is split into one tick per
// operation, the captions are taken by column name. Without a valid row everything is unticked and
// emptied. A tick changed afterwards stays on screen only until sbtSetRightClick takes it over.
void TFrmBaseMenuDesign::showCurrent()
{
    const int r = gridFunction->currentRow();
    const GridModel* m = gridFunction->model();
    const bool has = r >= 0 && r < m->totalRows();
    const int mi = has ? m->value(r, QStringLiteral("MiRight")).toInt() : 0;
    m_showing = true;
    for (int i = 0; i < operationBoxes.size(); ++i)
        operationBoxes[i]->setChecked(has && operationApplies(mi, operationBits().at(i).bit));
    for (auto it = captionEdits.cbegin(); it != captionEdits.cend(); ++it)
        it.value()->setText(has ? m->value(r, it.key()).toString() : QString());
    m_showing = false;
}

// Each keystroke goes into the model at once, but reaches the database only with the next
// postFunctions. Without a current row the text is not kept.
void TFrmBaseMenuDesign::captionEdited(const QString& column, const QString& text)
{
    const int r = gridFunction->currentRow();
    if (m_showing || r < 0)
        return;
    gridFunction->model()->setValue(r, column, text);
    m_dirty.insert(r);
}

// Writes the marked rows, each one whole and keyed by its BID, not just the changed cells. It
// throws on failure, so callers wrap it in guarded() and skip their remaining steps.
void TFrmBaseMenuDesign::postFunctions()
{
    if (m_showing || m_dirty.isEmpty())
        return;
    TZuzOvoPublic& pub = golPub();
    // Asked again at each write, because the designer is modeless and the current operator is read
    // at this moment, not when the window was opened.
    requireAdministrator(pub.currentOperator, pub.programKind());
    const GridModel* m = gridFunction->model();
    QList<std::pair<int, QVariantMap>> rows;
    for (int r : std::as_const(m_dirty)) {
        if (r >= m->totalRows())
            continue;
        QVariantMap values;
        for (const QString& f : functionGridColumns() + operationCaptionColumns())
            values.insert(f, m->value(r, f));
        rows.append({m->value(r, QStringLiteral("BID")).toInt(), values});
    }
    saveFunctions(pub.db(), rows);
    // Reached only if saveFunctions did not throw; otherwise the rows stay marked and are tried
    // again at the next post.
    m_dirty.clear();
}

// The way back from showCurrent: the ticked boxes become a list of bits, which miRightFromApplying
// turns into the row's MiRight. With boxes 0 and 2 ticked, the list holds the bits of
// operationBits() at 0 and 2. The post that follows also writes any other marked rows.
void TFrmBaseMenuDesign::sbtSetRightClick()
{
    guarded([&] {
        const int r = gridFunction->currentRow();
        if (r < 0 || gridFunction->model()->totalRows() == 0)
            return;
        QList<int> applying;
        for (int i = 0; i < operationBoxes.size(); ++i)
            if (operationBoxes[i]->isChecked())
                applying << operationBits().at(i).bit;
        gridFunction->model()->setValue(r, QStringLiteral("MiRight"), miRightFromApplying(applying));
        m_dirty.insert(r);
        postFunctions();
        gridFunction->view()->viewport()->update();
    });
}

void TFrmBaseMenuDesign::sbtPostClick()
{
    guarded([&] { postFunctions(); });
}

void TFrmBaseMenuDesign::sbtCancelClick()
{
    guarded([&] {
        // This line is what discards the edits: loadFunctions would otherwise post them before
        // reloading. The node filter is kept.
        m_dirty.clear();
        loadFunctions(m_node);
    });
}

void TFrmBaseMenuDesign::sbtDeleteRowClick()
{
    guarded([&] {
        TZuzOvoPublic& pub = golPub();
        requireAdministrator(pub.currentOperator, pub.programKind());
        const int r = gridFunction->currentRow();
        if (r < 0 || r >= gridFunction->model()->totalRows())
            return;
        if (!askConfirm(QStringLiteral("是否要删除所选择的数据，请确认！")))
            return;
        // Deleting reloads the grid, so pending edits are written first. Posting does not reorder
        // rows, so r still points at the chosen one when its BID is read below.
        postFunctions();
        deleteFunction(pub.db(), gridFunction->model()->value(r, QStringLiteral("BID")).toInt());
        buildTree();
        loadFunctions(m_node);
    });
}

// Unlike sbtCancelClick, this writes pending edits, through loadFunctions, and drops the node
// filter.
void TFrmBaseMenuDesign::sbtRefreshClick()
{
    guarded([&] {
        buildTree();
        loadFunctions(std::nullopt);
    });
}

// Node 7 dropped on node 3 calls moveFunctionNode with 7 and 3; dropped on empty space, with 7 and
// 0, as 0 stands for the top level.
void TFrmBaseMenuDesign::dropNode(QTreeWidgetItem* dragged, QTreeWidgetItem* target)
{
    guarded([&] {
        TZuzOvoPublic& pub = golPub();
        requireAdministrator(pub.currentOperator, pub.programKind());
        // A node cannot become a child of its own branch.
        for (QTreeWidgetItem* p = target; p; p = p->parent())
            if (p == dragged)
                return;
        const int node = dragged->data(0, Qt::UserRole).toInt();
        const int targetNode = target ? target->data(0, Qt::UserRole).toInt() : 0;
        // Posted before the move, because marked rows are written whole from the grid, whose
        // values date from before it.
        postFunctions();
        // The catalog comes first: if this throws, the tree still shows the old, true position.
        moveFunctionNode(pub.db(), node, targetNode);
        // Qt ignores addChild for an item that still has a parent or sits in a tree, so the item
        // must be taken out before it is added again.
        QTreeWidgetItem* from = dragged->parent();
        if (from)
            from->removeChild(dragged);
        else
            tvFunction->takeTopLevelItem(tvFunction->indexOfTopLevelItem(dragged));
        if (target)
            target->addChild(dragged);
        else
            tvFunction->addTopLevelItem(dragged);
        loadFunctions(m_node);
    });
}

// Posts first, so that the script is made from the edited rows. Only the functions now in the grid
// are handed over, so a node filter narrows the export. The text shown is read back from the file
// Template/ver plus the version number, and stays empty if that cannot be opened.
void TFrmBaseMenuDesign::sbtExportClick()
{
    guarded([&] {
        postFunctions();
        TZuzOvoPublic& pub = golPub();
        memExport->clear();
        QList<int> bids;
        const GridModel* m = gridFunction->model();
        for (int r = 0; r < m->totalRows(); ++r)
            bids << m->value(r, QStringLiteral("BID")).toInt();
        exportFunctionScript(pub.db(), bids, pub.verNo);
        QFile f(platform::programPath(QStringLiteral("Template/ver%1").arg(pub.verNo)));
        if (f.open(QIODevice::ReadOnly))
            memExport->setPlainText(QString::fromUtf8(f.readAll()));
        showInfo(QStringLiteral("导出成功！"));
    });
}

// Works like the function export, but passes no row list, so the grid's content does not limit it.
void TFrmBaseMenuDesign::sbtExportRepClick()
{
    guarded([&] {
        TZuzOvoPublic& pub = golPub();
        memRep->clear();
        exportReportScript(pub.db(), pub.verNo);
        QFile f(platform::programPath(QStringLiteral("Template/Rep%1").arg(pub.verNo)));
        if (f.open(QIODevice::ReadOnly))
            memRep->setPlainText(QString::fromUtf8(f.readAll()));
        showInfo(QStringLiteral("导出成功！"));
    });
}

// Also the slot of the report page's cancel and refresh buttons, hence its own guarded(). Ticks
// not yet posted are replaced by the stored values, and the modified marks are cleared with them.
void TFrmBaseMenuDesign::loadReports()
{
    guarded([&] {
        const QStringList fields = {QStringLiteral("Aut_ID"), QStringLiteral("RName"), QStringLiteral("isShow")};
        const bool first = gridReport->model()->columnCount() == 0;
        loadRows(gridReport, designerReportRows(golPub().db()), fields);
        gridReport->model()->clearModified();
        // The columns exist after the first load, so they are set up once. Only isShow can be
        // edited; Aut_ID is hidden but needed as the key in postReports.
        if (first) {
            setColumn(gridReport, QStringLiteral("Aut_ID"), QStringLiteral("Aut_ID"), false, true);
            setColumn(gridReport, QStringLiteral("RName"), QStringLiteral("报表名称"), false, true);
            setColumn(gridReport, QStringLiteral("isShow"), QStringLiteral("显示"), true, false);
            gridReport->view()->setColumnHidden(gridReport->logicalColumn(QStringLiteral("Aut_ID")), true);
        }
    });
}

void TFrmBaseMenuDesign::sbtRepPostClick()
{
    guarded([&] { postReports(); });
}

// Writes only the rows the model reports as modified, as pairs of key and shown or not. It is not
// guarded itself, so that done() learns of a failure and keeps the designer open; the marks are
// cleared only after the write succeeded.
void TFrmBaseMenuDesign::postReports()
{
    GridModel* m = gridReport->model();
    if (m->modifiedRows().isEmpty())
        return;
    TZuzOvoPublic& pub = golPub();
    requireAdministrator(pub.currentOperator, pub.programKind());
    QList<std::pair<qint64, bool>> rows;
    for (int r : m->modifiedRows())
        rows.append({m->value(r, QStringLiteral("Aut_ID")).toLongLong(), m->value(r, QStringLiteral("isShow")).toInt() != 0});
    setReportsShown(pub.db(), rows);
    m->clearModified();
}

} // namespace core
