/*
 * Judges one keypad entry and answers with a refusal or nothing; an empty text is refused for each
 * variant before the maximum is considered.
 */
#include "tableservice/logic/KeypadRules.h"
#include "core/logic/Money.h"

namespace tableservice {

std::optional<KeypadRefusal> checkKeypadEntry(KeypadVariant variant, const QString& text,
                                              const QString& maximum)
{
    if (text.isEmpty()) {
        if (variant == KeypadVariant::BackOffice)
            return KeypadRefusal{MsgKeypadEmpty, {}};
        return KeypadRefusal{0, QStringLiteral("请输入内容！")};
    }
    // A blank maximum sets no limit, while "5" lets 5 pass and refuses 5.5.
    if (variant != KeypadVariant::TableService || maximum.trimmed().isEmpty())
        return std::nullopt;
    core::Money typed;
    core::Money limit;
    // An unreadable maximum lets the entry pass too.
    if (!core::Money::tryParse(text, &typed) || !core::Money::tryParse(maximum, &limit))
        return std::nullopt;
    if (typed > limit)
        return KeypadRefusal{0, QStringLiteral("数量不对，不能大于 ") + maximum};
    return std::nullopt;
}

} // namespace tableservice
