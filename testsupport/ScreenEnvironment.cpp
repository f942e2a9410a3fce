/*
 * Builds the global state a screen test needs in order of dependence: catalog, program folder,
 * services, then the public object. The destructor takes it down the other way round, because the
 * installed services hold lambdas that capture this object and reach into its catalog. The free
 * functions at the end turn a document into text and pick one line out of it, for checks on what
 * was printed.
 */
#include "testsupport/ScreenEnvironment.h"

#include "core/logic/Services.h"
#include "core/screens/GolPub.h"
#include "core/screens/GridServices.h"
#include "core/screens/QtServices.h"
#include "core/screens/PrintRender.h"
#include "platform/logic/IniFile.h"
#include "schema/Catalog.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace testsupport {

ScreenEnvironment::ScreenEnvironment(const QString& engine, const MessageTexts& messages, core::ProgramKind kind)
    : m_catalog(std::make_unique<TestCatalog>(engine)),
      m_folder(std::make_unique<ProgramFolderFixture>(m_catalog->programDir())),
      m_prompter(std::make_shared<core::ScriptedPrompter>()),
      m_kind(kind)
{
    if (!messages.isEmpty()) {
        platform::IniFile ini(m_catalog->programDir() + QStringLiteral("/language.ini"));
        for (const auto& [number, text] : messages)
            ini.writeString(QStringLiteral("china"), QString::fromLatin1(number), QString::fromUtf8(text));
    }
    core::resetServices();
    core::installQtServices(kind, m_prompter);
    // Set after installQtServices(), so these replace whatever it put in the same places.
    // Documents collect in printed and previewed in the order of the calls.
    core::services().printDocument = [this](const core::DisplayDocument& d, const QString&) { printed << d; };
    core::services().previewDocument = [this](QWidget*, const core::DisplayDocument& d) { previewed << d; };
    core::services().grids.localDictionary = [this] { return &db(); };
    m_pub = std::make_unique<core::TZuzOvoPublic>(kind);
    m_pub->setDb(&db());
    m_pub->programDir = m_catalog->programDir();
    m_pub->currentOperator.U_ID = QStringLiteral("1");
    m_pub->currentOperator.UName = QStringLiteral("管理员");
    m_pub->currentOperator.RType = 1;
    // The global holds a bare pointer while m_pub keeps the ownership, so the destructor clears
    // the global before it frees the object.
    core::setGolPub(m_pub.get());
}

ScreenEnvironment::~ScreenEnvironment()
{
    core::setGolPub(nullptr);
    m_pub.reset();
    if (m_localDictionary)
        core::registerGridScreens({});      // drops the dictionary file the grids may have opened
    core::resetServices();
    m_localDictionary.reset();
    m_folder.reset();
    m_catalog.reset();
}

void ScreenEnvironment::registerGridScreens()
{
    // The file is opened and filled once per environment. A repeated call registers the screens
    // again over the same open dictionary, so references from localDictionary() stay valid.
    if (!m_localDictionary) {
        QDir(dir()).mkpath(QStringLiteral("Report"));
        m_localDictionary = core::Db::openSqlite(dir() + QStringLiteral("/Report/sysDit.mdb"));
        schema::createDitFile(*m_localDictionary);
    }
    core::GridServiceSettings s;
    s.program = m_kind == core::ProgramKind::Corvane ? core::GridProgram::BackOffice : core::GridProgram::FrontDesk;
    s.localDictionary = [this] { return m_localDictionary.get(); };
    s.business = [this] { return &db(); };
    core::registerGridScreens(s);
}

core::Db& ScreenEnvironment::localDictionary()
{
    if (!m_localDictionary)
        qFatal("no local dictionary: call registerGridScreens() first");
    return *m_localDictionary;
}

QStringList ScreenEnvironment::filesAsked() const
{
    QStringList out;
    // A save proposing "a.xls" with the filter "*.xls" gives "a.xls|*.xls"; an open with that
    // filter gives "*.xls" alone.
    for (const auto& f : m_prompter->filesAsked)
        out << (f.mode == core::Prompter::FileMode::Save ? f.proposed + QLatin1Char('|') + f.filter : f.filter);
    return out;
}

QString ScreenEnvironment::shown() const
{
    return (m_prompter->texts() + m_prompter->questions).join(QLatin1Char('|'));
}

QString pdfText(const core::DisplayDocument& doc)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("print.pdf"));
    core::renderPdf(doc, pdf);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // False also when the program could not be started, so a machine without pdftotext gives an
    // empty text here. The last argument, "-", sends the text to standard output, which is read
    // below.
    if (!text.waitForFinished(30000))
        return {};
    return QString::fromUtf8(text.readAllStandardOutput());
}

QString lineOf(const QString& text, const QString& head)
{
    // Both sides lose their spaces before they are compared: the head "Total :" becomes "Total:",
    // and the line "  Total :  12 00" comes back as "Total:1200". The first match wins, and no
    // match gives an empty string.
    const QString want = QString(head).remove(QLatin1Char(' '));
    for (QString line : text.split(QLatin1Char('\n'))) {
        line.remove(QLatin1Char(' '));
        if (line.startsWith(want))
            return line;
    }
    return {};
}

} // namespace testsupport
