// The ini files of the program folder as the shared routines object reads and fills them.
#pragma once
#include <QString>

namespace core {

// Key of Section of "<program folder>/<FileName>.ini"; the key's own name when missing, so a
// missing switch never reads "true". An empty section gives "没有对应ID值" and opens no file.
QString ReadIniValue(const QString& FileName, const QString& Section, const QString& Key);
// The same on a full file name; a missing key (or one holding its own name) is written back
// as Key = Key, so the file shows which switches exist.
QString IniRead(const QString& FileName, const QString& Section, const QString& Key);
// Writes Key = Value only when the key is missing or empty.
void IniWriteDefault(const QString& FileName, const QString& Section, const QString& Key,
                     const QString& Value);

} // namespace core
