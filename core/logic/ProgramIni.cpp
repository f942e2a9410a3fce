/*
 * Reads and fills switches in ini files of the program folder, with the key's own name standing in
 * for a missing value.
 */
#include "core/logic/ProgramIni.h"
#include "platform/logic/IniFile.h"
#include "platform/logic/ProgramFolder.h"

namespace core {

QString ReadIniValue(const QString& FileName, const QString& Section, const QString& Key)
{
    if (Section.isEmpty())
        return QStringLiteral("没有对应ID值");
    // The extension is added here; IniRead and IniWriteDefault use FileName as given.
    platform::IniFile ini(platform::programPath(FileName + QStringLiteral(".ini")));
    return ini.readString(Section, Key, Key);
}

QString IniRead(const QString& FileName, const QString& Section, const QString& Key)
{
    platform::IniFile ini(platform::programPath(FileName));
    const QString value = ini.readString(Section, Key, Key);
    // Key was also the default, so any other value must come from the file and is left untouched.
    if (value == Key)
        ini.writeString(Section, Key, Key);
    return value;
}

void IniWriteDefault(const QString& FileName, const QString& Section, const QString& Key,
                     const QString& Value)
{
    platform::IniFile ini(platform::programPath(FileName));
    if (ini.readString(Section, Key).isEmpty())
        ini.writeString(Section, Key, Value);
}

} // namespace core
