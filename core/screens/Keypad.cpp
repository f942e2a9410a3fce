/*
 * Builds a touch keypad from a layout description and reports its presses. The constructor places
 * the pages and the side column, and makeKey creates and wires each button: a character key emits
 * typed, any other key runs its handler. The pad keeps only the shift state and touches no field
 * itself; typeIntoField and backspaceField do that for a form answering those presses.
 */
#include "core/screens/Keypad.h"

#include "core/logic/KeyboardInput.h"
#include "core/screens/TouchKeys.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace core {

namespace {

// The property holding a character key's unshifted text, by which keyTyping finds the button; the
// captions are not searched.
const char* const kTextProperty = "keyText";

} // namespace

// An omitted `shiftedText` stays empty here, so that makeKey can tell a key with a second text,
// which gets a tool tip, from one without.
KeypadKey KeypadKey::character(const QString& name, const QString& caption, const QString& text,
                               const QString& shiftedText)
{
    KeypadKey k;
    k.name = name;
    k.caption = caption;
    k.text = text.isEmpty() ? caption : text;
    k.shiftedText = shiftedText;
    return k;
}

KeypadKey KeypadKey::command(const QString& name, const QString& caption, KeypadRole role,
                             std::function<void()> handler)
{
    KeypadKey k;
    k.name = name;
    k.caption = caption;
    k.role = role;
    k.handler = std::move(handler);
    return k;
}

// A span below 1 becomes 1, so a gap always moves the next key on by at least a column.
KeypadKey KeypadKey::gap(int span)
{
    KeypadKey k;
    k.span = qMax(1, span);
    k.isGap = true;
    return k;
}

QList<KeypadKey> digitPadKeys()
{
    QList<KeypadKey> keys;
    // The order matters: in three columns the index gives the place, so "0" at index 9 starts row
    // 3.
    for (const char* k : {"7", "8", "9", "4", "5", "6", "1", "2", "3", "0", "00", "."}) {
        const QString t = QString::fromLatin1(k);
        keys.append(KeypadKey::character(
            t == QLatin1String(".") ? QStringLiteral("key_dot") : QStringLiteral("key_") + t, t));
    }
    return keys;
}

TKeypad::TKeypad(const KeypadLayout& layout, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Keypad"));
    auto* body = new QHBoxLayout(this);
    body->setContentsMargins(0, 0, 0, 0);

    // At least 1, because the flowing pages divide by it.
    const int columns = qMax(1, layout.columns);
    auto fill = [&](QWidget* host, const KeypadPage& p) {
        host->setObjectName(p.name);
        auto* grid = new QGridLayout(host);
        grid->setContentsMargins(0, 0, 0, 0);
        auto place = [&](const KeypadKey& k, int row, int column) {
            if (!k.isGap)
                grid->addWidget(makeKey(k, host, layout.keySize, layout.characterPointSize), row,
                                column, 1, k.span);
        };
        // Flowing keys are placed by index, and a gap uses up an index too: with 3 columns, index
        // 4 lands in row 1, column 1.
        if (p.rows.isEmpty()) {
            for (int i = 0; i < p.keys.size(); ++i)
                place(p.keys.at(i), i / columns, i % columns);
            return;
        }
        for (int r = 0; r < p.rows.size(); ++r) {
            int column = 0;
            // The column advances by the span, also over gaps: spans 1, 2 and 1 start at columns
            // 0, 1 and 3.
            for (const KeypadKey& k : p.rows.at(r)) {
                place(k, r, column);
                column += k.span;
            }
        }
        // The empty row below the last one takes the spare height, which keeps the keys at the
        // top.
        grid->setRowStretch(int(p.rows.size()), 1);
    };
    if (layout.pages.size() == 1) {
        auto* page = new QWidget(this);
        fill(page, layout.pages.first());
        body->addWidget(page, 1);
    } else if (!layout.pages.isEmpty()) {
        m_pages = new QTabWidget(this);
        // Switching tabs must not take the focus from the field being typed into.
        m_pages->setFocusPolicy(Qt::NoFocus);
        for (const KeypadPage& p : layout.pages) {
            auto* page = new QWidget(m_pages);
            fill(page, p);
            m_pages->addTab(page, p.title);
        }
        m_pages->setCurrentIndex(0);
        body->addWidget(m_pages, 1);
    }

    if (!layout.side.isEmpty()) {
        auto* side = new QVBoxLayout;
        for (const KeypadKey& k : layout.side)
            side->addWidget(makeKey(k, this, layout.sideKeySize, layout.characterPointSize));
        side->addStretch(1);
        body->addLayout(side);
    }
}

// Creates one button and connects it by role. A handler set on a character key is not connected.
QPushButton* TKeypad::makeKey(const KeypadKey& keyDef, QWidget* parent, const QSize& size,
                              int pointSize)
{
    // Only the character keys take the large font: the captions of the others are words.
    const bool character = keyDef.role == KeypadRole::Character;
    auto* key = makeTouchKey(parent, keyDef.name, keyDef.caption, character ? pointSize : 0);
    key->setMinimumSize(size);
    if (character) {
        const QString text = keyDef.text;
        const QString shiftedText = keyDef.shiftedText.isEmpty() ? text : keyDef.shiftedText;
        key->setProperty(kTextProperty, text);
        if (!keyDef.shiftedText.isEmpty())
            key->setToolTip(keyDef.shiftedText);
        // The texts are captured by value, as keyDef need not outlive the pad; m_shifted is read
        // at the press, so existing keys follow a later shift.
        connect(key, &QPushButton::clicked, this,
                [this, text, shiftedText] { emit typed(m_shifted ? shiftedText : text); });
    } else {
        // Connected before the handler, and slots run in connection order, so a shift key's
        // handler already sees the new state.
        if (keyDef.role == KeypadRole::Shift)
            connect(key, &QPushButton::clicked, this, [this] { setShifted(!m_shifted); });
        if (keyDef.handler)
            connect(key, &QPushButton::clicked, this, keyDef.handler);
    }
    return key;
}

void TKeypad::setShifted(bool on)
{
    // shiftChanged is emitted for real changes only, so a slot that sets the same state again
    // causes no loop.
    if (on == m_shifted)
        return;
    m_shifted = on;
    emit shiftChanged(on);
}

QPushButton* TKeypad::key(const QString& name) const
{
    return findChild<QPushButton*>(name);
}

QPushButton* TKeypad::keyTyping(const QString& text) const
{
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->property(kTextProperty).toString() == text)
            return b;
    return nullptr;
}

void typeIntoField(QLineEdit* field, const QString& text, bool replaceSelection)
{
    // Read before setText, which drops the selection. An empty field has no selection and so never
    // counts as wholly selected.
    const bool whole = field->hasSelectedText() && field->selectedText() == field->text();
    field->setText(typedKey(field->text(), whole, replaceSelection, text));
    field->setCursorPosition(int(field->text().size()));
}

// Works on the text alone: the selection and the caret's position play no part.
void backspaceField(QLineEdit* field)
{
    field->setText(backspaced(field->text()));
    field->setCursorPosition(int(field->text().size()));
}

} // namespace core
