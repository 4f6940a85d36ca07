/*
 * Runs a thesaurus lookup: the word, its meanings, the synonyms of the chosen meaning and a
 * Replace With box, all filled from a Thesaurus the dialog owns. lookUp fills m_meanings and the
 * meanings list; choosing a meaning fills the synonyms through showSynonyms, and choosing a
 * synonym copies it, without its bracketed note, into Replace With. Words pass between the
 * widgets' Unicode text and std::string as CP-1252. Replace calls the handler set by
 * setReplaceHandler and then accepts the dialog.
 */
#include "shell/editor/dialogs/ThesaurusDialog.h"

#include "platform/text/Cp1252.h"
#include "platform/widgets/ErrorHandling.h"
#include "platform/text/StringUtils.h"
#include "shell/editor/dialogs/SpellCheckDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// A synonym without the thesaurus's note: "glad (related term)" gives "glad".
QString plainSynonym(const QString &s)
{
    // Only a " (" after the first character counts: " (note)" has it at 0, so it is kept whole and
    // trimmed to "(note)"; text without one is only trimmed.
    const qsizetype bracket = s.indexOf(QStringLiteral(" ("));
    return (bracket > 0 ? s.left(bracket) : s).trimmed();
}

} // namespace

ThesaurusDialog::ThesaurusDialog(std::unique_ptr<Thesaurus> thesaurus, QWidget *parent)
    : QDialog(parent)
    , m_thesaurus(std::move(thesaurus))
{
    setObjectName(QStringLiteral("ThesaurusDialog"));
    setWindowTitle(QStringLiteral("Thesaurus"));
    auto *grid = new QGridLayout(this);
    m_lookedUpEdit = new QLineEdit(this);
    m_lookedUpEdit->setObjectName(QStringLiteral("lookedUpEdit"));
    m_replaceWithEdit = new QLineEdit(this);
    m_replaceWithEdit->setObjectName(QStringLiteral("replaceWithEdit"));
    m_meaningsList = new QListWidget(this);
    m_meaningsList->setObjectName(QStringLiteral("meaningsList"));
    m_synonymsList = new QListWidget(this);
    m_synonymsList->setObjectName(QStringLiteral("synonymsList"));
    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    grid->addWidget(new QLabel(QStringLiteral("Looked Up:"), this), 0, 0);
    grid->addWidget(m_lookedUpEdit, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Replace With:"), this), 0, 1);
    grid->addWidget(m_replaceWithEdit, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Meanings:"), this), 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("Synonyms:"), this), 2, 1);
    grid->addWidget(m_meaningsList, 3, 0);
    grid->addWidget(m_synonymsList, 3, 1);
    grid->addWidget(m_statusLabel, 4, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto button = [&](const char *name, const char *caption) { return addSpellButton(this, buttons, name, caption); };
    m_lookUpButton = button("lookUpButton", "&Look Up");
    m_replaceButton = button("replaceButton", "&Replace");
    m_closeButton = button("closeButton", "Close");
    // Replace stays hidden until setReplaceHandler receives a non-empty handler.
    m_replaceButton->hide();
    grid->addLayout(buttons, 5, 0, 1, 2);

    // The typed word is converted to CP-1252 and trimmed before lookup; this action and the others
    // run inside guarded.
    connect(m_lookUpButton, &QPushButton::clicked, this,
            [this] { guarded([this] { lookUp(strings::trimmed(cp1252::fromUnicode(m_lookedUpEdit->text()))); }); });
    // Enter in the word box clicks Look Up, so it takes the same path as the button, trimming
    // included.
    connect(m_lookedUpEdit, &QLineEdit::returnPressed, m_lookUpButton, &QPushButton::click);
    // Changing the meaning refills the synonyms; the -1 sent when the list is cleared only empties
    // them.
    connect(m_meaningsList, &QListWidget::currentRowChanged, this, [this](int row) { showSynonyms(row); });
    connect(m_synonymsList, &QListWidget::currentTextChanged, this,
            [this](const QString &s) { m_replaceWithEdit->setText(plainSynonym(s)); });
    // A double click looks the synonym up.
    connect(m_synonymsList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        // The note is stripped before lookup, and lookUp then puts the synonym itself into the
        // word box.
        guarded([&] { lookUp(cp1252::fromUnicode(plainSynonym(item->text()))); });
    });
    connect(m_replaceButton, &QPushButton::clicked, this, [this] {
        guarded([this] {
            // Without a handler, Replace only accepts the dialog; the button is hidden in that
            // case.
            if (m_replace)
                m_replace(cp1252::fromUnicode(m_replaceWithEdit->text()));
            accept();
        });
    });
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

ThesaurusDialog::~ThesaurusDialog() = default;

void ThesaurusDialog::setReplaceHandler(std::function<void(const std::string &)> handler)
{
    m_replace = std::move(handler);
    // An empty function hides Replace again.
    m_replaceButton->setVisible(bool(m_replace));
}

bool ThesaurusDialog::lookUp(const std::string &word)
{
    m_lookedUpEdit->setText(cp1252::toUnicode(word));
    // An empty word is never passed to the thesaurus and gives no meanings; m_meanings is replaced
    // before the lists are cleared, and the currentRowChanged(-1) that clearing sends is ignored
    // by showSynonyms.
    m_meanings = word.empty() ? std::vector<ThesaurusMeaning>{} : m_thesaurus->lookup(word);
    m_meaningsList->clear();
    m_synonymsList->clear();
    // Replace With starts as the word itself; selecting the first meaning below then replaces it
    // with that meaning's first synonym, if it has one.
    m_replaceWithEdit->setText(cp1252::toUnicode(word));
    for (const ThesaurusMeaning &m : m_meanings) {
        // The definition is the part of speech with the word naming the
        // meaning, e.g. "(adj) blessed (similar term)".
        m_meaningsList->addItem(cp1252::toUnicode(m.definition));
    }
    // The message appears only for a non-empty word with no meanings; in every other case the
    // label is cleared.
    m_statusLabel->setText(m_meanings.empty() && !word.empty()
                               ? QStringLiteral("No meanings found for \"%1\".").arg(cp1252::toUnicode(word))
                               : QString());
    if (!m_meanings.empty())
        m_meaningsList->setCurrentRow(0);
    return !m_meanings.empty();
}

void ThesaurusDialog::showSynonyms(int meaning)
{
    m_synonymsList->clear();
    // Rows outside m_meanings, such as the -1 sent by a cleared list, leave the synonyms empty.
    if (meaning < 0 || meaning >= int(m_meanings.size()))
        return;
    for (const std::string &s : m_meanings[size_t(meaning)].synonyms)
        m_synonymsList->addItem(cp1252::toUnicode(s));
    // Selecting the first synonym puts it, without its note, into Replace With.
    if (m_synonymsList->count() > 0)
        m_synonymsList->setCurrentRow(0);
}
