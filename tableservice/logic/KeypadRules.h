// The soft keypad's rules, which differ a little between the back office and the two front desks.
#pragma once
#include <QString>
#include <optional>

namespace tableservice {

// The programs' copies of the soft keypad differ only in these rules.
enum class KeypadVariant {
    BackOffice,    // the argument is a start text; numbered messages
    TableService,  // the argument is a maximum; the field starts empty
    Counter,       // no argument; a key replaces a fully selected text
};

inline constexpr int MsgKeypadEmpty = 1078;

// Why 确定 was refused: a message number of the back office, or a literal text.
struct KeypadRefusal
{
    int number = 0;
    QString text;
};

// Nothing when the entry is accepted. The table-service desk refuses an amount above its
// maximum (equal passes); a text that cannot be read as an amount passes as typed, the
// caller checks it. A maximum of "0" is a real maximum there: it admits only 0.
std::optional<KeypadRefusal> checkKeypadEntry(KeypadVariant variant, const QString& text,
                                              const QString& maximum);

inline bool keypadReplacesSelection(KeypadVariant variant)
{
    return variant == KeypadVariant::Counter;
}

} // namespace tableservice
