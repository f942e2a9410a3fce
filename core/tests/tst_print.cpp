/*
 * Exercises the printing chain step by step: amounts in words, expressions and their formats,
 * templates read and written, page layout, barcodes and finally a PDF and an image. The
 * table-driven tests push short strings through sampleData() and scopeOf() and compare the
 * resulting text. The layout tests assemble a PrintReport with text() and band(), hand it with a
 * PrintData to layoutReport() and check texts and positions in millimetres. The tests share no
 * changing state, so each can run alone, and the fixed time kNow keeps results repeatable. The
 * last test also needs the KALO_SOURCE_DIR variable and the programs pdftotext and pdfinfo.
 */
#include "core/logic/CapitalAmount.h"
#include "core/logic/PrintExpr.h"
#include "core/logic/PrintLayout.h"
#include "core/logic/PrintTemplate.h"
#include "core/screens/PrintRender.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace core;

namespace {

// Stands in for the clock in every scope and layout that takes a time; the NOW row of
// evaluate_data() expects exactly this second.
const QDateTime kNow(QDate(2026, 3, 14), QTime(18, 30, 5));

// The values mix Money, QDateTime, whole numbers, a double and the text "2.5000" on purpose, so
// that the expression tests pass through the different conversions. Many expected results are
// worked out from these figures; a change here must be carried through to those rows.
PrintData sampleData()
{
    PrintData d;
    d.variables.insert(QStringLiteral("CompanyName"), QStringLiteral("小馆"));
    d.variables.insert(QStringLiteral("golPub.CompanyBank"), QStringLiteral("工行"));
    // The lone carriage return matters: wrapStretchesBand() expects it to end a line.
    d.variables.insert(QStringLiteral("PrintContent"), QStringLiteral("第一行\r第二行"));
    d.addDataset(QStringLiteral("RMDSQueryMaster"),
                 std::make_shared<ValuesDataSource>(
                     QStringList{"BNo", "R_Name", "Total", "X_Date"},
                     QList<QVariantList>{{QStringLiteral("001"), QStringLiteral("A8"), QVariant::fromValue(Money::parse("123.5")),
                                          QDateTime(QDate(2026, 3, 14), QTime(12, 0))}}));
    // The closing argument 1 makes the second row current, counted from zero, so
    // RMDSQueryDetail.C_Name reads 米饭. Aggregates still run over all three rows.
    d.addDataset(QStringLiteral("RMDSQueryDetail"),
                 std::make_shared<ValuesDataSource>(
                     QStringList{"C_Name", "Amount", "Price", "TypeName"},
                     QList<QVariantList>{{QStringLiteral("宫保鸡丁"), 2, 28.0, QStringLiteral("热菜")},
                                         {QStringLiteral("米饭"), 3, QStringLiteral("2.5000"), QStringLiteral("主食")},
                                         {QStringLiteral("鱼香肉丝"), 1, 26, QStringLiteral("热菜")}},
                     1));
    return d;
}

// The scope keeps a pointer to d and not a copy, so the PrintData must outlive it; callers hold it
// in a local variable. Page 2 of 5 is what PAGE and PAGES read in evaluate_data().
ExprScope scopeOf(const PrintData& d)
{
    ExprScope s;
    s.data = &d;
    s.now = kNow;
    s.page = 2;
    s.pages = 5;
    return s;
}

// Position and size are in millimetres, and x and y count from the left margin and the top of the
// band, not from the paper's edge. The default height of 5 equals the row height of the bands used
// below.
PrintObject text(double x, double y, double w, const QString& t, double h = 5)
{
    PrintObject o;
    o.kind = ObjectKind::Text;
    o.x = x;
    o.y = y;
    o.w = w;
    o.h = h;
    o.text = t;
    return o;
}

// An empty dataset marks a band that is tied to no rows, such as a title or a footer.
PrintBand band(BandKind kind, double height, const QString& dataset = {}, QList<PrintObject> objects = {})
{
    PrintBand b;
    b.kind = kind;
    b.height = height;
    b.dataset = dataset;
    b.objects = std::move(objects);
    return b;
}

// Gives the distance in millimetres from the top of the paper to the first item whose whole text
// equals the argument. The result -1 means the text is not on this page, which the page-break test
// uses to show that a row has moved on.
double topOf(const DisplayPage& p, const QString& text)
{
    for (const DisplayItem& i : p.items)
        if (i.kind == DisplayItem::Kind::Text && i.text == text)
            return i.rect.top();
    return -1;
}

// Row i carries the amount i, so expected sums follow from n(n+1)/2: 40 rows give 820. The names
// count from 1 as well, which lets a test ask for row 30 by its text.
ValuesDataSource manyRows(int n)
{
    QList<QVariantList> rows;
    for (int i = 1; i <= n; ++i)
        rows.append({QStringLiteral("菜%1").arg(i), i, QStringLiteral("%1").arg(i % 3 == 0 ? "甲" : "乙")});
    return ValuesDataSource({"C_Name", "Amount", "Kind"}, rows);
}

} // namespace

// Qt Test runs the private slots in the order declared; a slot ending in _data fills the table for
// its namesake, which then runs once for each row.
class TstPrint : public QObject
{
    Q_OBJECT

private slots:
    void capitalAmountInWords_data();
    void capitalAmountInWords();
    void evaluate_data();
    void evaluate();
    void evaluateErrors_data();
    void evaluateErrors();
    void expandText_data();
    void expandText();
    void formatValue_data();
    void formatValue();

    void templateRoundTrip();
    void foreignFileLoadsWithoutPages_data();
    void foreignFileLoadsWithoutPages();
    void missingFileLeavesReport();

    void receiptRollGrowsWithLines();
    void twoPageReportWithPageNumbersAndSummary();
    void groupsSumTheirRows();
    void currentRowOnly();
    void wrapStretchesBand();
    void barcodeBars();
    void receiptToPdf();
};

// The expected words follow two rules: 整 closes an amount that has no fen, and a run of empty
// places inside the number is read as a single 零.
void TstPrint::capitalAmountInWords_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << "0" << "零元整";
    // With no yuan there is neither 元 nor a leading 零; compare 1.05 below, where 零 fills the empty
    // jiao place between yuan and fen.
    QTest::newRow("fen only") << "0.05" << "伍分";
    QTest::newRow("jiao only") << "0.5" << "伍角整";
    QTest::newRow("ten and a half") << "10.5" << "壹拾元伍角整";
    QTest::newRow("zero jiao with fen") << "1.05" << "壹元零伍分";
    // 100010 splits into 10 wan and 0010: the first group gives 壹拾万, and the empty thousand and
    // hundred places of the second give one 零 before 壹拾.
    QTest::newRow("gap inside wan") << "100010" << "壹拾万零壹拾元整";
    QTest::newRow("all places") << "1234567.89" << "壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分";
    // The wan group is 0000 and must vanish together with its unit; only one 零 remains between 壹亿
    // and 壹元.
    QTest::newRow("empty wan group") << "100000001" << "壹亿零壹元整";
    QTest::newRow("thousand inside group") << "1001" << "壹仟零壹元整";
    QTest::newRow("negative") << "-3.2" << "负叁元贰角整";
    // Half a fen rounds up to a whole one, while 0.004 in the next row falls to zero and must then
    // read like a plain zero.
    QTest::newRow("rounds to fen") << "0.005" << "壹分";
    QTest::newRow("below half a fen") << "0.004" << "零元整";
}

void TstPrint::capitalAmountInWords()
{
    QFETCH(QString, amount);
    QFETCH(QString, expected);
    QCOMPARE(capitalAmount(Money::parse(amount)), expected);
}

// Each expected value is the display text of the result, so these rows also fix how numbers are
// shown: 10/4 gives 2.5 without trailing zeros.
void TstPrint::evaluate_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QString>("expected");
    QTest::newRow("precedence") << "1+2*3" << "7";
    QTest::newRow("parentheses") << "(1+2)*3" << "9";
    QTest::newRow("exact division") << "10/4" << "2.5";
    QTest::newRow("unary minus") << "-5+2" << "-3";
    // Holds only with decimal arithmetic; binary doubles would give 0.30000000000000004.
    QTest::newRow("decimal without float error") << "0.1+0.2" << "0.3";
    QTest::newRow("join with &") << "'a' & 1" << "a1";
    QTest::newRow("plus joins texts") << "'台号' + RMDSQueryMaster.R_Name" << "台号A8";
    // Plus has two meanings: texts that read as numbers are added, so '2' + 3 is 5, while 台号 and
    // A8 in the row above are joined.
    QTest::newRow("plus adds numeric texts") << "'2' + 3" << "5";
    QTest::newRow("variable") << "CompanyName" << "小馆";
    QTest::newRow("variable without case") << "companyname" << "小馆";
    // The key holds a dot, so the full name has to be tried as a variable before it is split into
    // dataset and field. The name golPub.Nothing in evaluateErrors_data() matches no variable and
    // ends as a missing dataset.
    QTest::newRow("dotted variable found whole") << "golPub.CompanyBank" << "工行";
    QTest::newRow("field of current row") << "RMDSQueryDetail.C_Name" << "米饭";
    QTest::newRow("field without case") << "rmdsquerymaster.bno" << "001";
    QTest::newRow("money field") << "RMDSQueryMaster.Total * 2" << "247";
    // Price in the current row is the text "2.5000"; it has to turn into a number before 1 is
    // added.
    QTest::newRow("decimal text field adds") << "RMDSQueryDetail.Price + 1" << "3.5";
    // 2 × 28 + 3 × 2.5 + 1 × 26 = 89.5. The product is worked out afresh for each row, although
    // the scope's current row is the second.
    QTest::newRow("sum over named dataset")
        << "SUM(RMDSQueryDetail.Amount * RMDSQueryDetail.Price, 'RMDSQueryDetail')" << "89.5";
    QTest::newRow("count over named dataset") << "COUNT('RMDSQueryDetail')" << "3";
    QTest::newRow("number format") << "FORMATNUM(1234.5, '#,##0.00')" << "1,234.50";
    QTest::newRow("date format") << "FORMATDATE(RMDSQueryMaster.X_Date, 'MM-dd HH:mm')" << "03-14 12:00";
    QTest::newRow("now") << "FORMATDATE(NOW, 'yyyy-MM-dd HH:mm:ss')" << "2026-03-14 18:30:05";
    QTest::newRow("capital") << "CAPITAL(RMDSQueryMaster.Total)" << "壹佰贰拾叁元伍角整";
    QTest::newRow("page numbers") << "'第' & PAGE & '/' & PAGES & '页'" << "第2/5页";
    QTest::newRow("date display") << "RMDSQueryMaster.X_Date" << "2026-03-14 12:00:00";
    // A template may name a dataset that the calling screen does not supply; this one prints as
    // nothing. The misspelt golPub.Nothing must still raise an error, so the two cases have to
    // stay apart.
    QTest::newRow("dataset the screen lacks reads empty") << "'[' & RMDSNothing.F & ']'" << "[]";
}

void TstPrint::evaluate()
{
    QFETCH(QString, expr);
    QFETCH(QString, expected);
    const PrintData d = sampleData();
    // Parsing and evaluating are separate steps, and the local d lives on while the temporary
    // scope points to it.
    QCOMPARE(Expr::parse(expr).evaluate(scopeOf(d)).display(), expected);
}

// The second column holds a fragment of the message, enough to tell one cause from another without
// fixing the full wording.
void TstPrint::evaluateErrors_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QString>("why");
    // The divisor is itself an expression, so the zero is known only once it has been computed.
    QTest::newRow("division by zero") << "1/(2-2)" << "除数为零";
    QTest::newRow("unknown name") << "NoSuchName" << "未知的名称";
    QTest::newRow("dotted name of no dataset") << "golPub.Nothing" << "没有数据集";
    QTest::newRow("unknown field") << "RMDSQueryMaster.Nope" << "没有字段";
    QTest::newRow("incomplete") << "1+" << "不完整";
    QTest::newRow("empty") << "  " << "为空";
    QTest::newRow("sum without arguments") << "SUM()" << "参数个数";
    QTest::newRow("unknown function") << "SHELL('rm')" << "未知的函数";
    QTest::newRow("open string") << "'abc" << "没有结束";
    QTest::newRow("text in arithmetic") << "'x' * 2" << "不是数字";
    QTest::newRow("two values") << "1 2" << "多余";
    QTest::newRow("missing parenthesis") << "(1+2" << "缺少";
    QTest::newRow("strange character") << "1 ; 2" << "不认识";
    // Neither the argument nor a second parameter names a dataset, and scopeOf() sets no rows to
    // run over, so there is nothing to sum. Inside a report band COUNT() does without a name, as
    // the layout tests show.
    QTest::newRow("sum without dataset") << "SUM(1)" << "没有可统计";
}

// Some rows fail while parsing and others only while evaluating, so both calls stand inside the
// try and both must throw ExprError.
void TstPrint::evaluateErrors()
{
    QFETCH(QString, expr);
    QFETCH(QString, why);
    const PrintData d = sampleData();
    try {
        Expr::parse(expr).evaluate(scopeOf(d));
        QFAIL("no error");
    } catch (const ExprError& e) {
        QVERIFY2(e.text().contains(why), qPrintable(e.text()));
        // The message must quote the expression, so that the faulty text can be found in a
        // template. For the blank row the search text is empty, which any message contains, so
        // only the cause is checked there.
        QVERIFY2(e.text().contains(expr.trimmed().isEmpty() ? QString() : expr), qPrintable(e.text()));
    }
}

void TstPrint::expandText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "合计" << "" << "合计";
    QTest::newRow("two expressions") << "单号:[RMDSQueryMaster.BNo] 台:[RMDSQueryMaster.R_Name]" << "" << "单号:001 台:A8";
    // The format reaches only the value of the expression: 123.5 becomes 123.50, and the literal 元
    // after the bracket is left as it is.
    QTest::newRow("format applies to each") << "[RMDSQueryMaster.Total]元" << "0.00" << "123.50元";
    // A doubled opening bracket stands for one literal bracket; the single closing one is then
    // ordinary text.
    QTest::newRow("literal bracket") << "[[备注]" << "" << "[备注]";
    // The search for the closing bracket must skip quoted strings. Otherwise the expression would
    // end after the first quote mark and fail as an unfinished string.
    QTest::newRow("bracket inside quotes") << "[']' & 1]" << "" << "]1";
}

void TstPrint::expandText()
{
    QFETCH(QString, text);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    const PrintData d = sampleData();
    // The core:: prefix is needed because the test slot of the same name hides the free function
    // inside this class; formatValue() and barcodeBars() below need it too.
    QCOMPARE(core::expandText(text, scopeOf(d), format), expected);
    // An expression that is never closed must raise an error instead of being printed as raw text.
    // The check does not depend on the row.
    QVERIFY_THROWS_EXCEPTION(ExprError, core::expandText(QStringLiteral("[1+"), scopeOf(d)));
}

void TstPrint::formatValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    // 12.345 lies exactly halfway and goes up to 12.35; 12.5 in the next row gives 13, where
    // rounding to the even neighbour would give 12.
    QTest::newRow("two places") << "12.345" << "0.00" << "12.35";
    QTest::newRow("whole") << "12.5" << "0" << "13";
    QTest::newRow("thousands") << "1234567.8" << "#,##0.00" << "1,234,567.80";
    QTest::newRow("negative thousands") << "-1234.5" << "#,##0.0" << "-1,234.5";
    // Characters around the digit pattern are copied to the output, here the sign in front and the
    // unit behind.
    QTest::newRow("currency sign and unit") << "8" << "¥0.00元" << "¥8.00元";
    QTest::newRow("capital") << "100010" << "大写" << "壹拾万零壹拾元整";
    QTest::newRow("text stays") << "abc" << "0.00" << "abc";
    // The value arrives as text, not as a date, because Money::tryParse() refuses it; the
    // formatter has to recognise the date by itself.
    QTest::newRow("date text") << "2026-03-14 12:05:00" << "yyyy年MM月dd日 HH:mm" << "2026年03月14日 12:05";
}

void TstPrint::formatValue()
{
    QFETCH(QString, value);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    Money m;
    // Whatever Money can read becomes a number and the rest stays text, so a table row chooses its
    // kind of value by its content alone.
    const ExprValue v = Money::tryParse(value, &m) ? ExprValue::ofNumber(m) : ExprValue::ofText(value);
    QCOMPARE(core::formatValue(v, format), expected);
}

// Sets properties across titles, data bands, groups, barcodes, images and frames to distinct
// values, so that one lost on writing or reading makes the reports unequal. A new template
// property should get a value here as well.
void TstPrint::templateRoundTrip()
{
    PrintReport r;
    r.title = QStringLiteral("收款单");
    r.printer = QStringLiteral("厨房打印机 2");
    PrintPage p = pageFor(PaperKind::Roll80);
    // Angle brackets, the ampersand and quotes have a meaning in XML, so this text comes back
    // intact only if the writer escapes it.
    PrintBand t = band(BandKind::Title, 12, {}, {text(0, 0, 76, QStringLiteral("[CompanyName] <&> \"x\""))});
    t.objects[0].bold = true;
    t.objects[0].align = HAlign::Center;
    t.objects[0].fontSize = 12;
    PrintObject line;
    line.kind = ObjectKind::Line;
    line.w = 76;
    line.h = 0;
    line.penWidth = 0.3;
    line.fontSize = 11;      // meaningless for a line, but the designer may set it: kept all the same
    t.objects << line;
    PrintBand d = band(BandKind::MasterData, 5, QStringLiteral("RMDSQueryDetail"), {text(0, 0, 40, QStringLiteral("[RMDSQueryDetail.C_Name]"))});
    d.currentRowOnly = true;
    d.stretch = true;
    d.objects[0].wrap = true;
    d.objects[0].stretch = true;
    d.objects[0].format = QStringLiteral("#,##0.00");
    PrintObject bc;
    bc.kind = ObjectKind::Barcode;
    bc.symbology = QStringLiteral("qr");
    bc.text = QStringLiteral("[RMDSQueryMaster.BNo]");
    PrintObject img;
    img.kind = ObjectKind::Image;
    // The length 11 must be given: the data holds a zero byte, at which a constructor without a
    // length would stop. Such bytes cannot stand in XML as they are, so the image has to travel in
    // encoded form.
    img.image = QByteArray("\x89PNG\r\n\x1a\n\0\1\2", 11);
    PrintObject frame;
    frame.kind = ObjectKind::Rect;
    PrintBand g = band(BandKind::GroupHeader, 6, {}, {bc, img, frame});
    g.groupBy = QStringLiteral("RMDSQueryDetail.TypeName");
    // The footer has no objects, and the second page below has no bands; empty containers must
    // survive the trip too.
    p.bands = {t, g, d, band(BandKind::PageFooter, 5)};
    r.pages = {p, pageFor(PaperKind::A4)};

    const TemplateLoad back = parseTemplate(serializeTemplate(r));
    QVERIFY(!back.notOurs);
    QCOMPARE(back.report, r);
    // Writing the report that was read back must give the same bytes, so saving twice does not
    // alter a file.
    QCOMPARE(serializeTemplate(back.report), serializeTemplate(r));
}

void TstPrint::foreignFileLoadsWithoutPages_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("binary report of another program") << QByteArray("TRMReport\x01\x02\x00\xff", 14);
    QTest::newRow("other xml") << QByteArray("<?xml version=\"1.0\"?><report><page/></report>");
    // The root element is the right one, but the elements are never closed. A damaged file counts
    // as not ours, so no half-read report reaches the printer.
    QTest::newRow("damaged") << QByteArray("<kaloReport><page paper=\"A4\"><band kind=\"title\">");
    QTest::newRow("empty") << QByteArray();
}

void TstPrint::foreignFileLoadsWithoutPages()
{
    QFETCH(QByteArray, bytes);
    const TemplateLoad l = parseTemplate(bytes);
    QVERIFY(l.notOurs);
    QVERIFY(l.report.isEmpty());
    QVERIFY(!l.problem.isEmpty());
    // Such a report lays out to nothing, so nothing is printed.
    QVERIFY(layoutReport(l.report, {}, TextMeasurer()).isEmpty());
}

// A failed load returns false and leaves the caller's report untouched, so it needs no copy of its
// own to fall back on.
void TstPrint::missingFileLeavesReport()
{
    PrintReport r;
    r.title = QStringLiteral("原来的");
    r.pages << pageFor(PaperKind::A4);
    const PrintReport before = r;
    QVERIFY(!loadTemplateFile(QStringLiteral("/nonexistent/x.rmf"), r));
    QCOMPARE(r, before);
}

void TstPrint::receiptRollGrowsWithLines()
{
    PrintReport r;
    PrintPage p = pageFor(PaperKind::Roll80);
    // COUNT() in the summary names no dataset, and the rows of the data band are counted: 3 for
    // the small data.
    p.bands = {band(BandKind::Title, 10, {}, {text(0, 0, 76, QStringLiteral("[CompanyName]"))}),
               band(BandKind::MasterData, 5, QStringLiteral("RMDSQueryDetail"),
                    {text(0, 0, 40, QStringLiteral("[RMDSQueryDetail.C_Name]")),
                     text(40, 0, 36, QStringLiteral("[RMDSQueryDetail.Amount]"))}),
               band(BandKind::Summary, 8, {}, {text(0, 0, 76, QStringLiteral("共[COUNT()]项 [wellcome]"))})};
    r.pages = {p};

    PrintData small;
    small.variables = {{QStringLiteral("CompanyName"), QStringLiteral("小馆")}, {QStringLiteral("wellcome"), QStringLiteral("谢谢")}};
    small.addDataset(QStringLiteral("RMDSQueryDetail"), std::make_shared<ValuesDataSource>(manyRows(3)));
    PrintData big = small;
    // Adding a dataset under a name already present replaces the earlier one in this copy; small
    // keeps its three rows, as the height of a confirms.
    big.addDataset(QStringLiteral("RMDSQueryDetail"), std::make_shared<ValuesDataSource>(manyRows(40)));

    const DisplayDocument a = layoutReport(r, small, TextMeasurer(), kNow);
    const DisplayDocument b = layoutReport(r, big, TextMeasurer(), kNow);
    QCOMPARE(a.pages.size(), 1);
    QCOMPARE(b.pages.size(), 1);   // a roll never breaks
    QCOMPARE(a.pages.first().width, 80.0);
    // margins 2 + 6, title 10, lines 5 each, summary 8
    QCOMPARE(a.pages.first().height, 2 + 10 + 3 * 5 + 8 + 6.0);
    QCOMPARE(b.pages.first().height, 2 + 10 + 40 * 5 + 8 + 6.0);

    const DisplayPage& pg = a.pages.first();
    QCOMPARE(pg.texts(), (QStringList{"小馆", "菜1", "1", "菜2", "2", "菜3", "3", "共3项 谢谢"}));
    QCOMPARE(topOf(pg, "小馆"), 2.0);
    // The top margin of 2 and the title of 10 put the first row at 12; the third starts two rows
    // of 5 lower at 22, and the summary follows at 27.
    QCOMPARE(topOf(pg, "菜1"), 12.0);
    QCOMPARE(topOf(pg, "菜3"), 22.0);
    QCOMPARE(topOf(pg, "共3项 谢谢"), 27.0);
    // The object's x of 40 counts from the left margin of 2, so the amount lands at 42. The list
    // of texts above has already shown that a "2" is present.
    for (const DisplayItem& i : pg.items)
        if (i.text == QLatin1String("2"))
            QCOMPARE(i.rect.left(), 2 + 40.0);
}

void TstPrint::twoPageReportWithPageNumbersAndSummary()
{
    PrintReport r;
    PrintPage p = pageFor(PaperKind::A5);   // 210 high, margins 10
    p.bands = {band(BandKind::Title, 20, {}, {text(0, 0, 100, QStringLiteral("日报"))}),
               band(BandKind::PageHeader, 10, {}, {text(0, 0, 100, QStringLiteral("品名"))}),
               band(BandKind::MasterData, 5, QStringLiteral("RMDSList"),
                    {text(0, 0, 60, QStringLiteral("[RMDSList.C_Name]")), text(60, 0, 20, QStringLiteral("[RMDSList.Amount]"))}),
               band(BandKind::Summary, 10, {}, {text(0, 0, 100, QStringLiteral("合计[SUM(RMDSList.Amount)]"))}),
               band(BandKind::PageFooter, 10, {}, {text(0, 0, 100, QStringLiteral("第[PAGE]页 共[PAGES]页"))})};
    r.pages = {p};
    PrintData d;
    d.addDataset(QStringLiteral("RMDSList"), std::make_shared<ValuesDataSource>(manyRows(40)));

    const DisplayDocument doc = layoutReport(r, d, TextMeasurer(), kNow);
    // The body runs from 10 to 190 (210 less margins of 10 and the footer's 10). Page 1: title
    // 20 and header 10 leave 150 mm = 30 rows; page 2: the header, 10 more rows, the summary.
    QCOMPARE(doc.pages.size(), 2);
    const DisplayPage& p1 = doc.pages.at(0);
    const DisplayPage& p2 = doc.pages.at(1);
    QCOMPARE(p1.width, 148.0);
    QCOMPARE(p1.height, 210.0);
    QVERIFY(p1.texts().contains("日报"));
    QVERIFY(!p2.texts().contains("日报"));
    // On page 1 the header comes below the title, at 10 + 20; on page 2 there is no title and it
    // moves up to the margin.
    QCOMPARE(topOf(p1, "品名"), 30.0);
    QCOMPARE(topOf(p2, "品名"), 10.0);
    // Rows start at 10 + 20 + 10 = 40, so row 30 begins at 185 and ends at 190, exactly where the
    // footer starts. Row 31 no longer fits and opens page 2.
    QCOMPARE(topOf(p1, "菜30"), 40 + 29 * 5.0);
    QCOMPARE(topOf(p1, "菜31"), -1.0);
    QCOMPARE(topOf(p2, "菜31"), 20.0);
    // The first page already prints the total of 2, so the number of pages must be known before
    // the footer text is expanded.
    QCOMPARE(topOf(p1, "第1页 共2页"), 190.0);
    QCOMPARE(topOf(p2, "第2页 共2页"), 190.0);
    QVERIFY(!p1.texts().contains("合计820"));
    // The summary follows the ten rows of page 2: 20 + 10 × 5 = 70. Its sum covers the rows of
    // both pages, 1 + … + 40 = 820.
    QCOMPARE(topOf(p2, "合计820"), 20 + 10 * 5.0);
}

void TstPrint::groupsSumTheirRows()
{
    PrintReport r;
    PrintPage p = pageFor(PaperKind::Roll58);
    PrintBand gh = band(BandKind::GroupHeader, 5, {}, {text(0, 0, 50, QStringLiteral("【[RMDSList.Kind]】"))});
    // The grouping takes a bare expression, without the brackets used in the text of objects.
    gh.groupBy = QStringLiteral("RMDSList.Kind");
    p.bands = {gh, band(BandKind::MasterData, 5, QStringLiteral("RMDSList"), {text(0, 0, 50, QStringLiteral("[RMDSList.C_Name]"))}),
               band(BandKind::GroupFooter, 5, {}, {text(0, 0, 50, QStringLiteral("小计[SUM(RMDSList.Amount)]/[COUNT()]"))}),
               band(BandKind::Summary, 5, {}, {text(0, 0, 50, QStringLiteral("总计[SUM(RMDSList.Amount)]"))})};
    r.pages = {p};
    PrintData d;
    d.addDataset(QStringLiteral("RMDSList"),
                 std::make_shared<ValuesDataSource>(QStringList{"C_Name", "Amount", "Kind"},
                                                    QList<QVariantList>{{"a", 1, "热"}, {"b", 2, "热"}, {"c", 4, "凉"}, {"d", 8, "热"}}));
    const DisplayDocument doc = layoutReport(r, d, TextMeasurer(), kNow);
    // A group is a run of neighbouring rows with the same value, and nothing is sorted: 热, 热, 凉, 热
    // makes three groups, and 热 appears twice. Each footer sums its own run (3, 4, 8), the summary
    // all four rows (15).
    QCOMPARE(doc.pages.first().texts(),
             (QStringList{"【热】", "a", "b", "小计3/2", "【凉】", "c", "小计4/1", "【热】", "d", "小计8/1", "总计15"}));
}

void TstPrint::currentRowOnly()
{
    PrintReport r;
    PrintPage p = pageFor(PaperKind::Roll80);
    PrintBand m = band(BandKind::MasterData, 5, QStringLiteral("RMDSQueryDetail"), {text(0, 0, 50, QStringLiteral("[RMDSQueryDetail.C_Name]"))});
    m.currentRowOnly = true;
    p.bands = {m};
    r.pages = {p};
    // sampleData() makes the second of three rows current, and only that one may print.
    QCOMPARE(layoutReport(r, sampleData(), TextMeasurer(), kNow).pages.first().texts(), QStringList{"米饭"});
}

void TstPrint::wrapStretchesBand()
{
    PrintReport r;
    PrintPage p = pageFor(PaperKind::Roll58);
    // The band has no dataset and prints once.
    PrintBand b = band(BandKind::MasterData, 5, {}, {text(0, 0, 20, QStringLiteral("[PrintContent]一二三四五六七八九十"))});
    b.objects[0].wrap = true;
    b.objects[0].stretch = true;
    b.stretch = true;
    p.bands = {b, band(BandKind::Summary, 5, {}, {text(0, 0, 20, QStringLiteral("完"))})};
    r.pages = {p};
    // The same measurer lays out the page and works out the expected widths, so the test does not
    // depend on installed fonts.
    const TextMeasurer m;
    const DisplayFont f{r.fontFamily, 9, false, false};
    const double em = 9 * kMmPerPoint;          // one full-width glyph
    const int perLine = int(20 / em);           // 6 at 9 pt
    const DisplayPage pg = layoutReport(r, sampleData(), m, kNow).pages.first();
    const QStringList texts = pg.texts();
    // Carriage returns end lines; the long one wraps by width.
    QCOMPARE(texts.at(0), QStringLiteral("第一行"));
    QCOMPARE(texts.at(1).left(3), QStringLiteral("第二行"));
    // The line starts anew after the carriage return and fills up to six glyphs: 第二行一二三. Then
    // follow 四五六七八九 and 十, four lines with the first.
    QCOMPARE(texts.at(1).size(), perLine);
    QCOMPARE(texts.join(QString()), QStringLiteral("第一行第二行一二三四五六七八九十完"));
    const int lines = int(texts.size()) - 1;
    // The closing band must start below the last wrapped line and not at the band's nominal height
    // of 5, or the two would overprint.
    QCOMPARE(topOf(pg, "完"), 2 + lines * m.lineHeight(f));
    for (const QString& t : texts)
        QVERIFY(m.width(t, f) <= 20 + 1e-6);
}

void TstPrint::barcodeBars()
{
    QString error;
    const QRectF box(10, 20, 40, 10);
    const QList<QRectF> bars = core::barcodeBars(QStringLiteral("code128"), QStringLiteral("A0012345"), box, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(bars.size() > 10);
    // The slack of a hundredth of a millimetre absorbs rounding; a bar that really left the box
    // would print over its neighbours.
    for (const QRectF& b : bars)
        QVERIFY(box.adjusted(-0.01, -0.01, 0.01, 0.01).contains(b));
    const QList<QRectF> qr = core::barcodeBars(QStringLiteral("qr"), QStringLiteral("单号001"), box, &error);
    QVERIFY(!qr.isEmpty());
    QRectF bound;
    for (const QRectF& b : qr)
        bound = bound.united(b);
    // A matrix code keeps square modules: square as a whole and centred in the box.
    QVERIFY(qAbs(bound.width() - bound.height()) < 0.5);
    // The box is 40 wide and 10 high, so a square code leaves room at both sides and must share it
    // evenly.
    QVERIFY(qAbs(bound.center().x() - box.center().x()) < 0.5);

    // Letters cannot be an EAN-13: the print says so in place of the bars.
    PrintReport r;
    PrintPage p = pageFor(PaperKind::Roll80);
    PrintObject o;
    o.kind = ObjectKind::Barcode;
    o.symbology = QStringLiteral("ean13");
    // The field reads A8 in sampleData(), so the fault shows only when the data arrive, not while
    // the template is drawn up.
    o.text = QStringLiteral("[RMDSQueryMaster.R_Name]");
    o.w = 40;
    o.h = 12;
    p.bands = {band(BandKind::Title, 12, {}, {o})};
    r.pages = {p};
    const DisplayPage pg = layoutReport(r, sampleData(), TextMeasurer(), kNow).pages.first();
    QCOMPARE(pg.texts().size(), 1);
    QVERIFY(pg.texts().first().startsWith(QStringLiteral("条码错误")));
}

void TstPrint::receiptToPdf()
{
    const QString path = qEnvironmentVariable("KALO_SOURCE_DIR") + QStringLiteral("/resources/files/rep/999/999.rmf");
    PrintReport r;
    // Starts as true, so the check below passes only if the loader has cleared it.
    bool notOurs = true;
    QVERIFY2(loadTemplateFile(path, r, &notOurs), qPrintable(path));
    QVERIFY(!notOurs);
    PrintData d;
    d.variables.insert(QStringLiteral("CompanyName"), QStringLiteral("好味小馆"));
    d.variables.insert(QStringLiteral("CompanyTel"), QStringLiteral("0571-1234567"));
    d.variables.insert(QStringLiteral("CompanyAddr"), QStringLiteral("文一路1号"));
    d.variables.insert(QStringLiteral("wellcome"), QStringLiteral("使用Quelo，明智选择"));
    d.addDataset(QStringLiteral("RMDSQueryMaster"),
                 std::make_shared<ValuesDataSource>(
                     QStringList{"BNo", "R_Name", "MNum", "X_Date", "XFTotal", "disTotal", "ServerMoney", "Total",
                                 "GathTotal", "Return", "GathName", "GathDate", "NoGath"},
                     QList<QVariantList>{{"202603140001", "A8", 4, QDateTime(QDate(2026, 3, 14), QTime(12, 0)), 81, 0, 0, 81,
                                          100, 19, QStringLiteral("张三"), QDateTime(QDate(2026, 3, 14), QTime(13, 5)), 0}}));
    d.addDataset(QStringLiteral("RMDSQueryDetail"),
                 std::make_shared<ValuesDataSource>(QStringList{"C_Name", "Unit", "Amount", "SPrice", "Total"},
                                                    QList<QVariantList>{{"宫保鸡丁", "份", 2, 28, 56}, {"米饭", "碗", 10, 2.5, 25}}));
    d.addDataset(QStringLiteral("RMDSQueryPayList"),
                 std::make_shared<ValuesDataSource>(QStringList{"PName", "YTotal", "PTotal"},
                                                    QList<QVariantList>{{"现金", 100, 100}}));
    // Uses the measurer based on real Qt fonts, since this document is painted and not merely
    // inspected.
    const DisplayDocument doc = layoutReport(r, d, qtMeasurer(), kNow);
    QCOMPARE(doc.pages.size(), 1);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("receipt.pdf"));
    renderPdf(doc, pdf);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // Also false when the program cannot be started, so a machine without pdftotext fails here and
    // not at the missing texts.
    QVERIFY(text.waitForFinished(30000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* expected : {"好味小馆", "收款单", "202603140001", "A8", "宫保鸡丁", "米饭", "56", "25", "现金",
                                 "100", "19", "张三", "使用Quelo，明智选择"})
        QVERIFY2(out.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + "\n" + out));
    // The same paint path gives the image; the roll is 80 mm wide at the printer's 203 dpi.
    const QImage img = renderImage(doc.pages.first(), 203);
    // 80 / 25.4 × 203 is about 639.4, hence 639 pixels.
    QCOMPARE(img.width(), qRound(80 / 25.4 * 203));
    // Looks at every second pixel in both directions; more than 200 dark ones show that the image
    // is not blank.
    int dark = 0;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2)
            dark += qGray(img.pixel(x, y)) < 128;
    QVERIFY(dark > 200);

    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY(info.waitForFinished(30000));
    const QString infoText = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)")).match(infoText);
    QVERIFY2(m.hasMatch(), qPrintable(infoText));
    // PDF sizes are in points of 1/72 inch: 80 mm is about 226.8, with one point allowed for
    // rounding. The height is compared with the layout, so the sheet must be as long as the
    // receipt.
    QVERIFY(qAbs(m.captured(1).toDouble() - 80 / 25.4 * 72) < 1.0);   // 80 mm roll
    QVERIFY(qAbs(m.captured(2).toDouble() - doc.pages.first().height / 25.4 * 72) < 1.0);
}

// Creates a full application object, which font measuring and painting need.
QTEST_MAIN(TstPrint)
#include "tst_print.moc"
