/*
 * Lists the stock documents of one kind and lets the operator open, delete, print and export them.
 * setKind() gives the list its caption, fields and tree; PrepareList() then sets the dates and
 * does the first load. Loads go through loadStatement(), which fills the grid, applies captions
 * and layout and puts the row filter back. m_loaded keeps the last statement so that it can be run
 * again unchanged, while m_filter narrows the rows already in the grid without a query.
 * registerStockLists() ties a screen class to the tag of each kind.
 */
#include "stock/screens/UBaseBill.h"

#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/logic/Rights.h"
#include "core/logic/StartUp.h"
#include "core/screens/DataGrid.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/GolPub.h"
#include "core/screens/GridServices.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UFunctions.h"
#include "stock/logic/MasterData.h"
#include "stock/screens/UBaseStoreToolSumPrint.h"
#include "tableservice/screens/ReportWindow.h"
#include "ui_UBaseBill.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>
#include <QTreeWidget>

namespace stock {

using core::guarded;

namespace {

core::Db& businessDb()
{
    return core::golPub().db();
}

// A date box counts as empty when it stands at its minimum, the value eventFilter() gives it on
// Delete.
bool isEmptyDate(const QDateEdit* box)
{
    return box->date() == box->minimumDate();
}

} // namespace

TFrmBaseBill::TFrmBaseBill(QWidget* parent) : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseBill>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseBill"));
    core::DataGrid* g = ui->DBGrid1;
    g->setSortable(true);
    // The colour follows the state worked out from isShenHe and isRed: reversed rows are red,
    // posted ones blue, and open ones keep the grid's own colour.
    g->setRowColours([g](int row) {
        core::RowColours c;
        const core::GridModel* m = g->model();
        switch (documentState(m->value(row, QStringLiteral("isShenHe")), m->value(row, QStringLiteral("isRed")))) {
        case DocumentState::Reversed: c.text = QColor(Qt::red); break;
        case DocumentState::Posted: c.text = QColor(Qt::blue); break;
        case DocumentState::Open: break;
        }
        return c;
    });
    connect(g, &core::DataGrid::rowActivated, this, [this](int) { sbtEnterClick(); });

    connect(ui->sptHelp, &QPushButton::clicked, this, &core::TFrmBase::F1Execute);
    connect(ui->cbtPrint, &QToolButton::clicked, this, &TFrmBaseBill::cbtPrintClick);
    auto* printMenu = new QMenu(ui->cbtPrint);
    printMenu->setObjectName(QStringLiteral("pmPrint"));
    for (const char* caption : {"预览", "打印"})
        connect(printMenu->addAction(QString::fromUtf8(caption)), &QAction::triggered, this, &TFrmBaseBill::cbtPrintClick);
    ui->cbtPrint->setMenu(printMenu);
    core::addExportMenu(ui->cbtExcel, [this](int kind) { exportClick(kind); });
    connect(ui->cbtField, &QPushButton::clicked, this, &TFrmBaseBill::cbtFieldClick);
    connect(ui->sbtNew, &QPushButton::clicked, this, &TFrmBaseBill::sbtNewClick);
    connect(ui->sbtEnter, &QPushButton::clicked, this, &TFrmBaseBill::sbtEnterClick);
    connect(ui->sbtDelete, &QPushButton::clicked, this, &TFrmBaseBill::sbtDeleteClick);
    connect(ui->cbtRefresh, &QPushButton::clicked, this, &TFrmBaseBill::cbtRefreshClick);
    connect(ui->sbtRefresh, &QPushButton::clicked, this, &TFrmBaseBill::cbtRefreshClick);
    connect(ui->sbtFind, &QPushButton::clicked, this, &TFrmBaseBill::sbtFindClick);
    connect(ui->btnClose, &QPushButton::clicked, this, [this] { done(0); });
    // clicked comes from the operator and not from setChecked(), so code can tick one of these
    // buttons without changing the filter.
    connect(ui->RB1, &QRadioButton::clicked, this, [this] { stateClick(StateFilter::Unposted); });
    connect(ui->RB2, &QRadioButton::clicked, this, [this] { stateClick(StateFilter::Posted); });
    connect(ui->RB3, &QRadioButton::clicked, this, [this] { stateClick(StateFilter::All); });
    connect(ui->RB4, &QRadioButton::clicked, this, [this] { stateClick(StateFilter::Reversed); });
    connect(ui->TV, &QTreeWidget::itemClicked, this, &TFrmBaseBill::TVClick);
    ui->TV->installEventFilter(this);
    ui->pnlQuery->installEventFilter(this);
    ui->bDate->installEventFilter(this);
    ui->eDate->installEventFilter(this);

    // The context limits each shortcut to the time when this window or one of its children has the
    // focus, so the same keys in another open list do not clash with these.
    auto key = [this](QKeySequence seq, void (TFrmBaseBill::*slot)()) {
        auto* s = new QShortcut(seq, this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    key(QKeySequence(Qt::CTRL | Qt::Key_N), &TFrmBaseBill::sbtNewClick);
    key(QKeySequence(Qt::CTRL | Qt::Key_E), &TFrmBaseBill::sbtEnterClick);
    key(QKeySequence(Qt::CTRL | Qt::Key_D), &TFrmBaseBill::sbtDeleteClick);
    key(QKeySequence(Qt::CTRL | Qt::Key_R), &TFrmBaseBill::cbtRefreshClick);
    key(QKeySequence(Qt::CTRL | Qt::Key_F), &TFrmBaseBill::sbtFindClick);

    g->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("pmList"));
    auto item = [&](const char* name, const char* caption, void (TFrmBaseBill::*slot)()) {
        QAction* a = popup->addAction(QString::fromUtf8(caption), this, slot);
        a->setObjectName(QString::fromLatin1(name));
    };
    item("pmNew", "增加             (Ctrl+&N)", &TFrmBaseBill::sbtNewClick);
    item("ppmEdit", "修改             (Ctrl+&E)", &TFrmBaseBill::sbtEnterClick);
    item("pmDelete", "删除", &TFrmBaseBill::sbtDeleteClick);
    item("pmRefresh", "刷新", &TFrmBaseBill::cbtRefreshClick);
    item("pmPrintView", "预览", &TFrmBaseBill::cbtPrintClick);
    // The grid's view reports the point in viewport coordinates, so it is the viewport that maps
    // it to the screen; mapping by the view would shift the menu by the headers.
    connect(g->view(), &QWidget::customContextMenuRequested, popup,
            [popup, g](const QPoint& at) { popup->popup(g->view()->viewport()->mapToGlobal(at)); });
}

TFrmBaseBill::~TFrmBaseBill() = default;

core::DataGrid* TFrmBaseBill::grid() const
{
    return ui->DBGrid1;
}

QTreeWidget* TFrmBaseBill::tree() const
{
    return ui->TV;
}

// The panel owns the button, and its layout must already exist. autoDefault is turned off so that
// Enter elsewhere in the dialog does not press the button.
QPushButton* TFrmBaseBill::addExtraButton(const QString& name, const QString& text)
{
    auto* b = new QPushButton(text, ui->pnlExtra);
    b->setObjectName(name);
    b->setAutoDefault(false);
    ui->pnlExtra->layout()->addWidget(b);
    return b;
}

// Must run before the first load: until SQL and dateField are filled here, LoadDocumentList()
// returns without doing anything.
void TFrmBaseBill::setKind(int billType)
{
    m_kind = stockKind(billType);
    // The name keys the list's stored layout and its find fields.
    setObjectName(m_kind.listName);
    setWindowTitle(m_kind.caption);
    keyField = QStringLiteral("BNo");
    dateField = QStringLiteral("BDate");
    iBillType = billType;
    // LoadDocumentList() only tests whether this text is empty; the statement it runs is built
    // from m_kind.
    SQL = QStringLiteral("select * from BillMaster where BillType=") + QString::number(billType);
    const ListTree& t = m_kind.listTree;
    TField = t.TField;
    PField = t.PField;
    // A value chosen in the tree of a former kind has no meaning in the new one.
    TValue.clear();
    ui->RBType->setText(t.radioCaption);
    core::FillTypeTree(ui->TV, t.table, t.codeColumn, t.nameColumn, false);
}

void TFrmBaseBill::PrepareList()
{
    guarded([&] {
        InitList();
        // Today is taken from the database server, so a wrong clock on the workstation does not
        // move the range. Opened on the 5th, the list covers the 4th and the 5th.
        const QDate today = businessDb().serverNow().date();
        ui->bDate->setDate(today.addDays(-1));
        ui->eDate->setDate(today);
        ui->DBGrid1->applyGridOptions(core::golPub().option);
        // Stays false if InitList() or the server's clock fails; done() then stores no layout, as
        // none was ever applied to the grid.
        m_prepared = true;
        LoadDocumentList(core::SqlCondition{Filter, {}, {}});
        core::BuildQueryPanel(ui->pnlQuery, objectName(), 80);
        ui->gbList->setTitle(windowTitle());
    });
}

void TFrmBaseBill::LoadDocumentList(const core::SqlCondition& condition)
{
    if (SQL.isEmpty() || dateField.isEmpty())
        return;
    // The statement and its parameters are kept, not just run, so that ReloadDocumentList() can
    // repeat them even if the date boxes have been changed since.
    m_loaded = documentListStatement(m_kind, ui->bDate->date(), ui->eDate->date(), condition);
    loadStatement();
}

// Runs the last statement again with its old dates and conditions, then returns the cursor to the
// document with Aut_ID `key`; an empty key selects nothing. Before the first load there is nothing
// to repeat.
void TFrmBaseBill::ReloadDocumentList(const QString& key)
{
    if (m_loaded.sql.isEmpty())
        return;
    // loadStatement() applies the stored layout again, so column changes made on screen since the
    // last save would be lost without this.
    core::SaveGridDict(ui->DBGrid1, objectName());
    loadStatement();
    if (!key.isEmpty())
        selectKey(key);
}

void TFrmBaseBill::loadStatement()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor brings the cursor back on every way out, also when the query throws.
    struct Restore
    {
        ~Restore() { QGuiApplication::restoreOverrideCursor(); }
    } restore;
    ui->DBGrid1->setQuery(businessDb(), m_loaded.sql, m_loaded.params);
    // The order matters: the default captions come first, the stored layout then overrides them,
    // and the filter is set once the new rows are in.
    applyCaptions();
    core::ApplyGridDict(ui->DBGrid1, objectName());
    applyFilter();
}

// Until its dictionary rows say otherwise the list shows the columns an operator reads; the
// keys of the head's lookups stay hidden.
void TFrmBaseBill::applyCaptions()
{
    QList<core::GridColumnState> states = ui->DBGrid1->columnStates();
    for (core::GridColumnState& s : states) {
        const QString caption = documentListCaption(s.field);
        // A column without a caption is hidden but still gets its field name as title, so it has a
        // readable name if the layout shows it.
        s.title = caption.isEmpty() ? s.field : caption;
        s.visible = !caption.isEmpty();
    }
    ui->DBGrid1->setColumnStates(states);
}

void TFrmBaseBill::applyFilter()
{
    if (!m_filter) {
        ui->DBGrid1->model()->setRowPredicate({});
        return;
    }
    // The model's predicate also receives the model, which m_filter does not need because it
    // captured its own pointer. The copy in f means that a changed m_filter takes effect only
    // through applyFilter().
    ui->DBGrid1->model()->setRowPredicate([f = m_filter](const core::GridModel&, int row) { return f(row); });
}

void TFrmBaseBill::stateClick(StateFilter filter)
{
    guarded([&] {
        core::GridModel* m = ui->DBGrid1->model();
        // The state buttons and the tree share m_filter, so a click on one replaces the choice
        // made with the other. The values are read when a row is tested, so the same filter also
        // fits the rows of a later load.
        if (filter == StateFilter::All)
            m_filter = {};
        else
            m_filter = [m, filter](int row) {
                return stateAccepts(filter, m->value(row, QStringLiteral("isShenHe")), m->value(row, QStringLiteral("isRed")));
            };
        applyFilter();
    });
}

void TFrmBaseBill::TVClick()
{
    guarded([&] {
        QTreeWidgetItem* item = ui->TV->currentItem();
        const QString text = item ? item->text(0) : QString();
        // A node whose name is gone from its table since the tree was filled matches no
        // document, rather than every one.
        const TreeSelection sel = treeSelection(businessDb(), text, m_kind.listTree.table, TField, PField);
        TValue = sel.TValue;
        core::GridModel* m = ui->DBGrid1->model();
        // The selection is captured by value, because it is local and the filter is used again
        // after each reload.
        if (sel.all)
            m_filter = {};
        else
            m_filter = [m, sel](int row) { return sel.accepts(m->value(row, sel.column)); };
        applyFilter();
    });
}

void TFrmBaseBill::selectKey(const QString& key)
{
    core::GridModel* m = ui->DBGrid1->model();
    const int col = m->fieldIndex(QStringLiteral("Aut_ID"));
    if (col < 0)
        return;
    // The search runs over totalRows() and not only the rows on show, and stops at the first
    // match; when the key is not found, the cursor stays where the load left it.
    for (int r = 0; r < m->totalRows(); ++r)
        if (m->value(r, col).toString() == key) {
            ui->DBGrid1->setCurrentRow(r);
            return;
        }
}

// Gives the Aut_ID of the current row, or an empty string when the filter leaves no row or none is
// current; callers take the empty string as "no document".
QString TFrmBaseBill::currentKey() const
{
    if (ui->DBGrid1->model()->shownRows() == 0 || ui->DBGrid1->currentRow() < 0)
        return {};
    return ui->DBGrid1->currentValue(QStringLiteral("Aut_ID")).toString();
}

void TFrmBaseBill::openEditor(bool add)
{
    // Read before the editor opens, so that the reload can return to the same row. After adding,
    // this is the row that was current before, not the new document.
    const QString key = currentKey();
    if (!add && key.isEmpty())
        return;
    const QString number = add ? QString() : ui->DBGrid1->currentValue(keyField).toString();
    // Posting or reversing in the editor without a save shows at the next refresh.
    if (core::OpenBillEdit(m_kind.editorTag, keyField, add, keyField, number, rightsMask()))
        ReloadDocumentList(key);
}

void TFrmBaseBill::sbtNewClick()
{
    guarded([&] {
        // The right is checked before the editor opens; a refusal that throws leaves the lambda,
        // so openEditor() is not reached.
        core::CheckRight(core::kRightAdd, rightsMask(), true);
        openEditor(true);
    });
}

void TFrmBaseBill::sbtEnterClick()
{
    guarded([&] { openEditor(false); });
}

void TFrmBaseBill::sbtDeleteClick()
{
    guarded([&] {
        if (currentKey().isEmpty())
            return;
        core::CheckRight(core::kRightDelete, rightsMask(), true);
        core::DataGrid* g = ui->DBGrid1;
        // The state is tested before the question is asked: both throws leave the lambda, so only
        // an open document gets as far as the confirmation.
        switch (documentState(g->currentValue(QStringLiteral("isShenHe")), g->currentValue(QStringLiteral("isRed")))) {
        case DocumentState::Reversed: throw core::UserError::numbered(1139);
        case DocumentState::Posted: throw core::UserError::numbered(1138);
        case DocumentState::Open: break;
        }
        if (!core::ShowMsg(1031, true))
            return;
        // The document is deleted by its number in keyField (BNo), while the cursor is restored by
        // Aut_ID; the two are not interchangeable.
        const QString number = g->currentValue(keyField).toString();
        try {
            deleteStockDocument(businessDb(), number);
        } catch (const core::UserError&) {
            // The list was behind: show the document as it stands now, then why.
            ReloadDocumentList(currentKey());
            throw;
        } catch (const core::DbError& e) {
            // The transaction kept the document whole; the driver's words go to the log.
            core::writeErrorLog(core::ProgramKind::Corvane, e.text());
            core::ShowMsg(1032);
            return;
        }
        // Builds a new statement from the date boxes, unlike the reload in the catch above, which
        // repeats the old one.
        LoadDocumentList();
    });
}

void TFrmBaseBill::cbtRefreshClick()
{
    guarded([&] {
        // An emptied box still holds its minimum date, which would otherwise go into the statement
        // as a real bound.
        if (isEmptyDate(ui->bDate) || isEmptyDate(ui->eDate)) {
            core::showInfo(QStringLiteral("请输入完整的起始日期和结止日期"));
            return;
        }
        LoadDocumentList();
    });
}

void TFrmBaseBill::sbtFindClick()
{
    // The find panel's conditions are added to the date range, so a document outside the two dates
    // is not found.
    guarded([&] { LoadDocumentList(core::QueryPanelToWhere(ui->pnlQuery)); });
}

void TFrmBaseBill::cbtPrintClick()
{
    guarded([&] {
        core::CheckRight(core::kRightPrint, rightsMask(), true);
        // With no statement run yet, the grid has no rows of this list to print.
        if (m_loaded.sql.isEmpty())
            return;
        core::printGrid(ui->DBGrid1, windowTitle());
    });
}

void TFrmBaseBill::exportClick(int kind)
{
    guarded([&] {
        core::CheckRight(core::kRightExport, rightsMask(), true);
        core::ExportGrid(ui->DBGrid1, kind);
    });
}

void TFrmBaseBill::cbtFieldClick()
{
    guarded([&] {
        // The layout on screen is stored first, so that applying it again after the set-up keeps
        // the changes made directly in the grid.
        core::SaveGridDict(ui->DBGrid1, objectName());
        if (core::GridColumnSetup(objectName()))
            core::ApplyGridDict(ui->DBGrid1, objectName());
    });
}

void TFrmBaseBill::showEvent(QShowEvent* e)
{
    core::TFrmBase::showEvent(e);
    tableservice::showAsReportWindow(this);
}

void TFrmBaseBill::done(int r)
{
    // done() can be reached more than once, by the close button or another way out; the flag lets
    // the layout be saved and the navigation panel be restored just once.
    if (!m_layoutSaved && m_prepared) {
        m_layoutSaved = true;
        guarded([&] { core::SaveGridDict(ui->DBGrid1, objectName()); });
        core::restoreNavPanelFor(this);
    }
    core::TFrmBase::done(r);
}

bool TFrmBaseBill::eventFilter(QObject* watched, QEvent* e)
{
    // Delete empties a date box (its lowest date shows as blank), as the operator may leave
    // one open; a refresh then asks for both.
    if ((watched == ui->bDate || watched == ui->eDate) && e->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
        auto* box = static_cast<QDateEdit*>(watched);
        box->setDate(box->minimumDate());
        return true;
    }
    // On release the tree has already moved its current item, so walking the nodes by keyboard
    // filters the list as a click does. The event is not consumed and goes on to the base class.
    if (watched == ui->TV && e->type() == QEvent::KeyRelease)
        TVClick();
    if (watched == ui->pnlQuery && e->type() == QEvent::MouseButtonDblClick)
        guarded([&] { core::QueryFieldDialog(objectName()); });
    return core::TFrmBase::eventFilter(watched, e);
}

// ------------------------------------------------------------------ the stock count

TFrmBaseBillHPPD::TFrmBaseBillHPPD(QWidget* parent) : TFrmBaseBill(parent)
{
    // The base constructor has already built the form, so the extra panel exists when the button
    // is added to it.
    connect(addExtraButton(QStringLiteral("btnCountSheet"), QStringLiteral("打印盘点货品")), &QPushButton::clicked, this,
            &TFrmBaseBillHPPD::btnCountSheetClick);
}

void TFrmBaseBillHPPD::btnCountSheetClick()
{
    guarded([&] { openStockCountSheet(this, rightsMask()); });
}

// Ties the document kinds 0 to 8, 10 and 11 to their screens. The tag comes from stockKind(), so
// the number alone decides under which tag a class opens; a number paired with the wrong class
// would open the wrong list without any error here.
void registerStockLists()
{
    const auto reg = [](int kind, core::ScreenFactory make) { core::registerFunction(stockKind(kind).listTag, std::move(make)); };
    reg(0, [] { return new TFrmBaseBillSGD; });
    reg(1, [] { return new TFrmBaseBillCGDD; });
    reg(2, [] { return new TFrmBaseBillYSRK; });
    reg(3, [] { return new TFrmBaseBillTHCK; });
    reg(4, [] { return new TFrmBaseBillCKDB; });
    reg(5, [] { return new TFrmBaseBillBMDB; });
    reg(6, [] { return new TFrmBaseBillBMTH; });
    reg(7, [] { return new TFrmBaseBillHPBS; });
    reg(8, [] { return new TFrmBaseBillHPPD; });
    reg(10, [] { return new TFrmBaseBillLX; });
    reg(11, [] { return new TFrmBaseBillTL; });
}

} // namespace stock
