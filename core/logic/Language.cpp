/*
 * Looks up message wordings and screen captions in two ini files beside the program and fills in a
 * wording's placeholder. Both lookups pass the key as its own default, so a missing text comes
 * back as the key and is then written, which means that reading can change the file. The message
 * overloads narrow down from a number to a section and key. applyCaptions walks a screen's title
 * and items and seeds or reads each text through a CaptionFile, which holds nothing but its path
 * between calls.
 */
#include "core/logic/Language.h"

#include "platform/logic/IniFile.h"
#include "platform/logic/ProgramFolder.h"

namespace core {

QString languageFilePath()
{
    return platform::programPath(QStringLiteral("language.ini"));
}

QString GetLanguageText(const QString& section, const QString& key, ProgramKind program)
{
    // The number overloads leave `program` at its default, so they pass this test too. It stands
    // before the file is opened, so an empty section or key is not written back.
    if (program == ProgramKind::Corvane && (section.isEmpty() || key.isEmpty()))
        return QStringLiteral("没有对应ID值");
    platform::IniFile ini(languageFilePath());
    const QString value = ini.readString(section, key, key);
    // A text that is its own key marks a number still waiting for its wording. A folder
    // that cannot be written must not stop the message from showing, so the result of the
    // write is not looked at.
    if (value == key)
        ini.writeString(section, key, key);
    return value;
}

QString GetLanguageText(const QString& number)
{
    return GetLanguageText(QString::fromLatin1(kMessageSection), number);
}

QString GetLanguageText(int number)
{
    return GetLanguageText(QString::number(number));
}

// The text is walked once and `arg` is appended without being scanned, so percent signs inside
// `arg` stay as they are. For example "%s: 50%%" with "A" gives "A: 50%".
QString formatMessage(const QString& text, const QString& arg)
{
    QString out;
    out.reserve(text.size() + arg.size());
    bool filled = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The length test keeps the look at the next character inside the text; a single percent
        // sign at the very end is copied as it stands.
        if (c == QLatin1Char('%') && i + 1 < text.size()) {
            const QChar next = text.at(i + 1);
            if (next == QLatin1Char('%')) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
            if (next == QLatin1Char('s') && !filled) {
                out += arg;
                filled = true;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

CaptionFile::CaptionFile() : m_path(platform::programPath(QStringLiteral("language.cs"))) {}

CaptionFile::CaptionFile(QString path) : m_path(std::move(path)) {}

// The const covers only the path: a call may still write to the file.
QString CaptionFile::read(const QString& section, const QString& key) const
{
    platform::IniFile ini(m_path);
    const QString value = ini.readString(section, key, key);
    if (value == key)
        ini.writeString(section, key, key);
    return value;
}

void CaptionFile::writeDefault(const QString& section, const QString& key, const QString& value) const
{
    platform::IniFile ini(m_path);
    if (ini.readString(section, key).isEmpty())
        ini.writeString(section, key, value);
}

void CaptionFile::write(const QString& section, const QString& key, const QString& value) const
{
    platform::IniFile ini(m_path);
    ini.writeString(section, key, value);
}

QList<std::pair<QString, QString>> CaptionFile::entries(const QString& section) const
{
    platform::IniFile ini(m_path);
    QList<std::pair<QString, QString>> out;
    const QStringList keys = ini.keys(section);
    out.reserve(keys.size());
    // Nothing is written back here, unlike in read, so listing a section adds no keys to it.
    for (const QString& k : keys)
        out.append({k, ini.readString(section, k)});
    return out;
}

namespace {

// One text of the screen: seeded as a default in initialisation mode, else read.
void applyOne(const CaptionFile& file, const QString& section, const QString& key, QString& text,
              bool initMode)
{
    if (initMode)
        file.writeDefault(section, key, text);
    else
        text = file.read(section, key);
}

} // namespace

void applyCaptions(const CaptionFile& file, const QString& section, QString& formCaption,
                   QList<CaptionItem>& items, bool initMode)
{
    const QString captionKey = QStringLiteral("caption");
    // The title is read back in both modes, so a seeded screen shows what the file holds.
    if (initMode)
        file.writeDefault(section, captionKey, formCaption);
    formCaption = file.read(section, captionKey);

    for (CaptionItem& item : items) {
        // Without a name there is no key to store under, so the item keeps the texts it came with.
        if (item.name.isEmpty())
            continue;
        switch (item.kind) {
        case CaptionItem::Kind::Caption:
            applyOne(file, section, item.name, item.caption, initMode);
            break;
        case CaptionItem::Kind::RadioGroup:
        case CaptionItem::Kind::DataRadioGroup:
            // The keys carry the zero-based position: a group "rg" of three items uses rg0, rg1
            // and rg2. Reordering the items on a screen therefore pairs them with each other's
            // stored texts.
            for (qsizetype i = 0; i < item.items.size(); ++i)
                applyOne(file, section, item.name + QString::number(i), item.items[i], initMode);
            if (item.kind == CaptionItem::Kind::DataRadioGroup) {
                // One stored value per item, even where the group lists fewer values.
                while (item.values.size() < item.items.size())
                    item.values.append(QString());
                // The loop counts items, not values, which is safe only after the padding above.
                // With two items in "rg" it handles rgV0 and rgV1; values beyond the last item are
                // neither seeded nor read.
                for (qsizetype i = 0; i < item.items.size(); ++i)
                    applyOne(file, section, item.name + QLatin1Char('V') + QString::number(i),
                             item.values[i], initMode);
            }
            break;
        }
    }
}

} // namespace core
