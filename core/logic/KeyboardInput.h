// The rules of the input box and the on-screen pads: bracketed notes, maxima, typed keys.
#pragma once
#include <QString>

namespace core {

// Splits `text` into the parts enclosed by the marks and the rest. The text is trimmed
// first; each part runs from an open mark to the first close mark after it, marks
// included. On return `text` holds the rest, `inside` the enclosed parts joined in order
// and `count` their number. An open mark without a close mark after it stays in the rest.
// (Marks [ and ]: 鱼[少辣][加葱]汤 gives 鱼汤, [少辣][加葱] and 2.)
void SplitBracketed(const QString& openMark, const QString& closeMark, QString& inside,
                    int& count, QString& text);

// The input box's check of a typed value against its maximum.
enum class InputVerdict { Accepted, Empty, AboveMaximum };

// "0" and an empty text are how callers say "no maximum".
bool hasInputMaximum(const QString& maximum);

// Both texts are read as amounts of four decimals, so 10.0001 is above 10. With a maximum
// set, a text that is not a number throws UserError (the box stays open); without one any
// non-empty text is accepted as typed.
InputVerdict checkInputText(const QString& text, const QString& maximum);

// The text after a key of an on-screen pad: the key's text appended, or replacing the text
// when the whole of it is selected and the pad replaces selections.
QString typedKey(const QString& text, bool wholeTextSelected, bool replaceSelection,
                 const QString& key);
// The text after the backspace key: the last character removed (empty stays empty).
QString backspaced(const QString& text);

// Message numbers of the input box.
inline constexpr int MsgInputEmpty = 1076;
inline constexpr int MsgInputAboveMaximum = 1081;

} // namespace core
