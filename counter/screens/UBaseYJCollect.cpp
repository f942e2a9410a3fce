/*
 * Counts the takings of a chosen period, shows them as text and puts that text into a print
 * template. The memo is what links the steps: the query fills it, and printing and designing read
 * it back through summary(), so a print carries the last query's result and not the period that
 * stands in the fields by then. Database and template work runs inside core::guarded. The period
 * is preset when the form is first shown, and the public clock now() must be replaced before that
 * to have an effect on it.
 */
#include "counter/screens/UBaseYJCollect.h"

#include "core/logic/Guard.h"
#include "core/logic/PrintData.h"
#include "core/logic/PrintLayout.h"
#include "core/logic/PrintTemplate.h"
#include "core/logic/PrintTemplates.h"
#include "core/screens/GolPub.h"
#include "core/screens/PrintRender.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UFunctions.h"
#include "core/screens/UReportDesign.h"
#include "counter/logic/CounterTakings.h"
#include "counter/screens/RegisterScreens.h"
#include "frontdesk/screens/TouchKit.h"
#include "ui_UBaseYJCollect.h"

#include <QDir>

namespace counter {

TFrmBaseYJCollect::TFrmBaseYJCollect(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseYJCollect>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseYJCollect"));
    connect(ui->btnQuery, &QPushButton::clicked, this, &TFrmBaseYJCollect::btnQueryClick);
    connect(ui->btnPrint, &QPushButton::clicked, this, &TFrmBaseYJCollect::btnPrintClick);
    // clicked, unlike toggled, is not emitted when code calls setChecked(), so the designer opens
    // on a user's click alone, whether that click sets the mark or clears it.
    connect(ui->chkDesign, &QCheckBox::clicked, this, &TFrmBaseYJCollect::chkDesignClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &TFrmBaseYJCollect::btnCloseClick);
}

// Defined here because the header only forward-declares the Ui class, and unique_ptr needs the
// complete type to delete it.
TFrmBaseYJCollect::~TFrmBaseYJCollect() = default;

void TFrmBaseYJCollect::FormShow()
{
    core::TFrmBase::FormShow();
    frontdesk::SetButtonColor(this);
    // The base class and the button colours run on every show, the period on the first one only,
    // so a form shown again keeps the period the cashier chose.
    if (m_opened)
        return;
    m_opened = true;
    // Taken once for both dates, so that begin and end cannot fall on different days when midnight
    // passes in between.
    const QDate today = now().date();
    ui->dtBegin->setDate(today);
    ui->dtEnd->setDate(today);
    ui->tmBegin->setTime(QTime(0, 0, 0));
    ui->tmEnd->setTime(QTime(23, 59, 59));
}

QString TFrmBaseYJCollect::summary() const
{
    return ui->memSummary->toPlainText();
}

QString TFrmBaseYJCollect::templatePath() const
{
    return QDir(core::golPub().programDir).filePath(QString::fromLatin1(kTakingsTemplate));
}

void TFrmBaseYJCollect::btnQueryClick()
{
    // A field the cashier is still typing into counts as typed, not as it stood before.
    for (QDateTimeEdit* edit : {static_cast<QDateTimeEdit*>(ui->dtBegin), static_cast<QDateTimeEdit*>(ui->tmBegin),
                                static_cast<QDateTimeEdit*>(ui->dtEnd), static_cast<QDateTimeEdit*>(ui->tmEnd)})
        edit->interpretText();
    const QDateTime begin(ui->dtBegin->date(), ui->tmBegin->time());
    const QDateTime end(ui->dtEnd->date(), ui->tmEnd->time());
    core::guarded([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        const CounterTakings t = countCounterTakings(pub.db(), begin, end);
        // Reached only when the count did not throw; otherwise the memo keeps the text of the
        // query before.
        ui->memSummary->setPlainText(
            takingsSummaryLines(t, begin, end, now(), pub.currentOperator.UName).join(QLatin1Char('\n')));
    });
}

void TFrmBaseYJCollect::btnPrintClick()
{
    if (summary().isEmpty())
        return;
    core::guarded([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        const QString path = templatePath();
        core::PrintReport report;
        core::loadTemplateFile(path, report);
        // Stored back, so a station that lost its template has an empty one to design.
        core::saveTemplateFile(path, report);
        core::PrintData data;
        data.variables = core::reportVariables(pub.option, core::VariableSet::PrintAtOnce);
        // The whole summary goes in as one value, line breaks included, beside the standard
        // variables.
        data.variables.insert(QStringLiteral("PrintContent"), summary());
        core::previewThroughServices(this, core::layoutReport(report, data, core::qtMeasurer()));
    });
}

void TFrmBaseYJCollect::chkDesignClick()
{
    core::guarded([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        // Every cashier prints the summary; the counter hands out no right to change its
        // template, so only an administrator designs it.
        if (!core::mayEditTemplates(pub.db(), core::rightsContextOf(pub), kCounterTakingsScreen, rightsMask(),
                                    core::MaskKind::Fixed)) {
            core::ShowMsg(QStringLiteral("1064"), false, core::ProgramKind::Quillet);
            return;
        }
        const QString path = templatePath();
        core::PrintReport report;
        core::loadTemplateFile(path, report);
        core::saveTemplateFile(path, report);
        core::PrintData data;
        data.variables = core::reportVariables(pub.option, core::VariableSet::PrintAtOnce);
        // An empty summary is passed on here, so the template can be designed before a query was
        // made.
        data.variables.insert(QStringLiteral("PrintContent"), summary());
        // The designer gets the path and not the report loaded above; the load and save before it
        // are there so that a file stands at that path.
        core::designReport(this, path, data);
    });
}

void TFrmBaseYJCollect::btnCloseClick()
{
    reject();
}

} // namespace counter
