// How the grids of a program keep their column dictionary.
#pragma once
#include <QString>
#include <functional>

namespace core {

class Db;

// Which program's copy of the services runs: the back office keeps the grid dictionary in
// its local file and has the column settings; the front desks keep the dictionary in the
// business catalog, show only the columns it lists, and their column settings open nothing.
enum class GridProgram { BackOffice, FrontDesk };

struct GridServiceSettings
{
    GridProgram program = GridProgram::BackOffice;
    // The back office's local dictionary (the data module's ConDit). Unset: the program
    // folder's "Report/sysDit.mdb", opened once.
    std::function<Db*()> localDictionary;
    // The business catalog. Unset: golPub's.
    std::function<Db*()> business;
};

} // namespace core
