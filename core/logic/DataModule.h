// The program's connections to its catalog, local files and card server (TDM), and how they are made.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/OperatorLookup.h"
#include "core/logic/ProgramKind.h"

#include <QDate>
#include <QString>
#include <memory>

namespace core {

// The data module: the program's connections, created first and kept for the whole run.
class TDM
{
public:
    explicit TDM(ProgramKind kind = ProgramKind::Corvane);
    ~TDM();

    ProgramKind programKind() const { return m_kind; }

    std::unique_ptr<Db> DBCon;      // the business catalog
    std::unique_ptr<Db> OEMCon;     // local branding file "tmp/Temp.db"
    std::unique_ptr<Db> ConDit;     // local grid column dictionary "Report/sysDit.mdb" (back office)
    std::unique_ptr<Db> SocketCon;  // chain card server, connected on demand
    TUserTable TableUser;

    bool isDBConOpen() const { return DBCon != nullptr; }
    bool isSocketConnected() const { return SocketCon != nullptr; }
    void closeSocketCon() { SocketCon.reset(); }

    // Network catalog names; parameters so that tests on a shared server use their own.
    QString liveCatalog = QStringLiteral("kalodb101");
    QString sampleCatalog = QStringLiteral("kalodbsample");
    // A front desk in practice mode works on the training catalog, on a single machine and
    // on a server alike.
    bool trainingCatalog = false;

    // What ConnectDatabase leaves for the main window.
    QString Title;          // DBOEM.Title
    QString Version;        // DBOEM.Version as text
    QString catalogName;    // "KaloDB101"/"KaloDBSample" on a single machine, empty on a server

    // The screens the connection may need come from the program's services (showLinkDB,
    // showLearnAccount): the server dialog answers whether it stored working settings (and
    // left DBCon open); the training-account chooser returns nothing.

    // Opens "Report/sysDit.mdb" of the program folder as ConDit.
    void openConDit();
    // Opens "tmp/Temp.db" and reads the branding row (readBranding) into Title and Version.
    void openOEM();

    // Connects the business catalog: SQLite files under "Data/" made from the templates on a
    // single machine, the PostgreSQL server of the settings with the marker "net". False when
    // the start-up must stop without a message (the server dialog was left); a catalog file
    // that will not open throws UserError carrying the driver's reason.
    bool ConnectDatabase();

    // The server dialog's "确定": connects with what was typed and, only when that works,
    // stores it (the password sealed). False leaves the stored settings as they were.
    bool linkServer(const QString& server, const QString& user, const QString& password);
    // The catalog the network mode connects to: the training one in practice mode or with
    // the marker "sample", for every program alike.
    QString networkCatalog() const;

    // The stored network settings; DBPWD opened (an older plain value is re-stored sealed).
    QString storedServer() const;
    QString storedUser() const;
    QString storedPassword() const;

private:
    bool connectSingleMachine();
    void logError(const QString& text) const;   // into the program's section of "errorlog.ini"
    bool connectNetwork();
    std::unique_ptr<Db> openServer(const QString& server, const QString& user,
                                   const QString& password) const;

    ProgramKind m_kind;
};

// True when the server's date equals the workstation's; otherwise throws UserError with the
// message that stops the start-up.
bool CheckServerDate(Db& db, const QDate& workstationDate = QDate::currentDate());

QString ReadRegistryValue(const QString& name);
// False when the value could not be stored; most callers have no use for the answer.
bool WriteRegistryValue(const QString& name, const QString& value);

// Copies a catalog template to its place unless a file is there already; the copy goes
// through a temporary name so a broken copy never passes for a catalog.
void copyTemplateIfMissing(const QString& templatePath, const QString& target);

} // namespace core
