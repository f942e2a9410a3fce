/*
 * Edits one stock document, with m_kind deciding captions, lookups and posting routine.
 * EditDocument runs prepareDocument, which sets the kind, builds the lookups and opens the
 * document, and then shows the dialog. m_loaded is the document as read, m_head the header being
 * edited, and the lines live in the grid's model. Header edits pass through setHeadValue and cell
 * edits through editLine, and both set m_dirty. saveDocumentNow hands over the edited and the
 * loaded copy and reopens the result; posting and reversing act on the stored document by number.
 */
#include "stock/screens/UBaseEditBill.h"

#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/logic/Rights.h"
#include "core/screens/DataGrid.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/GolPub.h"
#include "core/screens/GridServices.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/StoreSum.h"
#include "core/screens/UFunctions.h"
#include "core/screens/UPrintDesign.h"
#include "stock/screens/UBaseSelGoods.h"
#include "ui_UBaseEditBill.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QMenu>
#include <QShortcut>
#include <QTableView>

namespace stock {

using core::Money;

namespace {

const QString kGoodsName = QStringLiteral("G_Name");

// Which line columns the operator never types: the goods and its units come from the
// catalogue, the totals from Recalc.
bool filledByGoods(const QString& field)
{
    static const QStringList cols{"Aut_ID", "BNo", "BillType", "B_GoodsAut_ID", "G_ID", "G_Name", "Unit_1", "Unit_2",
                                  "Unit_3", "Rate_1", "Rate_2", "Rate_3"};
    return cols.contains(field, Qt::CaseInsensitive);
}

// An empty or invalid date gives an empty text.
QString shownDate(const QVariant& v)
{
    return v.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

TFrmBaseEditBill::TFrmBaseEditBill(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseEditBill>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseEditBill"));
    connect(ui->btnNew, &QPushButton::clicked, this, &TFrmBaseEditBill::btnNewClick);
    connect(ui->btnSave, &QPushButton::clicked, this, &TFrmBaseEditBill::btnSaveClick);
    connect(ui->btnPost, &QPushButton::clicked, this, &TFrmBaseEditBill::btnPostClick);
    connect(ui->btnRed, &QPushButton::clicked, this, &TFrmBaseEditBill::btnRedClick);
    connect(ui->btnDelete, &QPushButton::clicked, this, &TFrmBaseEditBill::btnDeleteClick);
    connect(ui->btnPrint, &QToolButton::clicked, this, &TFrmBaseEditBill::btnPrintClick);
    connect(ui->btnColSet, &QPushButton::clicked, this, &TFrmBaseEditBill::btnColSetClick);
    connect(ui->btnHelp, &QPushButton::clicked, this, &core::TFrmBase::F1Execute);
    connect(ui->btnClose, &QPushButton::clicked, this, &TFrmBaseEditBill::btnCloseClick);
    auto* printMenu = new QMenu(ui->btnPrint);
    for (const char* caption : {"预览", "打印"})
        connect(printMenu->addAction(QString::fromUtf8(caption)), &QAction::triggered, this, &TFrmBaseEditBill::btnPrintClick);
    ui->btnPrint->setMenu(printMenu);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this), &QShortcut::activated, this,
            &TFrmBaseEditBill::btnNewClick);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this), &QShortcut::activated, this,
            &TFrmBaseEditBill::btnSaveClick);

    m_gridMenu = new QMenu(this);
    actDeleteLine = m_gridMenu->addAction(QStringLiteral("删除明细  (Ctrl+D)"));
    actDeleteLine->setObjectName(QStringLiteral("actDeleteLine"));
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), this), &QShortcut::activated, actDeleteLine,
            &QAction::trigger);
    actDiscard = m_gridMenu->addAction(QStringLiteral("取消操作"));
    actDiscard->setObjectName(QStringLiteral("actDiscard"));
    actReverse = m_gridMenu->addAction(QStringLiteral("冲红作废"));
    actReverse->setObjectName(QStringLiteral("actReverse"));
    connect(actDeleteLine, &QAction::triggered, this, &TFrmBaseEditBill::btnDeleteClick);
    connect(actDiscard, &QAction::triggered, this, &TFrmBaseEditBill::discardChanges);
    connect(actReverse, &QAction::triggered, this, &TFrmBaseEditBill::btnRedClick);
    ui->DBGrid1->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the signal gives its point in viewport coordinates, hence the mapping
    // through the viewport.
    connect(ui->DBGrid1->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { m_gridMenu->popup(ui->DBGrid1->view()->viewport()->mapToGlobal(p)); });

    // Keys and focus changes reach the view itself, but mouse events go to its viewport, so the
    // filter is installed on both.
    ui->DBGrid1->view()->installEventFilter(this);
    ui->edtBarCode->installEventFilter(this);
    ui->DBGrid1->view()->viewport()->installEventFilter(this);
    // textEdited reports typing alone, so setText in showHead stays silent. dateChanged below
    // fires for setDate as well, and there m_showing keeps a redraw from counting as an edit.
    connect(ui->edtBillNo, &QLineEdit::textEdited, this,
            [this](const QString& t) { setHeadValue(QStringLiteral("BillNo"), t); });
    connect(ui->edtMRemark, &QLineEdit::textEdited, this,
            [this](const QString& t) { setHeadValue(QStringLiteral("MRemark"), t); });
    connect(ui->dtDDate, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (!m_showing)
            setHeadValue(QStringLiteral("DDate"), d.startOfDay());
    });
}

TFrmBaseEditBill::~TFrmBaseEditBill() = default;

core::Db& TFrmBaseEditBill::db() const
{
    return core::golPub().db();
}

core::DataGrid* TFrmBaseEditBill::grid() const
{
    return ui->DBGrid1;
}

void TFrmBaseEditBill::setKind(int billType)
{
    m_kind = stockKind(billType);
    keyField = QStringLiteral("BNo");
}

void TFrmBaseEditBill::EditDocument()
{
    prepareDocument();
    exec();
}

void TFrmBaseEditBill::prepareDocument()
{
    saved = false;
    SetDocumentKind();
    // SetDocumentKind goes first; when it leaves no valid kind, the function tag decides.
    if (!m_kind.isValid())
        m_kind = stockKindOfEditor(functionTag());
    // The object name is the key under which the grid layout is read and saved, so it is set
    // before ApplyGridDict runs.
    setObjectName(m_kind.editorName);
    setWindowTitle(m_kind.caption);
    ui->tabLines->setTabText(0, m_kind.caption + QStringLiteral("明细清单"));
    ui->lblDDate->setVisible(m_kind.completionDate);
    ui->dtDDate->setVisible(m_kind.completionDate);
    ui->DBGrid1->applyGridOptions(core::golPub().option);
    core::guarded([&] {
        // The order counts: showHead selects entries in the lookups, so they are built before the
        // document opens, and ApplyGridDict needs the columns that the first showLines creates.
        buildLookups();
        OpenDocument();
        core::ApplyGridDict(ui->DBGrid1, objectName());
        m_goods = selectableGoods(db());
    });
}

void TFrmBaseEditBill::buildLookups()
{
    auto* lay = static_cast<QGridLayout*>(ui->pnlLookups->layout());
    for (int i = 0; i < m_kind.lookups.size(); ++i) {
        const HeadLookup& def = m_kind.lookups.at(i);
        Lookup l;
        l.def = def;
        l.rows = lookupTableRows(db(), def.table);
        auto* label = new QLabel(def.label, ui->pnlLookups);
        l.box = new QComboBox(ui->pnlLookups);
        l.box->setObjectName(QStringLiteral("cb") + def.column);
        // The blank entry at index 0 carries no key; choosing it puts a null value in the header,
        // which reads as 0.
        l.box->addItem(QString(), QVariant());
        for (const core::Row& r : std::as_const(l.rows))
            l.box->addItem(r.text(def.table.display), r.integer(QStringLiteral("Aut_ID")));
        if (!def.requiredName.isEmpty()) {
            l.box->setProperty("tag", 999);
            l.box->setToolTip(def.requiredName);
        }
        // Two lookups share a row, with three columns each for label, code box and list: i = 3
        // gives row 1 and column 3.
        const int row = i / 2, col = (i % 2) * 3;
        lay->addWidget(label, row, col);
        if (def.codeBox) {
            l.code = new QLineEdit(ui->pnlLookups);
            l.code->setObjectName(QStringLiteral("edt") + def.column);
            l.code->setMaximumWidth(80);
            l.code->installEventFilter(this);
            lay->addWidget(l.code, row, col + 1);
        }
        lay->addWidget(l.box, row, col + 2);
        // The handler keeps the column name and looks the entry up again, because l is a local
        // whose copy goes into m_lookups.
        const QString column = def.column;
        connect(l.box, &QComboBox::currentIndexChanged, this, [this, column](int index) {
            if (m_showing)
                return;
            Lookup* l = lookupOf(column);
            // The value is stored first, since lookupChanged reads the key back from m_head.
            setHeadValue(column, l->box->itemData(index));
            lookupChanged(*l);
        });
        m_lookups << l;
    }
}

// Null when this kind of document has no such lookup. The pointer leads into m_lookups and holds
// until that list changes.
TFrmBaseEditBill::Lookup* TFrmBaseEditBill::lookupOf(const QString& column)
{
    for (Lookup& l : m_lookups)
        if (l.def.column.compare(column, Qt::CaseInsensitive) == 0)
            return &l;
    return nullptr;
}

QComboBox* TFrmBaseEditBill::lookupBox(const QString& column) const
{
    for (const Lookup& l : m_lookups)
        if (l.def.column.compare(column, Qt::CaseInsensitive) == 0)
            return l.box;
    return nullptr;
}

// Null for an unknown column and for a lookup without a code box.
QLineEdit* TFrmBaseEditBill::codeBox(const QString& column) const
{
    for (const Lookup& l : m_lookups)
        if (l.def.column.compare(column, Qt::CaseInsensitive) == 0)
            return l.code;
    return nullptr;
}

// Points into l.rows; null for a key the list does not hold.
const core::Row* TFrmBaseEditBill::lookupRow(const Lookup& l, qint64 key) const
{
    for (const core::Row& r : l.rows)
        if (r.integer(QStringLiteral("Aut_ID")) == key)
            return &r;
    return nullptr;
}

void TFrmBaseEditBill::OpenDocument(const QString& number)
{
    const QString no = number.isEmpty() ? TValue : number;
    m_loaded = loadDocument(db(), no);
    // An index remembered for the picker belongs to the lines about to be replaced.
    m_editRow = -1;
    // A number that names no document (removed meanwhile) opens a new one rather than an
    // empty header that would be saved without its kind.
    if (m_loaded.head.isEmpty()) {
        newHead();
        return;
    }
    m_head = m_loaded.head;
    m_dirty = false;
    // Header before lines: showHead ends in showState, which works out m_readOnly, and showLines
    // uses it.
    showHead();
    showLines(m_loaded.lines);
}

void TFrmBaseEditBill::newHead()
{
    // An empty m_loaded marks the document as not stored yet; discardChanges tests for it.
    m_loaded = {};
    const core::TZuzOvoPublic& pub = core::golPub();
    m_head = newDocumentHead(m_kind, pub.currentOperator.UName, db().serverNow().date(), pub.option.L_ID);
    // Prefilled values do not count as an edit, so asking for another new document straight away
    // raises no question.
    m_dirty = false;
    showHead();
    showLines({});
}

// Fills the header controls from m_head. While m_showing is set, setHeadValue and the lookup
// handlers ignore the signals this causes; otherwise a redraw would mark the document as changed.
void TFrmBaseEditBill::showHead()
{
    m_showing = true;
    ui->edtBillNo->setText(m_head.value(QStringLiteral("BillNo")).toString());
    ui->edtMRemark->setText(m_head.value(QStringLiteral("MRemark")).toString());
    const QDateTime due = m_head.value(QStringLiteral("DDate")).toDateTime();
    ui->dtDDate->setDate(due.isValid() ? due.date() : QDate::currentDate());
    ui->lblBNo->setText(m_head.value(QStringLiteral("BNo")).toString());
    ui->lblBDate->setText(shownDate(m_head.value(QStringLiteral("BDate"))));
    ui->lblOperator->setText(m_head.value(QStringLiteral("Operator")).toString());
    ui->lblSheMan->setText(m_head.value(QStringLiteral("SheMan")).toString());
    ui->lblRedMan->setText(m_head.value(QStringLiteral("RedMan")).toString());
    for (Lookup& l : m_lookups) {
        const qint64 key = m_head.value(l.def.column).toLongLong();
        // Key 0 selects the blank entry, and so does a key missing from the list, for which
        // findData gives -1. m_head keeps its key either way.
        const int index = key ? l.box->findData(key) : 0;
        l.box->setCurrentIndex(index < 0 ? 0 : index);
        if (l.code) {
            const core::Row* r = key ? lookupRow(l, key) : nullptr;
            l.code->setText(r ? r->text(l.def.table.code) : QString());
        }
    }
    m_showing = false;
    showState();
}

void TFrmBaseEditBill::showState()
{
    const StockDocument doc{m_head, {}};
    const auto flag = [&](const char* c) { return m_head.value(QString::fromLatin1(c)).toInt() != 0; };
    ui->lblShenHe->setVisible(flag("isShenHe"));
    ui->lblRed->setVisible(flag("isRed"));
    ui->lblPrint->setVisible(flag("isPrint"));
    ui->lblUp->setVisible(flag("isUp"));
    // One result steers the header panel, the grid, the barcode box, Save and the delete action,
    // and handlers such as btnDeleteClick test m_readOnly again themselves.
    m_readOnly = doc.isReadOnly();
    ui->pnlHead->setEnabled(!m_readOnly);
    ui->DBGrid1->model()->setEditable(!m_readOnly);
    ui->edtBarCode->setReadOnly(m_readOnly);
    ui->btnSave->setEnabled(!m_readOnly);
    actDeleteLine->setEnabled(!m_readOnly);
}

void TFrmBaseEditBill::showLines(const QList<QVariantMap>& lines)
{
    QList<QVariantList> rows;
    for (const QVariantMap& line : lines) {
        QVariantList v;
        for (const QString& c : billDetailColumns())
            v << line.value(c);
        rows << v;
    }
    core::DataGrid* g = ui->DBGrid1;
    // Columns are set up once, while the model still has none. Later calls do not set captions,
    // visibility and read-only flags again, so a layout applied since then is not overwritten.
    const bool first = g->model()->columnCount() == 0;
    g->setRows(billDetailColumns(), rows);
    g->model()->setObjectName(QStringLiteral("BillDetail"));
    if (first) {
        for (int c = 0; c < g->model()->columnCount(); ++c) {
            core::GridModel::Column col = g->model()->column(c);
            col.readOnly = filledByGoods(col.field);
            if (col.field == QLatin1String("Aut_ID") || col.field == QLatin1String("BNo") || col.field == QLatin1String("BillType"))
                col.readOnly = true;
            g->model()->setColumn(c, col);
        }
        g->model()->editFilter = [this](int row, int col, const QVariant& value) { return editLine(row, col, value); };
        QList<core::GridColumnState> states = g->columnStates();
        for (core::GridColumnState& s : states) {
            // A column without a caption is hidden but stays in the model, so lines() still
            // carries its value to the save.
            const QString caption = lineCaption(s.field, m_kind.isCount());
            s.title = caption.isEmpty() ? s.field : caption;
            s.visible = !caption.isEmpty();
            s.readOnly = filledByGoods(s.field);
        }
        g->setColumnStates(states);
    }
    g->model()->setEditable(!m_readOnly);
}

// Rebuilds the lines from the grid model, the one place where edited lines are kept, as maps keyed
// by field name.
QList<QVariantMap> TFrmBaseEditBill::lines() const
{
    QList<QVariantMap> out;
    const core::GridModel* m = ui->DBGrid1->model();
    for (int r = 0; r < m->totalRows(); ++r) {
        QVariantMap line;
        for (int c = 0; c < m->columnCount(); ++c)
            line.insert(m->column(c).field, m->value(r, c));
        out << line;
    }
    return out;
}

// Runs as the grid model's edit filter. The line is copied with the new value in it, Recalc
// derives the other fields, and those that differ are written back. The edited field is not
// written here; returning true accepts it.
bool TFrmBaseEditBill::editLine(int row, int col, const QVariant& value)
{
    core::GridModel* m = ui->DBGrid1->model();
    const QString field = m->column(col).field;
    if (filledByGoods(field))
        return false;
    QVariantMap line;
    for (int c = 0; c < m->columnCount(); ++c)
        line.insert(m->column(c).field, m->value(row, c));
    line.insert(field, value);
    const QVariantMap after = Recalc(line, field, m_kind.isCount());
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (it.key() != field && it.value() != line.value(it.key()))
            m->setValue(row, it.key(), it.value());
    m_dirty = true;
    return true;
}

void TFrmBaseEditBill::setHeadValue(const QString& column, const QVariant& value)
{
    if (m_showing)
        return;
    m_head.insert(column, value);
    m_dirty = true;
}

void TFrmBaseEditBill::lookupChanged(const Lookup& l)
{
    const qint64 key = m_head.value(l.def.column).toLongLong();
    const core::Row* r = key ? lookupRow(l, key) : nullptr;
    if (l.code)
        l.code->setText(r ? r->text(l.def.table.code) : QString());
    if (!r || l.def.table.table != kitchenDepartmentLookup().table)
        return;
    // A kitchen department brings its own department (requisitions) or its store (kitchen
    // documents) where the operator has not chosen one.
    if (m_kind.billType == 0) {
        setHeadValue(QStringLiteral("B_DepmentAut_ID"), r->value(QStringLiteral("B_DepartMentAut_ID")));
        showHead();
    } else if (m_kind.kitchen) {
        // Kind 10 takes the store in its B_StoreAut_ID_O column, the other kitchen kinds in
        // B_StoreAut_ID.
        const QString target = m_kind.billType == 10 ? QStringLiteral("B_StoreAut_ID_O") : QStringLiteral("B_StoreAut_ID");
        const Lookup* store = lookupOf(target);
        const qint64 storeKey = r->integer(QStringLiteral("B_StoreAut_ID"));
        // A store already chosen stays. The same test keeps the recursion finite, since
        // LookupByCode sets the store before it calls lookupChanged again.
        if (!store || m_head.value(target).toLongLong() != 0 || !storeKey)
            return;
        if (const core::Row* s = lookupRow(*store, storeKey)) {
            if (store->code)
                store->code->setText(s->text(store->def.table.code));
            LookupByCode(target, s->text(store->def.table.code));
        }
    }
}

void TFrmBaseEditBill::LookupByCode(const QString& column, const QString& code)
{
    Lookup* l = lookupOf(column);
    if (!l)
        return;
    // The first row whose code matches, ignoring case, wins; without a match the find dialog opens
    // instead.
    for (const core::Row& r : std::as_const(l->rows))
        if (r.text(l->def.table.code).compare(code, Qt::CaseInsensitive) == 0) {
            setHeadValue(column, r.integer(QStringLiteral("Aut_ID")));
            // showHead moves the list with m_showing set, so its change handler does nothing and
            // lookupChanged has to be called here.
            showHead();
            lookupChanged(*l);
            return;
        }
    PickForLookup(column);
}

void TFrmBaseEditBill::PickForLookup(const QString& column)
{
    Lookup* l = lookupOf(column);
    if (!l)
        return;
    const QVariant key = core::FindDialog(l->def.table.findId);
    // A null key means nothing was picked, and the header stays as it was.
    if (key.isNull())
        return;
    setHeadValue(column, key.toLongLong());
    showHead();
    lookupChanged(*l);
}

// Puts the goods on the document, into the row m_editRow names or else a new one. Returns 1 when
// the goods are already there and may not repeat, and 0 otherwise, also for a key that m_goods
// does not contain.
int TFrmBaseEditBill::AddGoods(qint64 goodsKey, Money q1, Money q2, Money q3)
{
    int result = 0;
    core::guarded([&] {
        const bool count = m_kind.isCount();
        // Repeats are refused unless the isMulitGoods option is set; a stock count refuses them
        // regardless and shows a message. Key 0 is excluded so that blank lines do not match.
        if (!core::golPub().option.isMulitGoods || count)
            for (const QVariantMap& line : lines())
                if (line.value(QStringLiteral("B_GoodsAut_ID")).toLongLong() == goodsKey && goodsKey != 0) {
                    if (count)
                        core::ShowMsg(1141);
                    result = 1;
                    return;
                }
        const core::Row* goods = nullptr;
        for (const core::Row& g : std::as_const(m_goods))
            if (g.integer(QStringLiteral("Aut_ID")) == goodsKey)
                goods = &g;
        if (!goods)
            return;
        core::GridModel* m = ui->DBGrid1->model();
        int row = m_editRow;
        // An index of -1, or one past the end, means a new line.
        if (row < 0 || row >= m->totalRows())
            row = m->appendRow();
        QVariantMap line;
        for (int c = 0; c < m->columnCount(); ++c)
            line.insert(m->column(c).field, m->value(row, c));
        // The defaults go over whatever the row held, so a reused row does not keep old values in
        // those fields.
        const QVariantMap fresh = newDocumentLine(m_head);
        for (auto it = fresh.cbegin(); it != fresh.cend(); ++it)
            line.insert(it.key(), it.value());
        UnitQuantities book;
        // A count needs the book quantities of the header's store, which fillGoodsLine receives;
        // other kinds pass a null pointer.
        if (count)
            book = bookStock(db(), goodsKey, m_head.value(QStringLiteral("B_StoreAut_ID")).toLongLong());
        fillGoodsLine(line, *goods, {q1, q2, q3}, count ? &book : nullptr);
        // The quantities priced at once; a count waits for what is counted.
        if (!count)
            line = Recalc(line, QStringLiteral("Amount_1"), false);
        for (auto it = line.cbegin(); it != line.cend(); ++it)
            if (m->fieldIndex(it.key()) >= 0)
                m->setValue(row, it.key(), it.value());
        // The target is used up: with the picker left open, the first choice replaces the row it
        // was opened on and the next one is appended. A refused choice returns earlier and keeps
        // the target.
        m_editRow = -1;
        m_dirty = true;
        ui->DBGrid1->setCurrentRow(row);
    });
    return result;
}

void TFrmBaseEditBill::openPicker(bool modal)
{
    core::GridModel* m = ui->DBGrid1->model();
    // AddGoods will write to this row, so picking on an existing line replaces its goods.
    m_editRow = ui->DBGrid1->currentRow();
    if (m->totalRows() == 0) {
        // An empty document gets a line first, filled with the defaults for this header, for the
        // picker to aim at.
        m_editRow = m->appendRow();
        const QVariantMap fresh = newDocumentLine(m_head);
        for (auto it = fresh.cbegin(); it != fresh.cend(); ++it)
            m->setValue(m_editRow, it.key(), it.value());
        ui->DBGrid1->setCurrentRow(m_editRow);
    }
    const auto take = [this](qint64 key, Money q1, Money q2, Money q3) { AddGoods(key, q1, q2, q3); };
    if (modal) {
        // The modal picker lives for one call; the modeless one below is made once, kept as a
        // child of this window and shown again.
        TFrmBaseSelGoods picker(false, this);
        connect(&picker, &TFrmBaseSelGoods::goodsPicked, this, take);
        picker.exec();
        return;
    }
    if (!m_picker) {
        m_picker = new TFrmBaseSelGoods(false, this);
        connect(m_picker, &TFrmBaseSelGoods::goodsPicked, this, take);
        // Focus returns to the grid, where eventFilter then moves the current cell to the goods
        // column.
        connect(m_picker, &QDialog::finished, this, [this] {
            activateWindow();
            ui->DBGrid1->view()->setFocus();
        });
    }
    m_picker->show();
    m_picker->raise();
    m_picker->activateWindow();
}

void TFrmBaseEditBill::gridEnter()
{
    core::DataGrid* g = ui->DBGrid1;
    const QModelIndex current = g->view()->currentIndex();
    const int col = current.isValid() ? current.column() : g->logicalColumn(kGoodsName);
    // On the goods column, or with no lines yet, Enter opens the picker; a read-only document goes
    // straight to moving on.
    if (!m_readOnly && (g->model()->totalRows() == 0 || g->model()->column(col).field.compare(kGoodsName, Qt::CaseInsensitive) == 0)) {
        openPicker(false);
        return;
    }
    // Enter goes on to the next shown cell, and on to the next line after the last one.
    QHeaderView* header = g->view()->horizontalHeader();
    // Steps by visual position, because columns can be moved or hidden, and converts back to a
    // logical index for the model.
    int visual = header->visualIndex(col);
    int row = current.row();
    for (;;) {
        ++visual;
        if (visual >= header->count()) {
            visual = 0;
            // At the end of the last line the current cell stays put, which also ends the loop.
            if (row + 1 >= g->model()->rowCount())
                return;
            ++row;
        }
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical)) {
            g->view()->setCurrentIndex(g->model()->index(row, logical));
            return;
        }
    }
}

void TFrmBaseEditBill::barCodeEnter()
{
    const QString text = ui->edtBarCode->text().trimmed();
    if (!text.isEmpty() && !m_readOnly) {
        // A code that fits no goods or several adds nothing.
        const QList<qint64> found = goodsByCode(m_goods, text);
        if (found.size() == 1) {
            // Scanned goods get a line of their own even if the picker had left a target row.
            m_editRow = -1;
            AddGoods(found.first(), {}, {}, {});
        }
    }
    ui->edtBarCode->clear();
    ui->edtBarCode->setFocus();
}

bool TFrmBaseEditBill::eventFilter(QObject* watched, QEvent* e)
{
    // Entering the grid keeps the row, or takes the first, and moves to the goods column, where
    // Enter opens the picker. The event is not consumed.
    if (e->type() == QEvent::FocusIn && watched == ui->DBGrid1->view()) {
        core::DataGrid* g = ui->DBGrid1;
        const int nameCol = g->logicalColumn(kGoodsName);
        const QModelIndex current = g->view()->currentIndex();
        if (nameCol >= 0 && g->model()->rowCount() > 0)
            g->view()->setCurrentIndex(g->model()->index(current.isValid() ? current.row() : 0, nameCol));
    }
    // A double-click on the goods opens the picker, whatever the dictionary says of the
    // column, before the grid would start editing the cell.
    if (e->type() == QEvent::MouseButtonDblClick && watched == ui->DBGrid1->view()->viewport()) {
        const QModelIndex at = ui->DBGrid1->view()->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
        if (at.isValid() && !m_readOnly
            && ui->DBGrid1->model()->column(at.column()).field.compare(kGoodsName, Qt::CaseInsensitive) == 0) {
            ui->DBGrid1->view()->setCurrentIndex(at);
            openPicker(true);
            return true;
        }
    }
    // A code box answers a double-click (a single click in the kitchen kinds' department
    // and employee boxes) with the find dialog.
    if (e->type() == QEvent::MouseButtonDblClick || e->type() == QEvent::MouseButtonPress)
        for (const Lookup& l : std::as_const(m_lookups))
            if (watched == l.code && (e->type() == QEvent::MouseButtonDblClick || l.def.pickOnClick)) {
                const QString column = l.def.column;
                core::guarded([&] { PickForLookup(column); });
                return true;
            }
    if (e->type() != QEvent::KeyPress)
        return core::TFrmBase::eventFilter(watched, e);
    const int key = static_cast<QKeyEvent*>(e)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == ui->DBGrid1->view() && enter) {
        gridEnter();
        // Consumed, so that Enter does not go on to the dialog and press its default button.
        return true;
    }
    if (watched == ui->edtBarCode && enter) {
        barCodeEnter();
        return true;
    }
    if (enter)
        for (const Lookup& l : std::as_const(m_lookups))
            if (watched == l.code) {
                const QString column = l.def.column;
                const QString code = l.code->text().trimmed();
                core::guarded([&] { LookupByCode(column, code); });
                return true;
            }
    return core::TFrmBase::eventFilter(watched, e);
}

// Returns true when a required field is missing, after telling the operator, so the caller stops
// on true.
bool TFrmBaseEditBill::CheckRequired()
{
    const QString name = missingRequired(m_kind, m_head);
    if (name.isEmpty())
        return false;
    core::prompter().message(core::Prompter::Kind::Info, name + QStringLiteral("内容不可以为空！"), core::messageBoxTitle());
    return true;
}

// Returns true when the caller may go on: nothing was pending, the save worked, or the operator
// declined it. A failed save gives false.
bool TFrmBaseEditBill::AskSaveChanges()
{
    if (!m_dirty)
        return true;
    if (core::askConfirm(QStringLiteral("数据已经发生了改变，")))
        return saveDocumentNow();
    // Declined edits are no longer pending, though they remain on screen until the caller replaces
    // the document.
    m_dirty = false;
    return true;
}

bool TFrmBaseEditBill::saveDocumentNow()
{
    // Saved from a copy, which saveDocument may complete with a number while m_head still holds
    // the old one for the comparison below.
    StockDocument doc{m_head, lines()};
    bool numbered = false;
    bool stale = false;
    const core::SaveOutcome outcome = core::guardedSave([&] {
        try {
            numbered = saveDocument(db(), doc, m_loaded, m_kind, core::golPub().currentOperator.U_ID.toInt());
        } catch (const core::ConflictError&) {
            // Noted and thrown on, so that guardedSave still handles it while the code below knows
            // to reload.
            stale = true;
            throw;
        }
    });
    // Stored otherwise meanwhile (posted, printed, uploaded or edited elsewhere): nothing was
    // written and no later save of this copy could be; the document is shown as it stands.
    if (stale) {
        core::guarded([&] { OpenDocument(m_loaded.billNo()); });
        return false;
    }
    // A number once taken stays with the document, whatever became of the save.
    if (doc.billNo() != m_head.value(QStringLiteral("BNo")).toString()) {
        // Example: a new document gets its number but the write then fails; with the number in
        // m_head the next try carries it instead of starting without one. The lines are redrawn
        // from doc too.
        m_head.insert(QStringLiteral("BNo"), doc.billNo());
        showHead();
        showLines(doc.lines);
    }
    if (outcome != core::SaveOutcome::Saved)
        return false;
    bNew = false;
    saved = true;
    // Reading the document back refreshes m_loaded, which the next save is checked against, and
    // clears m_dirty.
    core::guarded([&] { OpenDocument(doc.billNo()); });
    return true;
}

void TFrmBaseEditBill::btnSaveClick()
{
    if (m_readOnly || !core::CheckRight(8, rightsMask(), true))
        return;
    if (!m_dirty)
        return;
    saveDocumentNow();
}

void TFrmBaseEditBill::btnNewClick()
{
    if (!core::CheckRight(4, rightsMask(), true))
        return;
    if (!AskSaveChanges())
        return;
    core::guarded([&] { newHead(); });
    ui->edtBillNo->setFocus();
}

// A document not stored yet starts over as a new one; a stored one is read again, which also
// brings in changes made elsewhere.
void TFrmBaseEditBill::discardChanges()
{
    core::guarded([&] {
        if (m_loaded.head.isEmpty())
            newHead();
        else
            OpenDocument(m_loaded.billNo());
    });
}

void TFrmBaseEditBill::btnDeleteClick()
{
    if (m_readOnly)
        return;
    const int row = ui->DBGrid1->currentRow();
    if (row < 0)
        return;
    // The line leaves the grid model now and the stored document with the next save.
    ui->DBGrid1->model()->removeRowAt(row);
    // Rows below the removed one move up, so a remembered index could name the wrong line.
    m_editRow = -1;
    m_dirty = true;
}

void TFrmBaseEditBill::btnPostClick()
{
    if (!core::CheckRight(256, rightsMask(), true))
        return;
    // Posting works on the stored document, so unsaved edits would be left out of it.
    if (m_dirty) {
        core::prompter().message(core::Prompter::Kind::Info, QStringLiteral("单据已经修改，请先保存单据！"),
                                 core::messageBoxTitle());
        return;
    }
    const StockDocument doc{m_head, {}};
    if (m_head.isEmpty() || !doc.isSaved())
        return;
    const auto flag = [&](const char* c) { return m_head.value(QString::fromLatin1(c)).toInt() != 0; };
    if (flag("isShenHe") || flag("isRed") || flag("isUp"))
        return;
    if (CheckRequired())
        return;
    if (!core::ShowMsg(1150, true))
        return;
    const QString no = doc.billNo();
    // The lines posted are the ones shown: a document saved elsewhere since it was loaded
    // is refused and shown as it now stands.
    const QString seen = documentStamp(m_loaded);
    // 1 posts and 2, in btnRedClick, reverses; kitchen kinds have their own routine.
    core::guarded([&] { m_kind.kitchen ? core::AddStoreSumLX(no, 1, seen) : core::AddStoreSum(no, 1, seen); });
    // A separate guarded block, so the document is read again even when posting was refused.
    core::guarded([&] { OpenDocument(no); });
}

void TFrmBaseEditBill::btnRedClick()
{
    if (!core::CheckRight(512, rightsMask(), true))
        return;
    const StockDocument doc{m_head, {}};
    if (m_head.isEmpty() || !doc.isSaved())
        return;
    const auto flag = [&](const char* c) { return m_head.value(QString::fromLatin1(c)).toInt() != 0; };
    // Reversal is the counterpart of posting, so a document that was not posted is turned away
    // with a message.
    if (!flag("isShenHe")) {
        core::ShowMsg(1140);
        return;
    }
    if (flag("isRed") || flag("isUp"))
        return;
    if (!core::ShowMsg(1151, true))
        return;
    const QString no = doc.billNo();
    core::guarded([&] { m_kind.kitchen ? core::AddStoreSumLX(no, 2) : core::AddStoreSum(no, 2); });
    core::guarded([&] { OpenDocument(no); });
}

void TFrmBaseEditBill::btnPrintClick()
{
    core::guarded([&] {
        core::PrintData extra;
        QStringList headFields = billMasterColumns();
        // Taken from m_head and the grid, not from the database, so the print shows edits not yet
        // saved.
        QVariantList headValues;
        for (const QString& c : headFields)
            headValues << m_head.value(c);
        extra.addDataset(core::reportDatasetName(QStringLiteral("BillMaster")),
                         std::make_shared<core::ValuesDataSource>(headFields, QList<QVariantList>{headValues}));
        QList<QVariantList> lineValues;
        for (const QVariantMap& line : lines()) {
            QVariantList v;
            for (const QString& c : billDetailColumns())
                v << line.value(c);
            lineValues << v;
        }
        extra.addDataset(core::reportDatasetName(QStringLiteral("BillDetail")),
                         std::make_shared<core::ValuesDataSource>(billDetailColumns(), lineValues));
        // The head's lookup tables, each standing on the row the head chose (a table two
        // lookups share, on the first one's), so a template prints the vendor's or the
        // store's name.
        QStringList tables;
        for (const Lookup& l : std::as_const(m_lookups)) {
            if (tables.contains(l.def.table.table, Qt::CaseInsensitive))
                continue;
            // Remembering the table keeps a second lookup on it from adding the same dataset
            // again.
            tables << l.def.table.table;
            const qint64 key = m_head.value(l.def.column).toLongLong();
            int current = 0;
            for (int i = 0; i < l.rows.size(); ++i)
                if (l.rows.at(i).integer(QStringLiteral("Aut_ID")) == key)
                    current = i;
            extra.addDataset(core::reportDatasetName(l.def.table.table), std::make_shared<core::RowsDataSource>(l.rows, current));
        }
        core::OpenPrintDesign(m_kind.printReport(), rightsMask(), this, core::MaskKind::Operator, extra);
    });
}

void TFrmBaseEditBill::btnColSetClick()
{
    core::guarded([&] {
        // The layout on screen is stored first, so that the setup starts from it; it is applied
        // again when GridColumnSetup returns true.
        core::SaveGridDict(ui->DBGrid1, objectName());
        if (core::GridColumnSetup(objectName()))
            core::ApplyGridDict(ui->DBGrid1, objectName());
    });
}

void TFrmBaseEditBill::btnCloseClick()
{
    // reject ends in done, which stores the layout and closes the picker.
    reject();
}

void TFrmBaseEditBill::done(int r)
{
    // Pending changes go without a question; the layout is kept.
    core::guarded([&] { core::SaveGridDict(ui->DBGrid1, objectName()); });
    if (m_picker)
        m_picker->close();
    core::TFrmBase::done(r);
}

// Ties the editor tag of each listed kind to a factory that makes a new screen. The numbers are
// the bill types passed to stockKind, and 9 has no entry here. The screens come from new without a
// parent, so whoever calls a factory has to take ownership.
void registerStockEditors()
{
    const auto reg = [](int kind, core::ScreenFactory make) { core::registerBillEditor(stockKind(kind).editorTag, std::move(make)); };
    reg(0, [] { return new TFrmBaseEditBillSGD; });
    reg(1, [] { return new TFrmBaseEditBillCGDD; });
    reg(2, [] { return new TFrmBaseEditBillYSRK; });
    reg(3, [] { return new TFrmBaseEditBillTHCK; });
    reg(4, [] { return new TFrmBaseEditBillCKDB; });
    reg(5, [] { return new TFrmBaseEditBillBMDB; });
    reg(6, [] { return new TFrmBaseEditBillBMTH; });
    reg(7, [] { return new TFrmBaseEditBillHPBS; });
    reg(8, [] { return new TFrmBaseEditBillHPPD; });
    reg(10, [] { return new TFrmBaseEditBillLX; });
    reg(11, [] { return new TFrmBaseEditBillTL; });
}

} // namespace stock
