// The touch keyboard and the routine that shows it.
#pragma once
#include <QDialog>
#include <QPointer>
#include <functional>

class QLabel;
class QLineEdit;

namespace core {

class TKeypad;

// The touch keyboard "触摸键盘" of stations without a physical keyboard. It types into the
// caller's text box when it is given one (the caller sees the text grow), otherwise into
// its own box. Key objectNames: key_a .. key_z, key_space, key_dot, key_0 .. key_9,
// btnBack, btnOK, btnClose; its own box is edtText.
class TFrmBaseKeyBoard : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmBaseKeyBoard(QWidget* parent = nullptr);

    // Typed characters show as "*" in the keyboard's own box.
    void setPasswordMode(bool on);
    // Keys type into `target` instead of the own box; none (nullptr) restores the own box.
    void setTarget(QLineEdit* target);

    // Confirmation mode: "确定" closes only when `check` accepts the typed text; otherwise the
    // text is cleared and the keyboard stays. The typed text is masked. The check owns how a
    // password is compared, so the keyboard never sees a stored one.
    using PasswordCheck = std::function<bool(const QString& typed)>;
    void setConfirmation(const QString& employeeKey, const QString& employeeName,
                         PasswordCheck check);
    QString employeeKey() const { return m_employeeKey; }
    QString employeeName() const { return m_employeeName; }

    bool confirmed() const { return m_confirmed; }
    // The text of the box the keys type into.
    QString text() const;
    QLineEdit* ownBox() const { return m_edit; }
    bool shiftOn() const;

public slots:
    void keyClick(const QString& text);
    void btnBackClick();
    void btnOKClick();
    void btnCloseClick();
    void btnShiftClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* box() const;
    void showShift();

    QLineEdit* m_edit = nullptr;
    QLabel* m_shiftLamp = nullptr;
    TKeypad* m_pad = nullptr;
    QPointer<QLineEdit> m_target;
    bool m_confirmed = false;
    bool m_password = false;
    PasswordCheck m_check;
    QString m_employeeKey;
    QString m_employeeName;
};

// Shows the touch keyboard modally. The answer is the typed text when "确定" closed it,
// otherwise empty. A caller's box keeps what was typed into it even when cancelled.
QString TouchKeyboard(int passwordMode, QLineEdit* target = nullptr, QWidget* parent = nullptr);

// Gap between the keyboard and the bottom of the screen's available area, in pixels.
inline constexpr int KeyboardBottomGap = 25;

} // namespace core
