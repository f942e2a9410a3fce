/*
 * Edits one dish together with its recipe lines, its preparation notes and its picture. The base
 * dialog handles the dish row, while m_recipe and m_notes hold pending lines that the two grids
 * display through index lists. Each change to a line list must be followed by showRecipe or
 * showNotes, which rebuild those indexes. Lines and pictures need the dish's key, so ensureDishKey
 * saves a new dish as soon as the first one is added. The final save passes the dish and both line
 * lists to saveDish in one call.
 */
#include "stock/screens/UBaseEditListChuPin.h"

#include "core/logic/Guard.h"
#include "core/logic/ListServices.h"
#include "core/logic/Money.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/GridServices.h"
#include "platform/logic/ProgramFolder.h"
#include "stock/screens/GridRows.h"
#include "stock/screens/UBOMSelChuPin.h"
#include "tableservice/screens/UBaseMMemo.h"
#include "ui_UBaseEditListChuPin.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCompleter>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>

namespace stock {

using core::guarded;
using Kind = EditField::Kind;

namespace {

// The order matters: the edit filter turns a grid column number into a field name through this
// list, so column 3 is Amount.
const QStringList kRecipeFields = {QStringLiteral("G_ID"), QStringLiteral("G_Name"), QStringLiteral("G_Unit"),
                                   QStringLiteral("Amount")};
const QStringList kNoteFields = {QStringLiteral("J_ID"), QStringLiteral("JGWay"), QStringLiteral("JPrice")};

EditField editField(const char* column, const char* caption, Kind kind = Kind::Text, bool hidden = false)
{
    EditField f{QString::fromLatin1(column), QString::fromUtf8(caption)};
    f.kind = kind;
    f.hidden = hidden;
    return f;
}

EditField lookupField(const char* column, const char* caption, const char* table, const char* shown)
{
    EditField f = editField(column, caption, Kind::Lookup);
    f.lookupTable = QString::fromLatin1(table);
    f.lookupColumn = QString::fromLatin1(shown);
    return f;
}

core::Db& businessDb()
{
    return core::golPub().db();
}

// The row of the grid's current line in the set, -1 when none.
int currentLine(core::DataGrid* grid, const QList<int>& shown)
{
    const int row = grid->currentRow();
    return row >= 0 && row < shown.size() ? shown[row] : -1;
}

// Only an Unchanged line becomes Updated. An Inserted line must keep its state, since it has no
// stored row to update yet.
void markUpdated(PendingRow& row)
{
    if (row.state == PendingRow::State::Unchanged)
        row.state = PendingRow::State::Updated;
}

} // namespace

// Creates the dish fields through the base, then adds the panel with the grids and the picture and
// wires their menus, edits and double clicks. No data is read here; that waits for the first show.
TFrmBaseEditListChuPin::TFrmBaseEditListChuPin(QWidget* parent)
    : TFrmBaseEditList(parent), panel(std::make_unique<Ui::TFrmBaseEditListChuPinPanel>())
{
    setObjectName(QStringLiteral("FrmBaseEditListChuPin"));
    setWindowTitle(QStringLiteral("出品资料编辑"));
    setFields({editField("C_ID", "编号"), editField("C_Name", "名称"), editField("E_Name", "英文名"), editField("CodeBar", "条码"),
               lookupField("B_ChuPinTypeAut_ID", "类别", "B_ChuPinType", "TName"),
               lookupField("B_DepartMentChuPinAut_ID", "出品部门", "B_DepartMentChuPin", "DepCName"),
               editField("JianPin", "拼音助记码"), editField("Unit1", "小单位"), editField("UPrice1", "售价", Kind::Money),
               editField("Unit2", "中单位"), editField("UPrice2", "售价2", Kind::Money), editField("Rate2", "比率", Kind::Money),
               editField("Unit3", "大单位"), editField("UPrice3", "售价3", Kind::Money), editField("Rate3", "比率", Kind::Money),
               editField("Price", "成本", Kind::Money), editField("isStop", "停止销售", Kind::Check),
               editField("isSJ", "时价", Kind::Check), editField("isCYZDJ", "不参与最低消费", Kind::Check),
               editField("isTJ", "推介菜", Kind::Check), editField("isStore", "核算库存", Kind::Check),
               editField("isMertic", "属原料", Kind::Check), editField("isPrice", "可改价", Kind::Check),
               editField("isXL", "限量", Kind::Check), editField("isTC", "可提成", Kind::Check),
               editField("TCTotal", "(提成系数)", Kind::Money), editField("JF", "每消费一份积分", Kind::Money, true),
               editField("isDLPrint", "哋哩单不打印", Kind::Check), editField("isPBPrint", "台单不打印", Kind::Check),
               editField("isTamsel", "只属快餐", Kind::Check), editField("isKCPrint", "快餐不打印", Kind::Check),
               editField("isZJ", "正价（不可打折）", Kind::Check), editField("MaxStoreSum", "最大库存", Kind::Money, true),
               editField("MinStoreSum", "最小库存", Kind::Money, true)});

    auto* host = new QWidget(this);
    panel->setupUi(host);
    if (auto* top = qobject_cast<QBoxLayout*>(layout()))
        top->insertWidget(1, host, 1);
    // The stock limits live in their own panel, shown under 核算库存.
    auto* store = qobject_cast<QFormLayout*>(panel->pnlStore->layout());
    // setFields created these two as hidden fields without a form line, so they can be moved here.
    // A new parent leaves a widget hidden, hence the show(). The base keeps the same pointers, so
    // showRow and takeRow still serve them.
    for (const auto& [column, caption] : {std::pair{"MaxStoreSum", "最大库存"}, std::pair{"MinStoreSum", "最小库存"}}) {
        QWidget* w = TFrmBaseEditList::field(QString::fromLatin1(column));
        w->setParent(panel->pnlStore);
        w->show();
        store->addRow(QString::fromUtf8(caption), w);
    }
    // toggled is sent only when the state changes, so the panel needs a starting state here and an
    // explicit one in QueryAfterOpen.
    panel->pnlStore->hide();
    if (auto* isStore = qobject_cast<QCheckBox*>(TFrmBaseEditList::field(QStringLiteral("isStore"))))
        connect(isStore, &QCheckBox::toggled, panel->pnlStore, &QWidget::setVisible);

    for (core::DataGrid* g : {panel->GridUnit, panel->DBGridEh1}) {
        g->model()->setEditable(true);
        // Mouse events of a table view arrive at its viewport, so the filter has to sit there and
        // not on the view.
        g->view()->viewport()->installEventFilter(this);
        g->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    }
    panel->Image1->installEventFilter(this);

    // Gives a grid its own add, delete and cancel menu. The requested position is relative to the
    // viewport, which is why the viewport maps it to the screen.
    auto popup = [this](core::DataGrid* g, const QString& name, void (TFrmBaseEditListChuPin::*add)(),
                        void (TFrmBaseEditListChuPin::*del)(), void (TFrmBaseEditListChuPin::*cancel)()) {
        auto* menu = new QMenu(this);
        menu->setObjectName(name);
        menu->addAction(QStringLiteral("新增"), this, add);
        menu->addAction(QStringLiteral("删除"), this, del);
        menu->addAction(QStringLiteral("取消"), this, cancel);
        connect(g->view(), &QWidget::customContextMenuRequested, menu,
                [menu, g](const QPoint& at) { menu->popup(g->view()->viewport()->mapToGlobal(at)); });
    };
    popup(panel->GridUnit, QStringLiteral("pmRecipe"), &TFrmBaseEditListChuPin::addRecipeRow,
          &TFrmBaseEditListChuPin::deleteRecipeRow, &TFrmBaseEditListChuPin::cancelRecipe);
    popup(panel->DBGridEh1, QStringLiteral("pmNote"), &TFrmBaseEditListChuPin::addNoteRow,
          &TFrmBaseEditListChuPin::deleteNoteRow, &TFrmBaseEditListChuPin::cancelNotes);

    // Edits in the grids go into the pending lines.
    panel->GridUnit->model()->editFilter = [this](int row, int col, const QVariant& value) {
        if (row < 0 || row >= m_recipeShown.size())
            return false;
        // A column outside the list yields an empty name and is refused like the other read-only
        // columns.
        const QString f = kRecipeFields.value(col);
        if (f != QStringLiteral("G_Unit") && f != QStringLiteral("Amount"))
            return false;
        PendingRow& line = m_recipe[m_recipeShown[row]];
        // Amount is parsed from the typed text into money form, while the unit is stored as
        // entered.
        setPendingValue(line, f, f == QStringLiteral("Amount") ? core::Money::parse(value.toString()).toVariant() : value);
        markUpdated(line);
        return true;
    };
    // Notes are not edited in place; they come from the note picker or are deleted.
    panel->DBGridEh1->model()->editFilter = [](int, int, const QVariant&) { return false; };
    // The unit choices depend on the material, so they are renewed whenever another line becomes
    // current. Giving the view a new model would replace its selection model and end this
    // connection.
    connect(panel->GridUnit->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { followRecipeRow(); });
}

TFrmBaseEditListChuPin::~TFrmBaseEditListChuPin() = default;

core::DataGrid* TFrmBaseEditListChuPin::recipeGrid() const
{
    return panel->GridUnit;
}

core::DataGrid* TFrmBaseEditListChuPin::noteGrid() const
{
    return panel->DBGridEh1;
}

QLabel* TFrmBaseEditListChuPin::picture() const
{
    return panel->Image1;
}

void TFrmBaseEditListChuPin::SetTable()
{
    TableName = QStringLiteral("B_ChuPin");
    keyField = QStringLiteral("C_ID");
}

// The base call loads the dish and, through QueryAfterScroll, its lines; the rest here runs on the
// first show only.
void TFrmBaseEditListChuPin::showEvent(QShowEvent* e)
{
    // Has to be worked out before the base call. The property is needed beside the list check
    // because a database without dishes leaves m_dishes empty after loading too.
    const bool first = m_dishes.isEmpty() && !property("opened").toBool();
    TFrmBaseEditList::showEvent(e);
    if (!first)
        return;
    setProperty("opened", true);
    guarded([&] {
        m_dishes = loadDishRefs(businessDb());
        for (const char* unit : {"Unit1", "Unit2", "Unit3"}) {
            auto* edit = qobject_cast<QLineEdit*>(TFrmBaseEditList::field(QString::fromLatin1(unit)));
            auto* c = new QCompleter(core::pickListValues(businessDb(), QStringLiteral("B_ChuPin"), QString::fromLatin1(unit)), edit);
            // Offers all units found, whatever has been typed so far, so the user can pick another
            // one without clearing the field.
            c->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
            edit->setCompleter(c);
        }
        panel->GridUnit->applyGridOptions(core::golPub().option);
        panel->DBGridEh1->applyGridOptions(core::golPub().option);
        useGoodsFlag();
        // Comes after the base has shown the row, because it reads the isStore control.
        QueryAfterOpen();
    });
}

// Flags start at 0 and numbers at zero money instead of null. The picture is cleared as well,
// since in continuous entry it would still show the previous dish.
void TFrmBaseEditListChuPin::QueryNewRecord(PendingRow& row)
{
    TFrmBaseEditList::QueryNewRecord(row);
    for (const char* flag : {"isCYZDJ", "isTJ", "isSJ", "isStore", "isMertic", "isStop", "isXL", "isGQ", "isPrice"})
        row.values.insert(QString::fromLatin1(flag), 0);
    for (const char* number : {"UPrice1", "UPrice2", "Rate2", "UPrice3", "Rate3", "Price", "TCTotal", "JF", "jgTime"})
        row.values.insert(QString::fromLatin1(number), core::Money().toVariant());
    panel->Image1->clear();
}

// Brings the picture and the stock panel in line with the row shown. A dish without a key has no
// picture to load, so the label is just left empty.
void TFrmBaseEditListChuPin::QueryAfterOpen()
{
    panel->Image1->clear();
    const qint64 key = dishKey();
    if (key > 0)
        core::LoadPicture(pictureFolder(), panel->Image1, QString::number(key));
    const QVariant store = fieldValue(QStringLiteral("isStore"));
    panel->pnlStore->setVisible(store.toInt() != 0);
}

// Replaces both line lists with the stored ones, so pending line changes are dropped.
void TFrmBaseEditListChuPin::QueryAfterScroll()
{
    const qint64 key = dishKey();
    m_recipe = readRecipeLines(businessDb(), key);
    m_notes = readNoteLines(businessDb(), key);
    showRecipe();
    showNotes();
}

// Zero means that there is no row or that the dish has not been saved yet; callers test for a
// value above 0.
qint64 TFrmBaseEditListChuPin::dishKey() const
{
    return rows().isEmpty() ? 0 : rows().last().key;
}

QString TFrmBaseEditListChuPin::pictureFolder() const
{
    return dishPictureFolder(platform::programPath(core::golPub().option.imgFile));
}

// Redraws the grid from the pending lines and keeps the new index list. The columns left writable
// are the same two that the edit filter accepts, so a change to one needs the other.
void TFrmBaseEditListChuPin::showRecipe()
{
    m_recipeShown = showPendingRows(panel->GridUnit, QStringLiteral("B_ChuPinBOM"), kRecipeFields, m_recipe);
    QList<core::GridColumnState> states = panel->GridUnit->columnStates();
    for (core::GridColumnState& s : states)
        s.readOnly = s.field != QStringLiteral("G_Unit") && s.field != QStringLiteral("Amount");
    panel->GridUnit->setColumnStates(states);
    followRecipeRow();
}

void TFrmBaseEditListChuPin::showNotes()
{
    m_notesShown = showPendingRows(panel->DBGridEh1, QStringLiteral("B_ChuPinJGWay"), kNoteFields, m_notes);
}

// The unit column offers the current line's raw material's units.
void TFrmBaseEditListChuPin::followRecipeRow()
{
    // Without a current line, or with a code that is empty or unknown, the list is emptied so that
    // units of the previous material are not offered.
    const int at = currentLine(panel->GridUnit, m_recipeShown);
    QStringList units;
    if (at >= 0)
        if (const DishRef* d = findDishByCode(m_dishes, pendingValue(m_recipe[at], QStringLiteral("G_ID")).toString()))
            units = d->units();
    panel->GridUnit->setPickList(QStringLiteral("G_Unit"), units);
}

// Returns the dish's key and saves the dish first if it has none. This writes to the database
// before the user presses save, and closing the dialog afterwards does not undo it. The row set
// must not be empty.
qint64 TFrmBaseEditListChuPin::ensureDishKey()
{
    if (dishKey() > 0)
        return dishKey();
    takeRow();
    // Empty lists are passed on purpose: only the dish row is stored now, and the pending lines
    // wait in m_recipe and m_notes for cbtSaveClick.
    QList<PendingRow> noLines, noNotes;
    saveDish(businessDb(), rightsMask(), editRows().last(), noLines, noNotes);
    saved = true;
    savedKey = QString::number(dishKey());
    // Refreshes the controls from the row as it stands after the save.
    showRow();
    return dishKey();
}

// Returns false for an unknown code before anything is saved. Otherwise it makes sure that the
// dish has a key, then fills the current empty line or appends a new one.
bool TFrmBaseEditListChuPin::AddRecipeLine(const QString& code)
{
    const DishRef* material = findDishByCode(m_dishes, code);
    if (!material)
        return false;
    const qint64 key = ensureDishKey();
    // A line being edited (appended by 新增 and still empty) takes the material.
    const int at = currentLine(panel->GridUnit, m_recipeShown);
    if (at >= 0 && pendingValue(m_recipe[at], QStringLiteral("G_ID")).toString().isEmpty()) {
        const PendingRow line = recipeLine(key, *material);
        // Amount is left out so that a quantity already typed into the empty line is kept.
        for (auto it = line.values.constBegin(); it != line.values.constEnd(); ++it)
            if (it.key() != QStringLiteral("Amount"))
                setPendingValue(m_recipe[at], it.key(), it.value());
        markUpdated(m_recipe[at]);
    } else {
        m_recipe.append(recipeLine(key, *material));
    }
    showRecipe();
    panel->GridUnit->setCurrentRow(int(m_recipeShown.size()) - 1);
    // Called directly because the current row may not have changed, for instance when the only
    // line was just filled, and then no signal would renew the units.
    followRecipeRow();
    return true;
}

// A picker closed without a choice changes nothing, and a new dish is not saved either.
void TFrmBaseEditListChuPin::GridUnitDblClick()
{
    guarded([&] {
        TFrmBOMSelChuPin picker(true, this);
        picker.exec();
        if (picker.picked())
            AddRecipeLine(picker.pickedCode());
    });
}

void TFrmBaseEditListChuPin::DBGridEh1DblClick()
{
    guarded([&] {
        tableservice::TFrmBaseMMemo picker(businessDb(), 0, QStringLiteral("点单"), this);
        picker.setSingleNote(true);
        picker.exec();
        // Both tests come before the note is used: the dialog may be cancelled, or confirmed with
        // no note selected, and currentNote is dereferenced below.
        if (!picker.confirmed() || !picker.currentNote())
            return;
        // Asked for only after the choice is confirmed, so cancelling the picker does not store a
        // new dish.
        const qint64 key = ensureDishKey();
        m_notes.append(noteLine(key, *picker.currentNote()));
        showNotes();
    });
}

void TFrmBaseEditListChuPin::Image1DblClick()
{
    guarded([&] {
        // The picture is filed under the dish's key, so a new dish is saved before the picker
        // opens, even if no picture is then chosen.
        const qint64 key = ensureDishKey();
        core::PickPicture(pictureFolder(), panel->Image1, QString::number(key));
    });
}

// Appends a line with quantity 1 and no material and makes it current. AddRecipeLine later
// recognises it by its empty G_ID and fills it instead of adding another.
void TFrmBaseEditListChuPin::addRecipeRow()
{
    guarded([&] {
        PendingRow line;
        line.state = PendingRow::State::Inserted;
        line.values = {{QStringLiteral("CAut_ID"), ensureDishKey()}, {QStringLiteral("Amount"), core::Money::fromInt(1).toVariant()}};
        m_recipe.append(line);
        showRecipe();
        panel->GridUnit->setCurrentRow(int(m_recipeShown.size()) - 1);
    });
}

void TFrmBaseEditListChuPin::deleteRecipeRow()
{
    const int at = currentLine(panel->GridUnit, m_recipeShown);
    if (at < 0)
        return;
    // A line that was never stored is simply removed; a stored one is kept and marked Deleted so
    // that the save can delete it.
    if (m_recipe[at].state == PendingRow::State::Inserted)
        m_recipe.removeAt(at);
    else
        m_recipe[at].state = PendingRow::State::Deleted;
    // Needed after removeAt too, because later entries move up: after removing entry 1 of three,
    // the old entry 2 is entry 1 and the former index list is wrong.
    showRecipe();
}

// Throws away all pending recipe changes by reading the stored lines again. The dish fields and
// the notes are not touched.
void TFrmBaseEditListChuPin::cancelRecipe()
{
    guarded([&] {
        m_recipe = readRecipeLines(businessDb(), dishKey());
        showRecipe();
    });
}

// Unlike a recipe line, a note has no empty stage; it is added only once it has been picked.
void TFrmBaseEditListChuPin::addNoteRow()
{
    DBGridEh1DblClick();
}

void TFrmBaseEditListChuPin::deleteNoteRow()
{
    const int at = currentLine(panel->DBGridEh1, m_notesShown);
    if (at < 0)
        return;
    // Same rule as for recipe lines: unsaved notes vanish, stored ones wait for the save as
    // Deleted.
    if (m_notes[at].state == PendingRow::State::Inserted)
        m_notes.removeAt(at);
    else
        m_notes[at].state = PendingRow::State::Deleted;
    showNotes();
}

void TFrmBaseEditListChuPin::cancelNotes()
{
    guarded([&] {
        m_notes = readNoteLines(businessDb(), dishKey());
        showNotes();
    });
}

// Replaces the base save so that the dish and its lines go to saveDish together, along with the
// rights mask. It works on the last row of the set, so the set must not be empty.
void TFrmBaseEditListChuPin::cbtSaveClick()
{
    guarded([&] {
        takeRow();
        saveDish(businessDb(), rightsMask(), editRows().last(), m_recipe, m_notes);
        saved = true;
        // Taken before appendNewRow, after which dishKey would refer to the new, unsaved dish.
        savedKey = QString::number(dishKey());
        if (continueBox()->isChecked()) {
            appendNewRow();
            showRow();
            // The lines belong to the dish just saved. Left in place, they would be passed to the
            // next save along with the new dish.
            m_recipe.clear();
            m_notes.clear();
            showRecipe();
            showNotes();
            // Has to follow showRow, as it sets the stock panel from the isStore control of the
            // new row.
            QueryAfterOpen();
            if (QWidget* name = nameField())
                name->setFocus();
            return;
        }
        accept();
    });
}

// Handles double clicks on the picture and on the two grid viewports; everything else goes on to
// the base.
bool TFrmBaseEditListChuPin::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonDblClick) {
        // The position is relative to the watched widget, here the viewport, which is what indexAt
        // expects.
        const QPoint at = static_cast<QMouseEvent*>(e)->position().toPoint();
        if (watched == panel->Image1) {
            Image1DblClick();
            return true;
        }
        for (core::DataGrid* g : {panel->GridUnit, panel->DBGridEh1}) {
            if (watched != g->view()->viewport())
                continue;
            const QModelIndex index = g->view()->indexAt(at);
            const QString code = g == panel->GridUnit ? QStringLiteral("G_ID") : QStringLiteral("J_ID");
            // The code column, or the empty grid below the lines.
            if (!index.isValid() || index.column() == g->logicalColumn(code)) {
                if (g == panel->GridUnit)
                    GridUnitDblClick();
                else
                    DBGridEh1DblClick();
                // Stops the event so that the view does not also react to the double click. One on
                // another column passes through, which leaves the unit and amount cells to the
                // view's own editing.
                return true;
            }
        }
    }
    return TFrmBaseEditList::eventFilter(watched, e);
}

} // namespace stock
