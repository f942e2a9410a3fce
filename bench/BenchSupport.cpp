#include "bench/BenchSupport.h"

#include <QCoreApplication>
#include <cstdio>
#include <map>
#include <string>

namespace benchsupport {

QStringList engines()
{
    QStringList e{QStringLiteral("sqlite")};
    if (testsupport::postgresConfigured())
        e << QStringLiteral("postgres");
    return e;
}

namespace {

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

} // namespace

int runWithRatios(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-60s %8s\n", "ratio layer/bare", "ratio");
    for (const auto& [name, t] : reporter.times) {
        const auto pos = name.find("/layer");
        if (pos == std::string::npos)
            continue;
        std::string bare = name;
        bare.replace(pos, 6, "/bare");
        const auto it = reporter.times.find(bare);
        if (it != reporter.times.end() && it->second > 0)
            std::printf("%-60s %8.3f\n", name.substr(0, pos).c_str(), t / it->second);
    }
    benchmark::Shutdown();
    return 0;
}

} // namespace benchsupport
