/*
 * Drives a report page from the tree to the grid. Opening a tree entry goes through openReportKey,
 * which either embeds a fixed report's form or builds the query panel and runs the SQL report.
 * RunQueryReport hands its statement to m_reader, whose done signal brings the rows to showResult.
 * m_result keeps the rows as read and m_shown those now in the grid; the panel filter makes the
 * second from the first without a new read, and the chart and the drill-down work on m_shown.
 * FormShow has to create m_reader before a report can run.
 */
#include "reports/screens/UBaseRepCenter.h"
#include "reports/screens/ReportWidgets.h"

#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/Rights.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/GridServices.h"
#include "core/screens/UFunctions.h"
#include "reports/screens/ReportChart.h"
#include "reports/screens/ReportReader.h"
#include "reports/screens/UBaseRepCenterSet.h"
#include "reports/screens/UBaseRepTmpFrm.h"
#include "tableservice/logic/Settle.h"
#include "tableservice/screens/ReportWindow.h"
#include "tableservice/screens/TableScreens.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace reports {

// Only lays out and connects the widgets. Whatever needs the database or the program's options
// (reader, default period, tree) waits for FormShow, so a page can be constructed without reading
// anything for them.
TFrmBaseRepCenter::TFrmBaseRepCenter(const QString& prefix, const QString& caption, QWidget* parent)
    : core::TFrmBase(parent), m_prefix(prefix)
{
    setObjectName(QStringLiteral("FrmBaseRepCenter"));
    setWindowTitle(caption.isEmpty() ? QStringLiteral("报表中心") : caption);

    tvReport = new QTreeWidget(this);
    tvReport->setObjectName(QStringLiteral("tvReport"));
    tvReport->setHeaderLabel(QStringLiteral("报表类型"));

    pnlReport = new QWidget(this);
    pnlReport->setObjectName(QStringLiteral("pnlReport"));
    lblTitle = new QLabel(pnlReport);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    pnlQuery = new QWidget(pnlReport);
    pnlQuery->setObjectName(QStringLiteral("pnlQuery"));
    pnlQuery->setMinimumHeight(30);

    pnlDate = new QWidget(pnlReport);
    pnlDate->setObjectName(QStringLiteral("pnlDate"));
    Date1 = new QDateEdit(pnlDate);
    Date1->setObjectName(QStringLiteral("Date1"));
    Date1->setCalendarPopup(true);
    Date1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    Time1 = new QLineEdit(QStringLiteral("00:00:00"), pnlDate);
    Time1->setObjectName(QStringLiteral("Time1"));
    Date2 = new QDateEdit(pnlDate);
    Date2->setObjectName(QStringLiteral("Date2"));
    Date2->setCalendarPopup(true);
    Date2->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    Time2 = new QLineEdit(QStringLiteral("23:59:59"), pnlDate);
    Time2->setObjectName(QStringLiteral("Time2"));
    sbtRefresh = button(QStringLiteral("刷新(F&5)"), "sbtRefresh", pnlDate);
    auto* dateLayout = new QHBoxLayout(pnlDate);
    dateLayout->setContentsMargins(0, 0, 0, 0);
    dateLayout->addWidget(new QLabel(QStringLiteral("期间"), pnlDate));
    dateLayout->addWidget(Date1);
    dateLayout->addWidget(Time1);
    dateLayout->addWidget(new QLabel(QStringLiteral("到"), pnlDate));
    dateLayout->addWidget(Date2);
    dateLayout->addWidget(Time2);
    dateLayout->addWidget(sbtRefresh);
    dateLayout->addStretch(1);

    pcReport = new QTabWidget(pnlReport);
    pcReport->setObjectName(QStringLiteral("pcReport"));
    dbgReport = new core::DataGrid(pcReport);
    dbgReport->setObjectName(QStringLiteral("dbgReport"));
    dbgReport->setSortable(true);
    dbgReport->setFilterable(true);
    chart = new ReportChart(pcReport);
    pcReport->addTab(dbgReport, QStringLiteral("      数据      "));
    pcReport->addTab(chart, QStringLiteral("      图表      "));

    pnlTool = new QWidget(this);
    pnlTool->setObjectName(QStringLiteral("pnlTool"));
    sbtColumns = button(QStringLiteral("列设置"), "sbtColumns", pnlTool);
    sbtPrint = button(QStringLiteral("打印表格"), "sbtPrint", pnlTool);
    sbtExport = new QToolButton(pnlTool);
    sbtExport->setObjectName(QStringLiteral("sbtExport"));
    sbtExport->setText(QStringLiteral("导出"));
    pmExport = core::addExportMenu(sbtExport, [this](int kind) { exportClick(kind); });
    sbtDetail = button(QStringLiteral("明细"), "sbtDetail", pnlTool);
    sbtSetup = button(QStringLiteral("设置"), "sbtSetup", pnlTool);
    sbtClose = button(QStringLiteral("关闭"), "sbtClose", pnlTool);
    auto* toolLayout = new QHBoxLayout(pnlTool);
    toolLayout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : std::initializer_list<QWidget*>{sbtColumns, sbtPrint, sbtExport, sbtDetail, sbtSetup})
        toolLayout->addWidget(w);
    toolLayout->addStretch(1);
    toolLayout->addWidget(sbtClose);

    auto* reportLayout = new QVBoxLayout(pnlReport);
    reportLayout->setContentsMargins(0, 0, 0, 0);
    reportLayout->addWidget(lblTitle);
    reportLayout->addWidget(pnlQuery);
    reportLayout->addWidget(pnlDate);
    reportLayout->addWidget(pcReport, 1);

    pnlEmbed = new QWidget(this);
    pnlEmbed->setObjectName(QStringLiteral("pnlEmbed"));
    auto* embedLayout = new QVBoxLayout(pnlEmbed);
    embedLayout->setContentsMargins(0, 0, 0, 0);
    // pnlEmbed and pnlReport share the right side: OpenQueryReport and OpenFixedReport each show
    // the one and hide the other.
    pnlEmbed->hide();

    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(pnlTool);
    rightLayout->addWidget(pnlReport, 1);
    rightLayout->addWidget(pnlEmbed, 1);
    auto* split = new QSplitter(this);
    split->addWidget(tvReport);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({200, 800});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split);
    resize(1000, 650);

    // These stay hidden until something calls for them: "明细" needs a report with a detail key,
    // "设置" needs pub.isInit, and the period row needs a report marked isDate.
    sbtDetail->hide();
    sbtSetup->hide();
    pnlDate->hide();

    connect(tvReport, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { nodeClicked(item); });
    connect(sbtRefresh, &QPushButton::clicked, this, &TFrmBaseRepCenter::RunQueryReport);
    connect(sbtPrint, &QPushButton::clicked, this, &TFrmBaseRepCenter::sbtPrintClick);
    connect(sbtColumns, &QPushButton::clicked, this, &TFrmBaseRepCenter::sbtColumnsClick);
    connect(sbtDetail, &QPushButton::clicked, this, &TFrmBaseRepCenter::OpenBillDetail);
    connect(sbtSetup, &QPushButton::clicked, this, &TFrmBaseRepCenter::sbtSetupClick);
    connect(sbtClose, &QPushButton::clicked, this, &QDialog::close);
    connect(dbgReport, &core::DataGrid::rowActivated, this, [this](int) { OpenBillDetail(); });
    // Closing cancels a read still going on in the background. The reader is null when the page
    // closes without FormShow having created it, hence the check.
    connect(this, &core::TFrmBase::closed, this, [this] {
        if (m_reader)
            m_reader->cancel();
        core::restoreNavPanelFor(this);
    });
}

TFrmBaseRepCenter::~TFrmBaseRepCenter() = default;

void TFrmBaseRepCenter::showEvent(QShowEvent* e)
{
    core::TFrmBase::showEvent(e);
    tableservice::showAsReportWindow(this);
}

// Prepares the page once, at its first show. m_prepared is set before the work, so a failure
// inside the guarded block is not tried again when the page is shown later.
void TFrmBaseRepCenter::FormShow()
{
    core::TFrmBase::FormShow();
    if (m_prepared)
        return;
    m_prepared = true;
    core::guarded([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        dbgReport->applyGridOptions(pub.option);
        const QDate today = QDate::currentDate();
        // Each end of the period falls back to today on its own: with BeginDate at 2024-03-01 and
        // no valid EndDate, the period runs from 2024-03-01 to today.
        Date1->setDate(pub.option.BeginDate.isValid() ? pub.option.BeginDate.date() : today);
        Date2->setDate(pub.option.EndDate.isValid() ? pub.option.EndDate.date() : today);
        sbtSetup->setVisible(pub.isInit);
        // The reader and its connection must exist before LoadReportTree, which opens the first
        // report at once; without a reader RunQueryReport returns and the grid would stay empty.
        m_reader = new ReportReader(pub.db(), dbgReport);
        connect(m_reader, &ReportReader::done, this, [this](const QList<core::GridRows>& read) { showResult(read); });
        LoadReportTree();
    });
}

void TFrmBaseRepCenter::keyPressEvent(QKeyEvent* e)
{
    // Only the bare key counts; F5 together with Ctrl, Shift or Alt goes on to the base class.
    if (e->key() == Qt::Key_F5 && e->modifiers() == Qt::NoModifier) {
        // The embedded fixed report runs again wherever the focus is on the page.
        if (m_embedded)
            m_embedded->refreshClick();
        else
            RunQueryReport();
        return;
    }
    // F9 filters the rows already read, while F5 reads them again.
    if (e->key() == Qt::Key_F9 && e->modifiers() == Qt::NoModifier) {
        applyPanelFilter();
        return;
    }
    core::TFrmBase::keyPressEvent(e);
}

// Fills the tree with two levels, the top nodes and their children, and then opens the first
// report. As sbtSetupClick calls it too, the page returns to the first report after the settings
// were open.
void TFrmBaseRepCenter::LoadReportTree()
{
    core::guarded([&] {
        tvReport->clear();
        const ReportTree tree = loadReportTree(core::golPub().db(), m_prefix);
        std::function<void(QTreeWidgetItem*, const ReportTreeNode&)> add;
        // Makes one entry, at the top when `parent` is null. Its Aut_ID goes into UserRole, where
        // nodeClicked looks for it.
        const auto item = [this](QTreeWidgetItem* parent, const ReportTreeNode& n) {
            auto* it = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvReport);
            it->setText(0, n.RName);
            it->setData(0, Qt::UserRole, n.Aut_ID);
            return it;
        };
        for (const ReportTreeNode& n : tree.top) {
            QTreeWidgetItem* it = item(nullptr, n);
            for (const ReportTreeNode& c : n.children)
                item(it, c);
        }
        tvReport->expandAll();
        // A firstReport of 0 means there is none to open; the right side then stays as it was.
        if (tree.firstReport)
            openReportKey(tree.firstReport);
    });
}

void TFrmBaseRepCenter::nodeClicked(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // toLongLong gives 0 for missing or unreadable data, so an entry without a key is treated like
    // one with key 0 and opens nothing.
    const qint64 key = item->data(0, Qt::UserRole).toLongLong();
    if (key == 0)
        return;
    core::guarded([&] { openReportKey(key); });
}

// Reads the definition from the database at each opening, so changed settings count from the next
// click. The embedded form goes first, even if the key is then not found. Errors are left to the
// callers, which both wrap the call in core::guarded.
void TFrmBaseRepCenter::openReportKey(qint64 autId)
{
    CloseEmbeddedReports();
    const std::optional<ReportDef> def = readReportByKey(core::golPub().db(), autId);
    if (!def)
        return;
    if (def->isFrm)
        OpenFixedReport(def->ID, def->RName, def->TableName);
    else
        OpenQueryReport(def->ID);
}

// Switches the page to an SQL report in a fixed order: store the columns of the report being left,
// build the new panel, clear the old report's state, then take over the definition and run it.
void TFrmBaseRepCenter::OpenQueryReport(const QString& id)
{
    pnlEmbed->hide();
    pnlReport->show();
    pnlTool->show();
    // Has to come before m_gridKey changes, or the old report's columns would be stored under the
    // key of the new one.
    if (!m_gridKey.isEmpty())
        core::SaveGridDict(dbgReport, m_gridKey);
    buildQueryPanel(id);
    const std::optional<ReportDef> def = readReportById(core::golPub().db(), id);
    // Cleared first, so that a missing definition leaves no key or SQL of the previous report
    // behind. A definition with blank SQL hands over only its period flag and date field, and
    // nothing is run for it.
    m_gridKey.clear();
    m_detailKey.clear();
    m_def = ReportDef();
    if (def) {
        pnlDate->setVisible(def->isDate);
        m_def.isDate = def->isDate;
        m_def.DateField = def->DateField;
        if (!def->SQL.trimmed().isEmpty()) {
            m_def = *def;
            lblTitle->setText(def->RName);
            m_gridKey = def->TableName;
            m_detailKey = def->MinXiKey;
            RunQueryReport();
        }
    }
    // The detail key serves here only as a switch for the button; the bill itself is found from
    // the row's own columns by openReportBill.
    sbtDetail->setVisible(!m_detailKey.isEmpty());
}

// Replaces the panel's controls with those of report `id` and notes them in m_controls, which
// panelInputs later reads in the same order.
void TFrmBaseRepCenter::buildQueryPanel(const QString& id)
{
    for (QWidget* w : pnlQuery->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete w;
    // A widget takes a new layout only when it has none, so the old one is deleted first.
    // m_controls holds plain pointers to the widgets just deleted and has to be emptied along with
    // them.
    delete pnlQuery->layout();
    m_controls.clear();
    auto* layout = new QHBoxLayout(pnlQuery);
    layout->setContentsMargins(20, 2, 0, 2);
    layout->setSpacing(5);
    core::Db& db = core::golPub().db();
    int n = 0;
    for (const core::QueryFieldDef& f : readReportPanel(db, id)) {
        auto* label = new QLabel(f.label, pnlQuery);
        layout->addWidget(label);
        QWidget* w = nullptr;
        switch (f.controlType) {
        case 1:
            w = new QLineEdit(pnlQuery);
            break;
        case 2: {
            auto* num = new QDoubleSpinBox(pnlQuery);
            num->setRange(-1e9, 1e9);
            num->setDecimals(2);
            w = num;
            break;
        }
        case 3: {
            // An empty date box filters nothing: it starts at its minimum, shown blank.
            auto* date = new QDateEdit(pnlQuery);
            date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            date->setMinimumDate(QDate(1900, 1, 1));
            date->setSpecialValueText(QStringLiteral(" "));
            date->setDate(date->minimumDate());
            date->setCalendarPopup(true);
            w = date;
            break;
        }
        case 4: {
            auto* box = new QComboBox(pnlQuery);
            // The first entry is blank with an invalid QVariant as its data, so a box nobody has
            // touched yields no key.
            box->addItem(QString(), QVariant());
            for (const auto& [key, text] : core::lookupItems(db, f))
                box->addItem(text, key);
            w = box;
            break;
        }
        case kCheckControl:
            w = new QCheckBox(pnlQuery);
            break;
        default:
            break;
        }
        // A control type outside the cases above leaves only its label in the panel. It gets no
        // entry in m_controls and so takes no part in the filter.
        if (!w)
            continue;
        // The number counts the controls made, not the fields: a text field, a field of unknown
        // type and a date field give qp0 and qp1.
        w->setObjectName(QStringLiteral("qp%1").arg(n++));
        w->setToolTip(f.hint);
        w->setFixedWidth(reportControlWidth(f.controlType));
        layout->addWidget(w);
        layout->addSpacing(5);
        m_controls.append({f.controlType, f.hint, w});
    }
    auto* find = button(QStringLiteral("查找(&F9)"), "sbtFind", pnlQuery);
    find->setFixedWidth(80);
    connect(find, &QPushButton::clicked, this, &TFrmBaseRepCenter::applyPanelFilter);
    layout->addWidget(find);
    layout->addStretch(1);
}

// Collects each control's value for the filter and the text shown for it. The widget's class
// decides how it is read, not controlType, so a new kind of control in buildQueryPanel needs a
// branch here too.
QList<PanelInput> TFrmBaseRepCenter::panelInputs() const
{
    QList<PanelInput> out;
    for (const PanelControl& c : m_controls) {
        PanelInput in;
        in.controlType = c.controlType;
        in.hint = c.hint;
        if (auto* t = qobject_cast<QLineEdit*>(c.widget)) {
            in.value = t->text();
            in.shown = t->text();
        } else if (auto* n = qobject_cast<QDoubleSpinBox*>(c.widget)) {
            // Taken as text with two decimals: an untouched box hands over zero in that form, not
            // an empty value.
            in.value = n->cleanText();
            in.shown = n->cleanText();
        } else if (auto* d = qobject_cast<QDateEdit*>(c.widget)) {
            // The minimum date stands for "blank", so the value is left unset. The shown text is
            // still filled with 1900-01-01, which means that only the value tells whether a date
            // was chosen.
            if (d->date() != d->minimumDate())
                in.value = d->date();
            in.shown = d->date().toString(QStringLiteral("yyyy-MM-dd"));
        } else if (auto* b = qobject_cast<QComboBox*>(c.widget)) {
            in.value = b->currentData();
            in.shown = b->currentText();
        } else if (auto* k = qobject_cast<QCheckBox*>(c.widget)) {
            // A check box has no blank state: it hands over 1 or 0, even when nobody touched it.
            in.value = k->isChecked() ? 1 : 0;
            in.shown = k->isChecked() ? QStringLiteral("是") : QStringLiteral("否");
        }
        out.append(in);
    }
    return out;
}

// Starts the read and returns at once; the rows arrive later in showResult. The period stays empty
// for a report not marked isDate, whatever the date boxes hold.
void TFrmBaseRepCenter::RunQueryReport()
{
    core::guarded([&] {
        std::optional<ReportPeriod> period;
        if (m_def.isDate)
            period = reportPeriod(Date1->date(), Time1->text(), Date2->date(), Time2->text());
        const std::optional<core::Statement> st = queryReportStatement(m_def, period);
        // A report without SQL runs nothing; what was shown stays.
        if (!st)
            return;
        if (!m_reader)
            return;
        // One statement goes in, so its rows are the first entry of the list that showResult
        // receives.
        m_reader->start({*st});
    });
}

// Takes over a finished read. The rows are shown unfiltered whatever the query panel holds, until
// applyPanelFilter runs. m_hasResult turns true here and lets the filter and the print go ahead.
void TFrmBaseRepCenter::showResult(const QList<core::GridRows>& read)
{
    core::guarded([&] {
        // value(0) gives an empty GridRows for an empty list, where at(0) would be out of range.
        m_result = read.value(0);
        m_hasResult = true;
        showRows(m_result);
        pcReport->setCurrentIndex(0);
        if (!m_gridKey.isEmpty())
            core::ApplyGridDict(dbgReport, m_gridKey);
        chart->setFields(LoadChartFields(core::golPub().db(), m_gridKey));
        chart->setRows(m_shown);
    });
}

// Puts the same rows into m_shown and into the grid. The grid gets a copy of its own by move,
// while m_shown stays with the page for the chart and the drill-down. An empty result has no row
// to make current.
void TFrmBaseRepCenter::showRows(const core::GridRows& rows)
{
    m_shown = rows;
    core::GridRows copy = rows;
    dbgReport->setReadRows(std::move(copy));
    if (m_shown.rows > 0)
        dbgReport->setCurrentRow(0);
}

// Filters from m_result and not from m_shown, so a new filter can also bring rows back: if 20 of
// 100 rows passed the first one, the second again looks at all 100.
void TFrmBaseRepCenter::applyPanelFilter()
{
    core::guarded([&] {
        if (!m_hasResult)
            return;
        const PanelFilter f = buildPanelFilter(panelInputs());
        m_filterDescription = f.description;
        setToolTip(m_filterDescription);
        // The namespace has to be written out, because the member function of the same name hides
        // the free one.
        showRows(reports::applyPanelFilter(m_result, f));
        chart->setRows(m_shown);
    });
}

// The grid's current row is used as an index into m_shown, so both must number their rows alike.
void TFrmBaseRepCenter::OpenBillDetail()
{
    core::guarded([&] { openReportBill(m_shown, dbgReport->currentRow(), this); });
}

// Catches nothing itself: the caller has to wrap it in core::guarded, as OpenBillDetail does. A
// row without a bill number ends before any right is looked up.
void openReportBill(const core::GridRows& rows, int row, QWidget* owner)
{
    const QString bno = billNumberAt(rows, row);
    if (bno.isEmpty())
        return;
    // The checkout takes payment: only an operator with the table board's payment
    // right reaches it from a report.
    core::TZuzOvoPublic& pub = core::golPub();
    // The mask is the one for the table board, not the report page's own rightsMask(), and the
    // same mask is handed on to the checkout.
    const int mask = core::GetRight(pub.db(), core::rightsContextOf(pub), tableservice::kTagTableBoard);
    core::CheckRight(tableservice::kSettleRightBit, mask, true, pub.programKind());
    tableservice::TableVisit visit;
    visit.BNo = bno;
    // R_ID is optional and found by name in either case; without it the visit keeps its default.
    // The cells lie row after row in one list: with 5 fields, row 2 and column 3 are at 2 * 5 + 3
    // = 13.
    for (int i = 0; i < rows.fields.size(); ++i)
        if (rows.fields[i].compare(QLatin1String("R_ID"), Qt::CaseInsensitive) == 0)
            visit.R_ID = rows.cells[row * rows.fields.size() + i].toString();
    tableservice::runVisitScreen(tableservice::kTagCheckout, mask, visit, owner);
}

// The one line feed written here separates the period and report name from the filter.
// sbtPrintClick splits the text at it to get the header's lines.
QString TFrmBaseRepCenter::printHeader() const
{
    return QStringLiteral("日期：") + Date1->text() + Time1->text() + QStringLiteral(" 至 ") + Date2->text() +
           Time2->text() + m_def.RName + QLatin1Char('\n') + QStringLiteral("过滤条件") + m_filterDescription;
}

// The print right is checked first, ahead of the test for a result, so the check also applies on a
// page where nothing has been read.
void TFrmBaseRepCenter::sbtPrintClick()
{
    core::guarded([&] {
        core::CheckRight(core::kRightPrint, rightsMask(), true, core::golPub().programKind());
        if (!m_hasResult)
            return;
        core::printGrid(dbgReport, m_def.RName, printHeader().split(QLatin1Char('\n')));
    });
}

// `kind` comes from the export menu and goes to ExportGrid unchanged.
void TFrmBaseRepCenter::exportClick(int kind)
{
    core::guarded([&] {
        core::CheckRight(core::kRightExport, rightsMask(), true, core::golPub().programKind());
        core::ExportGrid(dbgReport, kind);
    });
}

// The column setup works on the grid key, so a report without one has nothing to set. The
// dictionary is applied to the grid again only when the setup returns true.
void TFrmBaseRepCenter::sbtColumnsClick()
{
    core::guarded([&] {
        if (m_gridKey.isEmpty())
            return;
        if (core::GridColumnSetup(m_gridKey))
            core::ApplyGridDict(dbgReport, m_gridKey);
    });
}

void TFrmBaseRepCenter::sbtSetupClick()
{
    core::guarded([&] {
        core::requireAdministrator(core::golPub().currentOperator, core::golPub().programKind());
        TFrmBaseRepCenterSet dlg(this);
        dlg.exec();
    });
    // Outside the guarded block, so the tree is read again however that block ended. The dialog
    // saves its changes itself while it is open, which is why the result of exec() is not asked
    // for.
    LoadReportTree();
}

// Embeds the form that createFixedReport makes for the number in `id`; text that is no number
// becomes 0. When no form comes back, the area stays empty and m_embedded null.
void TFrmBaseRepCenter::OpenFixedReport(const QString& id, const QString& name, const QString& tableName)
{
    pnlEmbed->show();
    pnlReport->hide();
    pnlTool->hide();
    TFrmBaseRepTmpFrm* form = createFixedReport(id.toInt(), pnlEmbed);
    if (!form)
        return;
    // Tag, rights and grid key are set ahead of show(), so the form has them when it first
    // appears. The rights are those of this page.
    form->setFunctionTag(id.toInt());
    form->setRightsMask(rightsMask());
    form->setGridKey(tableName);
    form->setWindowTitle(name);
    pnlEmbed->layout()->addWidget(form);
    m_embedded = form;
    form->show();
}

// Deletes at once instead of through deleteLater, so pnlEmbed is already empty when the next form
// is added to its layout.
void TFrmBaseRepCenter::CloseEmbeddedReports()
{
    for (TFrmBaseRepTmpFrm* f : pnlEmbed->findChildren<TFrmBaseRepTmpFrm*>(Qt::FindDirectChildrenOnly))
        delete f;
    m_embedded = nullptr;
}

namespace {
// An unknown tag gives an empty caption, which the page's constructor replaces with "报表中心".
QString pageCaption(int tag)
{
    const ReportPage* p = reportPage(tag);
    return p ? QString::fromUtf8(p->caption) : QString();
}
// An unknown tag gives an empty prefix, and with it the tree is not limited to a branch.
QString pagePrefix(int tag)
{
    const ReportPage* p = reportPage(tag);
    return p ? QString::fromLatin1(p->prefix) : QString();
}
} // namespace

// The five pages differ only in the tag that selects prefix and caption, and in the object name,
// which replaces the one set by the base constructor. The helpers are free functions because they
// run before the base object exists.
TFrmBaseRepCenterBook::TFrmBaseRepCenterBook(QWidget* parent)
    : TFrmBaseRepCenter(pagePrefix(4101), pageCaption(4101), parent)
{
    setObjectName(QStringLiteral("FrmBaseRepCenterBook"));
}
TFrmBaseRepCenterOpen::TFrmBaseRepCenterOpen(QWidget* parent)
    : TFrmBaseRepCenter(pagePrefix(4102), pageCaption(4102), parent)
{
    setObjectName(QStringLiteral("FrmBaseRepCenterOpen"));
}
TFrmBaseRepCenterCaiWu::TFrmBaseRepCenterCaiWu(QWidget* parent)
    : TFrmBaseRepCenter(pagePrefix(4103), pageCaption(4103), parent)
{
    setObjectName(QStringLiteral("FrmBaseRepCenterCaiWu"));
}
TFrmBaseRepCenterJYAnalyse::TFrmBaseRepCenterJYAnalyse(QWidget* parent)
    : TFrmBaseRepCenter(pagePrefix(4104), pageCaption(4104), parent)
{
    setObjectName(QStringLiteral("FrmBaseRepCenterJYAnalyse"));
}
TFrmBaseRepCenterVIP::TFrmBaseRepCenterVIP(QWidget* parent)
    : TFrmBaseRepCenter(pagePrefix(4105), pageCaption(4105), parent)
{
    setObjectName(QStringLiteral("FrmBaseRepCenterVIP"));
}

} // namespace reports
