#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

// One ini file as Windows programs wrote them: GBK text of "[section]" and "key=value"
// lines, names matched without case. Writing changes only the line concerned and keeps
// every other line, comment and the file's order and line endings, and saves at once.
//
// The programs of one workstation share these files ("PosSet" has a section per program,
// "errorlog.ini" is written by all three), so reads follow the file when another process
// has saved it, and each write re-reads the file under a lock before changing it: a write
// never brings back what another program's write replaced.
class IniFile
{
public:
    explicit IniFile(const QString& path);

    QString path() const { return m_path; }

    // The value as it stands after the "=", spaces included; `def` when the section or
    // the key is missing or the file does not exist.
    QString readString(const QString& section, const QString& key,
                       const QString& def = QString()) const;
    // A decimal integer (spaces around it ignored); `def` when missing or not a number.
    int readInt(const QString& section, const QString& key, int def = 0) const;
    // The texts "true" and "false" (any case; "1" and "0" too); `def` otherwise.
    bool readBool(const QString& section, const QString& key, bool def = false) const;

    // Each returns false, with errorString() set, when the name cannot be written or the
    // file cannot be saved. A missing file (and its folder) is created. Line breaks in a
    // value become spaces: one value is one line, so a value cannot add keys of its own.
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInt(const QString& section, const QString& key, int value);
    bool writeBool(const QString& section, const QString& key, bool value);

    // Names as spelt in the file, in file order; a name that occurs twice is given once.
    QStringList sections() const;
    QStringList keys(const QString& section) const;
    bool hasSection(const QString& section) const;
    bool hasKey(const QString& section, const QString& key) const;

    // Removing what is not there succeeds and leaves the file as it is.
    bool eraseKey(const QString& section, const QString& key);
    bool eraseSection(const QString& section);

    QString errorString() const { return m_error; }

private:
    struct Line
    {
        enum Kind { Other, Section, Key };
        QString text;
        Kind kind = Other;
        QString name;       // section or key name, trimmed
        int valueStart = 0; // for a key: index after the "="
    };
    struct Stamp
    {
        bool exists = false;
        qint64 dev = 0, ino = 0, size = 0, sec = 0, nsec = 0;
        bool operator==(const Stamp&) const = default;
    };

    static Line parse(const QString& text);
    static Stamp stampOf(const QString& path);
    void refresh() const;
    bool load() const;
    bool save();
    // Runs `change` on the file as it is on disk now, under the file's lock, and saves
    // when it reports a change.
    bool modify(const std::function<bool()>& change);
    // Indexes of header lines of the section, in order (a section may occur twice).
    QList<int> sectionHeaders(const QString& section) const;
    int sectionEnd(int header) const;
    int findKey(const QString& section, const QString& key) const;

    QString m_path;
    mutable QList<Line> m_lines;
    mutable bool m_crlf = true;
    mutable bool m_finalEol = true;
    mutable bool m_loaded = false;
    mutable Stamp m_stamp;
    mutable QString m_error;
};

} // namespace platform
