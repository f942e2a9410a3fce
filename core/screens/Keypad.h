// The one on-screen keypad of the touch forms: keys laid out from a description.
#pragma once
#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <utility>

class QLineEdit;
class QPushButton;
class QTabWidget;

namespace core {

// A character key types its text; a shift key turns the pad's shift on or off; every other
// key runs its form's handler for that role.
enum class KeypadRole { Character, Backspace, Clear, Enter, Close, Shift };

struct KeypadKey
{
    // `text` is what the key types, its caption when empty; `shiftedText` what it types
    // while the shift is on, `text` when empty.
    static KeypadKey character(const QString& name, const QString& caption,
                               const QString& text = {}, const QString& shiftedText = {});
    static KeypadKey command(const QString& name, const QString& caption, KeypadRole role,
                             std::function<void()> handler = {});
    // An empty place in a row of keys.
    static KeypadKey gap(int span = 1);

    QString name; // objectName ("key_7", "btnOK"); may be empty
    QString caption;
    KeypadRole role = KeypadRole::Character;
    QString text;
    QString shiftedText; // also the key's tool tip
    std::function<void()> handler;
    int span = 1;     // the columns it takes in a row
    bool isGap = false; // no key, only its place
};

struct KeypadPage
{
    KeypadPage(QString title = {}, QList<KeypadKey> keys = {})
        : title(std::move(title)), keys(std::move(keys))
    {
    }

    QString title; // the tab's caption; a keypad of one page shows no tabs
    QList<KeypadKey> keys; // fill rows of the layout's `columns`
    // Rows laid as given instead, each from the first column, at the top of the page: a
    // keyboard's rows differ in length.
    QList<QList<KeypadKey>> rows;
    QString name; // the page's objectName; may be empty
};

struct KeypadLayout
{
    QList<KeypadPage> pages;
    int columns = 3;       // a page's keys fill rows of this many
    QList<KeypadKey> side; // a column of keys beside the pages, top down
    QSize keySize{64, 52}; // the least size of a key on a page
    QSize sideKeySize{96, 52};
    int characterPointSize = 18; // the character keys' font; 0: the form's font
};

// The digits of the numeric pads, as a pocket calculator has them: 7 8 9 / 4 5 6 / 1 2 3,
// then 0, "00" and "." (objectNames key_0 .. key_9, key_00, key_dot).
QList<KeypadKey> digitPadKeys();

// The pad itself. No key takes the focus, so the field being typed into keeps it and its
// selection; the form decides what each key does with the field.
class TKeypad : public QWidget
{
    Q_OBJECT
public:
    explicit TKeypad(const KeypadLayout& layout, QWidget* parent = nullptr);

    // The key of that objectName; the character key that types `text`.
    QPushButton* key(const QString& name) const;
    QPushButton* keyTyping(const QString& text) const;
    // The pages as tabs; null for a keypad of one page.
    QTabWidget* pages() const { return m_pages; }

    // While the shift is on, the character keys type their shifted text.
    bool shifted() const { return m_shifted; }
    void setShifted(bool on);

signals:
    // A character key's text; a command key runs its handler instead.
    void typed(const QString& text);
    void shiftChanged(bool on);

private:
    QPushButton* makeKey(const KeypadKey& keyDef, QWidget* parent, const QSize& size, int pointSize);

    QTabWidget* m_pages = nullptr;
    bool m_shifted = false;
};

// What a pad's keys do to a field, the caret then at its end: the text appended, or
// replacing a wholly selected text when `replaceSelection`; the last character removed.
void typeIntoField(QLineEdit* field, const QString& text, bool replaceSelection);
void backspaceField(QLineEdit* field);

} // namespace core
