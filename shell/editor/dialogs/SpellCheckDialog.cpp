/*
 * Runs an interactive spelling check over HTML text: the dialog owns the dictionary and an
 * HtmlSpellCheck built on it, and shows each issue the check stops at. Each button turns into one
 * decision on the shown issue, applied first, after which advance moves the check on and either
 * shows the next issue or ends with checkFinished. The user's configuration decides which extra
 * word lists are loaded up front. Change also records the replacement in the learning dictionary,
 * and Add writes the word to the user's file, so later checks benefit. start finds and shows the
 * first issue.
 */
#include "shell/editor/dialogs/SpellCheckDialog.h"

#include "foundation/HtmlText.h"

#include "platform/text/Cp1252.h"
#include "platform/widgets/ErrorHandling.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

// Without auto-default a focused button never takes over Return.
QPushButton *addSpellButton(QWidget *parent, QBoxLayout *layout, const char *name, const char *caption)
{
    auto *b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    layout->addWidget(b);
    return b;
}

SpellCheckDialog::SpellCheckDialog(std::unique_ptr<SpellDictionary> dictionary, const SpellConfig &config,
                                   std::string html, QWidget *parent)
    : QDialog(parent)
    , m_dictionary(std::move(dictionary))
    , m_config(config)
{
    setObjectName(QStringLiteral("SpellCheckDialog"));
    setWindowTitle(QStringLiteral("Spell Check"));
    // The check is created after the dictionary and configuration members are set, since it is
    // given both; the custom words added below go into that same dictionary object.
    m_check = std::make_unique<HtmlSpellCheck>(*m_dictionary, m_config.options, std::move(html), htmlEntityCodePoint);
    // Unless the main dictionary alone is wanted, every word of every custom dictionary file is
    // added, so those words are not reported.
    if (!m_config.options.primaryOnly)
        for (const std::string &file : m_config.customDictionaries)
            for (const std::string &w : readCustomWords(file))
                m_dictionary->addWord(w);
    // Each replacement list is loaded only when its setting is on.
    if (m_config.mappingAutoReplace)
        m_check->setAutoReplacements(readReplacements(m_config.autoCorrectList));
    if (m_config.suggestionsLearning)
        m_check->setLearnedReplacements(readReplacements(m_config.learningDictionary));

    auto *grid = new QGridLayout(this);
    m_problemLabel = new QLabel(QStringLiteral("Not in Dictionary:"), this);
    m_problemLabel->setObjectName(QStringLiteral("problemLabel"));
    m_contextEdit = new QTextEdit(this);
    m_contextEdit->setObjectName(QStringLiteral("contextEdit"));
    m_contextEdit->setReadOnly(true);
    m_contextEdit->setFixedHeight(64);
    m_changeToEdit = new QLineEdit(this);
    m_changeToEdit->setObjectName(QStringLiteral("changeToEdit"));
    m_suggestionsList = new QListWidget(this);
    m_suggestionsList->setObjectName(QStringLiteral("suggestionsList"));
    grid->addWidget(m_problemLabel, 0, 0, 1, 2);
    grid->addWidget(m_contextEdit, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Change To:"), this), 2, 0);
    grid->addWidget(m_changeToEdit, 3, 0);
    grid->addWidget(new QLabel(QStringLiteral("Suggestions:"), this), 4, 0);
    grid->addWidget(m_suggestionsList, 5, 0);
    auto *buttons = new QVBoxLayout;
    auto button = [&](const char *name, const char *caption) { return addSpellButton(this, buttons, name, caption); };
    m_ignoreButton = button("ignoreButton", "&Ignore");
    m_ignoreAllButton = button("ignoreAllButton", "I&gnore All");
    m_changeButton = button("changeButton", "&Change");
    m_changeAllButton = button("changeAllButton", "Change A&ll");
    m_addButton = button("addButton", "&Add");
    buttons->addStretch();
    m_cancelButton = button("cancelButton", "Cancel");
    grid->addLayout(buttons, 1, 1, 5, 1);

    // Picking a suggestion copies it into Change To, and a double click presses Change with it.
    connect(m_suggestionsList, &QListWidget::currentTextChanged, m_changeToEdit, &QLineEdit::setText);
    connect(m_suggestionsList, &QListWidget::itemDoubleClicked, m_changeButton, &QPushButton::click);
    // Each decision button runs its action and then advance inside guarded, so both share its
    // error handling and the action always applies to the issue still shown.
    auto decide = [this](QPushButton *b, auto action) {
        connect(b, &QPushButton::clicked, this, [this, action] {
            guarded([&] {
                action();
                advance();
            });
        });
    };
    decide(m_ignoreButton, [this] { m_check->ignore(); });
    decide(m_ignoreAllButton, [this] { m_check->ignoreAll(); });
    // learn reads the current issue, so it runs before the change is made.
    decide(m_changeButton, [this] {
        const std::string to = cp1252::fromUnicode(m_changeToEdit->text());
        learn(to);
        m_check->change(to);
    });
    decide(m_changeAllButton, [this] {
        const std::string to = cp1252::fromUnicode(m_changeToEdit->text());
        learn(to);
        m_check->changeAll(to);
    });
    decide(m_addButton, [this] {
        // The user's own dictionary keeps the word for the next checks.
        std::vector<std::string> words = readCustomWords(m_config.userDictionary);
        // A word already in the file leaves the file untouched; either way the check is told to
        // accept the word.
        const std::string &w = m_check->current()->word;
        if (std::find(words.begin(), words.end(), w) == words.end()) {
            words.push_back(w);
            writeCustomWords(m_config.userDictionary, words);
        }
        m_check->add();
    });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { finish(true); });
}

SpellCheckDialog::~SpellCheckDialog() = default;

// Only misspellings are learnt, and only a real replacement: "teh" changed to "the" is written,
// while an empty Change To or the word left as it was writes nothing.
void SpellCheckDialog::learn(const std::string &replacement)
{
    const std::optional<SpellIssue> &issue = m_check->current();
    if (!m_config.suggestionsLearning || !issue || issue->kind != SpellIssue::Misspelt || replacement.empty()
        || replacement == issue->word)
        return;
    learnReplacement(m_config.learningDictionary, issue->word, replacement);
}

bool SpellCheckDialog::start()
{
    if (!m_check->next())
        return false;
    showIssue();
    return true;
}

// With no current issue nothing happens; after the last issue finish(false) reports the end of the
// text.
void SpellCheckDialog::advance()
{
    if (!m_check->current())
        return;
    if (m_check->next())
        showIssue();
    else
        finish(false);
}

void SpellCheckDialog::showIssue()
{
    const SpellIssue &issue = *m_check->current();
    const bool repeated = issue.kind == SpellIssue::Repeated;
    m_problemLabel->setText(repeated ? QStringLiteral("Repeated Word:") : QStringLiteral("Not in Dictionary:"));
    const QString before = cp1252::toUnicode(issue.context.substr(0, issue.contextPos)).toHtmlEscaped();
    const QString word = cp1252::toUnicode(issue.word).toHtmlEscaped();
    const QString after = cp1252::toUnicode(issue.context.substr(issue.contextPos + issue.word.size())).toHtmlEscaped();
    m_contextEdit->setHtml(before + QStringLiteral("<b><font color=\"red\">") + word + QStringLiteral("</font></b>")
                           + after);
    m_suggestionsList->clear();
    for (const std::string &s : issue.suggestions)
        m_suggestionsList->addItem(cp1252::toUnicode(s));
    // For a repeated word Change becomes Delete with an empty Change To, and Change All and Add
    // are disabled.
    m_changeButton->setText(repeated ? QStringLiteral("&Delete") : QStringLiteral("&Change"));
    m_changeAllButton->setEnabled(!repeated);
    m_addButton->setEnabled(!repeated);
    // Selecting the first suggestion fills Change To through the currentTextChanged connection;
    // with no suggestions the word itself is offered for editing.
    if (repeated)
        m_changeToEdit->clear();
    else if (m_suggestionsList->count() > 0)
        m_suggestionsList->setCurrentRow(0);
    else
        m_changeToEdit->setText(cp1252::toUnicode(issue.word));
}

void SpellCheckDialog::finish(bool cancelled)
{
    // Cancel, Escape, closing the window and the end of the text can all reach here; the flag
    // makes checkFinished fire once, the first reason winning.
    if (m_finished)
        return;
    m_finished = true;
    // The dialog is only hidden, so check() can still be read after the signal.
    hide();
    emit checkFinished(cancelled);
}

void SpellCheckDialog::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
    finish(true);
}
