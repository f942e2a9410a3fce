/*
 * Shows the event log in a grid and works on the rows loaded there. FormShow loads without a
 * filter and the find button loads with the one built from the input fields; both go through load,
 * which also sets up the columns the first time. Deleting takes its keys from the loaded rows and
 * then loads again. Delete, print and export check the user's rights first, inside guarded, so
 * that an exception from a check ends the action.
 */
#include "core/screens/UBaseSysLog.h"

#include "core/logic/Guard.h"
#include "core/logic/Rights.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/GridServices.h"
#include "core/screens/UPrintDesign.h"
#include "ui_UBaseSysLog.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace core {

namespace {

// Gives both the grid's columns and the order in which load fills each row. Aut_ID is hidden from
// the user but must stay in the list, since deletion reads its keys from it.
const QStringList& logFields()
{
    static const QStringList f = {QStringLiteral("Aut_ID"), QStringLiteral("LDate"), QStringLiteral("Operator"),
                                  QStringLiteral("FrmName"), QStringLiteral("sType"), QStringLiteral("Log")};
    return f;
}

} // namespace

TFrmBaseSysLog::TFrmBaseSysLog(QWidget* parent) : TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseSysLog>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseSysLog"));
    dtpFrom = ui->dtpFrom;
    dtpTo = ui->dtpTo;
    edtOperator = ui->edtOperator;
    edtModule = ui->edtModule;
    edtType = ui->edtType;
    sbtFind = ui->sbtFind;
    gridLog = ui->gridLog;
    chkAll = ui->chkAll;
    sbtDelete = ui->sbtDelete;
    sbtPrint = ui->sbtPrint;
    sbtExport = ui->sbtExport;
    sbtClose = ui->sbtClose;

    // The minimum date stands for "no date". Qt shows the special text at the minimum, and that
    // text is a space because an empty one would switch the feature off and show the date itself.
    for (QDateEdit* d : {dtpFrom, dtpTo}) {
        d->setMinimumDate(blankDate());
        d->setSpecialValueText(QStringLiteral(" "));
        d->setDate(blankDate());
    }

    pmPrint = new QMenu(this);
    miPreview = pmPrint->addAction(QStringLiteral("预览"));
    miPreview->setObjectName(QStringLiteral("miPreview"));
    miPrint = pmPrint->addAction(QStringLiteral("打印"));
    miPrint->setObjectName(QStringLiteral("miPrint"));
    miPrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    miPrint->setShortcutContext(Qt::WindowShortcut);
    // The action is added to the window as well as to the menu, so that Ctrl+P works while the
    // menu is closed.
    addAction(miPrint);
    sbtPrint->setMenu(pmPrint);

    pmExport = core::addExportMenu(sbtExport, [this](int kind) { exportClick(kind); });

    connect(sbtFind, &QPushButton::clicked, this, &TFrmBaseSysLog::sbtFindClick);
    connect(sbtDelete, &QPushButton::clicked, this, &TFrmBaseSysLog::sbtDeleteClick);
    // The button itself and the menu's preview entry do the same thing; only miPrint prints
    // directly.
    connect(sbtPrint, &QToolButton::clicked, this, &TFrmBaseSysLog::sbtPrintClick);
    connect(miPreview, &QAction::triggered, this, &TFrmBaseSysLog::sbtPrintClick);
    connect(miPrint, &QAction::triggered, this, &TFrmBaseSysLog::miPrintClick);
    connect(sbtClose, &QPushButton::clicked, this, &QDialog::close);
}

TFrmBaseSysLog::~TFrmBaseSysLog() = default;

QDate TFrmBaseSysLog::blankDate()
{
    return QDate(1900, 1, 1);
}

LogFilter TFrmBaseSysLog::filter() const
{
    LogFilter f;
    // The period counts only when both ends are set. A start of 5 March with a blank end leaves
    // from and to unset, so the log is not limited by date at all.
    if (dtpFrom->date() != blankDate() && dtpTo->date() != blankDate()) {
        f.from = dtpFrom->date();
        f.to = dtpTo->date();
    }
    f.operatorText = edtOperator->text();
    f.moduleText = edtModule->text();
    f.typeText = edtType->text();
    return f;
}

void TFrmBaseSysLog::FormShow()
{
    TFrmBase::FormShow();
    // Inside the main window's frame the viewer fills it whenever it comes to the front.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        sub->showMaximized();
        QMdiArea* area = sub->mdiArea();
        // FormShow can run more than once; the flag keeps it to one connection. With this as the
        // context object, Qt drops the connection when the viewer is destroyed.
        if (area && !m_followsFrame) {
            m_followsFrame = true;
            connect(area, &QMdiArea::subWindowActivated, this, [sub](QMdiSubWindow* w) {
                if (w == sub && !sub->isMaximized())
                    sub->showMaximized();
            });
        }
    }
    // The first list is loaded with an empty filter, whatever the input fields hold.
    guarded([&] { load({}); });
}

void TFrmBaseSysLog::load(const LogFilter& f)
{
    const Rows rows = filterLog(golPub().db(), f);
    QList<QVariantList> data;
    data.reserve(rows.size());
    for (const Row& r : rows) {
        QVariantList v;
        for (const QString& field : logFields())
            v.append(r.value(field));
        data.append(v);
    }
    // Must be read before setRows, which brings the columns. Titles and formats are then set on
    // the first load only, so later searches do not set them again.
    const bool first = gridLog->model()->columnCount() == 0;
    gridLog->setRows(logFields(), data);
    gridLog->model()->fetchAll();
    if (first) {
        for (const auto& [field, title] : {std::pair{"LDate", "发生时间"}, {"Operator", "操作员"},
                                           {"FrmName", "模块"}, {"sType", "操作类别"}, {"Log", "事件内容"}}) {
            const int c = gridLog->logicalColumn(QLatin1String(field));
            // This is a copy of the column's description; the changes take effect through
            // setColumn below.
            GridModel::Column col = gridLog->model()->column(c);
            col.title = QString::fromUtf8(title);
            if (col.field == QLatin1String("LDate")) {
                col.format = ColumnFormat::DateTime;
                col.baseFormat = ColumnFormat::DateTime;
            }
            gridLog->model()->setColumn(c, col);
        }
        gridLog->view()->setColumnHidden(gridLog->logicalColumn(QStringLiteral("Aut_ID")), true);
    }
    // Aut_ID is hidden, so the cursor goes to LDate in the first row. An empty result has no row
    // to select.
    if (gridLog->model()->totalRows() > 0)
        gridLog->view()->setCurrentIndex(gridLog->model()->index(0, gridLog->logicalColumn(QStringLiteral("LDate"))));
}

void TFrmBaseSysLog::sbtFindClick()
{
    guarded([&] { load(filter()); });
}

void TFrmBaseSysLog::sbtDeleteClick()
{
    guarded([&] {
        TZuzOvoPublic& pub = golPub();
        // The results of both checks are not used, so a refusal has to arrive as an exception,
        // which skips the rest of the block. The user needs the delete right and must also be an
        // administrator.
        CheckRight(kRightDelete, rightsMask(), true, pub.programKind());
        requireAdministrator(pub.currentOperator, pub.programKind());
        GridModel* m = gridLog->model();
        if (m->totalRows() == 0)
            return;
        QList<qint64> keys;
        // "All" means the rows now in the grid, not the whole log: after a search that found 12
        // entries, 12 keys are deleted. Without the tick it is the current row alone.
        if (chkAll->isChecked()) {
            for (int r = 0; r < m->totalRows(); ++r)
                keys.append(m->value(r, QStringLiteral("Aut_ID")).toLongLong());
        } else {
            const int r = gridLog->currentRow();
            if (r < 0)
                return;
            keys.append(m->value(r, QStringLiteral("Aut_ID")).toLongLong());
        }
        deleteLogRows(pub.db(), keys);
        // Loads with the fields as they stand now, which may differ from the search that filled
        // the grid before.
        load(filter());
    });
}

void TFrmBaseSysLog::sbtPrintClick()
{
    guarded([&] {
        CheckRight(kRightPrint, rightsMask(), true, golPub().programKind());
        // The rights mask goes along to the template screen, which is opened under the same
        // function tag that miPrintClick prints by.
        OpenPrintDesign(functionTag(), rightsMask(), this);
    });
}

void TFrmBaseSysLog::miPrintClick()
{
    guarded([&] {
        CheckRight(kRightPrint, rightsMask(), true, golPub().programKind());
        PrintByTemplate(functionTag(), this);
    });
}

void TFrmBaseSysLog::exportClick(int kind)
{
    guarded([&] {
        CheckRight(kRightExport, rightsMask(), true, golPub().programKind());
        ExportGrid(gridLog, kind);
    });
}

} // namespace core
