/*
 * Turns a grid's titles, rows and footer into a file of one of five kinds, chosen by
 * writeGridExport. Text, CSV, HTML and RTF are built whole in memory and saved through writeBytes,
 * while the workbook is written by libxlsxwriter to a temporary file that is then renamed. Cell
 * texts come from cellText in all five, but the workbook stores quantities and money as numbers
 * where it can. The path is used as given, so a caller who wants the right extension runs
 * exportFileName first.
 */
#include "core/logic/GridExport.h"
#include "core/logic/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>
#include <xlsxwriter.h>

namespace core {

namespace {

// A Check column exports as 1 or 0 and as empty text for null, so a stored 5 gives 1. Other
// formats get the text formatCell makes.
QString cellText(const QVariant& v, ColumnFormat f)
{
    if (f == ColumnFormat::Check)
        return v.isNull() ? QString() : QString::number(v.toInt() != 0 ? 1 : 0);
    return formatCell(v, f);
}

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: say "hi" becomes "say ""hi""". Without this the field would be split or end early.
QString csvField(const QString& s)
{
    if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n'))
        || s.contains(QLatin1Char('\r'))) {
        QString q = s;
        q.replace(QLatin1String("\""), QLatin1String("\"\""));
        return QLatin1Char('"') + q + QLatin1Char('"');
    }
    return s;
}

// A tab or line break inside a cell would split it in a tab-separated file.
QString textField(const QString& s)
{
    // Characters are replaced one by one, so a CR LF pair leaves two spaces.
    QString t = s;
    t.replace(QLatin1Char('\t'), QLatin1Char(' '));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t;
}

// The result is pure ASCII, which lets rtf() end with toLatin1 without losing a character. Control
// characters other than the line feed are dropped, so CR LF gives a single \line.
QString rtfText(const QString& s)
{
    QString out;
    for (const QChar ch : s) {
        const ushort u = ch.unicode();
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('{') || ch == QLatin1Char('}')) {
            out += QLatin1Char('\\');
            out += ch;
        } else if (ch == QLatin1Char('\n')) {
            out += QLatin1String("\\line ");
        } else if (u < 0x80) {
            if (u >= 0x20)
                out += ch;
        } else {
            // RTF takes the code as a signed 16-bit number: U+FFE5 is 65509 and is written as -27.
            // The question mark is what a reader without Unicode support shows instead. A
            // character beyond 16 bits comes out as two such codes, one for each surrogate.
            out += QStringLiteral("\\u%1?").arg(qint16(u));
        }
    }
    return out;
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and puts it in place at commit. The tests run in order,
    // so a failed open or a short write never reaches commit and the old file stays.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw UserError(QStringLiteral("无法写入文件 %1").arg(QDir::toNativeSeparators(path)));
}

// The column list sets the width of each line: values beyond it are dropped, and missing ones are
// read as null.
QByteArray delimited(const GridExportData& d, bool csv)
{
    auto field = [csv](const QString& s) { return csv ? csvField(s) : textField(s); };
    const QString sep = csv ? QStringLiteral(",") : QStringLiteral("\t");
    QString out;
    QStringList cells;
    for (const auto& c : d.columns)
        cells.append(field(c.title));
    out += cells.join(sep) + QStringLiteral("\r\n");
    for (const QVariantList& r : d.rows) {
        cells.clear();
        for (int c = 0; c < d.columns.size(); ++c)
            cells.append(field(cellText(r.value(c), d.columns[c].format)));
        out += cells.join(sep) + QStringLiteral("\r\n");
    }
    // Footer texts are already formatted, so they skip cellText and are only quoted or cleaned.
    if (!d.footer.isEmpty()) {
        cells.clear();
        for (int c = 0; c < d.columns.size(); ++c)
            cells.append(field(d.footer.value(c)));
        out += cells.join(sep) + QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

QByteArray html(const GridExportData& d)
{
    QString out = QStringLiteral(
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n</head>\n<body>\n"
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n<thead>\n<tr>");
    for (const auto& c : d.columns)
        out += QStringLiteral("<th>") + c.title.toHtmlEscaped() + QStringLiteral("</th>");
    out += QStringLiteral("</tr>\n</thead>\n<tbody>\n");
    // Text is escaped here, so callers pass it raw; otherwise a < or & in a cell would be read as
    // markup. Alignment follows the column's format, for the footer as well.
    auto cell = [](const QString& text, ColumnFormat f) {
        const QString align = isNumberFormat(f) ? QStringLiteral(" align=\"right\"") : QString();
        return QStringLiteral("<td%1>%2</td>").arg(align, text.toHtmlEscaped());
    };
    for (const QVariantList& r : d.rows) {
        out += QStringLiteral("<tr>");
        for (int c = 0; c < d.columns.size(); ++c)
            out += cell(cellText(r.value(c), d.columns[c].format), d.columns[c].format);
        out += QStringLiteral("</tr>\n");
    }
    out += QStringLiteral("</tbody>\n");
    if (!d.footer.isEmpty()) {
        out += QStringLiteral("<tfoot>\n<tr>");
        for (int c = 0; c < d.columns.size(); ++c)
            out += cell(d.footer.value(c), d.columns[c].format);
        out += QStringLiteral("</tr>\n</tfoot>\n");
    }
    out += QStringLiteral("</table>\n</body>\n</html>\n");
    return out.toUtf8();
}

QByteArray rtf(const GridExportData& d)
{
    constexpr int kCellWidth = 1800;   // twips
    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\\f0\\fs20\n");
    // Each row carries its own definition, which has to come before its cells, with one \cellx for
    // each \cell. Bold marks the titles and the footer.
    auto row = [&](const QStringList& cells, bool bold) {
        out += QStringLiteral("\\trowd\\trgaph60");
        // \cellx gives the cell's right edge measured from the start of the row, not its width, so
        // the third column gets 5400.
        for (int c = 0; c < d.columns.size(); ++c)
            out += QStringLiteral("\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx%1")
                       .arg((c + 1) * kCellWidth);
        out += QLatin1Char('\n');
        for (int c = 0; c < d.columns.size(); ++c) {
            const bool right = isNumberFormat(d.columns[c].format);
            // All four values go in by one arg call, which replaces in a single pass. With chained
            // calls a %4 inside the cell text would be taken for a place marker.
            out += QStringLiteral("\\pard\\intbl%1%2 %3%4\\cell\n")
                       .arg(right ? QStringLiteral("\\qr") : QStringLiteral("\\ql"),
                            bold ? QStringLiteral("\\b") : QString(), rtfText(cells.value(c)),
                            bold ? QStringLiteral("\\b0") : QString());
        }
        out += QStringLiteral("\\row\n");
    };
    QStringList cells;
    for (const auto& c : d.columns)
        cells.append(c.title);
    row(cells, true);
    for (const QVariantList& r : d.rows) {
        cells.clear();
        for (int c = 0; c < d.columns.size(); ++c)
            cells.append(cellText(r.value(c), d.columns[c].format));
        row(cells, false);
    }
    if (!d.footer.isEmpty())
        row(d.footer, true);
    out += QStringLiteral("\\pard\n}\n");
    return out.toLatin1();
}

// Answers whether a cell can be stored as a number; on false *out is untouched and the caller
// writes text. Only Quantity and Money columns qualify, so amounts in Chinese capitals stay text.
// A value that is not a Money is parsed from its text first and read as a double only if that
// fails.
bool numberValue(const QVariant& v, ColumnFormat f, double* out)
{
    if (v.isNull() || !(f == ColumnFormat::Quantity || f == ColumnFormat::Money))
        return false;
    Money m;
    if (v.metaType() == QMetaType::fromType<Money>())
        m = v.value<Money>();
    else if (!Money::tryParse(v.toString(), &m)) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok)
            return false;
        m = Money::fromDouble(d);
    }
    *out = m.toDouble();
    return true;
}

// The workbook's writes each answer a code; the first failure stops the export with the
// cell it happened at, so a text the format cannot hold is never dropped while the export
// says it succeeded.
class WorkbookCheck
{
public:
    explicit WorkbookCheck(QString path) : m_path(std::move(path)) {}
    void operator()(lxw_error err, lxw_row_t row, lxw_col_t col)
    {
        if (err == LXW_NO_ERROR)
            return;
        QString why = QString::fromUtf8(lxw_strerror(err));
        if (err == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
            why = QStringLiteral("单元格内容超过 Excel 允许的 32767 个字符");
        // The library counts from 0 and the message from 1: the first data row's third column is
        // reported as row 2, column 3. The closing words about the unchanged file hold because
        // checks run only while the temporary file is being built.
        throw UserError(QStringLiteral("导出 Excel 失败（第 %1 行第 %2 列）：%3\n文件 %4 没有改动。")
                            .arg(row + 1)
                            .arg(col + 1)
                            .arg(why, QDir::toNativeSeparators(m_path)));
    }

private:
    QString m_path;
};

void xlsx(const QString& path, const GridExportData& d)
{
    const QFileInfo target(path);
    // libxlsxwriter writes the whole file at close; it goes to a temporary name beside the
    // chosen one and takes its place in one step only when complete, so a failed export
    // leaves the old file as it was.
    QTemporaryFile tmp(target.absolutePath() + QStringLiteral("/.export-XXXXXX.xlsx"));
    if (!tmp.open())
        throw UserError(QStringLiteral("无法写入文件 %1").arg(QDir::toNativeSeparators(path)));
    // From here on the file is removed or renamed by hand; with automatic removal left on, the
    // object could delete it by its old name.
    tmp.setAutoRemove(false);
    const QString tmpPath = tmp.fileName();
    const QByteArray tmpName = QFile::encodeName(tmpPath);
    // Opening served to reserve a unique name; the library opens the file again by that name.
    tmp.close();

    lxw_workbook* wb = workbook_new(tmpName.constData());
    if (!wb) {
        QFile::remove(tmpPath);
        throw UserError(QStringLiteral("无法写入文件 %1").arg(QDir::toNativeSeparators(path)));
    }
    WorkbookCheck check(path);
    try {
        lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
        lxw_format* head = workbook_add_format(wb);
        lxw_format* money = workbook_add_format(wb);
        lxw_format* moneyBold = workbook_add_format(wb);
        // There is no cell to blame here, so the message names the first one.
        if (!ws || !head || !money || !moneyBold)
            check(LXW_ERROR_MEMORY_MALLOC_FAILED, 0, 0);
        format_set_bold(head);
        // The currency sign is in quotes inside the format so that it is shown literally, with two
        // decimals after it.
        format_set_num_format(money, "\"\xEF\xBF\xA5\"0.00");
        format_set_num_format(moneyBold, "\"\xEF\xBF\xA5\"0.00");
        format_set_bold(moneyBold);

        for (int c = 0; c < d.columns.size(); ++c) {
            check(worksheet_write_string(ws, 0, lxw_col_t(c), d.columns[c].title.toUtf8().constData(), head), 0,
                  lxw_col_t(c));
            check(worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), 14, nullptr), 0, lxw_col_t(c));
        }
        // Row 0 holds the titles.
        lxw_row_t row = 1;
        for (const QVariantList& r : d.rows) {
            for (int c = 0; c < d.columns.size(); ++c) {
                const ColumnFormat f = d.columns[c].format;
                const QVariant v = r.value(c);
                double n = 0;
                // Stored as a number, the cell can still be summed in the spreadsheet. A Quantity
                // gets no format of its own, and an empty text writes no cell at all.
                if (numberValue(v, f, &n)) {
                    check(worksheet_write_number(ws, row, lxw_col_t(c), n, f == ColumnFormat::Money ? money : nullptr),
                          row, lxw_col_t(c));
                } else {
                    const QString text = cellText(v, f);
                    if (!text.isEmpty())
                        check(worksheet_write_string(ws, row, lxw_col_t(c), text.toUtf8().constData(), nullptr), row,
                              lxw_col_t(c));
                }
            }
            ++row;
        }
        if (!d.footer.isEmpty()) {
            for (int c = 0; c < d.columns.size(); ++c) {
                const QString text = d.footer.value(c);
                if (text.isEmpty())
                    continue;
                Money m;
                const ColumnFormat f = d.columns[c].format;
                // The footer arrives as text, so the currency sign is taken off before parsing:
                // ￥12.50 is stored as 12.5 in the bold money format. Text that does not parse,
                // such as a label, stays a string.
                if ((f == ColumnFormat::Quantity || f == ColumnFormat::Money)
                    && Money::tryParse(QString(text).remove(QStringLiteral("￥")), &m))
                    check(worksheet_write_number(ws, row, lxw_col_t(c), m.toDouble(),
                                                 f == ColumnFormat::Money ? moneyBold : head),
                          row, lxw_col_t(c));
                else
                    check(worksheet_write_string(ws, row, lxw_col_t(c), text.toUtf8().constData(), head), row,
                          lxw_col_t(c));
            }
        }
    } catch (...) {
        // Closing frees the workbook but also writes the file, so the removal has to follow it.
        workbook_close(wb);
        QFile::remove(tmpPath);
        throw;
    }
    // Most of the writing happens here, so a full disk shows up in this code. The call stands
    // outside the try because the catch would close the freed workbook a second time.
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR) {
        QFile::remove(tmpPath);
        throw UserError(QStringLiteral("无法写入文件 %1：%2")
                            .arg(QDir::toNativeSeparators(path), QString::fromUtf8(lxw_strerror(err))));
    }
    // The file keeps the permissions an ordinary save would give it, not the temporary
    // file's private ones.
    QFile::setPermissions(tmpPath, target.exists() ? target.permissions()
                                                   : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                         | QFile::ReadOther);
    // One rename replaces the old file, which stays whole until then.
    std::error_code ec;
    // This rename replaces an existing target, which QFile::rename refuses to do. The error-code
    // form does not throw for a failed rename, so the temporary file can be removed before the
    // UserError.
    std::filesystem::rename(tmpName.toStdString(), QFile::encodeName(target.absoluteFilePath()).toStdString(), ec);
    if (ec) {
        QFile::remove(tmpPath);
        throw UserError(QStringLiteral("无法写入文件 %1").arg(QDir::toNativeSeparators(path)));
    }
}

} // namespace

QString exportExtension(int kind)
{
    switch (kind) {
    case int(ExportKind::Text):
        return QStringLiteral("txt");
    case int(ExportKind::Csv):
        return QStringLiteral("csv");
    case int(ExportKind::Html):
        return QStringLiteral("htm");
    case int(ExportKind::Rtf):
        return QStringLiteral("rtf");
    case int(ExportKind::Excel):
        return QStringLiteral("xlsx");
    default:
        return QString();
    }
}

QString exportFileName(const QString& chosen, int kind)
{
    const QString ext = exportExtension(kind);
    // An unknown kind leaves the name as it is; writeGridExport then refuses it.
    if (ext.isEmpty() || chosen.isEmpty())
        return chosen;
    if (chosen.endsWith(QLatin1Char('.') + ext, Qt::CaseInsensitive))
        return chosen;
    // A name chosen as ".xls" gets the workbook's own extension, so that the spreadsheet
    // program does not refuse a workbook behind an old extension.
    if (kind == int(ExportKind::Excel) && chosen.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        return chosen + QLatin1Char('x');
    // Another extension is kept and added to: report.txt exported as CSV becomes report.txt.csv.
    return chosen + QLatin1Char('.') + ext;
}

// The four in-memory kinds are complete before the file is opened, and an unknown kind throws
// before the path is touched.
void writeGridExport(const QString& path, int kind, const GridExportData& data)
{
    switch (kind) {
    case int(ExportKind::Text):
        writeBytes(path, delimited(data, false));
        return;
    case int(ExportKind::Csv):
        writeBytes(path, delimited(data, true));
        return;
    case int(ExportKind::Html):
        writeBytes(path, html(data));
        return;
    case int(ExportKind::Rtf):
        writeBytes(path, rtf(data));
        return;
    case int(ExportKind::Excel):
        xlsx(path, data);
        return;
    default:
        throw UserError(QStringLiteral("未知的导出类型 %1").arg(kind));
    }
}

} // namespace core
