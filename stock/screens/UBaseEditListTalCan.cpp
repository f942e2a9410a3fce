/*
 * Edits one set meal together with its content lines, which are held in m_lines and shown row for
 * row in the content grid. A line that has its dish is written to the database as soon as it
 * changes, while the meal's own fields wait for the save button. Adding a line or a picture goes
 * through QueryBOMBeforeInsert, which writes a new meal first so that both have a key to belong
 * to. After lines are added, removed or read again, showLines refills the grid and followLine
 * offers the units of the current line's dish.
 */
#include "stock/screens/UBaseEditListTalCan.h"

#include "core/logic/Guard.h"
#include "core/logic/Money.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/GridServices.h"
#include "platform/logic/ProgramFolder.h"
#include "stock/logic/SetMeals.h"
#include "stock/screens/UBOMSelChuPin.h"
#include "tableservice/screens/RowsGrid.h"
#include "ui_UBaseEditListTalCan.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

namespace stock {

using core::ColumnFormat;
using core::FooterKind;
using core::guarded;
using Kind = EditField::Kind;

namespace {

const QString kDish = QStringLiteral("B_ChuPinAut_ID");

// showLines builds each row by walking this list, so its order is also the order of the values.
// The last three fields are keys without a caption.
const QList<tableservice::GridField> kLineFields = {
    {"TName", "分类", ColumnFormat::Text, FooterKind::Label},
    {"C_ID", "出品编号", ColumnFormat::Text, FooterKind::Count},
    {"C_Name", "出品名称"},
    {"Unit", "单位"},
    {"Amount", "数量", ColumnFormat::Quantity, FooterKind::Sum},
    {"isSel", "必选", ColumnFormat::Check},
    {"Aut_ID", ""},
    {"B_TalCanAut_ID", ""},
    {"B_ChuPinAut_ID", ""},
};

EditField editField(const char* column, const char* caption, Kind kind = Kind::Text)
{
    EditField f;
    f.column = QString::fromLatin1(column);
    f.caption = QString::fromUtf8(caption);
    f.kind = kind;
    return f;
}

core::Db& businessDb()
{
    return core::golPub().db();
}

} // namespace

TFrmBaseEditListTalCan::TFrmBaseEditListTalCan(QWidget* parent)
    : TFrmBaseEditList(parent), panel(std::make_unique<Ui::TFrmBaseEditListTalCanPanel>())
{
    setObjectName(QStringLiteral("FrmBaseEditListTalCan"));
    setWindowTitle(QStringLiteral("套餐资料编辑"));
    EditField category = editField("B_TaoCanTypeAut_ID", "类别", Kind::Lookup);
    category.lookupTable = QStringLiteral("B_TaoCanType");
    category.lookupColumn = QStringLiteral("TName");
    EditField points = editField("JF", "积分基数", Kind::Money);
    points.hidden = true;
    setFields({editField("T_ID", "编号"), editField("TName", "名称"), editField("EName", "英文名"),
               editField("CodeBar", "条码"), category, editField("TPrice", "售价", Kind::Money),
               editField("Price", "成本", Kind::Money), editField("CPAmount", "出品数", Kind::Money), points,
               editField("Remark", "备注"), editField("isStop", "停止销售", Kind::Check)});

    auto* host = new QWidget(this);
    panel->setupUi(host);
    if (auto* top = qobject_cast<QBoxLayout*>(layout()))
        top->insertWidget(1, host, 1);

    core::DataGrid* g = panel->GridUnit;
    // An item view receives its mouse events on the viewport, not on the view itself, so the
    // filter has to sit there to see double clicks.
    g->view()->viewport()->installEventFilter(this);
    g->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    panel->Image1->installEventFilter(this);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pmContent"));
    menu->addAction(QStringLiteral("新增"), this, &TFrmBaseEditListTalCan::addLine);
    menu->addAction(QStringLiteral("删除"), this, &TFrmBaseEditListTalCan::deleteLine);
    menu->addAction(QStringLiteral("取消"), this, &TFrmBaseEditListTalCan::cancelLine);
    connect(g->view(), &QWidget::customContextMenuRequested, menu,
            [menu, g](const QPoint& at) { menu->popup(g->view()->viewport()->mapToGlobal(at)); });
    // Each edit of a line is its post: written at once.
    g->model()->editFilter = [this](int row, int col, const QVariant& value) { return editLine(row, col, value); };
    connect(g->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { followLine(); });
}

// Defined here because the header only declares the panel class, and unique_ptr needs the complete
// type to delete it.
TFrmBaseEditListTalCan::~TFrmBaseEditListTalCan() = default;

core::DataGrid* TFrmBaseEditListTalCan::contentGrid() const
{
    return panel->GridUnit;
}

QLabel* TFrmBaseEditListTalCan::picture() const
{
    return panel->Image1;
}

void TFrmBaseEditListTalCan::SetTable()
{
    TableName = QStringLiteral("B_TaoCan");
    keyField = QStringLiteral("T_ID");
}

void TFrmBaseEditListTalCan::showEvent(QShowEvent* e)
{
    TFrmBaseEditList::showEvent(e);
    if (m_prepared)
        return;
    m_prepared = true;
    guarded([&] {
        // The dishes come before followLine, which looks up the units in m_dishes and would
        // otherwise find none.
        m_dishes = loadDishRefs(businessDb());
        panel->GridUnit->applyGridOptions(core::golPub().option);
        useGoodsFlag();
        followLine();
    });
}

void TFrmBaseEditListTalCan::QueryNewRecord(PendingRow& row)
{
    TFrmBaseEditList::QueryNewRecord(row);
    panel->Image1->clear();
}

// The last row is the meal being edited. The result is 0 without a row; a key above 0 marks a
// stored meal.
qint64 TFrmBaseEditListTalCan::mealKey() const
{
    return rows().isEmpty() ? 0 : rows().last().key;
}

QString TFrmBaseEditListTalCan::pictureFolder() const
{
    return setMealPictureFolder(platform::programPath(core::golPub().option.imgFile));
}

void TFrmBaseEditListTalCan::QueryAfterOpen()
{
    m_lines = readSetMealLines(businessDb(), mealKey());
    showLines();
    QueryAfterPost();
}

void TFrmBaseEditListTalCan::QueryAfterPost()
{
    // Cleared before the key is tested, so that a meal without a key does not keep the picture of
    // the one shown before.
    panel->Image1->clear();
    if (mealKey() > 0)
        core::LoadPicture(pictureFolder(), panel->Image1, QString::number(mealKey()));
}

void TFrmBaseEditListTalCan::showLines()
{
    core::DataGrid* g = panel->GridUnit;
    // Must be read before showValues, which creates the columns: having none marks the first fill,
    // when they are set up once.
    const bool first = g->model()->columnCount() == 0;
    QList<QVariantList> values;
    for (const PendingRow& line : std::as_const(m_lines)) {
        QVariantList v;
        for (const tableservice::GridField& f : kLineFields)
            v.append(pendingValue(line, QString::fromLatin1(f.field)));
        values.append(v);
    }
    tableservice::showValues(g, values, kLineFields);
    g->model()->setEditable(true);
    if (first) {
        for (const char* field : {"C_ID", "C_Name"}) {
            const int c = g->logicalColumn(QString::fromLatin1(field));
            core::GridModel::Column col = g->model()->column(c);
            col.readOnly = true;
            g->model()->setColumn(c, col);
        }
        const int group = g->logicalColumn(QStringLiteral("TName"));
        core::GridModel::Column col = g->model()->column(group);
        col.footerLabel = QStringLiteral("总数：");
        g->model()->setColumn(group, col);
        g->setPickList(QStringLiteral("TName"), setMealGroups());
    }
    followLine();
}

int TFrmBaseEditListTalCan::currentLine() const
{
    // Grid rows are indexes into m_lines. An empty grid, no current row and a row past the list
    // all give -1.
    if (panel->GridUnit->model()->totalRows() == 0)
        return -1;
    const int row = panel->GridUnit->currentRow();
    return row >= 0 && row < m_lines.size() ? row : -1;
}

// The unit column offers the current line's dish's units.
void TFrmBaseEditListTalCan::followLine()
{
    // Stays empty without a current line or a known dish, and even then replaces the choices left
    // by the previous line.
    QStringList units;
    const int at = currentLine();
    if (at >= 0) {
        const qint64 dish = pendingValue(m_lines[at], kDish).toLongLong();
        for (const DishRef& d : std::as_const(m_dishes))
            if (d.Aut_ID == dish)
                units = d.units();
    }
    panel->GridUnit->setPickList(QStringLiteral("Unit"), units);
}

bool TFrmBaseEditListTalCan::editLine(int row, int col, const QVariant& value)
{
    if (row < 0 || row >= m_lines.size())
        return false;
    const QString field = panel->GridUnit->model()->column(col).field;
    if (!QStringList{QStringLiteral("TName"), QStringLiteral("Unit"), QStringLiteral("Amount"), QStringLiteral("isSel")}
             .contains(field))
        return false;
    return guarded([&] {
        // The change is made on a copy that goes back into the list only after the save. If the
        // save throws, guarded returns false and m_lines keeps the old value.
        PendingRow line = m_lines[row];
        QVariant v = value;
        if (field == QStringLiteral("Amount"))
            v = core::Money::fromVariant(value).toVariant();
        setPendingValue(line, field, v);
        // A line still to be inserted keeps its state; marked as updated, it would be taken for a
        // change to a stored line.
        if (line.state == PendingRow::State::Unchanged)
            line.state = PendingRow::State::Updated;
        // A line without its dish waits for one before it is written.
        if (pendingValue(line, kDish).toLongLong() > 0)
            saveSetMealLine(businessDb(), rightsMask(), mealKey(), line);
        m_lines[row] = line;
    });
}

// Returns the meal's key, storing the meal first if it has none. takeRow comes before the save so
// that the entries are written with it, and the key is read again afterwards because only the save
// supplies it. saved and savedKey are set here as well, since the meal now exists even if the save
// button is never pressed.
qint64 TFrmBaseEditListTalCan::QueryBOMBeforeInsert()
{
    if (mealKey() > 0)
        return mealKey();
    takeRow();
    saveSetMeal(businessDb(), rightsMask(), editRows().last());
    saved = true;
    savedKey = QString::number(mealKey());
    showRow();
    QueryAfterPost();
    return mealKey();
}

void TFrmBaseEditListTalCan::QueryBOMNewRecord(PendingRow& line)
{
    line = newSetMealLine(mealKey());
}

bool TFrmBaseEditListTalCan::AddSetMealLine(const QString& code)
{
    // Looked up before anything is written, so a code without a match returns false and stores no
    // new meal.
    const DishRef* dish = findDishByCode(m_dishes, code);
    if (!dish)
        return false;
    const qint64 key = QueryBOMBeforeInsert();
    // A line appended by 新增 and still without its dish takes the dish.
    const int at = currentLine();
    // The current line takes the dish only while it has neither key nor dish. If it is already
    // stored, say with key 7, the dish goes into a new line at the end and the stored one stays as
    // it is.
    const bool editing = at >= 0 && m_lines[at].key <= 0 && pendingValue(m_lines[at], kDish).toLongLong() <= 0;
    PendingRow line;
    if (editing)
        line = m_lines[at];
    else
        QueryBOMNewRecord(line);
    setSetMealDish(line, *dish);
    // Written before it enters m_lines, so a failed save leaves the list and the grid as they
    // were.
    saveSetMealLine(businessDb(), rightsMask(), key, line);
    if (editing)
        m_lines[at] = line;
    else
        m_lines.append(line);
    showLines();
    panel->GridUnit->setCurrentRow(editing ? at : int(m_lines.size()) - 1);
    followLine();
    return true;
}

void TFrmBaseEditListTalCan::GridUnitDblClick()
{
    guarded([&] {
        TFrmBOMSelChuPin picker(false, this);
        picker.exec();
        if (picker.picked())
            AddSetMealLine(picker.pickedCode());
    });
}

void TFrmBaseEditListTalCan::Image1DblClick()
{
    guarded([&] {
        // The picture is filed under the meal's key, so a new meal must be stored before one can
        // be picked.
        const qint64 key = QueryBOMBeforeInsert();
        core::PickPicture(pictureFolder(), panel->Image1, QString::number(key));
    });
}

void TFrmBaseEditListTalCan::addLine()
{
    guarded([&] {
        QueryBOMBeforeInsert();
        PendingRow line;
        QueryBOMNewRecord(line);
        // The line exists only in memory until AddSetMealLine gives it a dish and writes it.
        m_lines.append(line);
        showLines();
        panel->GridUnit->setCurrentRow(int(m_lines.size()) - 1);
    });
}

void TFrmBaseEditListTalCan::deleteLine()
{
    guarded([&] {
        const int at = currentLine();
        if (at < 0)
            return;
        // Only a line with a key has to be deleted in the database. That happens before it leaves
        // the list, so a failed deletion keeps it on screen.
        if (m_lines[at].key > 0) {
            PendingRow gone = m_lines[at];
            gone.state = PendingRow::State::Deleted;
            saveSetMealLine(businessDb(), rightsMask(), mealKey(), gone);
        }
        m_lines.removeAt(at);
        showLines();
    });
}

void TFrmBaseEditListTalCan::cancelLine()
{
    guarded([&] {
        // Lines with a dish are already written, so what gets dropped here are the added lines
        // still waiting for one.
        m_lines = readSetMealLines(businessDb(), mealKey());
        showLines();
    });
}

void TFrmBaseEditListTalCan::cbtSaveClick()
{
    guarded([&] {
        if (rows().isEmpty())
            return;
        takeRow();
        saveSetMeal(businessDb(), rightsMask(), editRows().last());
        saved = true;
        savedKey = QString::number(mealKey());
        QueryAfterPost();
        // For continued entry the window stays open. The blank row becomes the last one, so
        // mealKey now refers to it and QueryAfterOpen replaces the lines and picture of the meal
        // just saved.
        if (continueBox()->isChecked()) {
            appendNewRow();
            showRow();
            QueryAfterOpen();
            if (QWidget* name = nameField())
                name->setFocus();
            return;
        }
        accept();
    });
}

bool TFrmBaseEditListTalCan::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonDblClick) {
        if (watched == panel->Image1) {
            Image1DblClick();
            return true;
        }
        core::DataGrid* g = panel->GridUnit;
        if (watched == g->view()->viewport()) {
            const QModelIndex index = g->view()->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
            // The code column, or the empty grid below the lines.
            if (!index.isValid() || index.column() == g->logicalColumn(QStringLiteral("C_ID"))) {
                GridUnitDblClick();
                return true;
            }
        }
    }
    return TFrmBaseEditList::eventFilter(watched, e);
}

} // namespace stock
