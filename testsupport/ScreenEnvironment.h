// What a screen test stands on, made in one line and undone when it goes: a fresh catalog
// with its own program folder, the message texts the screens under test show, the Qt
// services with a scripted prompter, prints and previews recorded instead of sent to a
// printer, the grids' dictionary kept in the catalog (or in a local file of its own, for the
// grid screens' tests), and an administrator on golPub.
#pragma once
#include "core/logic/Prompter.h"
#include "core/logic/PrintLayout.h"
#include "core/logic/ProgramKind.h"
#include "core/logic/ZuzOvoPublic.h"
#include "testsupport/ProgramFolderFixture.h"
#include "testsupport/TestCatalog.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>

namespace testsupport {

// Numbered message texts of language.ini: {"1064", "你没有操作此功能的权限！"}.
using MessageTexts = QList<std::pair<const char*, const char*>>;

class ScreenEnvironment
{
public:
    explicit ScreenEnvironment(const QString& engine, const MessageTexts& messages = {},
                               core::ProgramKind kind = core::ProgramKind::Corvane);
    ~ScreenEnvironment();
    ScreenEnvironment(const ScreenEnvironment&) = delete;
    ScreenEnvironment& operator=(const ScreenEnvironment&) = delete;

    core::Db& db() { return m_catalog->db(); }
    TestCatalog& catalog() { return *m_catalog; }
    QString dir() const { return m_catalog->programDir(); }
    ProgramFolderFixture& folder() { return *m_folder; }
    core::TZuzOvoPublic& pub() { return *m_pub; }
    core::ScriptedPrompter& prompter() { return *m_prompter; }
    // What the prompter showed and asked so far, joined by "|".
    QString shown() const;
    // What the file choices were given so far: "proposed|filter" for a save, the filter for an
    // open.
    QStringList filesAsked() const;

    QList<core::DisplayDocument> printed;
    QList<core::DisplayDocument> previewed;

    // Registers the grid screens as this environment's program does at start (back office
    // or front desk by its kind), with the grids' local dictionary in a file of its own,
    // "Report/sysDit.mdb" of the program folder. After core::registerScreens(), which puts
    // the program's own grid settings in place, call it again.
    void registerGridScreens();
    // That local dictionary file; made by registerGridScreens().
    core::Db& localDictionary();

private:
    std::unique_ptr<TestCatalog> m_catalog;
    std::unique_ptr<ProgramFolderFixture> m_folder;
    std::shared_ptr<core::ScriptedPrompter> m_prompter;
    std::unique_ptr<core::TZuzOvoPublic> m_pub;
    std::unique_ptr<core::Db> m_localDictionary;
    core::ProgramKind m_kind;
};

// The text of a document as it prints: rendered to PDF and read back with pdftotext, laid
// out as on the page. Empty when pdftotext cannot run.
QString pdfText(const core::DisplayDocument& doc);
// The line of a text that starts with `head` (spaces inside ignored), its spaces removed.
QString lineOf(const QString& text, const QString& head);

} // namespace testsupport
