// How the grids of a program keep their column dictionary and ask for files.
#pragma once
#include <QString>
#include <functional>

class QWidget;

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
    // The save dialog of the exports and the picture dialog; tests answer them.
    std::function<QString(QWidget* parent, const QString& proposed, const QString& filter)> saveFileName;
    std::function<QString(QWidget* parent, const QString& filter)> openFileName;
};

} // namespace core
