/*
 * Joins the grid, tree, query panel and picture routines of the screens to the databases and
 * dialogs behind them. registerGridScreens stores the settings first; the database getters then
 * choose a connection from them at each call, and the other functions go through those getters.
 * Many functions here are thin overloads that add a connection or a widget and pass the work to
 * the logic function of the same name. BuildQueryPanel and QueryPanelToWhere are a pair: the first
 * marks its fields with properties that the second reads back.
 */
#include "core/screens/GridServices.h"
#include <tuple>
#include <QAction>
#include <QToolButton>
#include <QMenu>

#include "core/logic/Errors.h"
#include "core/logic/GridDict.h"
#include "core/logic/GridExport.h"
#include "core/logic/GridPrint.h"
#include "core/logic/Guard.h"
#include "core/logic/ListServices.h"
#include "core/logic/Services.h"
#include "core/logic/Prompter.h"
#include "core/screens/DataGrid.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/GolPub.h"
#include "core/screens/PrintRender.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UAbout.h"
#include "core/screens/UBaseFind.h"
#include "core/screens/UBaseGridCol.h"
#include "core/screens/UBaseTypeContent.h"
#include "core/screens/UCDate.h"
#include "core/screens/UQueryField.h"
#include "platform/logic/ProgramFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>

namespace core {

namespace {

// A reference into the services object, so assigning through it changes what every later caller
// sees.
GridServiceSettings& settings()
{
    return services().grids;
}

// Stays null until gridLocalDictionaryDb first has to open the file itself; registerGridScreens
// empties it again.
std::unique_ptr<Db>& ownLocalDictionary()
{
    static std::unique_ptr<Db> db;
    return db;
}

// The wait cursor while a dictionary is read, restored however the work ends.
struct WaitCursor
{
    // Qt stacks override cursors, so each set needs exactly one restore; the destructor provides
    // it on early returns and exceptions too.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Dynamic properties on the query fields: the kind holds a QueryInput kind as an int, the hint
// holds the definition's hint text.
const char* const kQueryKind = "kaloQueryKind";
const char* const kQueryHint = "kaloQueryHint";

} // namespace

void registerGridScreens(const GridServiceSettings& s)
{
    settings() = s;
    // Closes a dictionary opened under earlier settings, so the next use starts from the new ones.
    // References that gridLocalDictionaryDb gave to that connection end here.
    ownLocalDictionary().reset();
    registerFunction(1901, [] { return new TFrmCDate; });
    registerFunction(2901, [] { return new TFrmAbout; });
    // The front desk gets an editor that opens nothing and reports false, meaning nothing was
    // saved.
    if (s.program == GridProgram::FrontDesk)
        services().gridColumnEditor = [](const QString&) { return false; };
    else
        services().gridColumnEditor = [](const QString& name) { return runGridColumnSettings(name); };
    services().typeContentEditor = [](QWidget* tree, const QString& table, const QString& nodeText, int mode) {
        // Mode 1 adds, so the editor starts with an empty code; with another mode it gets the code
        // taken from the node's text. A widget that is not a QTreeWidget reaches the editor as
        // null.
        const bool add = mode == 1;
        TFrmBaseTypeContent editor(table, add ? QString() : nodeCode(nodeText), add,
                                   qobject_cast<QTreeWidget*>(tree));
        editor.exec();
    };
}

const GridServiceSettings& gridServiceSettings()
{
    return settings();
}

Db& gridBusinessDb()
{
    // The settings' provider comes first. If there is none, or it returns null, the shared
    // object's connection is used, and golPub throws when that object has not been set.
    if (settings().business)
        if (Db* db = settings().business())
            return *db;
    return golPub().db();
}

Db& gridLocalDictionaryDb()
{
    if (settings().localDictionary)
        if (Db* db = settings().localDictionary())
            return *db;
    auto& own = ownLocalDictionary();
    // The connection is stored only after a successful open, so when the file is missing the next
    // call looks for it again.
    if (!own) {
        const QString path = platform::programPath(QStringLiteral("Report/sysDit.mdb"));
        if (!QFileInfo::exists(path))
            throw DbError(QStringLiteral("找不到本地数据文件 %1").arg(path));
        own = Db::openSqlite(path);
    }
    return *own;
}

Db& gridDictionaryDb()
{
    // The front desk keeps its grid layouts in the business database, the other programs in the
    // local dictionary.
    return settings().program == GridProgram::FrontDesk ? gridBusinessDb() : gridLocalDictionaryDb();
}

bool currentOperatorIsAdmin()
{
    // hasGolPub has to be asked first because golPub throws without an object; with none set,
    // nobody is an administrator.
    return hasGolPub() && golPub().currentOperator.isAdmin();
}

void ApplyGridDict(DataGrid* grid, const QString& name)
{
    if (!grid || name.isEmpty())
        return;
    WaitCursor wait;
    const GridDictVariant variant = settings().program == GridProgram::FrontDesk ? GridDictVariant::FrontDesk
                                                                                : GridDictVariant::BackOffice;
    // The grid's present columns go in as the starting point and the result is set back on the
    // grid, so the fields must already be loaded when this is called.
    grid->setColumnStates(ApplyGridDict(gridDictionaryDb(), name, grid->columnStates(), variant));
}

void SaveGridDict(DataGrid* grid, const QString& name)
{
    if (!grid || name.isEmpty())
        return;
    SaveGridDict(gridDictionaryDb(), name, grid->columnStates());
}

void CopyGridDict(bool toLocal, const QString& name)
{
    // Both connections are named outright here, whichever of them gridDictionaryDb would pick for
    // this program.
    CopyGridDict(gridLocalDictionaryDb(), gridBusinessDb(), toLocal, name);
}

QString ExportGrid(DataGrid* grid, int kind)
{
    const QString ext = exportExtension(kind);
    // A kind without an extension is refused before the user is asked for a file. An empty result
    // means nothing was written, here as well as on a cancelled dialog.
    if (!grid || ext.isEmpty())
        return QString();
    const QString filter = QStringLiteral("*.%1").arg(ext);
    const QString chosen = askFile(Prompter::FileMode::Save, QStringLiteral("file1"), filter, QStringLiteral("导出"));
    if (chosen.isEmpty())
        return QString();
    const QString path = exportFileName(chosen, kind);
    // Set only after the file dialog has closed, so the user does not choose a name under a wait
    // cursor.
    WaitCursor wait;
    writeGridExport(path, kind, grid->exportData());
    return path;
}

void printGrid(DataGrid* grid, const QString& title, const QStringList& headerLines)
{
    if (!grid)
        return;
    WaitCursor wait;
    const GridExportData data = grid->exportData();
    QList<int> widths;
    QHeaderView* h = grid->view()->horizontalHeader();
    // Walks the header in visual order and skips hidden sections, so the widths line up with the
    // shown columns of the export data. With logical columns shown in the order 2, 1, 0 and column
    // 1 hidden, the list holds the widths of 2 and then 0.
    for (int v = 0; v < h->count(); ++v)
        if (!h->isSectionHidden(h->logicalIndex(v)))
            widths << h->sectionSize(h->logicalIndex(v));
    const DisplayDocument doc = layoutReport(gridPrintReport(data, widths, title, headerLines),
                                             gridPrintData(data, title, headerLines),
                                             qtMeasurer());
    previewThroughServices(grid->window(), doc);
}

void FillTypeTree(QTreeWidget* tree, const QString& table, const QString& codeColumn,
                  const QString& nameColumn, bool byLevels, const QString& condition, const Params& params)
{
    if (!tree)
        return;
    // Read before the tree is cleared, so a read that throws leaves the old nodes standing.
    const QList<TypeTreeNode> nodes = typeTreeNodes(gridBusinessDb(), table, codeColumn, nameColumn, byLevels,
                                                    condition, params);
    tree->setToolTip(table);
    tree->setProperty("kaloTable", table);
    tree->clear();
    QList<QTreeWidgetItem*> items;
    for (const TypeTreeNode& n : nodes) {
        // A node's parent is an index into the nodes before it, and items grows by one per node to
        // keep the indexes equal. Parents -1, 0, 0, 1 give one root with two children and a
        // grandchild under the first child. A parent must therefore come before its children in
        // the list.
        QTreeWidgetItem* item = n.parent < 0 ? new QTreeWidgetItem(tree) : new QTreeWidgetItem(items.at(n.parent));
        item->setText(0, n.text);
        item->setData(0, Qt::UserRole, n.code);
        items.append(item);
    }
    if (!items.isEmpty())
        items.first()->setExpanded(true);
}

QString TreeNodeToAutID(const QString& nodeText, const QString& table, const QString& keyColumn)
{
    return TreeNodeToAutID(gridBusinessDb(), nodeText, table, keyColumn);
}

CategoryCondition TreeNodeToWhere(const QString& nodeText, const QString& table)
{
    return TreeNodeToWhere(gridBusinessDb(), nodeText, table);
}

void BuildQueryPanel(QWidget* panel, const QString& id, int)
{
    if (!panel)
        return;
    for (QWidget* w : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!qobject_cast<QPushButton*>(w)) {
            w->hide();
            w->deleteLater();
            // deleteLater waits for the event loop, so the widget is detached now; otherwise
            // QueryPanelToWhere could still find the old field among the panel's children.
            w->setParent(nullptr);
        }
    Db& db = gridBusinessDb();
    // The running left edge. Starting at 10, a label 40 wide moves it to 55, where the field is
    // placed; a field 100 wide then puts the next label at 160.
    int x = 10;
    int n = 0;
    for (const QueryFieldDef& def : readQueryPanel(db, id)) {
        auto* label = new QLabel(def.label, panel);
        label->setObjectName(QStringLiteral("lblQuery%1").arg(n));
        label->setAttribute(Qt::WA_TranslucentBackground);
        label->adjustSize();
        label->move(x, 14);
        // A child added to a panel that is already visible stays hidden until it is shown.
        label->show();
        x += label->width() + 5;
        QWidget* field = nullptr;
        switch (def.controlType) {
        case QueryFieldDef::TextEdit:
        case QueryFieldDef::NumberEdit: {
            auto* e = new QLineEdit(panel);
            if (def.controlType == QueryFieldDef::NumberEdit) {
                // Takes an optional sign and up to four decimals: -12.3456 passes, 1.23456 does
                // not. An empty field is acceptable too.
                static const QRegularExpression number(QStringLiteral(R"(^[-+]?[0-9]*\.?[0-9]{0,4}$)"));
                e->setValidator(new QRegularExpressionValidator(number, e));
                e->setAlignment(Qt::AlignRight);
                e->setProperty(kQueryKind, int(QueryInput::Number));
            } else {
                e->setProperty(kQueryKind, int(QueryInput::Text));
            }
            field = e;
            break;
        }
        case QueryFieldDef::DateEdit: {
            auto* e = new QLineEdit(panel);
            // With blanks removed, an untouched field reads as "--", which QueryPanelToWhere fails
            // to parse as a date and leaves out.
            e->setInputMask(QStringLiteral("0000-00-00;_"));
            e->setProperty(kQueryKind, int(QueryInput::Date));
            field = e;
            break;
        }
        case QueryFieldDef::LookupList: {
            auto* box = new QComboBox(panel);
            // The blank first entry carries an invalid value, so the list starts with no choice
            // made.
            box->addItem(QString(), QVariant());
            for (const auto& [key, text] : lookupItems(db, def))
                box->addItem(text, key);
            box->setProperty(kQueryKind, int(QueryInput::Lookup));
            field = box;
            break;
        }
        default:
            break;
        }
        // Counted before the skip below, so a definition with an unknown control type still keeps
        // its label and uses up its number. The n - 1 further down gives a field its label's
        // number, as in lblQuery2 and edtQuery2.
        ++n;
        if (!field)
            continue;
        field->setObjectName(QStringLiteral("edtQuery%1").arg(n - 1));
        field->setToolTip(def.hint);
        field->setProperty(kQueryHint, def.hint);
        field->setGeometry(x, 9, def.width > 0 ? def.width : 100, field->sizeHint().height());
        field->show();
        x += 5 + field->width();
    }
}

SqlCondition QueryPanelToWhere(QWidget* panel)
{
    QList<QueryInput> inputs;
    if (!panel)
        return {};
    for (QWidget* w : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The property wins when it is present, even if empty; fields that BuildQueryPanel did not
        // make are found by their tool tip. Widgets with neither, such as the built labels, drop
        // out.
        const QString hint = w->property(kQueryHint).isValid() ? w->property(kQueryHint).toString() : w->toolTip();
        if (hint.isEmpty())
            continue;
        QueryInput in;
        in.hint = hint;
        const QVariant kind = w->property(kQueryKind);
        if (auto* box = qobject_cast<QComboBox*>(w)) {
            // A marked list gives the key stored with the chosen entry and keeps its text for
            // display; an unmarked one has only its text to compare.
            if (kind.isValid()) {
                in.kind = QueryInput::Lookup;
                in.value = box->currentData();
                in.shown = box->currentText();
            } else {
                in.kind = QueryInput::Combo;
                in.value = box->currentText();
            }
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // An unmarked line edit counts as text. Number fields also pass on their text as
            // typed, without conversion.
            in.kind = kind.isValid() ? QueryInput::Kind(kind.toInt()) : QueryInput::Text;
            if (in.kind == QueryInput::Date) {
                const QDate d = QDate::fromString(e->text(), QStringLiteral("yyyy-MM-dd"));
                // A blank, incomplete or impossible date such as 2024-02-30 adds no condition,
                // whereas blank text fields are still handed on.
                if (!d.isValid())
                    continue;
                in.value = d;
                in.shown = e->text();
            } else {
                in.value = e->text();
            }
        } else {
            continue;
        }
        inputs.append(in);
    }
    return QueryPanelToWhere(inputs);
}

void FillPickList(const QString& table, const QString& column, QComboBox* box, DataGrid* grid,
                  const QString& gridField)
{
    if (!box && !grid)
        return;
    // One read serves both targets, so the combo box and the grid column offer the same values.
    const QStringList values = pickListValues(gridBusinessDb(), table, column);
    if (box) {
        box->clear();
        box->addItems(values);
    }
    // Without a separate grid field name, the grid's column is taken to have the name of the
    // table's column.
    if (grid)
        grid->setPickList(gridField.isEmpty() ? column : gridField, values);
}

bool DeleteRecord(const QString& table, const QVariant& id)
{
    if (!askConfirm(QStringLiteral("是否要删除所选择的数据，请确认！")))
        return false;
    // Reached only after the user agrees; false means the user declined, and true does not tell
    // whether a row matched.
    deleteRowsById(gridBusinessDb(), table, id);
    return true;
}

bool ValueExists(const QString& table, const QString& column, const QVariant& value)
{
    return ValueExists(gridBusinessDb(), table, column, value);
}

void LoadPicture(const QString& folder, QLabel* box, const QString& name)
{
    if (!box)
        return;
    const QString path = picturePath(folder, name);
    // When there is no such file, the label keeps what it was showing.
    if (QFileInfo::exists(path))
        box->setPixmap(QPixmap(path));
}

void PickPicture(const QString& folder, QLabel* box, const QString& name)
{
    const QString target = picturePath(folder, name);
    QDir().mkpath(folder);
    const QString filter = QStringLiteral("bmp图片 (*.bmp)");
    const QString chosen = askFile(Prompter::FileMode::Open, folder, filter, QStringLiteral("选择图片"));
    if (chosen.isEmpty())
        return;
    const QPixmap picture(chosen);
    // Checked before the label or the stored picture is touched, so an unreadable choice changes
    // neither.
    if (picture.isNull())
        throw UserError(QStringLiteral("无法读取图片 %1").arg(QDir::toNativeSeparators(chosen)));
    if (box)
        box->setPixmap(picture);
    // The stored picture itself was chosen, so there is nothing to copy. A target that does not
    // exist yet has an empty canonical path and never matches the chosen file.
    if (QFileInfo(chosen).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return;
    // The old picture goes only once the new one is in place beside it.
    const QString part = target + QStringLiteral(".part");
    // QFile::copy refuses to overwrite, so a part file left by an earlier attempt has to go first.
    QFile::remove(part);
    if (!QFile::copy(chosen, part))
        throw UserError(QStringLiteral("无法保存图片 %1").arg(QDir::toNativeSeparators(target)));
    // QFile::rename does not replace an existing file, so the target's name must be free before
    // the part file takes it.
    QFile::remove(target);
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        throw UserError(QStringLiteral("无法保存图片 %1").arg(QDir::toNativeSeparators(target)));
    }
}

QVariant FindDialog(const QString& listId)
{
    TFrmBaseFind dialog(listId);
    dialog.exec();
    // An invalid QVariant tells the caller that the dialog closed without a choice.
    return dialog.chosen() ? dialog.resultValue() : QVariant();
}

void QueryFieldDialog(const QString& screenName)
{
    if (!currentOperatorIsAdmin()) {
        ShowMsg(QStringLiteral("1113"));
        return;
    }
    TFrmQueryField dialog(screenName);
    dialog.exec();
}

bool runGridColumnSettings(const QString& gridName)
{
    // The dispatcher checks too; this gate holds wherever the settings are opened from.
    if (gridName.isEmpty())
        return false;
    if (!currentOperatorIsAdmin()) {
        ShowMsg(QStringLiteral("1113"));
        return false;
    }
    // The dictionary is opened only once the name and the operator have passed. The result is true
    // only when the dialog saved, so a caller can tell whether the layout needs applying again.
    TFrmBaseGridCol dialog(gridName, gridDictionaryDb());
    dialog.exec();
    return dialog.saved();
}

QMenu* addExportMenu(QToolButton* button, const std::function<void(int kind)>& chosen)
{
    // QToolButton::setMenu does not take ownership, so the button's window is made the parent and
    // deletes the menu.
    auto* menu = new QMenu(button->window());
    for (const auto& [name, caption, kind] : {std::tuple{"miExcel", "导出EXCEL", 5}, {"miWord", "导出WORD", 4},
                                              {"miHtml", "导出网页", 3}, {"miText", "导出文本", 1}}) {
        QAction* a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QLatin1String(name));
        // Before C++20 a lambda cannot capture a structured binding, hence the plain copy. The
        // callback is captured by value too, so it outlives the caller's own function object.
        const int k = kind;
        QObject::connect(a, &QAction::triggered, menu, [chosen, k] { chosen(k); });
    }
    button->setMenu(menu);
    return menu;
}

} // namespace core
