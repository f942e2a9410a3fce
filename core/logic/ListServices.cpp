/*
 * Runs small queries on a table and column named by the caller, builds picture paths and extracts
 * the page from a web archive. SQL cannot bind table or column names, so they go through the Db's
 * name checks before they enter a statement, while values are bound as parameters. The archive
 * code uses no database: it splits the archive into parts, takes the first HTML one, undoes its
 * transfer encoding and only then its character set.
 */
#include "core/logic/ListServices.h"
#include "core/logic/Errors.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringDecoder>

namespace core {

QStringList pickListValues(Db& db, const QString& table, const QString& column)
{
    const QString t = db.checkedTable(table);
    const QString c = db.checkedColumn(t, column);
    QStringList out;
    // NULL is left out, but an empty string is a value like the others and can appear in the list.
    for (const Row& r : db.query(QStringLiteral("SELECT DISTINCT %1 AS v FROM %2 WHERE %1 IS NOT NULL ORDER BY 1").arg(c, t)))
        out.append(r.value(0).toString());
    return out;
}

int deleteRowsById(Db& db, const QString& table, const QVariant& id)
{
    const QString t = db.checkedTable(table);
    // Called for the check alone; the returned name is dropped because the statement spells ID
    // itself.
    db.checkedColumn(t, QStringLiteral("ID"));
    return db.exec(QStringLiteral("DELETE FROM %1 WHERE ID = :id").arg(t), {{QStringLiteral(":id"), id}});
}

bool ValueExists(Db& db, const QString& table, const QString& column, const QVariant& value)
{
    const QString t = db.checkedTable(table);
    const QString c = db.checkedColumn(t, column);
    // A found row yields 1, so a null scalar means that no row matched. A null `value` finds
    // nothing, since an SQL comparison with NULL is not true.
    return !db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :v").arg(t, c), {{QStringLiteral(":v"), value}}).isNull();
}

QString picturePath(const QString& folder, const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name == QLatin1String("..") || name == QLatin1String("."))
        throw UserError(QStringLiteral("图片名称“%1”无效").arg(name));
    // The extension is added whatever the name holds: "7" becomes "7.bmp", and "7.bmp" would
    // become "7.bmp.bmp".
    return QDir(folder).filePath(name + QStringLiteral(".bmp"));
}

namespace {

// Turns "=D6" into the single byte D6 and drops an "=" at a line end together with the line break.
// An "=" that fits neither case is copied as it stands, so damaged input still yields text.
QByteArray quotedPrintable(const QByteArray& in)
{
    QByteArray out;
    out.reserve(in.size());
    for (int i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        if (c != '=') {
            out.append(c);
            continue;
        }
        if (i + 1 < in.size() && (in.at(i + 1) == '\n' || in.at(i + 1) == '\r')) {
            // A soft line break.
            ++i;
            // A CR LF pair is one line break; skipping only the CR would leave the LF in the
            // middle of a joined line.
            if (in.at(i) == '\r' && i + 1 < in.size() && in.at(i + 1) == '\n')
                ++i;
            continue;
        }
        if (i + 2 < in.size()) {
            bool ok = false;
            const int v = in.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(v));
                i += 2;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

} // namespace

QString htmlOfWebArchive(const QByteArray& archive)
{
    // The outer boundary, then each part's headers up to the first empty line.
    static const QRegularExpression boundaryRe(QStringLiteral("boundary=\"?([^\"\\r\\n;]+)\"?"),
                                               QRegularExpression::CaseInsensitiveOption);
    // Latin-1 turns each byte into one character, so no byte can fail to convert. Only the first
    // 8192 bytes are searched; with no boundary there, the whole archive is treated as one part.
    const QString head = QString::fromLatin1(archive.left(8192));
    const QRegularExpressionMatch bm = boundaryRe.match(head);
    QList<QByteArray> parts;
    if (bm.hasMatch()) {
        const QByteArray sep = "--" + bm.captured(1).toLatin1();
        int from = archive.indexOf(sep);
        while (from >= 0) {
            from += sep.size();
            const int next = archive.indexOf(sep, from);
            // Whatever precedes the first separator is not kept, and the last part runs to the end
            // of the archive.
            parts.append(archive.mid(from, next < 0 ? -1 : next - from));
            from = next;
        }
    } else {
        parts.append(archive);
    }
    for (const QByteArray& part : parts) {
        int split = part.indexOf("\r\n\r\n");
        int skip = 4;
        const int lf = part.indexOf("\n\n");
        // The earlier of the two kinds of empty line ends the headers: with CR LF CR LF at 120 and
        // LF LF at 80, the split is 80 and 2 bytes are skipped. With neither, `split` is -1 and
        // the part is passed over.
        if (split < 0 || (lf >= 0 && lf < split)) {
            split = lf;
            skip = 2;
        }
        if (split < 0)
            continue;
        const QString headers = QString::fromLatin1(part.left(split));
        if (!headers.contains(QLatin1String("text/html"), Qt::CaseInsensitive))
            continue;
        QByteArray body = part.mid(split + skip);
        static const QRegularExpression encRe(QStringLiteral("Content-Transfer-Encoding:\\s*([A-Za-z0-9-]+)"),
                                              QRegularExpression::CaseInsensitiveOption);
        const QString enc = encRe.match(headers).captured(1).toLower();
        // This works on bytes and must come before the character set is decoded. Other encodings
        // leave the body as it is.
        if (enc == QLatin1String("base64"))
            body = QByteArray::fromBase64(body);
        else if (enc == QLatin1String("quoted-printable"))
            body = quotedPrintable(body);
        static const QRegularExpression csRe(QStringLiteral("charset=\"?([A-Za-z0-9_-]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
        // Only the part's headers are asked; a charset named inside the HTML itself is not looked
        // at.
        QString charset = csRe.match(headers).captured(1).toLower();
        if (charset.isEmpty() || charset == QLatin1String("gb2312"))
            charset = QStringLiteral("GBK");   // the pages were written on Chinese Windows
        QStringDecoder dec(charset.toLatin1().constData());
        // A character set that Qt does not know is read as UTF-8 instead of giving up the page.
        if (!dec.isValid())
            dec = QStringDecoder(QStringDecoder::Utf8);
        return dec(body);
    }
    return QString();
}

} // namespace core
