/*
 * Edits the report definitions and, for the selected report, the rows of its query panel.
 * Selecting a report copies it into the fields and loads its query rows; selecting a query row
 * does the same one level down. m_reportKey and m_queryKey say which row a save or delete is meant
 * for, 0 standing for a new one. After each save or delete the list is read again and a row
 * selected by its key. The SQL in the editor can also be tried without being saved.
 */
#include "reports/screens/UBaseRepCenterSet.h"

#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/Rights.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"
#include "tableservice/screens/RowsGrid.h"
#include "ui_UBaseRepCenterSet.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace reports {

TFrmBaseRepCenterSet::TFrmBaseRepCenterSet(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseRepCenterSet>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseRepCenterSet"));
    // These members only point to widgets made by setupUi, which belong to the form as its
    // children.
    dbgRep = ui->dbgRep;
    edtID = ui->edtID;
    edtTableName = ui->edtTableName;
    edtRName = ui->edtRName;
    cbIsFrm = ui->cbIsFrm;
    mmSQL = ui->mmSQL;
    edtMinXiType = ui->edtMinXiType;
    edtMinXiKey = ui->edtMinXiKey;
    cbIsDate = ui->cbIsDate;
    edtDateField = ui->edtDateField;
    edtGroupBy = ui->edtGroupBy;
    edtOrderBy = ui->edtOrderBy;
    sbtRepAdd = ui->sbtRepAdd;
    sbtRepSave = ui->sbtRepSave;
    sbtRepDelete = ui->sbtRepDelete;
    dbgQuery = ui->dbgQuery;
    edtSOrder = ui->edtSOrder;
    edtControlType = ui->edtControlType;
    edtLName = ui->edtLName;
    edtHint = ui->edtHint;
    edtFTable = ui->edtFTable;
    edtFKey = ui->edtFKey;
    edtFList = ui->edtFList;
    sbtQueryAdd = ui->sbtQueryAdd;
    sbtQuerySave = ui->sbtQuerySave;
    sbtQueryDelete = ui->sbtQueryDelete;
    sbtExec = ui->sbtExec;
    mmMessage = ui->mmMessage;
    dbgTrial = ui->dbgTrial;

    connect(sbtRepAdd, &QPushButton::clicked, this, &TFrmBaseRepCenterSet::sbtRepAddClick);
    connect(sbtRepSave, &QPushButton::clicked, this, &TFrmBaseRepCenterSet::sbtRepSaveClick);
    connect(sbtRepDelete, &QPushButton::clicked, this, &TFrmBaseRepCenterSet::sbtRepDeleteClick);
    connect(sbtQueryAdd, &QPushButton::clicked, this, &TFrmBaseRepCenterSet::sbtQueryAddClick);
    connect(sbtQuerySave, &QPushButton::clicked, this, &TFrmBaseRepCenterSet::sbtQuerySaveClick);
    connect(sbtQueryDelete, &QPushButton::clicked, this, &TFrmBaseRepCenterSet::sbtQueryDeleteClick);
    connect(sbtExec, &QPushButton::clicked, this, &TFrmBaseRepCenterSet::sbtExecClick);
}

// Defined here, where the generated Ui class is complete, as deleting it through the smart pointer
// requires.
TFrmBaseRepCenterSet::~TFrmBaseRepCenterSet() = default;

void TFrmBaseRepCenterSet::FormShow()
{
    core::TFrmBase::FormShow();
    if (m_prepared)
        return;
    // Set before the load, so a failed load is not repeated when the dialog is shown again.
    m_prepared = true;
    core::guarded([&] { loadReports(0); });
}

// Reads the reports and selects the one with key `current`, or else the first. With the keys 4, 7
// and 9, a `current` of 7 gives row 1, while 0 or a deleted key gives row 0; an empty list gives
// -1 and selects nothing. Grid rows and m_reports share their order, so a row number indexes both.
void TFrmBaseRepCenterSet::loadReports(qint64 current)
{
    m_reports = loadReportDefs(core::golPub().db());
    QList<QVariantList> values;
    int at = m_reports.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_reports.size(); ++i) {
        const ReportDef& d = m_reports[i];
        values.append({d.ID, d.TableName, d.RName});
        if (d.Aut_ID == current)
            at = i;
    }
    tableservice::showTitledRows(dbgRep, {QStringLiteral("ID"), QStringLiteral("TableName"), QStringLiteral("RName")},
                                 {QStringLiteral("编号"), QStringLiteral("表名"), QStringLiteral("报表名称")}, values);
    // Made at each load because a view that gets a new model also gets a new selection model.
    // UniqueConnection prevents a second call per change when the selection model is still the
    // same.
    connect(dbgRep->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFrmBaseRepCenterSet::reportCurrentChanged, Qt::UniqueConnection);
    if (at >= 0)
        dbgRep->setCurrentRow(at);
    // Called directly as well, since no signal comes when the current row does not change or the
    // list is empty; the fields would then keep old contents.
    reportCurrentChanged();
}

void TFrmBaseRepCenterSet::reportCurrentChanged()
{
    core::guarded([&] {
        const int row = dbgRep->currentRow();
        // Without a valid row a default ReportDef is used, which empties the fields.
        const ReportDef d = row >= 0 && row < m_reports.size() ? m_reports[row] : ReportDef();
        m_reportKey = d.Aut_ID;
        edtID->setText(d.ID);
        edtTableName->setText(d.TableName);
        edtRName->setText(d.RName);
        cbIsFrm->setChecked(d.isFrm);
        mmSQL->setPlainText(d.SQL);
        edtMinXiType->setText(d.MinXiType);
        edtMinXiKey->setText(d.MinXiKey);
        cbIsDate->setChecked(d.isDate);
        edtDateField->setText(d.DateField);
        edtGroupBy->setText(d.GroupBy);
        edtOrderBy->setText(d.orderBy);
        // Has to follow the change of m_reportKey, through which loadQueries finds the report's
        // ID.
        loadQueries(0);
    });
}

// Looks the ID up in the loaded list instead of taking it from edtID, so a number typed but not
// saved does not attach query rows to another report. For a new report, with key 0, it is empty.
QString TFrmBaseRepCenterSet::currentReportId() const
{
    for (const ReportDef& d : m_reports)
        if (d.Aut_ID == m_reportKey && m_reportKey != 0)
            return d.ID;
    return {};
}

// Does for the query rows what loadReports does for the reports, limited to those of
// currentReportId().
void TFrmBaseRepCenterSet::loadQueries(qint64 current)
{
    m_queries = loadReportQueryRows(core::golPub().db(), currentReportId());
    QList<QVariantList> values;
    int at = m_queries.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_queries.size(); ++i) {
        const ReportQueryRow& q = m_queries[i];
        values.append({q.ID, q.SOrder, q.ControlType, q.LName, q.Hint, q.fTableName, q.fKeyField, q.fListField});
        if (q.Aut_ID == current)
            at = i;
    }
    tableservice::showTitledRows(dbgQuery,
                                 {QStringLiteral("ID"), QStringLiteral("SOrder"), QStringLiteral("ControlType"),
                                  QStringLiteral("LName"), QStringLiteral("Hint"), QStringLiteral("fTableName"),
                                  QStringLiteral("fKeyField"), QStringLiteral("fListField")},
                                 {QStringLiteral("编号"), QStringLiteral("顺序"), QStringLiteral("控类"), QStringLiteral("名称"),
                                  QStringLiteral("条件备注"), QStringLiteral("外表"), QStringLiteral("外键"),
                                  QStringLiteral("显示字段")},
                                 values);
    connect(dbgQuery->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFrmBaseRepCenterSet::queryCurrentChanged, Qt::UniqueConnection);
    if (at >= 0)
        dbgQuery->setCurrentRow(at);
    queryCurrentChanged();
}

// Copies from m_queries in memory only. Without a valid row it fills in the defaults, and
// m_queryKey then no longer names the previous row.
void TFrmBaseRepCenterSet::queryCurrentChanged()
{
    const int row = dbgQuery->currentRow();
    const ReportQueryRow q = row >= 0 && row < m_queries.size() ? m_queries[row] : ReportQueryRow();
    m_queryKey = q.Aut_ID;
    edtSOrder->setValue(q.SOrder);
    edtControlType->setValue(q.ControlType);
    edtLName->setText(q.LName);
    edtHint->setText(q.Hint);
    edtFTable->setText(q.fTableName);
    edtFKey->setText(q.fKeyField);
    edtFList->setText(q.fListField);
}

// Carries m_reportKey along as Aut_ID, so the save gets either the key of the selected report or 0
// for a new one.
ReportDef TFrmBaseRepCenterSet::editedReport() const
{
    ReportDef d;
    d.Aut_ID = m_reportKey;
    d.ID = edtID->text();
    d.TableName = edtTableName->text();
    d.RName = edtRName->text();
    d.isFrm = cbIsFrm->isChecked();
    d.SQL = mmSQL->toPlainText();
    d.MinXiType = edtMinXiType->text();
    d.MinXiKey = edtMinXiKey->text();
    d.isDate = cbIsDate->isChecked();
    d.DateField = edtDateField->text();
    d.GroupBy = edtGroupBy->text();
    d.orderBy = edtOrderBy->text();
    return d;
}

ReportQueryRow TFrmBaseRepCenterSet::editedQuery() const
{
    ReportQueryRow q;
    q.Aut_ID = m_queryKey;
    // The row belongs to the report selected in the list, whatever edtID shows at the moment.
    q.ID = currentReportId();
    q.SOrder = edtSOrder->value();
    q.ControlType = edtControlType->value();
    q.LName = edtLName->text();
    q.Hint = edtHint->text();
    q.fTableName = edtFTable->text();
    q.fKeyField = edtFKey->text();
    q.fListField = edtFList->text();
    return q;
}

// While the key is 0, currentReportId() is empty and "delete" does nothing, until a report is
// selected or saved.
void TFrmBaseRepCenterSet::sbtRepAddClick()
{
    // A new row is typed into the emptied fields and written by "保存报表".
    m_reportKey = 0;
    for (QLineEdit* e : {edtID, edtTableName, edtRName, edtMinXiType, edtMinXiKey, edtDateField, edtGroupBy, edtOrderBy})
        e->clear();
    mmSQL->clear();
    cbIsFrm->setChecked(false);
    cbIsDate->setChecked(false);
    edtID->setFocus();
}

// Reloads only after a successful save, because loading overwrites the fields; after a failed one
// the typed text stays for correction. The returned key selects the saved report, a new one
// included.
void TFrmBaseRepCenterSet::sbtRepSaveClick()
{
    qint64 key = 0;
    if (core::guardedSave([&] { key = saveReportDef(core::golPub().db(), editedReport()); }) == core::SaveOutcome::Saved)
        core::guarded([&] { loadReports(key); });
}

void TFrmBaseRepCenterSet::sbtRepDeleteClick()
{
    core::guarded([&] {
        // The key is tested first, so ShowMsg is not called when there is nothing to delete.
        if (m_reportKey == 0 || !core::ShowMsg(1031, true))
            return;
        deleteReportDef(core::golPub().db(), m_reportKey);
        loadReports(0);
    });
}

void TFrmBaseRepCenterSet::sbtQueryAddClick()
{
    m_queryKey = 0;
    // Proposes the place after the rows loaded: with 3 rows the new one gets 4. Control type 1 is
    // the plain text box in the report page's query panel.
    edtSOrder->setValue(m_queries.size() + 1);
    edtControlType->setValue(1);
    for (QLineEdit* e : {edtLName, edtHint, edtFTable, edtFKey, edtFList})
        e->clear();
    edtLName->setFocus();
}

// Reloads the query rows alone, so unsaved changes in the report's own fields survive.
void TFrmBaseRepCenterSet::sbtQuerySaveClick()
{
    qint64 key = 0;
    if (core::guardedSave([&] { key = saveReportQueryRow(core::golPub().db(), editedQuery()); }) == core::SaveOutcome::Saved)
        core::guarded([&] { loadQueries(key); });
}

void TFrmBaseRepCenterSet::sbtQueryDeleteClick()
{
    core::guarded([&] {
        if (m_queryKey == 0 || !core::ShowMsg(1031, true))
            return;
        deleteReportQueryRow(core::golPub().db(), m_queryKey);
        loadQueries(0);
    });
}

// Runs the text in the editor, not the stored SQL. A database error is caught here and shown in
// mmMessage beside the SQL; other failures, the administrator check among them, go to
// core::guarded.
void TFrmBaseRepCenterSet::sbtExecClick()
{
    core::guarded([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        core::requireAdministrator(pub.currentOperator, pub.programKind());
        try {
            core::GridRows rows = trialReportSql(pub.db(), mmSQL->toPlainText());
            dbgTrial->setReadRows(std::move(rows));
            mmMessage->clear();
        } catch (const core::DbError& e) {
            // Empties the grid, so that rows of an earlier trial do not stand next to the new
            // error.
            dbgTrial->setRows({}, {});
            mmMessage->setPlainText(e.text());
        }
    });
}

} // namespace reports
