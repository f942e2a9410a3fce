#include "reports/screens/UBaseRepCenterSet.h"

#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/Rights.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"
#include "tableservice/screens/RowsGrid.h"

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

namespace {

QPushButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

template <class W>
W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

TFrmBaseRepCenterSet::TFrmBaseRepCenterSet(QWidget* parent) : core::TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmBaseRepCenterSet"));
    setWindowTitle(QStringLiteral("报表设置"));

    auto* gbList = new QGroupBox(QStringLiteral("报表列表（编号两位未类别，四位报为表）"), this);
    dbgRep = named(new core::DataGrid(gbList), "dbgRep");
    (new QVBoxLayout(gbList))->addWidget(dbgRep);

    auto* gbQuery = new QGroupBox(QStringLiteral("查询字段"), this);
    dbgQuery = named(new core::DataGrid(gbQuery), "dbgQuery");
    edtSOrder = named(new QSpinBox(gbQuery), "edtSOrder");
    edtSOrder->setRange(0, 9999);
    edtControlType = named(new QSpinBox(gbQuery), "edtControlType");
    edtControlType->setRange(1, 5);
    edtLName = named(new QLineEdit(gbQuery), "edtLName");
    edtHint = named(new QLineEdit(gbQuery), "edtHint");
    edtFTable = named(new QLineEdit(gbQuery), "edtFTable");
    edtFKey = named(new QLineEdit(gbQuery), "edtFKey");
    edtFList = named(new QLineEdit(gbQuery), "edtFList");
    auto* queryFields = new QFormLayout;
    queryFields->addRow(QStringLiteral("顺序"), edtSOrder);
    queryFields->addRow(QStringLiteral("控类"), edtControlType);
    queryFields->addRow(QStringLiteral("名称"), edtLName);
    queryFields->addRow(QStringLiteral("条件备注"), edtHint);
    queryFields->addRow(QStringLiteral("外表"), edtFTable);
    queryFields->addRow(QStringLiteral("外键"), edtFKey);
    queryFields->addRow(QStringLiteral("显示字段"), edtFList);
    auto* queryLayout = new QHBoxLayout(gbQuery);
    queryLayout->addWidget(dbgQuery, 2);
    queryLayout->addLayout(queryFields, 1);

    auto* gbOps = new QGroupBox(QStringLiteral("操作"), this);
    sbtRepAdd = button(QStringLiteral("新增报表"), "sbtRepAdd", gbOps);
    sbtRepSave = button(QStringLiteral("保存报表"), "sbtRepSave", gbOps);
    sbtRepDelete = button(QStringLiteral("删除报表"), "sbtRepDelete", gbOps);
    sbtQueryAdd = button(QStringLiteral("新增字段"), "sbtQueryAdd", gbOps);
    sbtQuerySave = button(QStringLiteral("保存字段"), "sbtQuerySave", gbOps);
    sbtQueryDelete = button(QStringLiteral("删除字段"), "sbtQueryDelete", gbOps);
    cbIsFrm = named(new QCheckBox(QStringLiteral("外程序"), gbOps), "cbIsFrm");
    auto* ops = new QHBoxLayout(gbOps);
    for (QWidget* w : std::initializer_list<QWidget*>{sbtRepAdd, sbtRepSave, sbtRepDelete, sbtQueryAdd, sbtQuerySave,
                                                      sbtQueryDelete, cbIsFrm})
        ops->addWidget(w);
    ops->addStretch(1);

    auto* gbSql = new QGroupBox(QStringLiteral("报表SQL语句"), this);
    edtID = named(new QLineEdit(gbSql), "edtID");
    edtTableName = named(new QLineEdit(gbSql), "edtTableName");
    edtRName = named(new QLineEdit(gbSql), "edtRName");
    mmSQL = named(new QPlainTextEdit(gbSql), "mmSQL");
    edtMinXiType = named(new QLineEdit(gbSql), "edtMinXiType");
    edtMinXiKey = named(new QLineEdit(gbSql), "edtMinXiKey");
    cbIsDate = named(new QCheckBox(QStringLiteral("限制日期"), gbSql), "cbIsDate");
    edtDateField = named(new QLineEdit(gbSql), "edtDateField");
    edtGroupBy = named(new QLineEdit(gbSql), "edtGroupBy");
    edtOrderBy = named(new QLineEdit(gbSql), "edtOrderBy");
    auto* sqlFields = new QFormLayout;
    sqlFields->addRow(QStringLiteral("编号"), edtID);
    sqlFields->addRow(QStringLiteral("表名"), edtTableName);
    sqlFields->addRow(QStringLiteral("报表名称"), edtRName);
    sqlFields->addRow(QStringLiteral("明细类别"), edtMinXiType);
    sqlFields->addRow(QStringLiteral("明细字段"), edtMinXiKey);
    sqlFields->addRow(QString(), cbIsDate);
    sqlFields->addRow(QStringLiteral("日期字段"), edtDateField);
    sqlFields->addRow(QStringLiteral("group by"), edtGroupBy);
    sqlFields->addRow(QStringLiteral("order by"), edtOrderBy);
    auto* sqlLayout = new QHBoxLayout(gbSql);
    sqlLayout->addWidget(mmSQL, 2);
    sqlLayout->addLayout(sqlFields, 1);

    auto* gbExec = new QGroupBox(QStringLiteral("执行"), this);
    sbtExec = button(QStringLiteral("执行SQL"), "sbtExec", gbExec);
    mmMessage = named(new QPlainTextEdit(gbExec), "mmMessage");
    mmMessage->setReadOnly(true);
    mmMessage->setMaximumHeight(60);
    dbgTrial = named(new core::DataGrid(gbExec), "dbgTrial");
    auto* execLayout = new QVBoxLayout(gbExec);
    execLayout->addWidget(sbtExec);
    execLayout->addWidget(mmMessage);
    execLayout->addWidget(dbgTrial, 1);

    auto* left = new QVBoxLayout;
    left->addWidget(gbList, 2);
    left->addWidget(gbQuery, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(gbOps);
    right->addWidget(gbSql, 1);
    right->addWidget(gbExec, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right, 1);
    resize(1100, 700);

    connect(sbtRepAdd, &QPushButton::clicked, this, &TFrmBaseRepCenterSet::sbtRepAddClick);
    connect(sbtRepSave, &QPushButton::clicked, this, &TFrmBaseRepCenterSet::sbtRepSaveClick);
    connect(sbtRepDelete, &QPushButton::clicked, this, &TFrmBaseRepCenterSet::sbtRepDeleteClick);
    connect(sbtQueryAdd, &QPushButton::clicked, this, &TFrmBaseRepCenterSet::sbtQueryAddClick);
    connect(sbtQuerySave, &QPushButton::clicked, this, &TFrmBaseRepCenterSet::sbtQuerySaveClick);
    connect(sbtQueryDelete, &QPushButton::clicked, this, &TFrmBaseRepCenterSet::sbtQueryDeleteClick);
    connect(sbtExec, &QPushButton::clicked, this, &TFrmBaseRepCenterSet::sbtExecClick);
}

void TFrmBaseRepCenterSet::FormShow()
{
    core::TFrmBase::FormShow();
    if (m_prepared)
        return;
    m_prepared = true;
    core::guarded([&] { loadReports(0); });
}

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
    connect(dbgRep->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFrmBaseRepCenterSet::reportCurrentChanged, Qt::UniqueConnection);
    if (at >= 0)
        dbgRep->setCurrentRow(at);
    reportCurrentChanged();
}

void TFrmBaseRepCenterSet::reportCurrentChanged()
{
    core::guarded([&] {
        const int row = dbgRep->currentRow();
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
        loadQueries(0);
    });
}

QString TFrmBaseRepCenterSet::currentReportId() const
{
    for (const ReportDef& d : m_reports)
        if (d.Aut_ID == m_reportKey && m_reportKey != 0)
            return d.ID;
    return {};
}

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

void TFrmBaseRepCenterSet::sbtRepSaveClick()
{
    qint64 key = 0;
    if (core::guardedSave([&] { key = saveReportDef(core::golPub().db(), editedReport()); }) == core::SaveOutcome::Saved)
        core::guarded([&] { loadReports(key); });
}

void TFrmBaseRepCenterSet::sbtRepDeleteClick()
{
    core::guarded([&] {
        if (m_reportKey == 0 || !core::ShowMsg(1031, true))
            return;
        deleteReportDef(core::golPub().db(), m_reportKey);
        loadReports(0);
    });
}

void TFrmBaseRepCenterSet::sbtQueryAddClick()
{
    m_queryKey = 0;
    edtSOrder->setValue(m_queries.size() + 1);
    edtControlType->setValue(1);
    for (QLineEdit* e : {edtLName, edtHint, edtFTable, edtFKey, edtFList})
        e->clear();
    edtLName->setFocus();
}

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
            dbgTrial->setRows({}, {});
            mmMessage->setPlainText(e.text());
        }
    });
}

} // namespace reports
