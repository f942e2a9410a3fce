/*
 * Supplies the widgets and helpers that the touch screens are built from. TButtonPanel turns rows
 * into TSkinButton keys, lays them out in a grid inside a scroll area and passes each click on
 * with the key's value and caption. Keys take no focus, which lets TCardCatcher hold it and
 * collect what a card reader types. The run-time mark on a key separates those coloured by their
 * panel from those that SetButtonColor reaches.
 */
#include "frontdesk/screens/TouchKit.h"

#include "core/screens/GolPub.h"
#include "frontdesk/logic/PosSettings.h"
#include "frontdesk/logic/TouchBoard.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace frontdesk {

QColor colorFromWin(int value)
{
    // The low byte is red: 0xFF8000 gives red 0, green 128 and blue 255.
    if (value >= 0 && value <= 0xFFFFFF)
        return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
    const int index = systemColourIndex(value);
    if (index < 0)
        return {};
    // The system colours are the roles of this desktop's palette.
    struct Role
    {
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
    };
    // The position in this table is the system colour index, so entries must keep their order and
    // none may be left out.
    static const Role roles[31] = {
        {QPalette::Active, QPalette::Mid},             // 0 scroll bar
        {QPalette::Active, QPalette::Window},          // 1 desktop
        {QPalette::Active, QPalette::Highlight},       // 2 active caption
        {QPalette::Inactive, QPalette::Highlight},     // 3 inactive caption
        {QPalette::Active, QPalette::Window},          // 4 menu
        {QPalette::Active, QPalette::Base},            // 5 window
        {QPalette::Active, QPalette::Shadow},          // 6 window frame
        {QPalette::Active, QPalette::WindowText},      // 7 menu text
        {QPalette::Active, QPalette::Text},            // 8 window text
        {QPalette::Active, QPalette::HighlightedText}, // 9 caption text
        {QPalette::Active, QPalette::Window},          // 10 active border
        {QPalette::Inactive, QPalette::Window},        // 11 inactive border
        {QPalette::Active, QPalette::Dark},            // 12 application workspace
        {QPalette::Active, QPalette::Highlight},       // 13 highlight
        {QPalette::Active, QPalette::HighlightedText}, // 14 highlighted text
        {QPalette::Active, QPalette::Button},          // 15 button face
        {QPalette::Active, QPalette::Dark},            // 16 button shadow
        {QPalette::Disabled, QPalette::Text},          // 17 grey text
        {QPalette::Active, QPalette::ButtonText},      // 18 button text
        {QPalette::Inactive, QPalette::HighlightedText}, // 19 inactive caption text
        {QPalette::Active, QPalette::Light},           // 20 button highlight
        {QPalette::Active, QPalette::Shadow},          // 21 dark 3D shadow
        {QPalette::Active, QPalette::Midlight},        // 22 3D light
        {QPalette::Active, QPalette::ToolTipText},     // 23 info text
        {QPalette::Active, QPalette::ToolTipBase},     // 24 info back
        {QPalette::Active, QPalette::Button},          // 25 (unused by Windows)
        {QPalette::Active, QPalette::Link},            // 26 hot light
        {QPalette::Active, QPalette::Highlight},       // 27 active caption gradient
        {QPalette::Inactive, QPalette::Highlight},     // 28 inactive caption gradient
        {QPalette::Active, QPalette::Highlight},       // 29 menu highlight
        {QPalette::Active, QPalette::Window},          // 30 menu bar
    };
    // The palette is read at every call, so a changed application palette counts from the next
    // conversion on.
    const QPalette palette = QApplication::palette();
    return palette.color(roles[index].group, roles[index].role);
}

int winFromColor(const QColor& colour)
{
    if (!colour.isValid())
        return 0;
    // The reverse of the split above: red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023. An
    // invalid colour has already gone back as 0, which is black, so "no colour" does not survive a
    // round trip.
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

QFont touchFont(int pointSize)
{
    // The family is looked up once, at the first call, which needs a running QApplication; a font
    // installed later is not noticed until the program restarts.
    static const QString family = [] {
        for (const QString& f : {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")})
            if (QFontDatabase::families().contains(f))
                return f;
        return QString();
    }();
    QFont font = family.isEmpty() ? QApplication::font() : QFont(family);
    font.setPointSize(pointSize);
    return font;
}

void applyTouchFont(QWidget* form, int pointSize)
{
    form->setFont(touchFont(pointSize));
}

void showMaximisedFrameless(QWidget* window)
{
    // Changing a window flag hides a window that is already showing, so the flag has to be set
    // before the show call.
    window->setWindowFlag(Qt::FramelessWindowHint, true);
    window->showMaximized();
}

// ---------------------------------------------------------------- skinned key

TSkinButton::TSkinButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    setFocusPolicy(Qt::NoFocus);
    // In a dialog, an auto-default button can be clicked by Enter, and Enter is also what ends a
    // card reader's input.
    setAutoDefault(false);
    setMinimumSize(64, 48);
}

void TSkinButton::setColours(const QColor& back, const QColor& font)
{
    m_back = back;
    m_font = font;
    // An invalid colour adds no rule. With both invalid the style sheet is emptied, which also
    // drops one set earlier.
    QStringList rules;
    if (back.isValid())
        rules << QStringLiteral("background-color: %1;").arg(back.name());
    if (font.isValid())
        rules << QStringLiteral("color: %1;").arg(font.name());
    setStyleSheet(rules.isEmpty() ? QString()
                                  : QStringLiteral("TSkinButton { %1 }").arg(rules.join(QLatin1Char(' '))));
}

void SetButtonColor(QWidget* form, int backColour, int fontColour)
{
    const QColor back = colorFromWin(backColour);
    const QColor font = colorFromWin(fontColour);
    for (TSkinButton* b : form->findChildren<TSkinButton*>()) {
        // Keys built from rows belong to their panel, which colours them from its own keys.
        if (!b->isRuntime())
            b->setColours(back, font);
    }
}

void SetButtonColor(QWidget* form)
{
    // Without the shared routines object there are no station colours to read, and the keys stay
    // as they are.
    if (!core::hasGolPub())
        return;
    SetButtonColor(form, core::golPub().buttonColor, core::golPub().buttonFontColor);
}

// ---------------------------------------------------------------- button panel

TButtonPanel::TButtonPanel(QWidget* parent) : QWidget(parent)
{
    m_area = new QScrollArea(this);
    m_area->setObjectName(QStringLiteral("area"));
    m_area->setFrameShape(QFrame::NoFrame);
    // The bars are hidden but still hold the scroll position; scrollBy works by setting the
    // vertical one.
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // relayout sizes the inner widget itself, so the scroll area must not resize it.
    m_area->setWidgetResizable(false);
    m_inner = new QWidget;
    m_area->setWidget(m_inner);

    m_up = new TSkinButton(QStringLiteral("▲"), this);
    m_up->setObjectName(QStringLiteral("btnUp"));
    m_down = new TSkinButton(QStringLiteral("▼"), this);
    m_down->setObjectName(QStringLiteral("btnDown"));
    // The arrows are children of the form too, so the run-time mark keeps SetButtonColor off them.
    // They are not in m_buttons either, so setColours and setItems leave them alone.
    for (TSkinButton* b : {m_up, m_down}) {
        b->setRuntime(true);
        repeatWhileHeld(b);
    }
    // An auto-repeating button emits clicked again at each repeat, so one connection serves both a
    // tap and a held key.
    connect(m_up, &QPushButton::clicked, this, [this] { scrollBy(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { scrollBy(1); });

    auto* arrows = new QVBoxLayout;
    arrows->addWidget(m_up);
    arrows->addStretch();
    arrows->addWidget(m_down);
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_area, 1);
    lay->addLayout(arrows);
}

void TButtonPanel::setColours(const QColor& back, const QColor& font)
{
    m_back = back;
    m_font = font;
    for (TSkinButton* b : m_buttons)
        b->setColours(back, font);
}

void TButtonPanel::setItems(const QList<Item>& items)
{
    // The old keys are deleted at once, so a slot run directly by clicked must not call setItems:
    // it would delete the key whose signal is still being handled.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    for (const Item& it : items) {
        auto* b = new TSkinButton(it.caption, m_inner);
        b->setRuntime(true);
        b->setValue(it.value);
        // New keys start with the colours last given to setColours, so colours and items may be
        // set in either order.
        b->setColours(m_back, m_font);
        connect(b, &QPushButton::clicked, this, [this, b] { emit clicked(b->value(), b->text()); });
        m_buttons << b;
    }
    relayout();
}

int TButtonPanel::columns() const
{
    // With keys 93 wide, a viewport of 460 holds 4 per row; an extra width of 10 makes it 470 and
    // gives 5, the last key reaching 5 pixels past the edge. Both qMax calls keep the result
    // usable: no division by zero, and at least one column for relayout to divide by.
    const int width = m_area->viewport()->width() + m_extraWidth;
    return qMax(1, width / qMax(1, m_size.width()));
}

void TButtonPanel::relayout()
{
    const int cols = columns();
    for (int i = 0; i < m_buttons.size(); ++i) {
        TSkinButton* b = m_buttons[i];
        b->setFixedSize(m_size);
        // With 3 columns and keys of 93 x 92, key 7 lands in column 1, row 2, at (93, 184).
        b->move((i % cols) * m_size.width(), (i / cols) * m_size.height());
        // A child added to a parent that is already visible stays hidden until it is shown.
        b->show();
    }
    // Rounds up, so 7 keys in 3 columns take (7 + 2) / 3 = 3 rows; no keys give 0 rows and an
    // empty area.
    const int rows = (int(m_buttons.size()) + cols - 1) / cols;
    m_inner->resize(cols * m_size.width(), rows * m_size.height());
}

void TButtonPanel::scrollBy(int rows)
{
    QScrollBar* bar = m_area->verticalScrollBar();
    // The bar counts pixels, and setValue keeps the result within its range, so scrolling past
    // either end just stops there.
    bar->setValue(bar->value() + rows * m_size.height());
}

void TButtonPanel::scrollPages(int pages)
{
    // Only rows that fit whole count: a height of 400 with keys 92 high scrolls 4 rows. A panel
    // lower than one key still moves by one row.
    const int rows = qMax(1, m_area->viewport()->height() / qMax(1, m_size.height()));
    scrollBy(pages * rows);
}

void TButtonPanel::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The number of columns depends on the width, so the keys are placed anew at each resize.
    relayout();
}

// ---------------------------------------------------------------- card catcher

TCardCatcher::TCardCatcher(QWidget* parent) : QLineEdit(parent)
{
    // A hidden field could not hold the focus, so it is made tiny instead.
    setFixedSize(1, 1);
    connect(this, &QLineEdit::returnPressed, this, [this] {
        // The text stays in the field after the signal; clearing it before the next card is up to
        // the receiver.
        const QString t = text();
        if (!t.isEmpty())
            emit cardEntered(t);
    });
}

void TCardCatcher::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    if (!m_keep)
        return;
    // A field of the form (a typed operator id) may take the focus; a key or the window
    // background gives it back, so the next card swiped still arrives here.
    QTimer::singleShot(0, this, [this] {
        // This runs from the event loop, after the focus change is complete, so focusWidget()
        // gives the new holder. The timer is tied to the catcher and lapses if that is deleted
        // first.
        QWidget* now = QApplication::focusWidget();
        if (now && now != this && (qobject_cast<QLineEdit*>(now) || now->window() != window()))
            return;
        // While a dialog or another program is active, the focus is left there.
        if (isVisible() && window()->isActiveWindow())
            setFocus();
    });
}

void repeatWhileHeld(QPushButton* key)
{
    // Repeats start after 300 ms and then come every 100 ms, about ten rows a second on a scroll
    // key.
    key->setAutoRepeat(true);
    key->setAutoRepeatDelay(300);
    key->setAutoRepeatInterval(100);
}

void showStationClock(QLabel* clock, const QDateTime& now, bool practice, bool& blink)
{
    if (practice) {
        clock->setText(QStringLiteral("练习模式"));
        // The caller owns blink and must keep it between calls, since each call flips it: starting
        // from false, the first call shows the text and the second hides it.
        blink = !blink;
        clock->setVisible(blink);
        return;
    }
    // Practice mode may have ended on a hidden turn, so the label is shown again explicitly.
    clock->setVisible(true);
    clock->setText(boardClockText(now));
}

} // namespace frontdesk
