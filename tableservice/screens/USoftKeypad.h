// The soft keypad "软键盘" and the openers SoftKeypad and SelectSurname.
#pragma once
#include "tableservice/logic/KeypadRules.h"
#include "tableservice/screens/UBaseSelSName.h"

#include <QDialog>

class QLineEdit;

namespace core {
class Db;
class TKeypad;
} // namespace core

namespace tableservice {

// The soft keypad "软键盘": digits, "00" and "." for touch screens. Key objectNames: key_0 ..
// key_9, key_00, key_dot, btnBack, btnOK (确定), btnExit (退出); the field is edtKw.
class TFrmBasePosBillDiscount : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmBasePosBillDiscount(KeypadVariant variant, QWidget* parent = nullptr);

    KeypadVariant variant() const { return m_variant; }
    void setStartText(const QString& text);
    void setMaximum(const QString& maximum);
    QString maximum() const { return m_maximum; }

    bool isAccepted() const { return m_accepted; }
    QString text() const;
    QLineEdit* field() const { return m_edit; }

public slots:
    void keyClick(const QString& keyText);
    void btnBackClick();
    void btnOKClick();
    void btnExitClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    KeypadVariant m_variant;
    QLineEdit* m_edit = nullptr;
    core::TKeypad* m_pad = nullptr;
    QString m_maximum;
    bool m_accepted = false;
};

// Shows the keypad modally and answers the typed text when it was accepted, otherwise
// empty. What `argument` means is the program's: the back office's start text, the
// table-service desk's maximum; the counter ignores it.
QString SoftKeypad(KeypadVariant variant, const QString& argument = {}, QWidget* parent = nullptr);

// Shows the surname picker; answers the chosen surname followed by its title ("王先生"),
// or empty when nothing was chosen.
QString SelectSurname(core::Db& db, SurnameVariant variant, QWidget* parent = nullptr);

} // namespace tableservice
