// The shift screen "收银员当班": the logged-in cashier starts or hands over a shift on this station (layout in UBasePosClass.ui).
#pragma once
#include "core/logic/ProgramKind.h"
#include "core/logic/Shifts.h"
#include "core/screens/UBase.h"

#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace Ui {
class TFrmBasePosClass;
}

namespace core {

class TKeypad;

// What the programs give the shift screen: the three programs carry the same screen.
struct PosClassSetup
{
    ProgramKind program = ProgramKind::Corvane;
    // The front desks also hide the start page when another shift is looked at.
    bool hideStartOnView = false;
    // Writes a workstation setting through the program's main window; false when it could
    // not be stored. Empty: the settings store of this machine.
    std::function<bool(const QString& name, const QString& value)> writeRegistry;

    static PosClassSetup forProgram(ProgramKind program);
};

class TFrmBasePosClass : public TFrmBase
{
    Q_OBJECT
public:
    // The setup of the program of the services.
    explicit TFrmBasePosClass(QWidget* parent = nullptr);
    explicit TFrmBasePosClass(const PosClassSetup& setup, QWidget* parent = nullptr);
    ~TFrmBasePosClass() override;

    // The template of the hand-over slip, in the program folder.
    static QString slipTemplatePath(const QString& programDir);

    QString stationId() const { return m_station; }
    // The shift on the hand-over page, if any.
    const std::optional<Shift>& shownShift() const { return m_shift; }
    const ShiftTotals& shownTotals() const { return m_totals; }
    // The slip's text for the shift on the hand-over page as it stands now.
    QString slipText() const;

    QLabel* lblPosID;
    QLabel* lblTime;
    QLineEdit* edtClassID;        // the shift to look at; shown by a double-click on lblPosID
    QTabWidget* pcClass;
    QWidget* tsBegin;             // "【当班】"
    QWidget* tsEnd;               // "【交班】"
    QComboBox* cbxClass;          // meal periods
    QLineEdit* edtMoney;          // the float
    TKeypad* Keypad;
    QLabel* lblInMoney;
    QLabel* lblShould;            // "应交金额"
    QPlainTextEdit* memSum;       // the hand-over sums
    QPushButton* btnDesign;       // "设计交班小票"
    QPushButton* sbtOK;           // "开始当班" / "交班确认"
    QPushButton* sbtClose;
    QTimer Timer1;

public slots:
    void sbtOKClick();
    void sbtCloseClick();
    void btnDesignClick();
    void lblPosIDDblClick();
    void edtClassIDEnter();
    void Timer1Timer();

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void startClick();
    void handOverClick();
    void showHandOver(const Shift& shift);
    void pageChanged();
    bool writeSetting(const QString& name, const QString& value);
    void printSlip(const HandOver& h);

    std::unique_ptr<Ui::TFrmBasePosClass> ui;
    PosClassSetup m_setup;
    QString m_station;
    QList<MealPeriod> m_periods;
    std::optional<Shift> m_shift;
    ShiftTotals m_totals;
};

} // namespace core
