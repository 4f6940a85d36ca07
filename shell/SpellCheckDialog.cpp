/*
 * Steps the user through the spelling problems that an HtmlSpellCheck finds in one HTML text, one
 * issue at a time. The constructor builds the check over the dictionary the dialog owns, loads
 * custom words and replacement lists as the configuration allows, and wires each decision button
 * so that its action runs and then advance() moves on. start() must be called first to find and
 * show the first issue. finish() ends the run only once: it hides the dialog and emits
 * checkFinished with whether the user cancelled.
 */
#include "shell/SpellCheckDialog.h"

#include "foundation/HtmlText.h"

#include "platform/Cp1252.h"
#include "platform/ErrorHandling.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

// Auto-default is off, so a button does not become the dialog's default when it takes focus. The
// thesaurus dialog builds its buttons with this helper too.
QPushButton *addSpellButton(QWidget *parent, QBoxLayout *layout, const char *name, const char *caption)
{
    auto *b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    layout->addWidget(b);
    return b;
}

TSpellCheckDialog::TSpellCheckDialog(std::unique_ptr<SpellDictionary> dictionary, const SpellConfig &config,
                                     std::string html, QWidget *parent)
    : QDialog(parent), m_dictionary(std::move(dictionary)), m_config(config)
{
    setObjectName(QStringLiteral("SpellCheckDialog"));
    setWindowTitle(QStringLiteral("Spell Check"));
    m_check = std::make_unique<HtmlSpellCheck>(*m_dictionary, m_config.options, std::move(html), HtmlEntityCodePoint);
    // Custom dictionary files are read only when the primary-only option is off, and every word of
    // each file is added to the dictionary.
    if (!m_config.options.primaryOnly)
        for (const std::string &file : m_config.customDictionaries)
            for (const std::string &w : ReadCustomWords(file))
                m_dictionary->addWord(w);
    // Auto-replacements and learned replacements are loaded only when their switches are on;
    // learn() checks the same learning switch before it writes anything.
    if (m_config.mappingAutoReplace)
        m_check->setAutoReplacements(ReadReplacements(m_config.autoCorrectList));
    if (m_config.suggestionsLearning)
        m_check->setLearnedReplacements(ReadReplacements(m_config.learningDictionary));

    auto *grid = new QGridLayout(this);
    lbl_Problem = new QLabel(QStringLiteral("Not in Dictionary:"), this);
    memo_Context = new QTextEdit(this);
    memo_Context->setObjectName(QStringLiteral("memo_Context"));
    memo_Context->setReadOnly(true);
    memo_Context->setFixedHeight(64);
    edt_ChangeTo = new QLineEdit(this);
    edt_ChangeTo->setObjectName(QStringLiteral("edt_ChangeTo"));
    lb_Suggestions = new QListWidget(this);
    lb_Suggestions->setObjectName(QStringLiteral("lb_Suggestions"));
    grid->addWidget(lbl_Problem, 0, 0, 1, 2);
    grid->addWidget(memo_Context, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Change To:"), this), 2, 0);
    grid->addWidget(edt_ChangeTo, 3, 0);
    grid->addWidget(new QLabel(QStringLiteral("Suggestions:"), this), 4, 0);
    grid->addWidget(lb_Suggestions, 5, 0);
    auto *buttons = new QVBoxLayout;
    auto button = [&](const char *name, const char *caption) { return addSpellButton(this, buttons, name, caption); };
    btn_Ignore = button("btn_Ignore", "&Ignore");
    btn_IgnoreAll = button("btn_IgnoreAll", "I&gnore All");
    btn_Change = button("btn_Change", "&Change");
    btn_ChangeAll = button("btn_ChangeAll", "Change A&ll");
    btn_Add = button("btn_Add", "&Add");
    buttons->addStretch();
    btn_Cancel = button("btn_Cancel", "Cancel");
    grid->addLayout(buttons, 1, 1, 5, 1);

    // Choosing a suggestion copies it into Change To, and a double click on one acts as pressing
    // Change.
    connect(lb_Suggestions, &QListWidget::currentTextChanged, edt_ChangeTo, &QLineEdit::setText);
    connect(lb_Suggestions, &QListWidget::itemDoubleClicked, btn_Change, &QPushButton::click);
    // Every decision button goes through decide(): the button's action and the step to the next
    // issue run as one call inside guarded().
    auto decide = [this](QPushButton *b, auto action) {
        connect(b, &QPushButton::clicked, this, [this, action] {
            guarded([&] {
                action();
                advance();
            });
        });
    };
    decide(btn_Ignore, [this] { m_check->ignore(); });
    decide(btn_IgnoreAll, [this] { m_check->ignoreAll(); });
    // Change converts the Change To text to CP-1252, records it as a learned replacement when
    // learn() allows, and then applies it to the current issue.
    decide(btn_Change, [this] {
        const std::string to = cp1252::fromUnicode(edt_ChangeTo->text());
        learn(to);
        m_check->change(to);
    });
    decide(btn_ChangeAll, [this] {
        const std::string to = cp1252::fromUnicode(edt_ChangeTo->text());
        learn(to);
        m_check->changeAll(to);
    });
    decide(btn_Add, [this] {
        // The user's own dictionary keeps the word for the next checks.
        std::vector<std::string> words = ReadCustomWords(m_config.userDictionary);
        // The word is appended to the user's dictionary file only when the file does not list it
        // yet, so pressing Add twice keeps one entry; the check is then told to add the word.
        const std::string &w = m_check->current()->word;
        if (std::find(words.begin(), words.end(), w) == words.end()) {
            words.push_back(w);
            WriteCustomWords(m_config.userDictionary, words);
        }
        m_check->add();
    });
    connect(btn_Cancel, &QPushButton::clicked, this, [this] { finish(true); });
}

TSpellCheckDialog::~TSpellCheckDialog() = default;

// Only a misspelt word with a nonempty replacement that differs from it is learned, e.g. "teh"
// changed to "the". A repeated word, an empty box or the unchanged word teaches nothing.
void TSpellCheckDialog::learn(const std::string &replacement)
{
    const std::optional<SpellIssue> &issue = m_check->current();
    if (!m_config.suggestionsLearning || !issue || issue->kind != SpellIssue::Misspelt || replacement.empty()
        || replacement == issue->word)
        return;
    LearnReplacement(m_config.learningDictionary, issue->word, replacement);
}

// Returns false, showing nothing, when the text has no issue at all.
bool TSpellCheckDialog::start()
{
    if (!m_check->next())
        return false;
    showIssue();
    return true;
}

// Does nothing when there is no current issue. Otherwise it shows the next issue, or finishes as
// not cancelled when none remain.
void TSpellCheckDialog::advance()
{
    if (!m_check->current())
        return;
    if (m_check->next())
        showIssue();
    else
        finish(false);
}

void TSpellCheckDialog::showIssue()
{
    const SpellIssue &issue = *m_check->current();
    const bool repeated = issue.kind == SpellIssue::Repeated;
    lbl_Problem->setText(repeated ? QStringLiteral("Repeated Word:") : QStringLiteral("Not in Dictionary:"));
    // The context is split around the word at contextPos: context "a teh cat", contextPos 2 and
    // word "teh" give "a ", "teh" and " cat". Each piece is HTML-escaped before the word is
    // wrapped in bold red.
    const QString before = cp1252::toUnicode(issue.context.substr(0, issue.contextPos)).toHtmlEscaped();
    const QString word = cp1252::toUnicode(issue.word).toHtmlEscaped();
    const QString after = cp1252::toUnicode(issue.context.substr(issue.contextPos + issue.word.size())).toHtmlEscaped();
    memo_Context->setHtml(before + QStringLiteral("<b><font color=\"red\">") + word + QStringLiteral("</font></b>")
                          + after);
    lb_Suggestions->clear();
    for (const std::string &s : issue.suggestions)
        lb_Suggestions->addItem(cp1252::toUnicode(s));
    // A repeated word can only be deleted: Change becomes Delete, Change All and Add are disabled
    // and Change To is emptied. Otherwise the first suggestion is selected, which fills Change To
    // through the connection above; with no suggestions the word itself goes there.
    btn_Change->setText(repeated ? QStringLiteral("&Delete") : QStringLiteral("&Change"));
    btn_ChangeAll->setEnabled(!repeated);
    btn_Add->setEnabled(!repeated);
    if (repeated)
        edt_ChangeTo->clear();
    else if (lb_Suggestions->count() > 0)
        lb_Suggestions->setCurrentRow(0);
    else
        edt_ChangeTo->setText(cp1252::toUnicode(issue.word));
}

// m_finished makes a second call a no-op, so a close after Cancel or after the last issue does not
// emit checkFinished again.
void TSpellCheckDialog::finish(bool cancelled)
{
    if (m_finished)
        return;
    m_finished = true;
    hide();
    emit checkFinished(cancelled);
}

// Closing the window counts as a cancel, unless the run has already finished.
void TSpellCheckDialog::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
    finish(true);
}
