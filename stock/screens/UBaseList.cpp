/*
 * Runs a list screen whose table, statement, captions and category trees come from a definition
 * chosen by tag, and adds the extra buttons of some particular lists. LoadList builds and
 * remembers a statement; RefreshList repeats it after an edit or a delete and puts the column
 * layout back. The category tree works differently: it filters rows already loaded and leaves its
 * value in TValue for the editor. SQL must be set before the first load, and the layout is stored
 * once when the screen ends.
 */
#include "stock/screens/UBaseList.h"

#include "core/logic/CategoryTree.h"
#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/logic/Rights.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/GridServices.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UBaseCarCheck.h"
#include "core/screens/UBaseEmpPWD.h"
#include "core/screens/UFunctions.h"
#include "core/screens/UPrintDesign.h"
#include "stock/screens/UBaseChuPinDepartmentSet.h"
#include "ui_UBaseList.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRadioButton>
#include <QShortcut>
#include <QTreeWidget>

namespace stock {

using core::guarded;

namespace {

// The rights bits of a list's commands.
constexpr int kRightAdd = 4;
constexpr int kRightDelete = 16;
constexpr int kRightPrint = 32;
constexpr int kRightExport = 128;

core::Db& businessDb()
{
    return core::golPub().db();
}

} // namespace

TFrmBaseList::TFrmBaseList(int tag, QWidget* parent)
    : TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseList>()), m_def(listDefinition(tag))
{
    ui->setupUi(this);
    // The screen's name keys its stored layout and find fields.
    setObjectName(m_def.screenName);
    setWindowTitle(m_def.caption);
    setFunctionTag(tag);
    keyField = QStringLiteral("Aut_ID");

    core::DataGrid* g = ui->gridList;
    g->setSortable(true);
    g->view()->installEventFilter(this);
    ui->pnlQuery->installEventFilter(this);

    connect(ui->btnAdd, &QPushButton::clicked, this, &TFrmBaseList::btnAddClick);
    connect(ui->btnEdit, &QPushButton::clicked, this, &TFrmBaseList::btnEditClick);
    connect(ui->btnDelete, &QPushButton::clicked, this, &TFrmBaseList::btnDeleteClick);
    connect(ui->btnRefresh, &QPushButton::clicked, this, &TFrmBaseList::btnRefreshClick);
    connect(ui->btnFind, &QPushButton::clicked, this, &TFrmBaseList::btnFindClick);
    connect(ui->btnPrint, &QPushButton::clicked, this, &TFrmBaseList::btnPrintClick);
    connect(ui->btnColSet, &QPushButton::clicked, this, &TFrmBaseList::btnColSetClick);
    // close() may already have run done(); m_layoutSaved keeps the layout from being stored twice.
    connect(ui->btnClose, &QPushButton::clicked, this, [this] { close(); done(0); });
    connect(ui->btnExpand, &QPushButton::clicked, ui->tvType, &QTreeWidget::expandAll);
    connect(ui->btnCollapse, &QPushButton::clicked, ui->tvType, &QTreeWidget::collapseAll);
    connect(ui->btnTypeAdd, &QPushButton::clicked, this, &TFrmBaseList::btnTypeAddClick);
    connect(ui->btnTypeEdit, &QPushButton::clicked, this, &TFrmBaseList::btnTypeEditClick);
    connect(ui->btnTypeDelete, &QPushButton::clicked, this, &TFrmBaseList::btnTypeDeleteClick);
    connect(ui->tvType, &QTreeWidget::itemClicked, this, &TFrmBaseList::tvTypeClick);
    ui->tvType->installEventFilter(this);
    connect(g, &core::DataGrid::rowActivated, this, [this](int) { btnEditClick(); });
    core::addExportMenu(ui->btnExport, [this](int kind) { exportGrid(kind); });

    // The context limits a key to the list that has the focus, so several lists open in one main
    // window do not compete for it.
    auto key = [this](QKeySequence seq, void (TFrmBaseList::*slot)()) {
        auto* s = new QShortcut(seq, this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    key(QKeySequence(Qt::CTRL | Qt::Key_N), &TFrmBaseList::btnAddClick);
    key(QKeySequence(Qt::Key_F2), &TFrmBaseList::btnAddClick);
    key(QKeySequence(Qt::CTRL | Qt::Key_E), &TFrmBaseList::btnEditClick);
    key(QKeySequence(Qt::CTRL | Qt::Key_D), &TFrmBaseList::btnDeleteClick);
    key(QKeySequence(Qt::Key_F8), &TFrmBaseList::btnDeleteClick);
    key(QKeySequence(Qt::CTRL | Qt::Key_R), &TFrmBaseList::btnRefreshClick);
    key(QKeySequence(Qt::Key_F5), &TFrmBaseList::btnRefreshClick);
    key(QKeySequence(Qt::CTRL | Qt::Key_F), &TFrmBaseList::btnFindClick);
    key(QKeySequence(Qt::CTRL | Qt::Key_P), &TFrmBaseList::printShortcut);

    // The grid's context menu.
    g->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* popup = new QMenu(this);
    // useGoodsFlag finds the menu by this name and its entries by their captions, so a renamed one
    // would no longer be switched.
    popup->setObjectName(QStringLiteral("pmList"));
    popup->addAction(QStringLiteral("增加"), this, &TFrmBaseList::btnAddClick);
    popup->addAction(QStringLiteral("修改"), this, &TFrmBaseList::btnEditClick);
    popup->addAction(QStringLiteral("删除"), this, &TFrmBaseList::btnDeleteClick);
    popup->addAction(QStringLiteral("刷新"), this, &TFrmBaseList::btnRefreshClick);
    connect(g->view(), &QWidget::customContextMenuRequested, popup,
            [popup, g](const QPoint& at) { popup->popup(g->view()->viewport()->mapToGlobal(at)); });

    for (int i = 0; i < m_def.trees.size(); ++i) {
        auto* r = new QRadioButton(m_def.trees[i].caption, ui->pnlRadios);
        r->setObjectName(QStringLiteral("rbTree%1").arg(i));
        ui->pnlRadios->layout()->addWidget(r);
        m_radios.append(r);
        // clicked, unlike toggled, is not emitted by the setChecked in chooseTree, so the handler
        // does not call itself again.
        connect(r, &QRadioButton::clicked, this, [this, i] { guarded([&] { chooseTree(i); }); });
    }
    // One tree or none leaves nothing to choose.
    if (m_radios.size() < 2)
        ui->pnlRadios->hide();
}

TFrmBaseList::~TFrmBaseList() = default;

core::DataGrid* TFrmBaseList::grid() const
{
    return ui->gridList;
}

QTreeWidget* TFrmBaseList::tree() const
{
    return ui->tvType;
}

QPushButton* TFrmBaseList::addExtraButton(const QString& name, const QString& text)
{
    auto* b = new QPushButton(text, ui->pnlExtra);
    b->setObjectName(name);
    // Without this, Enter in the dialog could press the extra button.
    b->setAutoDefault(false);
    ui->pnlExtra->layout()->addWidget(b);
    return b;
}

QWidget* TFrmBaseList::extraPanel() const
{
    return ui->pnlExtra;
}

void TFrmBaseList::useGoodsFlag()
{
    const bool goods = core::golPub().option.isGoods;
    if (auto* popup = findChild<QMenu*>(QStringLiteral("pmList")))
        for (QAction* a : popup->actions())
            if (a->text() == QStringLiteral("增加") || a->text() == QStringLiteral("删除"))
                a->setEnabled(goods);
    for (QShortcut* s : findChildren<QShortcut*>())
        if (s->key() == QKeySequence(Qt::CTRL | Qt::Key_N) || s->key() == QKeySequence(Qt::CTRL | Qt::Key_D))
            s->setEnabled(goods);
}

// Gives the screen its statement, without which LoadList returns at once, and selects the first
// tree.
void TFrmBaseList::useDefinition()
{
    SQL = m_def.SQL;
    chooseTree(0);
}

void TFrmBaseList::chooseTree(int index)
{
    // A definition without trees ends here on chooseTree(0), leaving TField and PField as they
    // were.
    if (index < 0 || index >= m_def.trees.size())
        return;
    m_choice = index;
    const TreeChoice& c = m_def.trees[index];
    if (index < m_radios.size())
        m_radios[index]->setChecked(true);
    TField = c.TField;
    PField = c.PField;
    // The old value belongs to the previous tree's field, so it goes, and with it the row filter
    // below.
    TValue.clear();
    core::FillTypeTree(ui->tvType, c.table, c.codeColumn, c.nameColumn, c.coded);
    ui->btnTypeAdd->setVisible(c.treeButtons);
    ui->btnTypeEdit->setVisible(c.treeButtons);
    ui->btnTypeDelete->setVisible(c.treeButtons);
    ui->gridList->model()->setRowPredicate({});
}

void TFrmBaseList::showEvent(QShowEvent* e)
{
    TFrmBase::showEvent(e);
    // Runs at each show; m_shown lets the loading happen the first time alone.
    FormShow();
}

void TFrmBaseList::FormShow()
{
    if (m_shown)
        return;
    m_shown = true;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->showMaximized();
    guarded([&] {
        // InitList comes first, since the load below uses SQL and Filter as they stand after it.
        InitList();
        ui->gridList->applyGridOptions(core::golPub().option);
        LoadList(Filter);
        core::BuildQueryPanel(ui->pnlQuery, objectName());
        ui->gbList->setTitle(windowTitle());
    });
}

void TFrmBaseList::LoadList(const QString& condition, const core::Params& params)
{
    if (SQL.isEmpty())
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Puts the cursor back when the function is left, also by an exception from the query.
    struct Restore
    {
        ~Restore() { QGuiApplication::restoreOverrideCursor(); }
    } restore;
    // Kept with the parameters so that RefreshList repeats the same find.
    m_lastSql = listStatement(SQL, condition);
    m_lastParams = params;
    ui->gridList->setQuery(businessDb(), m_lastSql, m_lastParams);
    // The captions set the default titles and visibility; the stored layout is applied over them.
    // In the other order the defaults would undo the operator's columns.
    applyCaptions();
    core::ApplyGridDict(ui->gridList, objectName());
}

// The grid shows the Chinese captions of the table's columns; a column without one (a row
// key, a password, a card's data) stays hidden.
void TFrmBaseList::applyCaptions()
{
    QList<core::GridColumnState> states = ui->gridList->columnStates();
    for (core::GridColumnState& s : states) {
        const QString caption = masterCaption(m_def.table, s.field);
        // A hidden column still gets its field name as title rather than an empty one.
        s.title = caption.isEmpty() ? s.field : caption;
        s.visible = !caption.isEmpty();
    }
    ui->gridList->setColumnStates(states);
}

// Saves the current layout first, because applyCaptions resets titles and visibility after the
// query and ApplyGridDict then restores what was saved. An empty key selects no row.
void TFrmBaseList::RefreshList(const QString& key)
{
    if (m_lastSql.isEmpty())
        return;
    core::SaveGridDict(ui->gridList, objectName());
    ui->gridList->setQuery(businessDb(), m_lastSql, m_lastParams);
    applyCaptions();
    core::ApplyGridDict(ui->gridList, objectName());
    if (!key.isEmpty())
        selectKey(key);
}

// Keys are compared as text. A key no longer in the list leaves the current row as the reload set
// it.
void TFrmBaseList::selectKey(const QString& key)
{
    core::GridModel* m = ui->gridList->model();
    const int col = m->fieldIndex(QStringLiteral("Aut_ID"));
    if (col < 0)
        return;
    for (int r = 0; r < m->totalRows(); ++r)
        if (m->value(r, col).toString() == key) {
            ui->gridList->setCurrentRow(r);
            return;
        }
}

QString TFrmBaseList::currentKey() const
{
    if (ui->gridList->currentRow() < 0)
        return {};
    return ui->gridList->currentValue(QStringLiteral("Aut_ID")).toString();
}

void TFrmBaseList::openEditor(bool add)
{
    // Read before the editor opens, as the row to return to. Editing key 42 comes back to 42;
    // adding a row saved as 57 goes to 57; an add that reports no key comes back to 42.
    const QString key = currentKey();
    QString saved;
    // After an add the list moves to the row added, so the operator sees what he saved.
    if (core::OpenMasterEdit(m_def.editor, key, add, TField, TValue, rightsMask(), &saved))
        RefreshList(add && !saved.isEmpty() ? saved : key);
}

void TFrmBaseList::btnAddClick()
{
    guarded([&] {
        core::CheckRight(kRightAdd, rightsMask(), true);
        openEditor(true);
    });
}

void TFrmBaseList::btnEditClick()
{
    guarded([&] { openEditor(false); });
}

void TFrmBaseList::btnDeleteClick()
{
    guarded([&] {
        core::CheckRight(kRightDelete, rightsMask(), true);
        const QString key = currentKey();
        if (key.isEmpty())
            return;
        if (!core::ShowMsg(QStringLiteral("1031"), true))
            return;
        deleteMasterRow(businessDb(), m_def.table, key.toLongLong());
        // The deleted key cannot be found again, so no row is asked for.
        RefreshList({});
    });
}

void TFrmBaseList::btnRefreshClick()
{
    guarded([&] { RefreshList(currentKey()); });
}

void TFrmBaseList::btnFindClick()
{
    guarded([&] {
        // The panel's condition takes the place of the one before and is not added to it.
        const core::SqlCondition c = core::QueryPanelToWhere(ui->pnlQuery);
        LoadList(c.sql, c.params);
    });
}

void TFrmBaseList::btnPrintClick()
{
    guarded([&] {
        core::CheckRight(kRightPrint, rightsMask(), true);
        // The designer walks the grid's rows; the grid must not follow it meanwhile.
        ui->gridList->setUpdatesEnabled(false);
        // A destructor does this so that the grid is unfrozen even when the designer throws.
        struct Enable
        {
            core::DataGrid* g;
            ~Enable() { g->setUpdatesEnabled(true); }
        } enable{ui->gridList};
        core::OpenPrintDesign(functionTag(), rightsMask(), this);
    });
}

void TFrmBaseList::printShortcut()
{
    guarded([&] {
        core::CheckRight(kRightPrint, rightsMask(), true);
        core::PrintByTemplate(functionTag(), this);
    });
}

void TFrmBaseList::exportGrid(int kind)
{
    guarded([&] {
        core::CheckRight(kRightExport, rightsMask(), true);
        core::ExportGrid(ui->gridList, kind);
    });
}

void TFrmBaseList::btnColSetClick()
{
    guarded([&] {
        // Applied when the setup reports true; the loaded rows stay, so no new query is needed.
        if (core::GridColumnSetup(objectName()))
            core::ApplyGridDict(ui->gridList, objectName());
    });
}

// Called for clicks and, through eventFilter, for keys. No current node gives an empty text, which
// treeSelection gets like any other.
void TFrmBaseList::tvTypeClick()
{
    guarded([&] {
        QTreeWidgetItem* item = ui->tvType->currentItem();
        const QString text = item ? item->text(0) : QString();
        const TreeSelection sel = treeSelection(businessDb(), text, treeChoice().table, TField, PField);
        // Set before the test for all, so openEditor passes the current choice even when no filter
        // is left.
        TValue = sel.TValue;
        if (sel.all) {
            ui->gridList->model()->setRowPredicate({});
            return;
        }
        // sel is captured by copy, because the model keeps the predicate and calls it after this
        // function has returned.
        ui->gridList->model()->setRowPredicate([sel](const core::GridModel& m, int row) {
            return sel.accepts(m.value(row, sel.column));
        });
    });
}

void TFrmBaseList::btnTypeAddClick()
{
    // The last argument is 1 for a new category and 0 in btnTypeEditClick for a change.
    guarded([&] { core::EditTypeContent(ui->tvType, treeChoice().table, QString(), 1); });
}

void TFrmBaseList::btnTypeEditClick()
{
    guarded([&] {
        QTreeWidgetItem* item = ui->tvType->currentItem();
        // Nodes with a code show it in brackets; one without has nothing to edit.
        if (!item || !item->text(0).contains(QLatin1Char('[')))
            return;
        core::EditTypeContent(ui->tvType, treeChoice().table, item->text(0), 0);
    });
}

void TFrmBaseList::btnTypeDeleteClick()
{
    guarded([&] {
        QTreeWidgetItem* item = ui->tvType->currentItem();
        if (!item)
            return;
        // Whatever the list shows now (a Find may have narrowed it), the database decides.
        if (ui->gridList->model()->shownRows() > 0)
            throw core::UserError(QStringLiteral("有数据关联不可以删除！"));
        if (!item->text(0).contains(QLatin1Char('[')))
            return;
        const QString code = core::nodeCode(item->text(0));
        if (!core::askConfirm(QStringLiteral("是否要删除所选择的数据，请确认！")))
            return;
        const TreeChoice& c = treeChoice();
        deleteCategory(businessDb(), c.table, code);
        // Filled from the same definition as in chooseTree, so the node goes once its row is gone.
        core::FillTypeTree(ui->tvType, c.table, c.codeColumn, c.nameColumn, c.coded);
    });
}

void TFrmBaseList::done(int r)
{
    // A list that was never shown has not loaded its columns, and saving it could overwrite the
    // stored layout. The flag is set first, so a failed save is not tried again.
    if (!m_layoutSaved && m_shown) {
        m_layoutSaved = true;
        guarded([&] { core::SaveGridDict(ui->gridList, objectName()); });
    }
    TFrmBase::done(r);
}

bool TFrmBaseList::event(QEvent* e)
{
    // A subwindow restored to a smaller size is maximized again as soon as it becomes active.
    if (e->type() == QEvent::WindowActivate) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub && !sub->isMaximized())
            sub->showMaximized();
    }
    return TFrmBase::event(e);
}

bool TFrmBaseList::eventFilter(QObject* watched, QEvent* e)
{
    // On release the tree has already moved its current item; on press the old one would still be
    // read.
    if (watched == ui->tvType && e->type() == QEvent::KeyRelease)
        tvTypeClick();
    // The find fields can be set up by double click where isInit is on.
    if (watched == ui->pnlQuery && e->type() == QEvent::MouseButtonDblClick && core::golPub().isInit)
        guarded([&] { core::QueryFieldDialog(objectName()); });
    // Neither case above consumes the event.
    return TFrmBase::eventFilter(watched, e);
}

// ------------------------------------------------------------------ the lists' own buttons

TFrmBaseListDepartMentChuPin::TFrmBaseListDepartMentChuPin(QWidget* parent)
    : TFrmBaseList(kTagKitchenDepartmentList, parent)
{
    connect(addExtraButton(QStringLiteral("btnSetChuPin"), QStringLiteral("设置出品")), &QPushButton::clicked, this,
            &TFrmBaseListDepartMentChuPin::btnSetChuPinClick);
}

void TFrmBaseListDepartMentChuPin::btnSetChuPinClick()
{
    guarded([&] {
        core::CheckRight(kRightAdd, rightsMask(), true);
        TFrmBaseChuPinDepartmentSet dlg(this);
        // The dialog has a mask of its own, so it must get the list's rights before it runs.
        dlg.setRightsMask(rightsMask());
        dlg.exec();
    });
}

void TFrmBaseListTaoCan::FormShow()
{
    TFrmBaseList::FormShow();
    // Follows the base at every show, also when the base returns early, so the flag is read anew
    // each time.
    useGoodsFlag();
}

TFrmBaseListEmployee::TFrmBaseListEmployee(QWidget* parent) : TFrmBaseList(kTagEmployeeList, parent)
{
    connect(addExtraButton(QStringLiteral("btnPwd"), QStringLiteral("修改密码")), &QPushButton::clicked, this,
            &TFrmBaseListEmployee::btnPwdClick);
    connect(addExtraButton(QStringLiteral("btnCardCheck"), QStringLiteral("检查工卡")), &QPushButton::clicked, this,
            &TFrmBaseListEmployee::btnCardCheckClick);
}

void TFrmBaseListEmployee::btnPwdClick()
{
    guarded([&] {
        // A filter can leave no row shown, so both the row count and the current row are tested
        // before the key is read.
        if (grid()->model()->shownRows() == 0 || grid()->currentRow() < 0)
            return;
        core::TFrmBaseEmpPWD dlg(this);
        dlg.Aut_ID = grid()->currentValue(QStringLiteral("Aut_ID")).toLongLong();
        dlg.exec();
    });
}

void TFrmBaseListEmployee::btnCardCheckClick()
{
    guarded([&] {
        core::TFrmBaseCarCheck dlg(core::golPub(), this);
        dlg.exec();
    });
}

} // namespace stock
