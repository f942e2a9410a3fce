#include "platform/logic/IniFile.h"

#include "platform/logic/Gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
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

IniFile::Line IniFile::parse(const QString& text)
{
    Line line;
    line.text = text;
    const QString t = text.trimmed();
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
    const int eq = text.indexOf(QLatin1Char('='));
    if (eq > 0) {
        const QString name = text.left(eq).trimmed();
        if (!name.isEmpty()) {
            line.kind = Line::Key;
            line.name = name;
            line.valueStart = eq + 1;
        }
    }
    return line;
}

IniFile::Stamp IniFile::stampOf(const QString& path)
{
    Stamp s;
    struct stat st
    {
    };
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
    m_crlf = true; // a new file gets the line endings Windows gave it
    m_finalEol = true;
    m_loaded = true;
    m_stamp = stampOf(m_path);
    if (!m_stamp.exists)
        return true; // a missing file reads as a file without keys
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = f.errorString();
        return false;
    }
    const QString text = fromGbk(f.readAll());
    const int firstLf = text.indexOf(QLatin1Char('\n'));
    if (firstLf >= 0)
        m_crlf = firstLf > 0 && text.at(firstLf - 1) == QLatin1Char('\r');
    m_finalEol = text.isEmpty() || text.endsWith(QLatin1Char('\n'));
    QStringList parts = text.split(QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        parts.removeLast();
    if (text.isEmpty())
        parts.clear();
    m_lines.reserve(parts.size());
    for (QString& p : parts) {
        if (p.endsWith(QLatin1Char('\r')))
            p.chop(1);
        m_lines.append(parse(p));
    }
    return true;
}

void IniFile::refresh() const
{
    if (!m_loaded || stampOf(m_path) != m_stamp)
        load();
}

bool IniFile::save()
{
    const QString eol = m_crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString text;
    for (int i = 0; i < m_lines.size(); ++i) {
        text += m_lines.at(i).text;
        if (i + 1 < m_lines.size() || m_finalEol)
            text += eol;
    }
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly)) {
        m_error = f.errorString();
        return false;
    }
    f.write(toGbk(text));
    if (!f.commit()) {
        m_error = f.errorString();
        return false;
    }
    m_stamp = stampOf(m_path);
    return true;
}

bool IniFile::modify(const std::function<bool()>& change)
{
    m_error.clear();
    const QFileInfo fi(m_path);
    if (!QDir().mkpath(fi.absolutePath())) {
        m_error = QStringLiteral("cannot create the folder %1").arg(fi.absolutePath());
        return false;
    }
    QLockFile lock(m_path + QStringLiteral(".lock"));
    if (!lock.tryLock(5000)) {
        m_error = QStringLiteral("%1 is locked by another program").arg(m_path);
        return false;
    }
    if (!load())
        return false;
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
    const Line& l = m_lines.at(i);
    return l.text.mid(l.valueStart);
}

int IniFile::readInt(const QString& section, const QString& key, int def) const
{
    bool ok = false;
    const int v = readString(section, key).trimmed().toInt(&ok, 10);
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
    const QString s = section.trimmed();
    const QString k = key.trimmed();
    // A name that would read back as something else (another section, a comment, a key
    // cut at its "=") is refused rather than written wrong.
    if (s.isEmpty() || s.contains(QLatin1Char(']')) || hasLineBreak(s)) {
        m_error = QStringLiteral("invalid section name \"%1\"").arg(section);
        return false;
    }
    if (k.isEmpty() || k.contains(QLatin1Char('=')) || hasLineBreak(k) ||
        k.startsWith(QLatin1Char('[')) || k.startsWith(QLatin1Char(';')) ||
        k.startsWith(QLatin1Char('#'))) {
        m_error = QStringLiteral("invalid key name \"%1\"").arg(key);
        return false;
    }
    const QString v = oneLine(value);
    return modify([&] {
        const int at = findKey(s, k);
        if (at >= 0) {
            Line& l = m_lines[at];
            if (l.text.mid(l.valueStart) == v)
                return false;
            l.text = l.text.left(l.valueStart) + v;
            return true;
        }
        const Line line = parse(k + QLatin1Char('=') + v);
        const QList<int> headers = sectionHeaders(s);
        if (headers.isEmpty()) {
            m_lines.append(parse(QLatin1Char('[') + s + QLatin1Char(']')));
            m_lines.append(line);
            return true;
        }
        // After the section's last line with text, so the blank lines that part it from
        // the next section stay where they are.
        const int h = headers.first();
        int pos = h + 1;
        for (int i = h + 1; i < sectionEnd(h); ++i)
            if (!m_lines.at(i).text.trimmed().isEmpty())
                pos = i + 1;
        m_lines.insert(pos, line);
        return true;
    });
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
    if (!stampOf(m_path).exists)
        return true;
    return modify([&] {
        bool changed = false;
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
        for (auto it = headers.crbegin(); it != headers.crend(); ++it)
            m_lines.erase(m_lines.begin() + *it, m_lines.begin() + sectionEnd(*it));
        return !headers.isEmpty();
    });
}

} // namespace platform
