// The back office's own message box, used by the prompter for skinned messages and questions.
#pragma once
#include "core/screens/QtPrompter.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace core {

// The back office's message box "信息提示": a picture, the message (centred, wrapped) and
// the buttons "确定" (shown only for questions) and "退出". The answer is false when the
// box shows and becomes true only through "确定". Enter moves to the next control as on
// every back-office screen; Esc closes. Quillet's box closes on any key instead, without
// an answer. objectNames: imgIcon, lblMsg, btnOK, btnExit.
class TFrmBaseDLG : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmBaseDLG(QWidget* parent = nullptr);

    void setMessage(const QString& text);
    QString message() const;
    // Whether "确定" is offered.
    void setAsk(bool ask);
    void setKind(Prompter::Kind kind);
    // Quillet: any key closes the box.
    void setCloseOnAnyKey(bool on) { m_closeOnAnyKey = on; }

    bool answer() const { return m_answer; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* exitButton() const { return m_exit; }

    // Creates, shows modally and releases one box; true only when "确定" was chosen.
    static bool run(const QString& text, bool ask, QWidget* parent = nullptr,
                    Prompter::Kind kind = Prompter::Kind::Info, const QString& title = {},
                    bool closeOnAnyKey = false);

public slots:
    void btnOKClick();
    void btnExitClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_icon = nullptr;
    QLabel* m_text = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_exit = nullptr;
    bool m_answer = false;
    bool m_closeOnAnyKey = false;
};

// A prompter that shows notices and questions in the message box above (the back office
// and Mesaro install it; Quillet with closeOnAnyKey). Text input and the file and colour
// choices are the Qt prompter's.
class DlgPrompter : public QtPrompter
{
public:
    explicit DlgPrompter(bool closeOnAnyKey = false) : m_closeOnAnyKey(closeOnAnyKey) {}
    void message(Kind kind, const QString& text, const QString& title = {}) override;
    bool confirm(const QString& text, const QString& title = {}) override;

private:
    bool m_closeOnAnyKey;
};

} // namespace core
