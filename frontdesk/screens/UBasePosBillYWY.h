// The salesperson picker "责任人": employees as keys, narrowed by a code typed on its keypad.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/ProgramKind.h"

#include "core/screens/UBase.h"

#include <memory>

class QLineEdit;

namespace frontdesk {

namespace Ui {
class TFrmBasePosBillYWY;
}

class TButtonPanel;

// Layout in UBasePosBillYWY.ui. Top bar: sbtUp and sbtDown (the panel scrolls while held), sbtOK "确定" (the answer "clear the salesperson") and
// sbtExit "退出"; left pnlEmployee, one key "[E_ID]E_Name" per employee; right edtSearch
// (read-only), sbtErase and the keys btnKey0 .. btnKey9, btnKey00, btnKeyDot. Digits typed
// on the keyboard act as the keys, Backspace as the erase key.
class TFrmBasePosBillYWY : public core::TFrmBase
{
    Q_OBJECT
public:
    // Mesaro's keys take the station's panel colours, Quillet's keep the skin's.
    explicit TFrmBasePosBillYWY(core::Db& db, core::ProgramKind program = core::ProgramKind::Mesaro,
                                QWidget* parent = nullptr);
    ~TFrmBasePosBillYWY() override;

    // True when the picker closed with an answer.
    bool confirmed() const { return m_confirmed; }
    // The employee's Aut_ID, or kClearSalesperson (-1) for "确定".
    qint64 employeeKey() const { return m_key; }
    QString employeeName() const { return m_name; }
    QString employeeCaption() const { return m_caption; }

    TButtonPanel* panel() const { return m_panel; }
    QLineEdit* searchField() const { return m_search; }

public slots:
    void sbtOKClick();
    void sbtEraseClick();
    void keyClick(const QString& keyText);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::unique_ptr<Ui::TFrmBasePosBillYWY> ui;
    void showEmployees();

    core::Db& m_db;
    TButtonPanel* m_panel = nullptr;
    QLineEdit* m_search = nullptr;
    bool m_confirmed = false;
    qint64 m_key = 0;
    QString m_name;
    QString m_caption;
};

} // namespace frontdesk
