// The one interface of message boxes, questions and input boxes, and its scripted form for tests.
#pragma once
#include <QString>
#include <QStringList>
#include <memory>

namespace core {

// Every message box, confirmation and input box goes through the installed prompter, so
// that logic and screens can be driven by tests without a modal dialog.
class Prompter
{
public:
    enum class Kind { Info, Warning, Error };
    virtual ~Prompter() = default;
    virtual void message(Kind kind, const QString& text, const QString& title = {}) = 0;
    // OK/Cancel or Yes/No question; true for OK/Yes.
    virtual bool confirm(const QString& text, const QString& title = {}) = 0;
    // Text input; false when cancelled. `secret` masks the input.
    virtual bool input(const QString& prompt, QString* value, bool secret = false,
                       const QString& title = {}) = 0;
};

// The prompter of the program's services (core::services().prompter); without one, texts go
// to stderr and every question is answered "no".
Prompter& prompter();

inline void showInfo(const QString& t) { prompter().message(Prompter::Kind::Info, t); }
inline void showWarning(const QString& t) { prompter().message(Prompter::Kind::Warning, t); }
inline void showError(const QString& t) { prompter().message(Prompter::Kind::Error, t); }
inline bool askConfirm(const QString& t) { return prompter().confirm(t); }

// Answers from a script and records what was asked. Unscripted confirmations answer
// `defaultConfirm`; unscripted inputs answer cancelled.
class ScriptedPrompter : public Prompter
{
public:
    struct Shown
    {
        Kind kind;
        QString text;
    };
    void message(Kind kind, const QString& text, const QString& title = {}) override;
    bool confirm(const QString& text, const QString& title = {}) override;
    bool input(const QString& prompt, QString* value, bool secret = false,
               const QString& title = {}) override;

    void queueConfirm(bool answer) { m_confirms.append(answer); }
    void queueInput(const QString& text) { m_inputs.append(text); }
    void queueCancelInput() { m_inputs.append(QString()); m_cancelNext.append(m_inputs.size() - 1); }

    QList<Shown> messages;
    QStringList questions;
    QStringList prompts;
    bool defaultConfirm = true;

    QStringList texts() const;
    void clear() { messages.clear(); questions.clear(); prompts.clear(); }

private:
    QList<bool> m_confirms;
    QStringList m_inputs;
    QList<int> m_cancelNext;
    int m_inputIndex = 0;
};

} // namespace core
