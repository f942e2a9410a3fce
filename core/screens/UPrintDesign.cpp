/*
 * Prints and previews report templates that belong to a function tag, and lets the user manage
 * those templates. Both the immediate prints and the dialog follow one path: collect the caller's
 * models as datasets, add variables and extras, load a template file, lay it out, then hand the
 * document to a printer or preview. The dialog keeps the loaded template in m_report, its data in
 * m_data and the table's rows in m_rows; prepare must fill these before the dialog is shown.
 */
#include "core/screens/UPrintDesign.h"

#include "core/logic/Guard.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"
#include "core/logic/Prompter.h"
#include "core/screens/PrintRender.h"
#include "core/screens/UFunctions.h"
#include "core/screens/UPrintDesignAdd.h"
#include "core/screens/UReportDesign.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace core {

namespace {

// The row a view of the model stands on, so "current row only" prints what the cashier sees.
int currentRowOf(QWidget* caller, const QAbstractItemModel* model)
{
    // The search covers views at any depth, and the first one with a valid current cell decides. A
    // view that shows the model through a proxy does not match, and without a match the first row,
    // 0, is used.
    for (QAbstractItemView* v : caller->findChildren<QAbstractItemView*>())
        if (v->model() == model && v->currentIndex().isValid())
            return v->currentIndex().row();
    return 0;
}

void merge(PrintData& into, const PrintData& extra)
{
    for (const auto& [name, ds] : extra.datasets)
        into.addDataset(name, ds);
    // insert replaces an existing value, so on a name clash the extra variable wins over the one
    // already there.
    for (auto it = extra.variables.constBegin(); it != extra.variables.constEnd(); ++it)
        into.variables.insert(it.key(), it.value());
}

QString pathIn(const QString& folder, const QString& file)
{
    // The check comes before the join, so no name reaches the file system from here without
    // passing through checkTemplateFileName.
    checkTemplateFileName(file);
    return QDir(folder).filePath(file);
}

// Loads a template; a file that is not ours is said once and leaves a report without pages.
bool loadWithNotice(const QString& path, PrintReport& report)
{
    bool notOurs = false;
    QString problem;
    const bool read = loadTemplateFile(path, report, &notOurs, &problem);
    if (notOurs)
        showWarning(problem + QStringLiteral("：") + QFileInfo(path).fileName());
    return read;
}

} // namespace

PrintData callerData(QWidget* caller, bool openOnly)
{
    PrintData data;
    if (!caller)
        return data;
    // Only models owned directly by the caller count, not those of nested widgets. An unnamed
    // model is skipped because its object name is what the dataset name is made from.
    for (QAbstractItemModel* m : caller->findChildren<QAbstractItemModel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (m->objectName().isEmpty())
            continue;
        // The test applies to query models alone: one whose query is inactive but which still has
        // rows is kept, and other kinds of model always pass.
        if (openOnly)
            if (auto* q = qobject_cast<QSqlQueryModel*>(m); q && !q->query().isActive() && q->rowCount() == 0)
                continue;
        data.addDataset(reportDatasetName(m->objectName()),
                        std::make_shared<ModelDataSource>(m, currentRowOf(caller, m)));
    }
    return data;
}

void OpenPrintDesign(int Tag, int RightsMask, QWidget* Caller, MaskKind kind, const PrintData& extra)
{
    // The dialog lives on the stack and exec blocks until it closes, so the caller's models are
    // read while the caller is still waiting here.
    TFrmPrintDesign frm(Caller);
    frm.prepare(Tag, RightsMask, Caller, kind, extra);
    frm.exec();
}

namespace {

// A print made at once: the caller's data, the variables of such prints and the template
// laid out; false when the template gives nothing to print. `printer` gets the printer the
// template names.
bool layoutAtOnce(const QString& path, QWidget* Caller, const PrintData& extra, DisplayDocument* doc,
                  QString* printer = nullptr)
{
    TZuzOvoPublic& pub = golPub();
    // Unlike the dialog, an immediate print also takes query models that hold no result, so their
    // dataset names still exist for the template.
    PrintData data = callerData(Caller, false);
    // This assignment replaces all variables, so the caller's extras have to be merged after it or
    // they would be lost.
    data.variables = reportVariables(pub.option, VariableSet::PrintAtOnce);
    merge(data, extra);
    PrintReport report;
    report.title = Caller ? Caller->windowTitle() : QString();
    if (!loadWithNotice(path, report) || report.isEmpty())
        return false;
    // The title is set again after loading, so the caller's window title stands whatever the load
    // left in the report.
    if (Caller)
        report.title = Caller->windowTitle();
    *doc = layoutReport(report, data, qtMeasurer());
    if (printer)
        *printer = report.printer;
    return true;
}

} // namespace

void PrintByTemplate(int Tag, QWidget* Caller, const PrintData& extra, const QString& printerName)
{
    TZuzOvoPublic& pub = golPub();
    // A tag without a default template ends quietly, while a default whose file is absent on this
    // station gets a warning further down.
    const std::optional<QString> file = defaultTemplateFile(pub.db(), Tag);
    if (!file)
        return;
    const QString path = pathIn(templateFolder(pub.programDir, Tag), *file);
    // The rows are shared and the folder is this station's: say what is missing here
    // rather than print nothing.
    if (!QFileInfo(path).isFile()) {
        showWarning(QStringLiteral("没有打印：本机找不到打印格式文件 %1，请从其他站点复制过来或在“打印设置”里另选默认格式。")
                        .arg(QDir::toNativeSeparators(path)));
        return;
    }
    DisplayDocument doc;
    if (!layoutAtOnce(path, Caller, extra, &doc))
        return;
    // Either switch is enough for a preview: initialisation mode never prints from here, even when
    // isPreview is off.
    if (pub.isInit || pub.option.isPreview)
        previewThroughServices(Caller, doc);
    else
        printThroughServices(doc, printerName);
}

bool printTemplateFile(const QString& path, QWidget* Caller, const PrintData& extra, const QString& printerName)
{
    DisplayDocument doc;
    QString own;
    if (!layoutAtOnce(path, Caller, extra, &doc, &own))
        return false;
    // The initialisation mode and isPreview are not consulted here, so a template that lays out
    // goes straight to printing. The name given by the caller comes before the template's own.
    printThroughServices(doc, printerName.isEmpty() ? own : printerName);
    return true;
}

// ---------------------------------------------------------------------------------------

TFrmPrintDesign::TFrmPrintDesign(QWidget* parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmPrintDesign"));
    setWindowTitle(QStringLiteral("打印设置"));
    resize(960, 640);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont big = lblTitle->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    lblTitle->setFont(big);

    PageControl1 = new QTabWidget(GroupBox1);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The pages are created without a parent because addTab hands them over to the tab widget.
    auto* page1 = new QWidget;
    page1->setObjectName(QStringLiteral("TabSheet1"));
    DBGrid1 = new QTableWidget(0, 2, page1);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("默认")});
    DBGrid1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    DBGrid1->verticalHeader()->hide();
    auto* p1 = new QVBoxLayout(page1);
    p1->setContentsMargins(0, 0, 0, 0);
    p1->addWidget(DBGrid1);
    PageControl1->addTab(page1, QStringLiteral("打印格式"));

    auto* page2 = new QWidget;
    page2->setObjectName(QStringLiteral("TabSheet2"));
    tvPrint = new QTreeWidget(page2);
    tvPrint->setObjectName(QStringLiteral("tvPrint"));
    tvPrint->setHeaderHidden(true);
    auto* p2 = new QVBoxLayout(page2);
    p2->setContentsMargins(0, 0, 0, 0);
    p2->addWidget(tvPrint);
    PageControl1->addTab(page2, QStringLiteral("打印模块"));
    PageControl1->setTabVisible(1, false);

    rmPreview = new PrintPreviewPane(GroupBox1);
    rmPreview->setObjectName(QStringLiteral("rmPreview"));
    auto* split = new QSplitter(GroupBox1);
    split->addWidget(PageControl1);
    split->addWidget(rmPreview);
    // Only the preview, at index 1, has a stretch factor, so it takes the extra width when the
    // window grows.
    split->setStretchFactor(1, 3);
    auto* g = new QVBoxLayout(GroupBox1);
    g->addWidget(split);

    auto mk = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    btnPreview = mk("btnPreview", QStringLiteral("预览(Ctrl+O)"));
    btnPrint = mk("btnPrint", QStringLiteral("打印(Ctrl+P)"));
    btnDesign = mk("btnDesign", QStringLiteral("设计"));
    btnAdd = mk("btnAdd", QStringLiteral("新加"));
    btnClose = mk("btnClose", QStringLiteral("关闭"));
    // Set after the caption, since changing a button's text resets its shortcut. The keys written
    // in the caption are only a hint to the user.
    btnPreview->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    btnPrint->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnPreview, btnPrint, btnDesign, btnAdd})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnClose);

    auto* v = new QVBoxLayout(this);
    v->addWidget(lblTitle);
    v->addWidget(GroupBox1, 1);
    v->addLayout(buttons);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("删除格式"));
    N1->setObjectName(QStringLiteral("N1"));

    connect(btnPreview, &QPushButton::clicked, this, &TFrmPrintDesign::btnPreviewClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmPrintDesign::btnPrintClick);
    connect(btnDesign, &QPushButton::clicked, this, &TFrmPrintDesign::btnDesignClick);
    connect(btnAdd, &QPushButton::clicked, this, &TFrmPrintDesign::btnAddClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(N1, &QAction::triggered, this, &TFrmPrintDesign::N1Click);
    connect(DBGrid1, &QTableWidget::customContextMenuRequested, this, &TFrmPrintDesign::gridMenu);
    // Column 0 previews on a single click. Column 1 holds the check box, so a single click there
    // changes the default without loading the template.
    connect(DBGrid1, &QTableWidget::cellClicked, this, [this](int, int col) {
        if (col == 0)
            btnPreviewClick();
    });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { btnPreviewClick(); });
    // Filling the table raises this signal as well, and m_filling keeps those changes from being
    // written to the database. The database is written first, so when that throws the cached row
    // keeps its old isDefault.
    connect(DBGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_filling || item->column() != 1 || item->row() >= m_rows.size())
            return;
        guarded([&] {
            const bool on = item->checkState() == Qt::Checked;
            setTemplateDefault(golPub().db(), m_rows.at(item->row()).Aut_ID, on);
            m_rows[item->row()].isDefault = on;
        });
    });
    // Tree entries with a tag of 0 or less only group others and do nothing when clicked.
    connect(tvPrint, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        const int tag = item->data(0, Qt::UserRole).toInt();
        if (tag > 0)
            guarded([&] { switchTag(tag); });
    });
}

const DisplayDocument& TFrmPrintDesign::shownDocument() const
{
    return rmPreview->document();
}

void TFrmPrintDesign::prepare(int tag, int mask, QWidget* caller, MaskKind kind, const PrintData& extra)
{
    m_mask = mask;
    m_kind = kind;
    m_extra = extra;
    // A null caller means a change of tag inside the open dialog: the titles and the datasets
    // collected earlier stay in use.
    if (caller) {
        m_caller = caller;
        GroupBox1->setTitle(caller->windowTitle());
        lblTitle->setText(caller->windowTitle());
        m_data = callerData(caller, true);
    }
    m_tag = tag;
    setFunctionTag(tag);
    setRightsMask(mask);
    m_folder = templateFolder(golPub().programDir, tag);
    // The variables are assigned afresh on each call, which drops the merged extras, so the merge
    // has to come afterwards.
    m_data.variables = reportVariables(golPub().option, VariableSet::TemplateScreen);
    merge(m_data, m_extra);
    if (ensureFolder()) {
        guarded([&] {
            // The rows are matched with the folder before they are read, so the table shows the
            // result of the synchronisation. loadRows then selects a row, and that row is the one
            // previewed.
            syncTemplates(golPub().db(), tag, m_folder);
            loadRows();
            if (currentIndex() >= 0)
                previewFile(m_rows.at(currentIndex()).FileName);
        });
    }
}

void TFrmPrintDesign::switchTag(int tag)
{
    // previewFile keeps the old report when a file is missing. Without this reset, a template of
    // the previous tag could stay on screen and be printed under the new one.
    m_report = PrintReport{};
    m_currentFile.clear();
    rmPreview->clear();
    prepare(tag, m_mask, nullptr, m_kind, m_extra);
    PageControl1->setCurrentIndex(0);
}

bool TFrmPrintDesign::ensureFolder()
{
    return QDir().mkpath(m_folder);
}

void TFrmPrintDesign::FormShow()
{
    if (!ensureFolder())
        return;
    guarded([&] {
        // prepare has already previewed the first row; this moves on to the first default one.
        // With defaults at rows 2 and 4, row 2 is shown. Without any default the earlier preview
        // remains.
        for (int i = 0; i < m_rows.size(); ++i)
            if (m_rows.at(i).isDefault) {
                DBGrid1->selectRow(i);
                previewFile(m_rows.at(i).FileName);
                break;
            }
        fillTree();
    });
}

void TFrmPrintDesign::loadRows(qint64 selectId)
{
    m_rows = templateRows(golPub().db(), m_tag);
    m_filling = true;
    DBGrid1->setRowCount(int(m_rows.size()));
    // Starts at the first row, or at -1 for an empty list, and moves to the row with the wanted
    // key: keys 5, 8, 9 and selectId 8 select index 1. An unknown key leaves the first row
    // selected.
    int select = m_rows.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        const TemplateRow& r = m_rows.at(i);
        auto* title = new QTableWidgetItem(r.FileTitle);
        // Titles are read-only in the grid; only the check box of column 1 can be changed by the
        // user.
        title->setFlags(title->flags() & ~Qt::ItemIsEditable);
        DBGrid1->setItem(i, 0, title);
        auto* def = new QTableWidgetItem;
        def->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        def->setCheckState(r.isDefault ? Qt::Checked : Qt::Unchecked);
        DBGrid1->setItem(i, 1, def);
        if (r.Aut_ID == selectId)
            select = i;
    }
    m_filling = false;
    // Selecting by code raises no cellClicked, so it loads no template; callers that want a
    // preview ask for it themselves.
    if (select >= 0)
        DBGrid1->selectRow(select);
}

int TFrmPrintDesign::currentIndex() const
{
    // The table's row doubles as an index into m_rows, so both must keep the same order. No
    // current row, or one beyond the list, gives -1.
    const int r = DBGrid1->currentRow();
    return r >= 0 && r < m_rows.size() ? r : -1;
}

void TFrmPrintDesign::previewFile(const QString& file)
{
    m_currentFile = file;
    // A missing file keeps the template shown before.
    loadWithNotice(pathIn(m_folder, file), m_report);
    showReport();
}

void TFrmPrintDesign::showReport()
{
    // An empty report is not laid out; a blank document wipes the pane instead.
    rmPreview->setDocument(m_report.isEmpty() ? DisplayDocument{} : layoutReport(m_report, m_data, qtMeasurer()));
}

void TFrmPrintDesign::btnPreviewClick()
{
    guarded([&] {
        const int i = currentIndex();
        if (i >= 0)
            previewFile(m_rows.at(i).FileName);
    });
}

void TFrmPrintDesign::btnPrintClick()
{
    guarded([&] {
        // A refusal leaves the lambda at once, so nothing is printed and the dialog stays open. It
        // also stays open when no template is loaded; only a finished print call closes it.
        CheckRight(kRightPrint, m_mask, true, golPub().programKind());   // refuses by throwing
        if (m_report.isEmpty())
            return;
        printThroughServices(layoutReport(m_report, m_data, qtMeasurer()), QString());
        accept();
    });
}

bool TFrmPrintDesign::mayEdit()
{
    // Stays false when the check throws, so an error counts as a refusal and message 1064 follows
    // it.
    bool ok = false;
    guarded([&] { ok = mayEditTemplates(golPub().db(), rightsContextOf(golPub()), m_tag, m_mask, m_kind); });
    if (!ok)
        ShowMsg(QStringLiteral("1064"), false, golPub().programKind());
    return ok;
}

void TFrmPrintDesign::openDesigner()
{
    const QString path = pathIn(m_folder, m_currentFile);
    // The designer gets the path and not m_report, so its changes come back through the file,
    // which is why the template is read again afterwards.
    designReport(this, path, m_data);
    loadWithNotice(path, m_report);
    showReport();
}

void TFrmPrintDesign::btnDesignClick()
{
    if (!mayEdit())
        return;
    guarded([&] {
        if (m_currentFile.isEmpty())
            return;
        const QString path = pathIn(m_folder, m_currentFile);
        bool notOurs = false;
        QString problem;
        // When the file is missing, the template shown before stays in m_report, and the save
        // below writes it under the current name, so the designer has a file to open.
        loadTemplateFile(path, m_report, &notOurs, &problem);
        if (notOurs) {
            // Saving it back would wipe another program's report; it stays as it is.
            showWarning(problem + QStringLiteral("：") + m_currentFile);
            showReport();
            return;
        }
        saveTemplateFile(path, m_report);
        openDesigner();
    });
}

void TFrmPrintDesign::btnAddClick()
{
    if (!mayEdit())
        return;
    TFrmPrintDesignAdd dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    guarded([&] {
        // The row comes first because it supplies the file name. Unless a blank one was chosen,
        // m_report still holds the template on screen, so a new name with no file yet starts as a
        // copy of it.
        const TemplateRow row = addTemplate(golPub().db(), m_tag, dlg.formatName());
        m_currentFile = row.FileName;
        const QString path = pathIn(m_folder, row.FileName);
        if (dlg.blank())
            m_report = PrintReport{};
        loadWithNotice(path, m_report);
        saveTemplateFile(path, m_report);
        // The key of the new row is passed so that the selection lands on it and not on the first
        // row.
        loadRows(row.Aut_ID);
        openDesigner();
    });
}

void TFrmPrintDesign::gridMenu(const QPoint& pos)
{
    // rowAt gives -1 below the last row, so a click on the empty area opens no menu; neither does
    // a system row.
    const int i = DBGrid1->rowAt(pos.y());
    if (i < 0 || i >= m_rows.size() || m_rows.at(i).isSys)
        return;
    // N1Click works on the current row, so the row under the mouse must become current before the
    // menu opens.
    DBGrid1->selectRow(i);
    PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(pos));
}

void TFrmPrintDesign::N1Click()
{
    const int i = currentIndex();
    // isSys is tested again because this is a public slot that can be called without the menu.
    // Rights are asked last, so no message appears when there is nothing to delete.
    if (i < 0 || m_rows.at(i).isSys || !mayEdit())
        return;
    guarded([&] {
        deleteTemplate(golPub().db(), m_folder, m_rows.at(i).Aut_ID, m_currentFile);
        loadRows();
    });
}

void TFrmPrintDesign::fillTree()
{
    tvPrint->clear();
    // The function table marks each program's rows by iType.
    const int iType = golPub().programKind() == ProgramKind::Corvane  ? 0
                      : golPub().programKind() == ProgramKind::Mesaro ? 1
                                                                      : 2;
    // The lambda calls itself for child functions, hence the std::function. A null parent puts the
    // item at the top level, and the tag stored with each item is what a click passes to
    // switchTag.
    std::function<void(QTreeWidgetItem*, const QList<PrintFunction>&)> add =
        [&](QTreeWidgetItem* parent, const QList<PrintFunction>& list) {
            for (const PrintFunction& f : list) {
                auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvPrint);
                item->setText(0, f.caption);
                item->setData(0, Qt::UserRole, f.tag);
                add(item, f.children);
            }
        };
    add(nullptr, printFunctions(golPub().db(), iType));
    tvPrint->expandAll();
}

} // namespace core
