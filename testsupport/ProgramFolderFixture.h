// A test's own program folder: made empty, set as the program folder, and undone at the end.
#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

// While it lives, platform::programDir() answers its folder: a fresh temporary one, or the
// folder given (a TestCatalog's, say). The setting that was there before comes back when
// it goes, so one test's folder never leaks into the next.
class ProgramFolderFixture
{
public:
    ProgramFolderFixture();
    explicit ProgramFolderFixture(const QString& folder);
    ~ProgramFolderFixture();
    ProgramFolderFixture(const ProgramFolderFixture&) = delete;
    ProgramFolderFixture& operator=(const ProgramFolderFixture&) = delete;

    QString path() const { return m_path; }
    QString filePath(const QString& name) const;
    // Copies the template shipped for a function tag ("rep/<tag>/<tag>.rmf" of the sources)
    // into this folder, where the print routines look for it. False when it cannot.
    bool shipTemplate(int tag) const;

private:
    void point();

    std::unique_ptr<QTemporaryDir> m_own;
    QString m_path;
    bool m_hadSetting = false;
    QByteArray m_before;
};

} // namespace testsupport
