/*
 * Gives the names that go with a program kind and implements the shared object holding the options
 * and the business connection. The connection is borrowed, so setDb has to come before
 * LoadSysOption: db() throws DbError while the pointer is null. The ini methods hand their
 * arguments on to free functions of the same names.
 */
#include "core/logic/ZuzOvoPublic.h"
#include "core/logic/Errors.h"
#include "core/logic/ProgramIni.h"
#include "platform/logic/ProgramFolder.h"

namespace core {

QString programName(ProgramKind kind)
{
    switch (kind) {
    case ProgramKind::Corvane: return QStringLiteral("Corvane");
    case ProgramKind::Mesaro: return QStringLiteral("Mesaro");
    case ProgramKind::Quillet: return QStringLiteral("Quillet");
    }
    return {};
}

QString errorLogSection(ProgramKind kind)
{
    switch (kind) {
    case ProgramKind::Corvane: return QStringLiteral("CorvaneALog");
    case ProgramKind::Mesaro: return QStringLiteral("MesaroLog");
    case ProgramKind::Quillet: return QStringLiteral("QuilletLog");
    }
    return {};
}

TZuzOvoPublic::TZuzOvoPublic(ProgramKind kind) : m_kind(kind)
{
    programDir = platform::programDir();
}

Db& TZuzOvoPublic::db() const
{
    if (!m_db)
        throw DbError(QStringLiteral("业务数据库尚未连接"));
    return *m_db;
}

void TZuzOvoPublic::LoadSysOption()
{
    LoadSysOption(QDate::currentDate());
}

void TZuzOvoPublic::LoadSysOption(const QDate& today)
{
    // Comes before db() is evaluated, so in the back office openShift is 0 even when the load
    // throws.
    if (isBackOffice())
        openShift = 0;
    loadSysOption(db(), option, m_kind, isMaster, today);
}

QString TZuzOvoPublic::ReadIniValue(const QString& FileName, const QString& Section,
                                    const QString& Key) const
{
    // The qualifier is needed: without it the name finds this member first and the call recurses
    // without end.
    return core::ReadIniValue(FileName, Section, Key);
}

QString TZuzOvoPublic::IniRead(const QString& FileName, const QString& Section,
                               const QString& Key) const
{
    return core::IniRead(FileName, Section, Key);
}

void TZuzOvoPublic::IniWriteDefault(const QString& FileName, const QString& Section,
                                    const QString& Key, const QString& Value) const
{
    core::IniWriteDefault(FileName, Section, Key, Value);
}

} // namespace core
