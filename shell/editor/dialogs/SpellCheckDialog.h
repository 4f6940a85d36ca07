#pragma once
// The spelling dialog: shows each word the check stops at, with the text
// around it and the dictionary's suggestions, and carries the user's
// decision back to the check.
#include "shell/editor/SpellConfig.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;

class QBoxLayout;

// A push button of the spelling dialogs: named, never the default button,
// added to the layout.
QPushButton *addSpellButton(QWidget *parent, QBoxLayout *layout, const char *name, const char *caption);

class SpellCheckDialog : public QDialog
{
    Q_OBJECT
public:
    // Takes the dictionary the check runs on and the user's custom
    // dictionary file, where Add writes.
    SpellCheckDialog(std::unique_ptr<SpellDictionary> dictionary, const SpellConfig &config, std::string html,
                     QWidget *parent = nullptr);
    ~SpellCheckDialog() override;

    // Moves to the first issue; false when there is none (the dialog then
    // need not be shown).
    bool start();
    HtmlSpellCheck &check() { return *m_check; }

signals:
    // The check ended: at the end of the text, or cancelled by the user.
    void checkFinished(bool cancelled);

protected:
    void closeEvent(QCloseEvent *event) override;
    // Escape cancels the check like the Cancel button.
    void reject() override { finish(true); }

private:
    QTextEdit *m_contextEdit = nullptr;
    QLineEdit *m_changeToEdit = nullptr;
    QListWidget *m_suggestionsList = nullptr;
    QLabel *m_problemLabel = nullptr;
    QPushButton *m_ignoreButton = nullptr;
    QPushButton *m_ignoreAllButton = nullptr;
    QPushButton *m_changeButton = nullptr;
    QPushButton *m_changeAllButton = nullptr;
    QPushButton *m_addButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    void showIssue();
    // The learning dictionary remembers the replacement of the current word.
    void learn(const std::string &replacement);
    void advance();
    void finish(bool cancelled);

    std::unique_ptr<SpellDictionary> m_dictionary;
    SpellConfig m_config;
    std::unique_ptr<HtmlSpellCheck> m_check;
    bool m_finished = false;
};
