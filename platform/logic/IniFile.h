// Reading and writing the suite's ini files.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

namespace platform {

// One ini file as Windows programs wrote them: GBK text of "[section]" and "key=value"
// lines, names matched without case. Writing changes only the line concerned, keeps every
// other line byte for byte (comments, spacing, line ends) and saves at once. A file that
// starts with a UTF-8 byte-order mark was saved by an editor as UTF-8: it is read and
// written as UTF-8 and keeps its mark.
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
    // Several keys of one section in one save: all of them or, when a name is refused or
    // the file cannot be saved, none.
    bool writeStrings(const QString& section, const QList<std::pair<QString, QString>>& values);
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
    // A line keeps the bytes it was read with, its line end included, so that a write
    // gives back every line it did not change exactly as it was (bytes that are no GBK,
    // odd spacing, a mix of line ends).
    struct Line
    {
        enum Kind { Other, Section, Key };
        QByteArray bytes; // without the line end
        QByteArray eol;   // "\r\n", "\n" or empty (the last line of a file without one)
        Kind kind = Other;
        QString name;       // section or key name, trimmed
        int valueStart = 0; // for a key: the byte after the "="
    };
    struct Stamp
    {
        bool exists = false;
        qint64 dev = 0, ino = 0, size = 0, sec = 0, nsec = 0;
        bool operator==(const Stamp&) const = default;
    };

    Line parse(const QByteArray& bytes) const;
    Line makeLine(const QString& text) const;
    QString decode(const QByteArray& bytes) const;
    QByteArray encode(const QString& text) const;
    QString valueOf(const Line& line) const;
    static Stamp stampOf(const QString& path);
    void refresh() const;
    bool load() const;
    bool save();
    // Runs `change` on the file as it is on disk now, under the file's lock, and saves
    // when it reports a change.
    bool modify(const std::function<bool()>& change);
    // Sets one key in the lines read (inside modify); true when a line changed.
    bool setValue(const QString& section, const QString& key, const QString& value);
    // Puts new lines in at `pos`, with the file's line end.
    void insertLines(int pos, const QList<Line>& lines);
    // Indexes of header lines of the section, in order (a section may occur twice).
    QList<int> sectionHeaders(const QString& section) const;
    int sectionEnd(int header) const;
    int findKey(const QString& section, const QString& key) const;

    QString m_path;
    mutable QList<Line> m_lines;
    mutable QByteArray m_eol = "\r\n"; // for new lines: the file's first line end
    mutable bool m_utf8 = false;       // the file starts with a UTF-8 byte-order mark
    mutable bool m_loaded = false;
    mutable Stamp m_stamp;
    mutable QString m_error;
};

} // namespace platform
