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
};

} // namespace

Prompter& prompter()
{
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
    const int i = m_inputIndex++;
    if (m_cancelNext.contains(i))
        return false;
    if (value)
        *value = m_inputs.at(i);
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
