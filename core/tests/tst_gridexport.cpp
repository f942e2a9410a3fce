/*
 * Checks the export of a grid to text, CSV, HTML, RTF and an Excel workbook. Most tests fill a
 * small grid, queue the answer of the file dialog, call ExportGrid with a kind from 1 to 5 and
 * read the written file back. The workbook is a zip archive, so zipMember unpacks single parts of
 * it without the code under test. Other cases cover the file name rules, a cancelled dialog, an
 * unwritable folder and a refused export that must leave the old file whole.
 */
#include "core/logic/GridExport.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GridServices.h"
#include "testsupport/ScreenEnvironment.h"

#include <QTemporaryDir>
#include <QtTest>
#include <zlib.h>

using namespace core;

namespace {

// One member of a zip archive, inflated; empty when the archive lacks it.
QByteArray zipMember(const QByteArray& zip, const QString& name)
{
    const QByteArray wanted = name.toUtf8();
    // The closing record of a zip stands at its end, so the search runs backwards. The length 4 is
    // given because the signature holds control bytes.
    const int eocd = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (eocd < 0)
        return {};
    // Zip numbers are little-endian. The uchar casts keep bytes above 127 from turning negative
    // before they are joined.
    auto u16 = [&](int at) { return quint16(uchar(zip[at]) | uchar(zip[at + 1]) << 8); };
    auto u32 = [&](int at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    // The closing record gives the number of entries and where the central directory starts; the
    // loop walks that directory.
    const int entries = u16(eocd + 10);
    int at = int(u32(eocd + 16));
    for (int i = 0; i < entries; ++i) {
        const int method = u16(at + 10);
        const quint32 csize = u32(at + 20), usize = u32(at + 24);
        const int nlen = u16(at + 28), xlen = u16(at + 30), clen = u16(at + 32);
        const quint32 local = u32(at + 42);
        const QByteArray n = zip.mid(at + 46, nlen);
        // Moves on to the next entry before the name is compared, so the continue below cannot get
        // stuck on the same one. All fields of this entry have been read by now.
        at += 46 + nlen + xlen + clen;
        if (n != wanted)
            continue;
        // The local header has its own name and extra lengths, and the extra part may differ from
        // the directory's, so both are read again here. With the header at 0, a name of 10 bytes
        // and no extra part, the data starts at 40.
        const int data = int(local) + 30 + u16(int(local) + 26) + u16(int(local) + 28);
        const QByteArray raw = zip.mid(data, int(csize));
        // Method 0 is stored without compression; anything else is taken as deflate.
        if (method == 0)
            return raw;
        QByteArray out(int(usize), '\0');
        z_stream s{};
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
        s.avail_in = uInt(raw.size());
        s.next_out = reinterpret_cast<Bytef*>(out.data());
        s.avail_out = uInt(out.size());
        // Negative window bits mean raw deflate data, since zip members carry no zlib header.
        inflateInit2(&s, -MAX_WBITS);
        const int rc = inflate(&s, Z_FINISH);
        inflateEnd(&s);
        // The buffer has the size named in the directory, so one call must reach the end of the
        // stream. Anything else counts as a missing member.
        return rc == Z_STREAM_END ? out : QByteArray();
    }
    return {};
}

// A file that cannot be opened gives empty bytes, which the content checks then fail on.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Two dishes with money, a quantity and a text with a comma and a quote.
void fillGrid(DataGrid& grid)
{
    // The totals are texts with different numbers of decimals, 25.5000 and 8.8, and must come out
    // as money that sums to 34.30. The second remark is null and must leave an empty field.
    grid.setRows({"C_Name", "Amount", "Total", "Remark"},
                 {{QStringLiteral("宫保鸡丁"), 2, QStringLiteral("25.5000"), QStringLiteral("少辣, \"微甜\"")},
                  {QStringLiteral("青菜"), 1.5, QStringLiteral("8.8"), QVariant()}});
    // columnStates returns a list that is changed here and handed back as a whole; changing the
    // list alone does nothing to the grid.
    QList<GridColumnState> s = grid.columnStates();
    s[0].title = QStringLiteral("菜名");
    s[0].footer = FooterKind::Label;
    s[1].title = QStringLiteral("数量");
    s[1].format = ColumnFormat::Quantity;
    s[2].title = QStringLiteral("金额");
    s[2].format = ColumnFormat::Money;
    s[2].footer = FooterKind::Sum;
    s[3].title = QStringLiteral("备注");
    grid.setColumnStates(s);
}

} // namespace

class TstGridExport : public QObject
{
    Q_OBJECT
private slots:
    void fileNames_data();
    void fileNames();
    void exportsEveryKind_data();
    void exportsEveryKind();
    void excelWorkbook();
    void cancelledOrUnknownWritesNothing();
    void excelRefusalKeepsTheOldFile();
    void hiddenColumnsStayOut();
};

void TstGridExport::fileNames_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("excel appended") << "/tmp/file1" << 5 << "/tmp/file1.xlsx";
    QTest::newRow("excel kept, any case") << "/tmp/A.XLSX" << 5 << "/tmp/A.XLSX";
    // The old ending is completed, not replaced: an x is added and the user's capitals stay.
    QTest::newRow("old excel name") << "/tmp/a.XLS" << 5 << "/tmp/a.XLSx";
    QTest::newRow("text") << "/tmp/a" << 1 << "/tmp/a.txt";
    QTest::newRow("csv kept") << "/tmp/a.Csv" << 2 << "/tmp/a.Csv";
    // The name ends in the letters csv but has no dot before them, so the extension is still
    // added.
    QTest::newRow("ending letters are no extension") << "/tmp/acsv" << 2 << "/tmp/acsv.csv";
    QTest::newRow("html") << "/tmp/a" << 3 << "/tmp/a.htm";
    QTest::newRow("rtf") << "/tmp/a.doc" << 4 << "/tmp/a.doc.rtf";
}

void TstGridExport::fileNames()
{
    QFETCH(QString, chosen);
    QFETCH(int, kind);
    QFETCH(QString, expected);
    QCOMPARE(exportFileName(chosen, kind), expected);
}

void TstGridExport::exportsEveryKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QStringList>("expected");
    // Fields are split by tabs and lines end in CR LF. Quotes and commas need no treatment here,
    // and the footer is written as the last line.
    QTest::newRow("text") << 1 << "txt"
                          << QStringList{"菜名\t数量\t金额\t备注\r\n", "宫保鸡丁\t2\t￥25.50\t少辣, \"微甜\"\r\n",
                                         "青菜\t1.5\t￥8.80\t\r\n", "合计\t\t￥34.30\t\r\n"};
    // A field with a comma or a quote is wrapped in quotes, and quotes inside it are doubled. The
    // parts join to the whole file, as CSV is compared in full.
    QTest::newRow("csv") << 2 << "csv"
                         << QStringList{"菜名,数量,金额,备注\r\n宫保鸡丁,2,￥25.50,\"少辣, \"\"微甜\"\"\"\r\n"
                                        "青菜,1.5,￥8.80,\r\n合计,,￥34.30,\r\n"};
    QTest::newRow("html") << 3 << "htm"
                          << QStringList{"<th>菜名</th>", "<td>宫保鸡丁</td>", "<td align=\"right\">￥25.50</td>",
                                         "少辣, &quot;微甜&quot;", "<tfoot>", "￥34.30"};
    // RTF writes a character outside ASCII as a signed 16-bit number. 宫 is 23467, while ￥ is
    // 65509, above 32767, and so becomes 65509 - 65536 = -27.
    QTest::newRow("rtf") << 4 << "rtf"
                         << QStringList{"{\\rtf1", "\\u23467?\\u20445?", "\\u-27?25.50", "\\row"};
}

void TstGridExport::exportsEveryKind()
{
    QFETCH(int, kind);
    QFETCH(QString, ext);
    QFETCH(QStringList, expected);
    testsupport::ScreenEnvironment env("sqlite");
    env.registerGridScreens();
    DataGrid grid;
    fillGrid(grid);
    env.prompter().queueFile(env.dir() + "/file1");
    const QString path = ExportGrid(&grid, kind);
    QCOMPARE(path, env.dir() + "/file1." + ext);
    QCOMPARE(env.filesAsked(), QStringList{"file1|*." + ext});
    QByteArray bytes = readAll(path);
    if (kind <= 2) {
        // The text and CSV files start with the UTF-8 byte order mark, which is cut off before the
        // comparison.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        bytes = bytes.mid(3);
    }
    const QString text = kind == 4 ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
    if (kind == 2)
        QCOMPARE(text, expected.join(QString()));
    for (const QString& e : expected)
        QVERIFY2(text.contains(e), qPrintable(e + "\n--- in ---\n" + text));
}

void TstGridExport::excelWorkbook()
{
    testsupport::ScreenEnvironment env("sqlite");
    env.registerGridScreens();
    DataGrid grid;
    fillGrid(grid);
    const QString old = env.dir() + "/old.xlsx";
    // Leaves an empty file behind: the temporary QFile closes at the end of the statement.
    QFile(old).open(QIODevice::WriteOnly);
    env.prompter().queueFile(env.dir() + "/old");
    QCOMPARE(ExportGrid(&grid, 5), old);             // replaces the file there
    const QByteArray zip = readAll(old);
    QVERIFY(zip.startsWith("PK"));
    const QString strings = QString::fromUtf8(zipMember(zip, "xl/sharedStrings.xml"));
    // The remark is looked up in two pieces, so the check does not depend on how its quotes are
    // escaped in the XML.
    for (const char* s : {"菜名", "金额", "宫保鸡丁", "青菜", "合计", "少辣, ", "微甜"})
        QVERIFY2(strings.contains(QString::fromUtf8(s)), s);
    const QString sheet = QString::fromUtf8(zipMember(zip, "xl/worksheets/sheet1.xml"));
    // Money and quantities are numbers a spreadsheet can add up.
    QVERIFY2(sheet.contains("<v>25.5</v>"), qPrintable(sheet));
    QVERIFY(sheet.contains("<v>1.5</v>"));
    QVERIFY(sheet.contains("<v>34.3</v>"));
    const QString styles = QString::fromUtf8(zipMember(zip, "xl/styles.xml"));
    // The currency sign belongs to the number format, so the cell itself can stay a plain number.
    QVERIFY(styles.contains(QStringLiteral("￥")));
    // Names that start with a dot are hidden on Unix, so QDir::Hidden is needed to see a leftover.
    QVERIFY(QDir(env.dir()).entryList({".export-*"}, QDir::Files | QDir::Hidden).isEmpty());
}

void TstGridExport::cancelledOrUnknownWritesNothing()
{
    testsupport::ScreenEnvironment env("sqlite");
    env.registerGridScreens();
    DataGrid grid;
    fillGrid(grid);
    // No file name was queued, which the prompter answers as a cancelled dialog.
    QVERIFY(ExportGrid(&grid, 2).isEmpty());          // the dialog cancelled
    QVERIFY(ExportGrid(&grid, 6).isEmpty());
    QVERIFY(env.filesAsked().size() == 1);               // the unknown kind asked nothing
    // A folder that cannot be written is reported, not passed over.
    env.prompter().queueFile(env.dir() + "/no/such/folder/x");
    // Two names are queued, one for each of the two exports below, as both the text and the
    // workbook kind have to report the failure.
    env.prompter().queueFile(env.dir() + "/no/such/folder/x");
    QVERIFY_THROWS_EXCEPTION(UserError, ExportGrid(&grid, 1));
    QVERIFY_THROWS_EXCEPTION(UserError, ExportGrid(&grid, 5));
}

// A text longer than a workbook cell holds: the export says so and the file from before
// is still there, whole.
void TstGridExport::excelRefusalKeepsTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("report.xlsx");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("the workbook of yesterday");
    }
    GridExportData data;
    data.columns = {{QStringLiteral("备注"), ColumnFormat::Text}};
    // The header is row 1 of the sheet and the short text row 2, so the text of 40000 characters
    // is in row 3, the row the message must name.
    data.rows = {{QStringLiteral("短")}, {QString(40000, QLatin1Char('x'))}};
    try {
        writeGridExport(path, int(ExportKind::Excel), data);
        // Reached only when nothing was thrown.
        QFAIL("the export reported success");
    } catch (const UserError& e) {
        QVERIFY2(e.text().contains("32767") && e.text().contains(QStringLiteral("第 3 行")), qPrintable(e.text()));
    }
    QCOMPARE(readAll(path), QByteArray("the workbook of yesterday"));
    // The old file is the only one in the folder, so the failed attempt left no partial file
    // either.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.xlsx"});

    // The same data without the long text replaces it.
    data.rows.removeLast();
    writeGridExport(path, int(ExportKind::Excel), data);
    QVERIFY(readAll(path).startsWith("PK"));
}

void TstGridExport::hiddenColumnsStayOut()
{
    testsupport::ScreenEnvironment env("sqlite");
    env.registerGridScreens();
    DataGrid grid;
    fillGrid(grid);
    QList<GridColumnState> s = grid.columnStates();
    s[1].visible = false;
    // The order of the list is the order on screen. Remark moves to the front, and Amount, hidden
    // one line above, must leave no gap in the header line.
    s.move(3, 0);
    grid.setColumnStates(s);
    env.prompter().queueFile(env.dir() + "/a.csv");
    ExportGrid(&grid, 2);
    const QString text = QString::fromUtf8(readAll(env.dir() + "/a.csv").mid(3));
    QVERIFY2(text.startsWith("备注,菜名,金额\r\n"), qPrintable(text));
}

QTEST_MAIN(TstGridExport)
#include "tst_gridexport.moc"
