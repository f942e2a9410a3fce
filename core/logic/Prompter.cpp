/*
 * Answers messages, questions and choices without showing a dialog. prompter() hands out the
 * installed prompter or a stderr fallback that declines everything; ScriptedPrompter takes its
 * answers from queues filled beforehand and records each request before it looks for an answer.
 */
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"

#include <QTextStream>

namespace core {

namespace {

// Before a program installs its prompter (and in command-line tools) texts go to stderr
// and every question is answered "no": nothing is done that nobody agreed to.
class StderrPrompter : public Prompter
{
public:
    void message(Kind, const QString& text, const QString&) override
    {
        QTextStream(stderr) << text << Qt::endl;
    }
    bool confirm(const QString& text, const QString&) override
    {
        QTextStream(stderr) << text << Qt::endl;
        return false;
    }
    bool input(const QString&, QString*, bool, const QString&) override { return false; }
    bool chooseFile(FileMode, QString*, const QString&, const QString&) override { return false; }
    bool chooseColor(quint32*, const QString&) override { return false; }
};

} // namespace

Prompter& prompter()
{
    // The services are asked on each call, so a prompter installed later takes over from the
    // fallback at the next call.
    static StderrPrompter fallback;
    Prompter* p = services().prompter.get();
    return p ? *p : fallback;
}

void ScriptedPrompter::message(Kind kind, const QString& text, const QString&)
{
    messages.append({kind, text});
}

bool ScriptedPrompter::confirm(const QString& text, const QString&)
{
    questions.append(text);
    if (m_confirms.isEmpty())
        return defaultConfirm;
    return m_confirms.takeFirst();
}

bool ScriptedPrompter::input(const QString& prompt, QString* value, bool, const QString&)
{
    prompts.append(prompt);
    if (m_inputIndex >= m_inputs.size())
        return false;
    // Inputs stay in the list because m_cancelNext refers to them by index. After queueInput("5")
    // and queueCancelInput() the lists are ["5", ""] and [1]: the first call gives 5, the second
    // is cancelled and leaves value alone.
    const int i = m_inputIndex++;
    if (m_cancelNext.contains(i))
        return false;
    if (value)
        *value = m_inputs.at(i);
    return true;
}

bool ScriptedPrompter::chooseFile(FileMode mode, QString* file, const QString& filter, const QString&)
{
    // Recorded before the answer overwrites file, so the entry keeps the proposed name.
    filesAsked.append({mode, file ? *file : QString(), filter});
    if (m_files.isEmpty())
        return false;
    const QString answer = m_files.takeFirst();
    if (answer.isEmpty())
        return false;
    if (file)
        *file = answer;
    return true;
}

bool ScriptedPrompter::chooseColor(quint32* rgb, const QString&)
{
    colorsOffered.append(rgb ? *rgb : 0);
    if (m_colors.isEmpty())
        return false;
    const std::optional<quint32> answer = m_colors.takeFirst();
    // An empty optional is a queued cancel; a plain 0 could not serve, as it is black.
    if (!answer)
        return false;
    if (rgb)
        *rgb = *answer;
    return true;
}

QStringList ScriptedPrompter::texts() const
{
    QStringList out;
    for (const auto& m : messages)
        out << m.text;
    return out;
}

} // namespace core
