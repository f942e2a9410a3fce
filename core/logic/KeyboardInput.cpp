/*
 * Holds the text rules of the input box and the on-screen pads as plain functions without state:
 * each works from its arguments alone, and the screen keeps the text between calls.
 */
#include "core/logic/KeyboardInput.h"
#include "core/logic/Money.h"

namespace core {

void SplitBracketed(const QString& openMark, const QString& closeMark, QString& inside,
                    int& count, QString& text)
{
    const QString work = text.trimmed();
    QString outside;
    inside.clear();
    count = 0;
    // An empty mark would be found everywhere and never move the scan forward.
    if (openMark.isEmpty() || closeMark.isEmpty()) {
        text = work;
        return;
    }
    // Each turn copies the text before a pair to the rest and resumes after its close mark. Pairs
    // do not nest: a[b[c]d gives the part [b[c], the rest ad and a count of 1.
    qsizetype pos = 0;
    for (;;) {
        const qsizetype open = work.indexOf(openMark, pos);
        const qsizetype close =
            open < 0 ? -1 : work.indexOf(closeMark, open + openMark.size());
        if (close < 0) {
            outside += work.mid(pos);
            break;
        }
        outside += work.mid(pos, open - pos);
        const qsizetype end = close + closeMark.size();
        inside += work.mid(open, end - open);
        ++count;
        pos = end;
    }
    text = outside;
}

bool hasInputMaximum(const QString& maximum)
{
    // The comparison is by text, so only 0 itself means no maximum; 0.00 is read as a limit.
    const QString m = maximum.trimmed();
    return !m.isEmpty() && m != QLatin1String("0");
}

InputVerdict checkInputText(const QString& text, const QString& maximum)
{
    if (text.isEmpty())
        return InputVerdict::Empty;
    if (!hasInputMaximum(maximum))
        return InputVerdict::Accepted;
    // parse throws on a text that is not a number; the caller's guard shows it.
    const Money typed = Money::parse(text);
    const Money limit = Money::parse(maximum);
    return typed > limit ? InputVerdict::AboveMaximum : InputVerdict::Accepted;
}

QString typedKey(const QString& text, bool wholeTextSelected, bool replaceSelection,
                 const QString& key)
{
    // With 12 wholly selected, key 5 gives 5 on a replacing pad and 125 otherwise.
    if (wholeTextSelected && replaceSelection)
        return key;
    return text + key;
}

QString backspaced(const QString& text)
{
    return text.isEmpty() ? text : text.left(text.size() - 1);
}

} // namespace core
