/*
 * Holds an ini file as a list of raw lines, each classified once as a section header, a key or
 * something else, and answers reads by searching that list. Reads first compare the file's stamp
 * with the one taken at the last load and load again when it differs. Writes and erasures go
 * through one path: take the lock file, load afresh, edit the lines, then replace the file in one
 * step if anything changed. Line indexes hold only until the list is edited or loaded again.
 */
#include "platform/logic/IniFile.h"

#include "platform/logic/FileLock.h"
#include "platform/logic/Gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <sys/stat.h>
#include <utility>

namespace platform {

namespace {

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString oneLine(QString value)
{
    // The pair goes first, so that "a\r\nb" becomes "a b" with one space rather than two.
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}

bool hasLineBreak(const QString& s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

} // namespace

IniFile::IniFile(const QString& path) : m_path(path) {}

QString IniFile::decode(const QByteArray& bytes) const
{
    // Depends on m_utf8, so load must settle the encoding before it parses a line.
    return m_utf8 ? QString::fromUtf8(bytes) : fromGbk(bytes);
}

QByteArray IniFile::encode(const QString& text) const
{
    return m_utf8 ? text.toUtf8() : toGbk(text);
}

IniFile::Line IniFile::parse(const QByteArray& bytes) const
{
    Line line;
    line.bytes = bytes;
    const QString t = decode(bytes).trimmed();
    // A line that opens with "[" is never a key, even without its "]": "[a=b" is kept as plain
    // text. Text behind the "]" is ignored, so "[Net] x" names the section "Net".
    if (t.startsWith(QLatin1Char('['))) {
        const int close = t.indexOf(QLatin1Char(']'));
        if (close > 0) {
            line.kind = Line::Section;
            line.name = t.mid(1, close - 1).trimmed();
        }
        return line;
    }
    if (t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return line;
    // "=" is below every trail byte of GBK, so the first "=" byte is the first "=" of the
    // text, and the name and the value can each be cut from the bytes as they stand.
    const int eq = bytes.indexOf('=');
    // An "=" in the first place has no name before it, so such a line is no key. For "Port = 80"
    // the "=" is byte 5, the name is "Port" and valueStart is 6, which makes the value " 80" with
    // its space.
    if (eq > 0) {
        const QString name = decode(bytes.left(eq)).trimmed();
        if (!name.isEmpty()) {
            line.kind = Line::Key;
            line.name = name;
            line.valueStart = eq + 1;
        }
    }
    return line;
}

IniFile::Line IniFile::makeLine(const QString& text) const
{
    // Going through parse gives a new line the same kind, name and valueStart as one read from
    // disk. The offset counts encoded bytes, which differ from characters once a name holds
    // Chinese text.
    Line line = parse(encode(text));
    line.eol = m_eol;
    return line;
}

QString IniFile::valueOf(const Line& line) const
{
    return decode(line.bytes.mid(line.valueStart));
}

IniFile::Stamp IniFile::stampOf(const QString& path)
{
    Stamp s;
    struct stat st
    {
    };
    // Whenever stat fails, the stamp stays at its default, which load takes for a missing file.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return s;
    s.exists = true;
    s.dev = qint64(st.st_dev);
    s.ino = qint64(st.st_ino);
    s.size = qint64(st.st_size);
    s.sec = qint64(st.st_mtim.tv_sec);
    s.nsec = qint64(st.st_mtim.tv_nsec);
    return s;
}

bool IniFile::load() const
{
    m_lines.clear();
    m_eol = QByteArrayLiteral("\r\n"); // a new file gets the line ends Windows gave it
    m_utf8 = false;
    m_loaded = true;
    // Taken before the file is read: if another program saves in between, the stamp kept here is
    // the older one and the next refresh loads again. Taken afterwards, it could hide that save.
    m_stamp = stampOf(m_path);
    if (!m_stamp.exists)
        return true; // a missing file reads as a file without keys
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = f.errorString();
        return false;
    }
    QByteArray bytes = f.readAll();
    // An editor that saved the file as UTF-8 put this mark before the first section's
    // header, which would otherwise read as no header at all.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        // Set before the lines are parsed, since decode depends on it. The mark is cut off here
        // and put back by save.
        m_utf8 = true;
        bytes.remove(0, 3);
    }
    bool eolSeen = false;
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', from);
        const qsizetype end = lf < 0 ? bytes.size() : lf;
        // For "a=1\r\nb=2" the first "\n" is at 4 and follows a "\r", so the line is bytes 0 to 2
        // and the next starts at 5. No "\n" is left then, so "b=2" runs to the end and keeps an
        // empty eol. A "\r" without a "\n" behind it stays in the line's bytes.
        const bool cr = lf >= 0 && end > from && bytes.at(end - 1) == '\r';
        Line line = parse(bytes.mid(from, end - from - (cr ? 1 : 0)));
        if (lf >= 0) {
            line.eol = cr ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
            if (!eolSeen)
                m_eol = line.eol;
            eolSeen = true;
        }
        m_lines.append(line);
        from = end + 1;
    }
    return true;
}

void IniFile::refresh() const
{
    // Costs one stat per read while the file is unchanged.
    if (!m_loaded || stampOf(m_path) != m_stamp)
        load();
}

bool IniFile::save()
{
    QByteArray bytes;
    if (m_utf8)
        bytes = QByteArrayLiteral("\xEF\xBB\xBF");
    for (const Line& l : std::as_const(m_lines))
        bytes += l.bytes + l.eol;
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly)) {
        m_error = f.errorString();
        return false;
    }
    // The result needs no test here: after a failed write commit fails too. QSaveFile writes to a
    // temporary file and commit renames it into place, so a reader meets the old file or the new
    // one, not half of either.
    f.write(bytes);
    if (!f.commit()) {
        m_error = f.errorString();
        return false;
    }
    // Takes this object's own save as known, so the next read does not load it again.
    m_stamp = stampOf(m_path);
    return true;
}

void IniFile::insertLines(int pos, const QList<Line>& lines)
{
    if (lines.isEmpty())
        return;
    // Behind a last line without a line end: that line gets one, and the new last line
    // goes without, as the file was.
    if (pos == m_lines.size() && pos > 0 && m_lines.last().eol.isEmpty()) {
        m_lines.last().eol = m_eol;
        for (int i = 0; i < lines.size(); ++i) {
            Line l = lines.at(i);
            if (i + 1 == lines.size())
                l.eol.clear();
            m_lines.append(l);
        }
        return;
    }
    for (int i = 0; i < lines.size(); ++i)
        m_lines.insert(pos + i, lines.at(i));
}

bool IniFile::modify(const std::function<bool()>& change)
{
    m_error.clear();
    const QFileInfo fi(m_path);
    // The lock file lies in the same folder, so the folder must exist before the lock is tried.
    if (!QDir().mkpath(fi.absolutePath())) {
        m_error = QStringLiteral("cannot create the folder %1").arg(fi.absolutePath());
        return false;
    }
    FileLock lock(m_path + QStringLiteral(".lock"));
    // Blocks the calling thread for up to five seconds while another program holds the lock.
    if (!lock.tryLock(5000)) {
        m_error = lock.error() == FileLock::Error::Busy
                      ? QStringLiteral("%1 is locked by another program").arg(m_path)
                      : QStringLiteral("%1 cannot be written: %2").arg(m_path, lock.errorString());
        return false;
    }
    // Loaded under the lock and regardless of the stamp. Two programs that each set a different
    // key would otherwise start from the same old lines, and the second save would drop the first
    // one's key.
    if (!load())
        return false;
    // Nothing to change counts as success, and the file is not rewritten.
    if (!change())
        return true;
    return save();
}

QList<int> IniFile::sectionHeaders(const QString& section) const
{
    QList<int> out;
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines.at(i).kind == Line::Section && sameName(m_lines.at(i).name, section))
            out << i;
    return out;
}

// The index just past the section: the next header of whatever name, or the number of lines when
// the section is the last.
int IniFile::sectionEnd(int header) const
{
    int i = header + 1;
    while (i < m_lines.size() && m_lines.at(i).kind != Line::Section)
        ++i;
    return i;
}

int IniFile::findKey(const QString& section, const QString& key) const
{
    const QString k = key.trimmed();
    // When a section or a key occurs twice, the first match in file order wins, for reading and
    // for setValue alike.
    for (int h : sectionHeaders(section.trimmed())) {
        const int end = sectionEnd(h);
        for (int i = h + 1; i < end; ++i)
            if (m_lines.at(i).kind == Line::Key && sameName(m_lines.at(i).name, k))
                return i;
    }
    return -1;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    refresh();
    const int i = findKey(section, key);
    if (i < 0)
        return def;
    return valueOf(m_lines.at(i));
}

int IniFile::readInt(const QString& section, const QString& key, int def) const
{
    bool ok = false;
    const int v = readString(section, key).trimmed().toInt(&ok, 10);
    // Text such as "80x", or a number beyond the range of int, gives `def` just as a missing key
    // does.
    return ok ? v : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    const QString v = readString(section, key).trimmed();
    if (sameName(v, QLatin1String("true")) || v == QLatin1String("1"))
        return true;
    if (sameName(v, QLatin1String("false")) || v == QLatin1String("0"))
        return false;
    return def;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    return writeStrings(section, {{key, value}});
}

bool IniFile::writeStrings(const QString& section, const QList<std::pair<QString, QString>>& values)
{
    const QString s = section.trimmed();
    // A name that would read back as something else (another section, a comment, a key
    // cut at its "=") is refused rather than written wrong; then nothing is written.
    if (s.isEmpty() || s.contains(QLatin1Char(']')) || hasLineBreak(s)) {
        m_error = QStringLiteral("invalid section name \"%1\"").arg(section);
        return false;
    }
    // Every name is checked before modify runs, so a refused one leaves the file untouched even if
    // the names before it were good.
    for (const auto& [key, value] : values) {
        const QString k = key.trimmed();
        if (k.isEmpty() || k.contains(QLatin1Char('=')) || hasLineBreak(k) ||
            k.startsWith(QLatin1Char('[')) || k.startsWith(QLatin1Char(';')) ||
            k.startsWith(QLatin1Char('#'))) {
            m_error = QStringLiteral("invalid key name \"%1\"").arg(key);
            return false;
        }
    }
    return modify([&] {
        bool changed = false;
        for (const auto& [key, value] : values)
            changed = setValue(s, key.trimmed(), oneLine(value)) || changed;
        return changed;
    });
}

bool IniFile::setValue(const QString& s, const QString& k, const QString& v)
{
    const int at = findKey(s, k);
    if (at >= 0) {
        Line& l = m_lines[at];
        // An equal value reports no change, which spares a save when none of the keys differ.
        if (valueOf(l) == v)
            return false;
        // The name and the "=" stay as they were spelt, byte for byte.
        l.bytes = l.bytes.left(l.valueStart) + encode(v);
        return true;
    }
    const Line line = makeLine(k + QLatin1Char('=') + v);
    const QList<int> headers = sectionHeaders(s);
    if (headers.isEmpty()) {
        // The new section goes to the end of the file, its header and first key together.
        insertLines(int(m_lines.size()), {makeLine(QLatin1Char('[') + s + QLatin1Char(']')), line});
        return true;
    }
    // After the section's last line with text, so the blank lines that part it from the
    // next section stay where they are.
    const int h = headers.first();
    // Falls back to the line right after the header when the section holds only blank lines. For
    // "[A]", "x=1", "", "[B]" the loop ends with pos 2, so the new key lands between "x=1" and the
    // blank line. Comments count as text here.
    int pos = h + 1;
    for (int i = h + 1; i < sectionEnd(h); ++i)
        if (!decode(m_lines.at(i).bytes).trimmed().isEmpty())
            pos = i + 1;
    insertLines(pos, {line});
    return true;
}

bool IniFile::writeInt(const QString& section, const QString& key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

QStringList IniFile::sections() const
{
    refresh();
    QStringList out;
    for (const Line& l : std::as_const(m_lines))
        if (l.kind == Line::Section && !out.contains(l.name, Qt::CaseInsensitive))
            out << l.name;
    return out;
}

QStringList IniFile::keys(const QString& section) const
{
    refresh();
    QStringList out;
    for (int h : sectionHeaders(section.trimmed())) {
        const int end = sectionEnd(h);
        for (int i = h + 1; i < end; ++i)
            if (m_lines.at(i).kind == Line::Key &&
                !out.contains(m_lines.at(i).name, Qt::CaseInsensitive))
                out << m_lines.at(i).name;
    }
    return out;
}

bool IniFile::hasSection(const QString& section) const
{
    refresh();
    return !sectionHeaders(section.trimmed()).isEmpty();
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    refresh();
    return findKey(section, key) >= 0;
}

bool IniFile::eraseKey(const QString& section, const QString& key)
{
    // Returns before modify, which would create the folder and take a lock for a file that does
    // not exist.
    if (!stampOf(m_path).exists)
        return true;
    return modify([&] {
        bool changed = false;
        // Removes every occurrence, in repeated sections too; erasing just the first would let a
        // later duplicate become the value read. Each removal shifts the lines behind it, so the
        // search starts afresh.
        for (int i = findKey(section, key); i >= 0; i = findKey(section, key)) {
            m_lines.removeAt(i);
            changed = true;
        }
        return changed;
    });
}

bool IniFile::eraseSection(const QString& section)
{
    if (!stampOf(m_path).exists)
        return true;
    return modify([&] {
        const QList<int> headers = sectionHeaders(section.trimmed());
        // From the last header to the first, so the indexes still to be used stay right: with
        // headers at 0 and 5, erasing from 5 does not move 0. Comments and blank lines up to the
        // next header go with the section.
        for (auto it = headers.crbegin(); it != headers.crend(); ++it)
            m_lines.erase(m_lines.begin() + *it, m_lines.begin() + sectionEnd(*it));
        return !headers.isEmpty();
    });
}

} // namespace platform
