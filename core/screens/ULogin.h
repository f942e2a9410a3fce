// The back office's login screen (layout in ULogin.ui): password, card or fingerprint, with the catalog's branding; its docking keypad and the picture both logins show.
#pragma once
#include "core/logic/Login.h"
#include "core/logic/ZuzOvoPublic.h"

#include <QDialog>
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace Ui {
class TFrmLogin;
}

namespace core {

class TDM;
class TKeypad;

// A picture stretched over its area (the branding logo, the finger image). Not a label, so
// the caption file never takes it for a caption.
class TLoginPicture : public QWidget
{
public:
    explicit TLoginPicture(QWidget* parent = nullptr) : QWidget(parent) {}
    void setImage(const QImage& image);
    QImage image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};

// The small keypad that docks into a form for touch screens: page "数字" (shown first)
// with 1 to 9, 0 and ".", page "字母" with a to z, a space and "."; each key appends its
// character to the target field. "删除" removes the last character, "清除全部" empties the
// field, "关闭" closes the keypad. Only one keypad exists at a time.
class TFrmInKeyBoard : public QFrame
{
    Q_OBJECT
public:
    QLineEdit* target() const { return m_target; }
    QTabWidget* pages() const { return m_pages; }
    // The key button of that caption on either page (for screens that drive it).
    QPushButton* key(const QString& caption) const;
    QPushButton* btnDelete;
    QPushButton* btnClear;
    QPushButton* btnClose;

    static TFrmInKeyBoard* current();

public slots:
    void keyClick(const QString& keyText);
    void btnDeleteClick();
    void btnClearClick();
    void btnCloseClick();

private:
    friend TFrmInKeyBoard* ShowInKeyboard(QWidget*, QLineEdit*, int, int);
    TFrmInKeyBoard(QWidget* form, QLineEdit* target);
    void giveBack();

    QPointer<QLineEdit> m_target;
    TKeypad* m_pad = nullptr;
    QTabWidget* m_pages = nullptr;
};

// Closes an open keypad and docks a new one into `form` at (left, top), typing into
// `target`.
TFrmInKeyBoard* ShowInKeyboard(QWidget* form, QLineEdit* target, int top, int left);

// The back office's login "登录系统": operator id and password, a Mifare staff card, a
// keyboard-wedge card or a fingerprint. The readers are the workstation's (platform
// cardReader() and fingerprintReader()); the marker "noCard" leaves both alone.
// objectNames: gbLogin, lblUserID, edtUserID, lblPassword, edtPassword, lblHint, lblFinger,
// imgFinger, imgLogo, edtCard (the one-pixel field a wedge reader types into), btnOK,
// btnExit, btnHelp.
class TFrmLogin : public QDialog
{
    Q_OBJECT
public:
    TFrmLogin(TZuzOvoPublic& pub, TDM* dm, QWidget* parent = nullptr);
    ~TFrmLogin() override;

    // Set once an operator logged in; any other way out ends the program.
    bool loggedIn() const { return m_result; }

    QGroupBox* gbLogin;
    QLabel* lblUserID;
    QLineEdit* edtUserID;
    QLabel* lblPassword;
    QLineEdit* edtPassword;
    QLabel* lblHint;
    QLabel* lblFinger;
    TLoginPicture* imgFinger;
    TLoginPicture* imgLogo;
    QLineEdit* edtCard;
    QPushButton* btnOK;
    QPushButton* btnExit;
    QPushButton* btnHelp;
    QTimer cardTimer;

public slots:
    void FormShow();
    void btnOKClick();
    void btnExitClick();
    void btnHelpClick();
    void edtCardEnter();
    void cardTimerTimer();
    void fingerCaptured(const QString& capturedTemplate);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void logIn(const Operator& op);
    void loadLogo();
    void appendTitle();

    std::unique_ptr<Ui::TFrmLogin> ui;
    TZuzOvoPublic& m_pub;
    TDM* m_dm;
    platform::CardReader& m_reader;
    platform::FingerprintReader& m_finger;
    CardPoll m_poll;
    bool m_result = false;
    bool m_shown = false;
    bool m_fingerReady = false;
};

// Shows the login modally; true once an operator logged in.
bool showLogin(TZuzOvoPublic& pub, TDM& dm);

} // namespace core
