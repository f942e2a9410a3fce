// The one interface of message boxes, questions, input boxes and file and colour choices, and its scripted form for tests.
#pragma once
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace core {

// Every message box, confirmation, input box and file or colour dialog goes through the
// installed prompter, so that logic and screens can be driven by tests without a modal
// dialog.
class Prompter
{
public:
    enum class Kind { Info, Warning, Error };
    // An existing file to read, or a name to write to.
    enum class FileMode { Open, Save };
    virtual ~Prompter() = default;
    virtual void message(Kind kind, const QString& text, const QString& title = {}) = 0;
    // OK/Cancel or Yes/No question; true for OK/Yes.
    virtual bool confirm(const QString& text, const QString& title = {}) = 0;
    // Text input; false when cancelled. `secret` masks the input.
    virtual bool input(const QString& prompt, QString* value, bool secret = false,
                       const QString& title = {}) = 0;
    // File choice; false when cancelled. `file` comes in as the folder or the name proposed
    // and goes out as the path chosen; `filter` is written as the file dialogs take it
    // ("图片 (*.png *.bmp)").
    virtual bool chooseFile(FileMode mode, QString* file, const QString& filter = {},
                            const QString& title = {}) = 0;
    // Colour choice; false when cancelled. The colour is 0xRRGGBB in both directions
    // (logic has no colour type; the screens' askColor speaks QColor).
    virtual bool chooseColor(quint32* rgb, const QString& title = {}) = 0;
};

// The prompter of the program's services (core::services().prompter); without one, texts go
// to stderr and every question is answered "no".
Prompter& prompter();

inline void showInfo(const QString& t) { prompter().message(Prompter::Kind::Info, t); }
inline void showWarning(const QString& t) { prompter().message(Prompter::Kind::Warning, t); }
inline void showError(const QString& t) { prompter().message(Prompter::Kind::Error, t); }
inline bool askConfirm(const QString& t) { return prompter().confirm(t); }
// The path chosen, empty when cancelled.
inline QString askFile(Prompter::FileMode mode, const QString& proposed, const QString& filter = {},
                       const QString& title = {})
{
    QString file = proposed;
    return prompter().chooseFile(mode, &file, filter, title) ? file : QString();
}

// Answers from a script and records what was asked. Unscripted confirmations answer
// `defaultConfirm`; unscripted inputs, files and colours answer cancelled.
class ScriptedPrompter : public Prompter
{
public:
    struct Shown
    {
        Kind kind;
        QString text;
    };
    struct FileAsked
    {
        FileMode mode;
        QString proposed;
        QString filter;
    };
    void message(Kind kind, const QString& text, const QString& title = {}) override;
    bool confirm(const QString& text, const QString& title = {}) override;
    bool input(const QString& prompt, QString* value, bool secret = false,
               const QString& title = {}) override;
    bool chooseFile(FileMode mode, QString* file, const QString& filter = {},
                    const QString& title = {}) override;
    bool chooseColor(quint32* rgb, const QString& title = {}) override;

    void queueConfirm(bool answer) { m_confirms.append(answer); }
    void queueInput(const QString& text) { m_inputs.append(text); }
    void queueCancelInput() { m_inputs.append(QString()); m_cancelNext.append(m_inputs.size() - 1); }
    // An empty name answers cancelled.
    void queueFile(const QString& path) { m_files.append(path); }
    void queueColor(quint32 rgb) { m_colors.append(rgb); }
    void queueCancelColor() { m_colors.append(std::nullopt); }

    QList<Shown> messages;
    QStringList questions;
    QStringList prompts;
    QList<FileAsked> filesAsked;
    QList<quint32> colorsOffered;   // the colour each choice started from
    bool defaultConfirm = true;

    QStringList texts() const;
    void clear()
    {
        messages.clear();
        questions.clear();
        prompts.clear();
        filesAsked.clear();
        colorsOffered.clear();
    }

private:
    QList<bool> m_confirms;
    QStringList m_inputs;
    QList<int> m_cancelNext;
    int m_inputIndex = 0;
    QStringList m_files;
    QList<std::optional<quint32>> m_colors;
};

} // namespace core
