// What the counter's prints after a sale cost: from a saved sale of 10 lines to its receipt
// (189) and the kitchen slips of two printers as PDF, against laying the same templates out
// from rows already in memory and writing the same PDFs (target: at most 1.5x).
#include "bench/BenchSupport.h"
#include "core/logic/PrintLayout.h"
#include "core/logic/PrintTemplate.h"
#include "core/screens/PrintRender.h"
#include "counter/logic/CounterPrints.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int kLines = 10;

QString sourceDir()
{
    // The environment variable replaces the path built in at compile time, so the program can also
    // run against a source tree elsewhere.
    return qEnvironmentVariable("KALO_SOURCE_DIR", QStringLiteral(KALO_SOURCE_DIR_DEFAULT));
}

struct Fixture
{
    explicit Fixture(const QString& engine) : catalog(engine)
    {
        // QFile::copy does not create directories, so the template folder has to exist first. A
        // receipt or slip template that did not arrive fails to load in the layer's callback and
        // shows up there as a wrong print count.
        QDir().mkpath(catalog.programDir() + QStringLiteral("/Rep/Tamsel"));
        for (int n = 188; n <= 192; ++n)
            QFile::copy(sourceDir() + QStringLiteral("/resources/files/Rep/Tamsel/%1.rmf").arg(n),
                        counter::counterTemplatePath(catalog.programDir(), n));
        core::Db& db = catalog.db();
        // The figures agree with each other: ten lines at 18 make the Total of 180, and 200 paid
        // in cash leaves 20 to return.
        bill = db.insert(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, X_ID, X_Date, MNum, isFinish, Total, "
                                        "GathTotal, Return, GathName) VALUES ('K0001', 'No.1', 'No.1', '前台快餐', :x, 0, 1, "
                                        "180, 200, 20, '收银员') RETURNING Aut_ID"),
                         {{":x", QDateTime(QDate(2026, 12, 27), QTime(12, 0))}});
        for (int i = 0; i < kLines; ++i)
            db.exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, C_ID, C_Name, Unit, SPrice, Amount, Total, JGWay, "
                                   "Remark, isKCPrint) VALUES (:m, :c, :n, '份', 18, 1, 18, '少辣', '', 0)"),
                    {{":m", bill}, {":c", QStringLiteral("C%1").arg(i)}, {":n", QStringLiteral("招牌饭%1号").arg(i)}});
        db.exec(QStringLiteral("INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, Rate, YTotal, PTotal) "
                               "VALUES (:m, '01', '现金', 1, 200, 200)"), {{":m", bill}});
        settings.print = 1;
        // With both kitchen printers on, each line gives two slips. The expected count in
        // salePrintsLayer rests on this and on the receipt being switched on.
        settings.PrintChupin1 = settings.PrintChupin2 = true;
        option.CompanyName = QStringLiteral("好味快餐");
    }

    testsupport::TestCatalog catalog;
    qint64 bill = 0;
    counter::CounterSettings settings;
    core::SysOption option;
    // Lives as long as the fixture, so the folder is there for all the PDFs and is removed with
    // them at the end.
    QTemporaryDir out;
};

void salePrintsLayer(benchmark::State& state, QString engine)
{
    Fixture f(engine);
    const QString pdf = f.out.filePath(QStringLiteral("p.pdf"));
    int printed = 0;
    // Stands in for the printer. It reads the template from disk at each call, which the bare side
    // does once before its loop, so that reading is part of the measured difference. A template
    // that fails to load or is empty returns false and is not counted. The lambda holds pdf and
    // printed by reference, so both have to outlive it.
    const counter::TemplatePrinter print = [&](const QString& path, const core::PrintData& data) {
        core::PrintReport r;
        if (!core::loadTemplateFile(path, r) || r.isEmpty())
            return false;
        core::renderPdf(core::layoutReport(r, data, core::qtMeasurer()), pdf);
        ++printed;
        return true;
    };
    for (auto _ : state) {
        // Starts again for each sale, since the check below is for one sale and not for the sum of
        // them.
        printed = 0;
        counter::printCounterSale(f.catalog.db(), f.bill, f.settings, f.option, f.catalog.programDir(), false, print);
        // One receipt and two slips for each of the 10 lines make 21. Fewer prints would make the
        // layer look cheaper than it is, so the benchmark ends with an error.
        if (printed != 1 + 2 * kLines) {
            state.SkipWithError("unexpected number of prints");
            return;
        }
    }
}

void salePrintsBare(benchmark::State& state, QString engine)
{
    Fixture f(engine);
    const QString pdf = f.out.filePath(QStringLiteral("p.pdf"));
    // The rows are read once, outside the loop; the templates are loaded once.
    const counter::CounterPrintBill bill = counter::loadCounterPrintBill(f.catalog.db(), f.bill);
    const QHash<QString, QVariant> vars = counter::counterPrintVariables(f.option);
    core::PrintReport receipt, slip1, slip2;
    core::loadTemplateFile(counter::counterTemplatePath(f.catalog.programDir(), 189), receipt);
    core::loadTemplateFile(counter::counterTemplatePath(f.catalog.programDir(), 190), slip1);
    core::loadTemplateFile(counter::counterTemplatePath(f.catalog.programDir(), 191), slip2);
    const core::PrintData whole = counter::counterPrintData(bill, 0, vars);
    QList<core::PrintData> lines;
    for (int i = 0; i < kLines; ++i) {
        // Each line works on its own copy of the variables, so vars stays as the receipt uses it.
        // The copy adds the line's place among the slips as text, from 1 to 10 of 10.
        QHash<QString, QVariant> v = vars;
        v.insert(QStringLiteral("TotalAmount"), QString::number(kLines));
        v.insert(QStringLiteral("TotalIndex"), QString::number(i + 1));
        lines << counter::counterPrintData(bill, i, v);
    }
    for (auto _ : state) {
        // Layout and PDF writing are repeated in each pass, again 21 documents into one file that
        // is overwritten. What the layer costs beyond this is reading the rows and templates and
        // preparing the data.
        core::renderPdf(core::layoutReport(receipt, whole, core::qtMeasurer()), pdf);
        for (const core::PrintData& d : lines) {
            core::renderPdf(core::layoutReport(slip1, d, core::qtMeasurer()), pdf);
            core::renderPdf(core::layoutReport(slip2, d, core::qtMeasurer()), pdf);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before QApplication, which picks its platform plugin when it is constructed.
    // Offscreen lets the program run without a display, and a platform already chosen in the
    // environment is kept.
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toLocal8Bit());
    QApplication app(argc, argv);
    for (const QString& e : benchsupport::engines()) {
        const std::string name = "CounterSalePrints10Lines/" + e.toStdString();
        // No iteration count is set, so the library may call the function several times with
        // growing counts, and each call builds a new fixture outside the timing.
        benchmark::RegisterBenchmark((name + "/layer").c_str(), salePrintsLayer, e)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/bare").c_str(), salePrintsBare, e)->Unit(benchmark::kMillisecond);
    }
    return benchsupport::runWithRatios(argc, argv);
}
