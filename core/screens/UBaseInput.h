// The numeric input box "输入" and its routine InputText.
#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;

namespace core {

class TKeypad;

// The numeric input box "输入": a prompt, the text box and a pad of digit keys. With a
// maximum, a larger amount is refused and the box stays open. Key objectNames: key_0 ..
// key_9, key_00, key_dot, btnBack, btnOK ("确定(F4)"), btnCancel ("取消(F5)"), btnClose;
// the box is edtInput, the maximum shows in lblMax.
class TFrmBaseInput : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmBaseInput(QWidget* parent = nullptr);

    void setPrompt(const QString& prompt);
    void setInitialText(const QString& text);
    // "0" or empty: no maximum.
    void setMaximum(const QString& maximum);

    bool confirmed() const { return m_confirmed; }
    QString text() const;
    QLineEdit* box() const { return m_edit; }

public slots:
    void keyClick(const QString& keyText);
    void btnBackClick();
    void btnOKClick();
    void btnCancelClick();
    void btnCloseClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_prompt = nullptr;
    QLineEdit* m_edit = nullptr;
    QLabel* m_maxLabel = nullptr;
    TKeypad* m_pad = nullptr;
    QString m_maximum;
    bool m_confirmed = false;
};

// Shows the input box modally; the answer is the typed text when confirmed, otherwise empty.
QString InputText(const QString& prompt, const QString& initial, const QString& maximum,
                  QWidget* parent = nullptr);

} // namespace core
