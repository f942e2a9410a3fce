/*
 * Starts a cashier's shift or hands it over, in one dialog with a page for each. FormShow looks
 * for the operator's open shift and leaves only the fitting page visible; the OK button then acts
 * on whichever page is current. showHandOver fills m_shift and m_totals, which the hand-over and
 * the slip designer read later. The number of the station's shift is kept in a setting, written
 * when a shift starts and set to "0" after the hand-over. Errors thrown on the way end in
 * guarded() and leave the dialog open.
 */
#include "core/screens/UBasePosClass.h"

#include "core/logic/DataModule.h"
#include "core/logic/Guard.h"
#include "core/logic/PrintTemplates.h"
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/screens/GolPub.h"
#include "core/screens/Keypad.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UFunctions.h"
#include "core/screens/UPrintDesign.h"
#include "core/screens/UReportDesign.h"
#include "ui_UBasePosClass.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace core {

namespace {

constexpr int kShiftTag = 3109;

} // namespace

// Corvane alone keeps the start page visible when a shift is looked up by number. writeRegistry is
// not set here; a caller with its own setup can supply it to redirect writeSetting.
PosClassSetup PosClassSetup::forProgram(ProgramKind program)
{
    PosClassSetup s;
    s.program = program;
    s.hideStartOnView = program != ProgramKind::Corvane;
    return s;
}

TFrmBasePosClass::TFrmBasePosClass(QWidget* parent)
    : TFrmBasePosClass(PosClassSetup::forProgram(services().program), parent)
{
}

TFrmBasePosClass::TFrmBasePosClass(const PosClassSetup& setup, QWidget* parent)
    : TFrmBase(parent), ui(std::make_unique<Ui::TFrmBasePosClass>()), m_setup(setup)
{
    ui->setupUi(this);
    lblPosID = ui->lblPosID;
    lblTime = ui->lblTime;
    edtClassID = ui->edtClassID;
    pcClass = ui->pcClass;
    tsBegin = ui->tsBegin;
    tsEnd = ui->tsEnd;
    cbxClass = ui->cbxClass;
    edtMoney = ui->edtMoney;
    lblInMoney = ui->lblInMoney;
    lblShould = ui->lblShould;
    memSum = ui->memSum;
    btnDesign = ui->btnDesign;
    sbtOK = ui->sbtOK;
    sbtClose = ui->sbtClose;

    // Digits 1 to 9 and 0 append to the float; the last key takes the last character back.
    KeypadLayout pad;
    // Ten digits and the back key make eleven keys: three full rows and two keys in a fourth.
    // There is no decimal point among them, so decimals need a keyboard.
    pad.columns = 3;
    KeypadPage page;
    for (const char* d : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"})
        page.keys << KeypadKey::character(QStringLiteral("key_") + QLatin1String(d), QLatin1String(d));
    page.keys << KeypadKey::command(QStringLiteral("key_back"), QStringLiteral("←"), KeypadRole::Backspace,
                                    [this] { backspaceField(edtMoney); });
    pad.pages << page;
    Keypad = new TKeypad(pad, ui->pnlKeypad);
    auto* padLayout = new QVBoxLayout(ui->pnlKeypad);
    padLayout->setContentsMargins(0, 0, 0, 0);
    padLayout->addWidget(Keypad);
    connect(Keypad, &TKeypad::typed, this, [this](const QString& t) { typeIntoField(edtMoney, t, false); });

    // At most 12 digits, then optionally a point and up to 4 decimals: "200" and "12.5" pass, "-5"
    // and "1.23456" do not. An empty field is accepted too, so startShift must expect empty text.
    edtMoney->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^[0-9]{0,12}(\\.[0-9]{0,4})?$")), edtMoney));
    // Nine digits at most. Empty text also passes, so Enter in an empty field still reaches
    // edtClassIDEnter.
    edtClassID->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]{0,9}$")),
                                                             edtClassID));
    // A QLabel has no double-click signal, so eventFilter catches the event.
    lblPosID->installEventFilter(this);

    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &TFrmBasePosClass::Timer1Timer);
    connect(sbtOK, &QPushButton::clicked, this, &TFrmBasePosClass::sbtOKClick);
    connect(sbtClose, &QPushButton::clicked, this, &TFrmBasePosClass::sbtCloseClick);
    connect(btnDesign, &QPushButton::clicked, this, &TFrmBasePosClass::btnDesignClick);
    connect(edtClassID, &QLineEdit::returnPressed, this, &TFrmBasePosClass::edtClassIDEnter);
    connect(pcClass, &QTabWidget::currentChanged, this, [this] { pageChanged(); });
}

TFrmBasePosClass::~TFrmBasePosClass() = default;

// Printing and designing both take the path from here, so that the layout edited is the one
// printed.
QString TFrmBasePosClass::slipTemplatePath(const QString& programDir)
{
    return QDir(programDir).filePath(QStringLiteral("PosClass.rmf"));
}

void TFrmBasePosClass::FormShow()
{
    TFrmBase::FormShow();
    // Called once by hand, or the clock label would wait a second for the first tick.
    Timer1Timer();
    Timer1.start();
    guarded([&] {
        TZuzOvoPublic& pub = golPub();
        setWindowTitle(QStringLiteral("收银员当班 当前收银员【") + pub.currentOperator.UName + QStringLiteral("】"));
        m_periods = mealPeriods(pub.db());
        cbxClass->clear();
        // The list entries keep the order of m_periods; startClick uses the chosen index to find
        // the period again.
        for (const MealPeriod& p : m_periods)
            cbxClass->addItem(p.B_Name);
        // No period is preselected, so that the cashier has to choose; until then startClick
        // passes an empty period.
        cbxClass->setCurrentIndex(-1);
        m_station = core::stationId(pub.programDir);
        lblPosID->setText(m_station);

        // Searched by the operator's ID together with the shift number recorded at this station. A
        // hit opens the hand-over page and hides the start page; otherwise it is the other way
        // round.
        const std::optional<Shift> open = openShiftOf(pub.db(), pub.currentOperator.U_ID, readStationShift());
        if (open) {
            showHandOver(*open);
            pcClass->setTabVisible(pcClass->indexOf(tsBegin), false);
        } else {
            pcClass->setTabVisible(pcClass->indexOf(tsEnd), false);
            pcClass->setCurrentWidget(tsBegin);
        }
        // The tab widget signals only a change of page. If the right page was current already, the
        // button would keep its text from the layout without this call.
        pageChanged();
    });
}

void TFrmBasePosClass::Timer1Timer()
{
    lblTime->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy年MM月dd日 HH:mm:ss")));
}

void TFrmBasePosClass::pageChanged()
{
    sbtOK->setText(pcClass->currentWidget() == tsEnd ? QStringLiteral("交班确认") : QStringLiteral("开始当班"));
}

// Shows a shift and remembers it with its totals. Used for the operator's own shift and for one
// found by number, so m_shift is whichever was shown last.
void TFrmBasePosClass::showHandOver(const Shift& shift)
{
    m_shift = shift;
    m_totals = shiftTotals(golPub().db(), shift);
    const int page = pcClass->indexOf(tsEnd);
    pcClass->setTabText(page, QStringLiteral("【交班】  ") + shift.ClassName);
    lblInMoney->setText(shiftMoneyText(shift.InMoney));
    lblShould->setText(shiftMoneyText(m_totals.toHandOver));
    memSum->setPlainText(m_totals.summaryLines().join(QLatin1Char('\n')));
    pcClass->setTabVisible(page, true);
    pcClass->setCurrentWidget(tsEnd);
    pageChanged();
}

// The text for the designer only; printSlip builds its own from the finished hand-over.
QString TFrmBasePosClass::slipText() const
{
    const TZuzOvoPublic& pub = golPub();
    if (m_shift)
        return handOverSlipText(*m_shift, m_totals, QDateTime::currentDateTime(), pub.currentOperator,
                                m_setup.program);
    // No shift on show: the designer still gets every line the slip has.
    Shift sample;
    sample.PosID = m_station;
    sample.BeginDate = QDateTime::currentDateTime();
    ShiftTotals none;
    return handOverSlipText(sample, none, sample.BeginDate, pub.currentOperator, m_setup.program);
}

void TFrmBasePosClass::sbtOKClick()
{
    if (pcClass->currentWidget() == tsEnd)
        handOverClick();
    else
        startClick();
}

// The period may be empty and the float is passed as typed, leaving the checks to startShift. The
// callback lets startShift record the new shift's number for this station. If anything throws,
// accept() is not reached and the entries stay on screen.
void TFrmBasePosClass::startClick()
{
    guarded([&] {
        TZuzOvoPublic& pub = golPub();
        std::optional<MealPeriod> period;
        const int i = cbxClass->currentIndex();
        if (i >= 0 && i < m_periods.size())
            period = m_periods.at(i);
        startShift(pub.db(), pub.currentOperator, period, edtMoney->text(), m_station,
                   [this](const QString& id) { return writeSetting(QString::fromLatin1(kStationShiftSetting), id); },
                   m_setup.program);
        ShowMsg(1154, false, m_setup.program);
        LoadOpenShift(pub);
        accept();
    });
}

void TFrmBasePosClass::handOverClick()
{
    guarded([&] {
        if (!m_shift)
            return;
        TZuzOvoPublic& pub = golPub();
        // Checked before the question, so that the cashier is not asked to confirm a hand-over
        // that is then refused.
        checkHandOver(*m_shift, pub.currentOperator, m_station, m_setup.program);
        if (!ShowMsg(1161, true, m_setup.program))
            return;
        // The result carries its own shift, totals and time. The slip is printed from these, not
        // from m_totals, which were worked out when the page was filled and may have aged since.
        const HandOver h = handOverShift(pub.db(), pub.currentOperator, m_shift->Aut_ID, m_station, m_setup.program);
        // The shift is closed whatever happens next: a stale record here matches no open
        // shift, and a failed print is said and does not undo the hand-over.
        writeSetting(QString::fromLatin1(kStationShiftSetting), QStringLiteral("0"));
        guarded([&] { printSlip(h); });
        ShowMsg(1158, false, m_setup.program);
        LoadOpenShift(pub);
        accept();
    });
}

// Passes the finished text to the template as the variable PrintContent. A false result is
// reported as a missing template; errors thrown while printing go to the guarded() around the
// call.
void TFrmBasePosClass::printSlip(const HandOver& h)
{
    const TZuzOvoPublic& pub = golPub();
    PrintData extra;
    extra.variables.insert(QStringLiteral("PrintContent"),
                           handOverSlipText(h.shift, h.totals, h.at, pub.currentOperator, m_setup.program));
    if (!printTemplateFile(slipTemplatePath(pub.programDir), this, extra))
        showWarning(QStringLiteral("交班小票没有打印：找不到打印格式 PosClass.rmf"));
}

// Uses the setup's writer if there is one, otherwise the registry, and returns the writer's own
// result.
bool TFrmBasePosClass::writeSetting(const QString& name, const QString& value)
{
    if (m_setup.writeRegistry)
        return m_setup.writeRegistry(name, value);
    return WriteRegistryValue(name, value);
}

void TFrmBasePosClass::sbtCloseClick()
{
    reject();
}

void TFrmBasePosClass::btnDesignClick()
{
    guarded([&] {
        TZuzOvoPublic& pub = golPub();
        // Changing a slip every cashier prints takes the template right, as on the template
        // screen; the front desks hand out no such right, so there only an administrator.
        const MaskKind kind = m_setup.program == ProgramKind::Corvane ? MaskKind::Operator : MaskKind::Fixed;
        if (!mayEditTemplates(pub.db(), rightsContextOf(pub), kShiftTag, rightsMask(), kind)) {
            ShowMsg(QStringLiteral("1064"), false, m_setup.program);
            return;
        }
        PrintData data;
        data.variables = reportVariables(pub.option, VariableSet::PrintAtOnce);
        // The same variable name as in printSlip, so that a field placed in the designer is filled
        // when the slip is printed.
        data.variables.insert(QStringLiteral("PrintContent"), slipText());
        designReport(this, slipTemplatePath(pub.programDir), data);
    });
}

// Opens the hand-over page to look up a shift by its number, even if the operator has none open.
// The page is made visible before it becomes current, and the old number is selected so that
// typing replaces it.
void TFrmBasePosClass::lblPosIDDblClick()
{
    if (m_setup.hideStartOnView)
        pcClass->setTabVisible(pcClass->indexOf(tsBegin), false);
    pcClass->setTabVisible(pcClass->indexOf(tsEnd), true);
    pcClass->setCurrentWidget(tsEnd);
    edtClassID->setVisible(true);
    edtClassID->setFocus();
    edtClassID->selectAll();
    pageChanged();
}

// Empty text converts to 0 and is looked up like any other number. A shift found here replaces
// m_shift, so a following OK would hand over this one, subject to checkHandOver.
void TFrmBasePosClass::edtClassIDEnter()
{
    guarded([&] {
        const std::optional<Shift> s = shiftById(golPub().db(), edtClassID->text().trimmed().toLongLong());
        if (!s)
            throw UserError(QStringLiteral("没有这个班次！"));
        showHandOver(*s);
    });
}

// Returning true ends the handling of the double click; other events go on to the base class.
bool TFrmBasePosClass::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == lblPosID && e->type() == QEvent::MouseButtonDblClick) {
        lblPosIDDblClick();
        return true;
    }
    return TFrmBase::eventFilter(watched, e);
}

} // namespace core
