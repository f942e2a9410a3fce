// Upkeep of the single-machine catalog: clearing, repair into the current template, backup, restore, training copies.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Procedures.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

namespace core {

class TDM;

// The catalog's clearing routines, called "exec MP_ClearAccount... 0":
//   MP_ClearAccount1  the business data (bills, reservations, stock documents and stock on
//                     hand, member journals, shifts, logs, kitchen queue); master data kept,
//                     the members' balances and totals back to 0;
//   MP_ClearAccount   that and the master data (dishes, set meals, staff, customers,
//                     vendors, stores, gifts, vouchers);
//   MP_ClearAccount2  that and the numbering restarted: the fresh catalog of a repair.
// Operators, rights, functions, options, reports, rooms and the front-desk setup stay.
QList<std::pair<QString, Procedure>> clearingRoutines();

// An index whose columns must not repeat, as the schema or a catalog template declares it.
struct UniqueIndex
{
    QString table;
    QStringList columns;
    QString where;     // a partial index: the rows it holds (SQL of the schema), or empty
};
// The values that several rows of the table share where the index wants them unique, each
// as "A001（2 行）" (the first 20, then how many more); rows with an empty (null) column
// never clash. The names come from the schema or a template and are checked first.
QStringList repeatedValues(Db& db, const UniqueIndex& ix);
// One line of a refusal: "B_Ticket 的 TID：A001（2 行）、A002（3 行）"; empty when nothing repeats.
QString repeatedValuesLine(Db& db, const UniqueIndex& ix);

// Older catalogs kept "" for a customer without a card text (B_Client.CCIP); the card text is
// unique now and only nulls may repeat, so the upgrade and the repair make those null first.
// Answers the rows changed.
int clearEmptyCardTexts(Db& db);

// Single machine only: the network mode's server keeps its own backups (pg_dump).
bool isNetworkMode();

// "清除": the business data (with `masterToo` the master data as well) and every table
// free. The caller reloads the options.
void clearData(Db& db, bool masterToo);
// The question asked before clearing, naming what goes.
QString clearDataQuestion(bool masterToo);

// The question asked before a repair, naming what it leaves behind: the tables of the
// catalog that hold rows and are not in UpGradeTable, whose rows the new catalog will not
// have.
QString repairQuestion(TDM& dm);

// The name a typed backup file is written as: a path without any "." gets ".cbt".
QString backupFileName(const QString& typed);

// Writes a fresh backup of the connected catalog to `file` (replacing what was there only
// once the new one is complete). UserError "备份失败！" with the reason.
void backupDatabase(TDM& dm, const QString& file);

// Brings back exactly the catalog of a backup: the file must be a sound catalog of ours,
// no other program of this machine may hold the catalog open; the file is swapped in and
// the connection reopened on it. UserError with the reason otherwise (nothing changed).
void restoreDatabase(TDM& dm, const QString& file);

struct RepairProgress
{
    std::function<void(int position, int maximum)> overall;
    std::function<void(int position, int maximum)> columns;
};

// "修复数据": a new catalog from "Template/Template", the tables of UpGradeTable copied over
// with every column and key, the numbering, options, rights and member balances carried;
// then the new catalog takes the old one's place and the connection is reopened on it.
// Any failure leaves the old catalog working under its name and throws UserError.
void RepairDatabase(TDM& dm, const RepairProgress& progress = {});

// Rebuilds UpGradeTable of the local file from the tables the business catalog has.
void ListDatabaseTables(TDM& dm);

// "创建学习帐套": the training catalog becomes a copy of the live one (through the file
// "BackUp/LearnDB").
void createLearnAccount(TDM& dm);

// The prepared training account sets of the ini file "Account".
struct LearnAccountSet
{
    QString name;
    QString file;    // backup file under "Learn/"
    QString image;   // picture folder written into S_Option.imgFile
};
QList<LearnAccountSet> learnAccountSets();

// Restores the connected (training) catalog from a set's file and points its pictures at
// the set's folder. UserError "恢复学习帐套失败！" with the reason.
void restoreLearnAccount(TDM& dm, const LearnAccountSet& set);

// "不再显示" of the chooser.
bool LearnAccountNotRun();
void setLearnAccountNotRun(bool notRun);

} // namespace core
