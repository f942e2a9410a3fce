// The touch kit of the front desks' screens: skinned keys, run-time button panels, the card catcher, fonts, colours and full-screen windows.
#pragma once
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QScrollArea>
#include <QSize>
#include <QVariant>
#include <QWidget>

class QLabel;

namespace frontdesk {

// A Windows colour value (red in the low byte, then green and blue) and back. A system
// colour (negative) is the matching role of the application's palette; other values past
// 0xFFFFFF ("none") have no colour of their own: invalid. A colour goes back as its RGB.
QColor colorFromWin(int value);
int winFromColor(const QColor& colour);

// The CJK font the set-up installs, at a size for fingers; the family of the system when it
// is missing, so texts still show.
QFont touchFont(int pointSize = 16);
// The font of a whole touch screen.
void applyTouchFont(QWidget* form, int pointSize = 16);
// Full screen without a frame, as the touch stations show their windows.
void showMaximisedFrameless(QWidget* window);

// The skinned key of the touch screens: large, taking no focus (a wedge card reader and
// the fields keep it), with a back and font colour and a hidden value. A key a screen
// creates from rows at run time is marked as such, so the station colours skip it.
class TSkinButton : public QPushButton
{
    Q_OBJECT
public:
    explicit TSkinButton(const QString& caption = {}, QWidget* parent = nullptr);
    // As Designer forms create their widgets.
    explicit TSkinButton(QWidget* parent) : TSkinButton(QString(), parent) {}

    void setColours(const QColor& back, const QColor& font);
    QColor backColour() const { return m_back; }
    QColor fontColour() const { return m_font; }

    QVariant value() const { return m_value; }
    void setValue(const QVariant& v) { m_value = v; }

    bool isRuntime() const { return m_runtime; }
    void setRuntime(bool on) { m_runtime = on; }

private:
    QColor m_back, m_font;
    QVariant m_value;
    bool m_runtime = false;
};

// Gives every skinned key of the form (not the run-time ones of its panels) the colours.
void SetButtonColor(QWidget* form, int backColour, int fontColour);
// The same with the station colours of the shared routines object.
void SetButtonColor(QWidget* form);

// A panel of keys built from rows at run time: one key per row in the given order, a fixed
// key size, (panel width div key width) keys per row placed from the top left; the arrow
// keys scroll it for as long as they are held.
class TButtonPanel : public QWidget
{
    Q_OBJECT
public:
    struct Item
    {
        QString caption;
        QVariant value;
    };
    explicit TButtonPanel(QWidget* parent = nullptr);

    void setButtonSize(const QSize& size) { m_size = size; relayout(); }
    QSize buttonSize() const { return m_size; }
    void setColours(const QColor& back, const QColor& font);
    void setItems(const QList<Item>& items);
    QList<TSkinButton*> buttons() const { return m_buttons; }
    int columns() const;
    // Pixels counted on top of the panel's width when keys per row are reckoned (the dish
    // area takes its width + 10).
    void setExtraWidth(int px) { m_extraWidth = px; relayout(); }
    // Scrolls by as many whole rows as the panel shows.
    void scrollPages(int pages);

    // The keys that scroll the panel while held (auto-repeating).
    TSkinButton* upKey() const { return m_up; }
    TSkinButton* downKey() const { return m_down; }
    QScrollArea* area() const { return m_area; }
    void scrollBy(int rows);

signals:
    void clicked(const QVariant& value, const QString& caption);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void relayout();

    QScrollArea* m_area;
    QWidget* m_inner;
    TSkinButton* m_up;
    TSkinButton* m_down;
    QList<TSkinButton*> m_buttons;
    QSize m_size{93, 92};
    QColor m_back, m_font;
    int m_extraWidth = 0;
};

// The one-pixel field a keyboard-wedge card reader types into: it takes the focus back
// whenever it loses it to something that is no field of the form, and hands on each text
// that the reader ends with Enter.
class TCardCatcher : public QLineEdit
{
    Q_OBJECT
public:
    explicit TCardCatcher(QWidget* parent = nullptr);
    void setKeepFocus(bool on) { m_keep = on; }

signals:
    void cardEntered(const QString& text);

protected:
    void focusOutEvent(QFocusEvent* e) override;

private:
    bool m_keep = true;
};

// A scroll key that keeps scrolling while it is held down.
void repeatWhileHeld(QPushButton* key);

// The clock of a touch screen's status bar, called once a second: the time as the board
// shows it, or in practice mode "练习模式", shown and hidden by turns.
void showStationClock(QLabel* clock, const QDateTime& now, bool practice, bool& blink);

} // namespace frontdesk
