/*
 * Turns a grid into the two halves a print needs: a report of positioned bands whose texts are
 * names in brackets, and the data those names stand for. Both halves build the names from the
 * column index through the same small helpers, so gridPrintReport and gridPrintData must be given
 * the same columns and header lines for each name to find its value. The report carries only
 * layout; cell texts, titles and footers travel in the data, already formatted as text.
 */
#include "core/logic/GridPrint.h"

#include "core/logic/GridFormat.h"

#include <memory>

namespace core {

namespace {

// Millimetres per pixel at 96 pixels to the inch: a column of 80 pixels becomes about 21.2 mm.
constexpr double kMmPerPixel = 25.4 / 96.0;
constexpr double kRowHeight = 6;
constexpr double kPad = 1;          // between a cell's line and its text

// Columns are addressed by position, so column 0 is read as [Grid.c0] whatever its title is. The
// rows band and the dataset's field list both take the name from here.
QString field(int c)
{
    return QStringLiteral("c%1").arg(c);
}

// Titles, footers and the report title are variables, not template text, so a bracket in
// a column title is printed rather than read as an expression.
QString headVariable(int c)
{
    return QStringLiteral("GridHead%1").arg(c);
}

QString footVariable(int c)
{
    return QStringLiteral("GridFoot%1").arg(c);
}

HAlign alignOf(ColumnFormat f)
{
    return isNumberFormat(f) ? HAlign::Right : (f == ColumnFormat::Check ? HAlign::Center : HAlign::Left);
}

// A row of framed cells, one text each.
PrintBand cellRow(BandKind kind, const QList<double>& widths, const QList<HAlign>& aligns,
                  const std::function<QString(int)>& textOf, bool bold)
{
    // Each column adds two objects, the frame and then its text inset by kPad on both sides.
    // `aligns` is indexed without a check and needs at least as many entries as `widths`.
    PrintBand b;
    b.kind = kind;
    b.height = kRowHeight;
    double x = 0;
    for (int c = 0; c < widths.size(); ++c) {
        PrintObject frame;
        frame.kind = ObjectKind::Rect;
        frame.x = x;
        frame.w = widths[c];
        frame.h = kRowHeight;
        frame.penWidth = 0.2;
        b.objects << frame;
        PrintObject text;
        text.kind = ObjectKind::Text;
        text.x = x + kPad;
        text.y = 1;
        // A column narrower than both pads together would give a negative width, so the width
        // stops at 0.
        text.w = qMax(0.0, widths[c] - 2 * kPad);
        text.h = kRowHeight - 1;
        text.text = textOf(c);
        text.fontSize = 9;
        text.bold = bold;
        text.align = aligns[c];
        b.objects << text;
        x += widths[c];
    }
    return b;
}

} // namespace

PrintReport gridPrintReport(const GridExportData& grid, const QList<int>& widths, const QString& title,
                            const QStringList& headerLines)
{
    PrintPage page = pageFor(PaperKind::A4);
    page.marginLeft = 3.8;
    page.marginTop = 3.8;
    page.marginRight = 3.8;
    page.marginBottom = 5.5;
    const double room = page.width - page.marginLeft - page.marginRight;

    const int n = int(grid.columns.size());
    QList<double> mm;
    QList<HAlign> aligns;
    double total = 0;
    for (int c = 0; c < n; ++c) {
        // A column without a given width counts as 80 pixels, and none enters the sum with less
        // than 20, about 5.3 mm. The floor comes before the narrowing below, so a printed column
        // can still end up smaller.
        const double w = qMax(20, widths.value(c, 80)) * kMmPerPixel;
        mm << w;
        total += w;
        aligns << alignOf(grid.columns[c].format);
    }
    // Columns are only ever narrowed, never stretched. With 202.4 mm of room and columns totalling
    // 253 mm, each is multiplied by 0.8.
    if (total > room)
        for (double& w : mm)
            w *= room / total;

    PrintBand head;
    head.kind = BandKind::Title;
    head.height = 10;
    PrintObject t;
    t.text = QStringLiteral("[GridTitle]");
    t.w = room;
    t.h = 8;
    t.fontSize = 14;
    t.bold = true;
    t.align = HAlign::Center;
    head.objects << t;
    for (int i = 0; i < headerLines.size(); ++i) {
        PrintObject line;
        line.text = QStringLiteral("[GridHeader%1]").arg(i);
        // The band's height is still 10 inside this loop, so the lines start at 10, 15, 20 and so
        // on. It grows only after the loop; growing it here would count the offset twice.
        line.y = head.height + 5 * i;
        line.w = room;
        line.h = 5;
        line.fontSize = 9;
        line.align = HAlign::Left;
        head.objects << line;
    }
    head.height += 5 * headerLines.size();
    page.bands << head;

    const QList<HAlign> titleAligns(n, HAlign::Center);
    page.bands << cellRow(BandKind::PageHeader, mm, titleAligns,
                          [](int c) { return QLatin1Char('[') + headVariable(c) + QLatin1Char(']'); }, true);
    PrintBand rows = cellRow(BandKind::MasterData, mm, aligns, [](int c) {
        return QLatin1Char('[') + gridPrintDataset() + QLatin1Char('.') + field(c) + QLatin1Char(']');
    }, false);
    rows.dataset = gridPrintDataset();
    page.bands << rows;
    // Without a footer the band is left out, since it would print as a row of empty frames.
    if (!grid.footer.isEmpty())
        page.bands << cellRow(BandKind::Summary, mm, aligns,
                              [](int c) { return QLatin1Char('[') + footVariable(c) + QLatin1Char(']'); }, true);

    PrintBand foot;
    foot.kind = BandKind::PageFooter;
    foot.height = 6;
    PrintObject pages;
    pages.y = 1;
    pages.w = room;
    pages.text = QStringLiteral("第 [PAGE] 页 共 [PAGES] 页");
    pages.align = HAlign::Center;
    foot.objects << pages;
    page.bands << foot;

    PrintReport report;
    report.title = title;
    report.pages << page;
    return report;
}

PrintData gridPrintData(const GridExportData& grid, const QString& title, const QStringList& headerLines)
{
    const int n = int(grid.columns.size());
    QStringList fields;
    for (int c = 0; c < n; ++c)
        fields << field(c);
    QList<QVariantList> rows;
    rows.reserve(grid.rows.size());
    for (const QVariantList& r : grid.rows) {
        QVariantList texts;
        texts.reserve(n);
        for (int c = 0; c < n; ++c) {
            // A row shorter than the column list yields an invalid value for the missing cells. A
            // check column prints a mark for a nonzero number and nothing for 0 or a value that is
            // not a number.
            const ColumnFormat f = grid.columns[c].format;
            texts << (f == ColumnFormat::Check ? QString(r.value(c).toInt() != 0 ? QStringLiteral("√") : QString())
                                               : formatCell(r.value(c), f));
        }
        rows << texts;
    }
    PrintData data;
    data.addDataset(gridPrintDataset(), std::make_shared<ValuesDataSource>(fields, rows));
    data.variables.insert(QStringLiteral("GridTitle"), title);
    for (int i = 0; i < headerLines.size(); ++i)
        data.variables.insert(QStringLiteral("GridHeader%1").arg(i), headerLines[i]);
    for (int c = 0; c < n; ++c) {
        data.variables.insert(headVariable(c), grid.columns[c].title);
        // A footer with too few entries, or none, gives empty texts here, so each column has its
        // variable either way.
        data.variables.insert(footVariable(c), grid.footer.value(c));
    }
    return data;
}

} // namespace core
