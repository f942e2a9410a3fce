#pragma once
#include "testsupport/TestCatalog.h"

#include <benchmark/benchmark.h>
#include <QString>

namespace benchsupport {

// The engines a benchmark runs on: SQLite always, PostgreSQL when the test cluster is named.
QStringList engines();
// Runs the registered benchmarks and prints, for each pair "<name>/layer" and "<name>/bare",
// the ratio of their times.
int runWithRatios(int argc, char** argv);

} // namespace benchsupport
