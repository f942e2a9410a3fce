// What printing costs: a 40-line receipt laid out and written as PDF, per receipt; and a
// long report, whose cost must grow with its pages: 500 pages against 50 at most 11x
// (reported as the ratio of the "layer" run, 500 pages, to the "bare" run, 50 pages).
#include "bench/BenchSupport.h"
#include "core/logic/PrintLayout.h"
#include "core/logic/PrintTemplate.h"
#include "core/screens/PrintRender.h"

#include <QApplication>
#include <QTemporaryDir>

namespace {

// Supplies the receipt's variables and three datasets under fixed names. The lines argument sets
// the number of detail rows; the master and the pay list have one row each.
core::PrintData receiptData(int lines)
{
    core::PrintData d;
    d.variables = {{QStringLiteral("CompanyName"), QStringLiteral("好味小馆")},
                   {QStringLiteral("CompanyAddr"), QStringLiteral("文一路1号")},
                   {QStringLiteral("CompanyTel"), QStringLiteral("0571-1234567")},
                   {QStringLiteral("wellcome"), QStringLiteral("使用Quelo，明智选择")}};
    QList<QVariantList> rows;
    // For i = 4 the row has amount 1 + 4 % 3 = 2, price 22 and total 2 * 22 = 44.
    for (int i = 0; i < lines; ++i)
        rows.append({QStringLiteral("招牌菜%1号").arg(i), 1 + i % 3, 18 + i, (1 + i % 3) * (18 + i)});
    // Values are matched to columns by position, twelve of each, so a new column needs its value
    // at the same place.
    d.addDataset(QStringLiteral("RMDSQueryMaster"),
                 std::make_shared<core::ValuesDataSource>(
                     QStringList{"BNo", "R_Name", "MNum", "X_Date", "XFTotal", "disTotal", "ServerMoney", "Total",
                                 "GathTotal", "Return", "GathName", "GathDate"},
                     QList<QVariantList>{{"202603140001", "A8", 4, QDateTime::currentDateTime(), 1000, 0, 0, 1000, 1000, 0,
                                          QStringLiteral("张三"), QDateTime::currentDateTime()}}));
    d.addDataset(QStringLiteral("RMDSQueryDetail"),
                 std::make_shared<core::ValuesDataSource>(QStringList{"C_Name", "Amount", "Price", "Total"}, rows));
    d.addDataset(QStringLiteral("RMDSQueryPayList"),
                 std::make_shared<core::ValuesDataSource>(QStringList{"PName", "PTotal"},
                                                          QList<QVariantList>{{"现金", 1000}}));
    return d;
}

// The template and the data are prepared once before the loop; each iteration lays the receipt out
// and writes the PDF.
void receiptToPdf(benchmark::State& state)
{
    core::PrintReport r;
    // The environment variable overrides the path fixed at build time, for running the program
    // away from its source tree.
    if (!core::loadTemplateFile(qEnvironmentVariable("KALO_SOURCE_DIR", QStringLiteral(KALO_SOURCE_DIR_DEFAULT))
                                    + QStringLiteral("/resources/files/rep/999/999.rmf"),
                                r)) {
        // Returning before the loop makes the benchmark show an error instead of a time.
        state.SkipWithError("receipt template not found (set KALO_SOURCE_DIR)");
        return;
    }
    const core::PrintData d = receiptData(40);
    // Removes itself and the PDF when the function returns. Each iteration writes to the same
    // path, so files do not pile up.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    for (auto _ : state) {
        const core::DisplayDocument doc = core::layoutReport(r, d, core::qtMeasurer());
        core::renderPdf(doc, pdf);
    }
}

// A sheet report with a page header, rows, page numbers and a summary.
core::PrintReport listReport()
{
    core::PrintReport r;
    core::PrintPage p = core::pageFor(core::PaperKind::A4);
    // Sets position, width and text; everything else keeps the defaults of PrintObject.
    auto text = [](double x, double w, const QString& t) {
        core::PrintObject o;
        o.x = x;
        o.w = w;
        o.text = t;
        return o;
    };
    core::PrintBand header;
    header.kind = core::BandKind::PageHeader;
    // The band heights 8, 5 and 6 appear again as numbers in the rowsPerPage sum of reportPages;
    // change both together.
    header.height = 8;
    header.objects = {text(0, 60, QStringLiteral("品名")), text(60, 30, QStringLiteral("数量"))};
    core::PrintBand row;
    row.kind = core::BandKind::MasterData;
    // The name has to match the dataset added in reportPages and the one used in the bracketed
    // fields.
    row.dataset = QStringLiteral("RMDSList");
    row.height = 5;
    row.objects = {text(0, 60, QStringLiteral("[RMDSList.C_Name]")), text(60, 30, QStringLiteral("[RMDSList.Amount]")),
                   text(90, 40, QStringLiteral("[RMDSList.Amount * 2]"))};
    core::PrintBand sum;
    sum.kind = core::BandKind::Summary;
    sum.height = 6;
    sum.objects = {text(0, 90, QStringLiteral("合计[SUM(RMDSList.Amount)]"))};
    core::PrintBand footer;
    footer.kind = core::BandKind::PageFooter;
    footer.height = 6;
    // The total page count is not known until the last row has been placed.
    footer.objects = {text(0, 90, QStringLiteral("第[PAGE]页 共[PAGES]页"))};
    p.bands = {header, row, sum, footer};
    r.pages = {p};
    return r;
}

void reportPages(benchmark::State& state, int pages)
{
    // 297 is the height of A4 in millimetres. 297 - 10 - 10 - 6 - 8 leaves 263, and 263 / 5 cuts
    // down to 52 rows. For 50 pages that makes 50 * 52 - 2 = 2598 rows.
    const int rowsPerPage = int((297 - 10 - 10 - 6 - 8) / 5);
    QList<QVariantList> rows;
    // Two rows short of full pages, so the summary fits on the last one.
    for (int i = 0; i < pages * rowsPerPage - 2; ++i)
        rows.append({QStringLiteral("菜%1").arg(i), i % 7});
    core::PrintData d;
    d.addDataset(QStringLiteral("RMDSList"),
                 std::make_shared<core::ValuesDataSource>(QStringList{"C_Name", "Amount"}, rows));
    const core::PrintReport r = listReport();
    for (auto _ : state) {
        const core::DisplayDocument doc = core::layoutReport(r, d, core::qtMeasurer());
        // The ratio means something only if the runs really have 500 and 50 pages, so a layout
        // that breaks differently stops the benchmark instead of giving a time.
        if (doc.pages.size() != pages) {
            state.SkipWithError("unexpected page count");
            return;
        }
        // Keeps the optimizer from dropping a layout whose result is not otherwise needed.
        benchmark::DoNotOptimize(doc);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Must precede the QApplication, which picks its platform plugin when constructed. Offscreen
    // lets the program run without a display; a value already set is kept.
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toLocal8Bit());
    // Fonts and painting need a GUI application, not just a QCoreApplication.
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("Receipt40LinesToPdf", receiptToPdf)->Unit(benchmark::kMillisecond);
    // No second implementation is compared here: the layer and bare endings merely make the shared
    // ratio report divide the 500-page time by the 50-page time.
    benchmark::RegisterBenchmark("ReportPages500over50/layer", reportPages, 500)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ReportPages500over50/bare", reportPages, 50)->Unit(benchmark::kMillisecond);
    return benchsupport::runWithRatios(argc, argv);
}
