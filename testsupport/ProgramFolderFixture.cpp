/*
 * Points one environment variable at a folder for as long as the object lives. Both constructors
 * set the path and then call point(), which saves the old value before overwriting it; the
 * destructor puts that value back, so overlapping fixtures must end in the reverse order of their
 * making.
 */
#include "testsupport/ProgramFolderFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

namespace testsupport {

namespace {
const char* const setting = "KALO_PROGRAM_DIR";
}

ProgramFolderFixture::ProgramFolderFixture() : m_own(std::make_unique<QTemporaryDir>())
{
    if (!m_own->isValid())
        qFatal("no temporary folder for the program folder");
    m_path = m_own->path();
    point();
}

ProgramFolderFixture::ProgramFolderFixture(const QString& folder) : m_path(folder)
{
    point();
}

void ProgramFolderFixture::point()
{
    // Kept apart from the value, because qgetenv gives an empty array for an unset variable and
    // for an empty one alike.
    m_hadSetting = qEnvironmentVariableIsSet(setting);
    m_before = qgetenv(setting);
    qputenv(setting, QFile::encodeName(m_path));
}

ProgramFolderFixture::~ProgramFolderFixture()
{
    if (m_hadSetting)
        qputenv(setting, m_before);
    else
        qunsetenv(setting);
}

QString ProgramFolderFixture::filePath(const QString& name) const
{
    return QDir(m_path).filePath(name);
}

bool ProgramFolderFixture::shipTemplate(int tag) const
{
    const QString relative = QStringLiteral("rep/%1/%1.rmf").arg(tag);
    const QString file = filePath(relative);
    QDir().mkpath(QFileInfo(file).path());
    // QFile::copy does not overwrite, so an earlier copy has to go first.
    QFile::remove(file);
    return QFile::copy(qEnvironmentVariable("KALO_SOURCE_DIR") + QStringLiteral("/resources/files/") + relative, file);
}

} // namespace testsupport
