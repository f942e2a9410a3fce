// Numbered message texts from "language.ini", and the numbers that must be written back when missing.
#pragma once
#include "core/logic/ProgramKind.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace core {

// The message texts live in "language.ini" beside the program, section "china", one key
// per message number ("1064", "0011", "89001") and the event log's action names "100" to
// "111". The file is read on every call: the three programs of a workstation share it and
// an edit shows at once.
inline constexpr const char* kMessageSection = "china";
QString languageFilePath();     // "<program folder>/language.ini"

// The text of key `key` in section `section`. A key that the file lacks (or that holds its
// own name) is written back with itself as its text, so the file shows the numbers that
// still want a text, and the key itself is returned. The back office answers an empty
// section or key with "没有对应ID值"; the front desks' copies have no such test.
QString GetLanguageText(const QString& section, const QString& key,
                        ProgramKind program = ProgramKind::Corvane);
// A message of section "china" by number. Numbers are keys as written ("0011" is not "11").
QString GetLanguageText(const QString& number);
QString GetLanguageText(int number);

// A message text with its one "%s" placeholder filled by `arg` ("%%" is a percent sign).
// A text without a placeholder comes back unchanged; further placeholders stay as they are.
QString formatMessage(const QString& text, const QString& arg);

// "language.cs" beside the program: one section per screen (the screen's object name),
// key "caption" for the screen's own title and one key per named component. Opened and
// closed on every call; there is no cache.
class CaptionFile
{
public:
    CaptionFile();                             // "<program folder>/language.cs"
    explicit CaptionFile(QString path);

    QString path() const { return m_path; }

    // The key's value; a missing key (or one that holds its own name) is written back as
    // key = key and that name is the answer.
    QString read(const QString& section, const QString& key) const;
    // Writes the value only where the key is missing or empty.
    void writeDefault(const QString& section, const QString& key, const QString& value) const;
    void write(const QString& section, const QString& key, const QString& value) const;
    // Every key of the section with its value, in file order.
    QList<std::pair<QString, QString>> entries(const QString& section) const;

private:
    QString m_path;
};

// What a screen offers to the caption file, gathered by the screens layer from its widgets
// and written back after the file has been applied.
struct CaptionItem
{
    enum class Kind {
        Caption,         // labels, buttons, check boxes, group boxes, tab pages, menu items
        RadioGroup,      // one caption per item: name0, name1, ...
        DataRadioGroup,  // as RadioGroup, plus the stored value of item i under nameVi
    };
    QString name;
    Kind kind = Kind::Caption;
    QString caption;
    QStringList items;
    QStringList values;
};

// Applies section `section` of the caption file to a screen's title and items. In
// initialisation mode the present texts are written as defaults and kept (the title is
// then read back from the file); otherwise every text is read from the file, and a key
// the file lacks is written with its own name, which then becomes the text.
void applyCaptions(const CaptionFile& file, const QString& section, QString& formCaption,
                   QList<CaptionItem>& items, bool initMode);

} // namespace core
