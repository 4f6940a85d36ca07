/*
 * Shows the meanings a Thesaurus gives for a word and the synonyms of the chosen meaning. lookUp
 * fills m_meanings and the meanings list. Selecting a meaning calls showSynonyms, and selecting a
 * synonym puts its plain text in Replace With. The Replace button appears only once
 * setReplaceHandler supplies a handler. It passes the Replace With text, in CP-1252, to that
 * handler and accepts the dialog.
 */
#include "shell/SpellThesaurusDialog.h"

#include "platform/Cp1252.h"
#include "platform/ErrorHandling.h"
#include "platform/Rtl.h"
#include "shell/SpellCheckDialog.h"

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
    // "glad (related term)" has " (" at index 4, so left(4) gives "glad". A bracket at index 0
    // cuts nothing, and the whole text is only trimmed.
    const qsizetype bracket = s.indexOf(QStringLiteral(" ("));
    return (bracket > 0 ? s.left(bracket) : s).trimmed();
}

} // namespace

TThesaurusDialog::TThesaurusDialog(std::unique_ptr<Thesaurus> thesaurus, QWidget *parent)
    : QDialog(parent), m_thesaurus(std::move(thesaurus))
{
    setObjectName(QStringLiteral("ThesaurusDialog"));
    setWindowTitle(QStringLiteral("Thesaurus"));
    auto *grid = new QGridLayout(this);
    edt_LookedUp = new QLineEdit(this);
    edt_LookedUp->setObjectName(QStringLiteral("edt_LookedUp"));
    edt_ReplaceWith = new QLineEdit(this);
    edt_ReplaceWith->setObjectName(QStringLiteral("edt_ReplaceWith"));
    lb_Meanings = new QListWidget(this);
    lb_Meanings->setObjectName(QStringLiteral("lb_Meanings"));
    lb_Synonyms = new QListWidget(this);
    lb_Synonyms->setObjectName(QStringLiteral("lb_Synonyms"));
    lbl_Status = new QLabel(this);
    grid->addWidget(new QLabel(QStringLiteral("Looked Up:"), this), 0, 0);
    grid->addWidget(edt_LookedUp, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Replace With:"), this), 0, 1);
    grid->addWidget(edt_ReplaceWith, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Meanings:"), this), 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("Synonyms:"), this), 2, 1);
    grid->addWidget(lb_Meanings, 3, 0);
    grid->addWidget(lb_Synonyms, 3, 1);
    grid->addWidget(lbl_Status, 4, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto button = [&](const char *name, const char *caption) { return addSpellButton(this, buttons, name, caption); };
    btn_LookUp = button("btn_LookUp", "&Look Up");
    btn_Replace = button("btn_Replace", "&Replace");
    btn_Close = button("btn_Close", "Close");
    // Replace stays hidden until setReplaceHandler supplies a handler.
    btn_Replace->hide();
    grid->addLayout(buttons, 5, 0, 1, 2);

    // The typed word is converted to CP-1252 and trimmed before the lookup.
    connect(btn_LookUp, &QPushButton::clicked, this,
            [this] { guarded([this] { lookUp(rtl::trim(cp1252::fromUnicode(edt_LookedUp->text()))); }); });
    connect(edt_LookedUp, &QLineEdit::returnPressed, btn_LookUp, &QPushButton::click);
    // A row outside the meanings, such as -1, only empties the synonym list.
    connect(lb_Meanings, &QListWidget::currentRowChanged, this, [this](int row) { showSynonyms(row); });
    connect(lb_Synonyms, &QListWidget::currentTextChanged, this,
            [this](const QString &s) { edt_ReplaceWith->setText(plainSynonym(s)); });
    // A double click looks the synonym up.
    connect(lb_Synonyms, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        // The bracketed note is dropped before the lookup, so "glad (related term)" looks up
        // "glad".
        guarded([&] {
            lookUp(cp1252::fromUnicode(plainSynonym(item->text())));
        });
    });
    connect(btn_Replace, &QPushButton::clicked, this, [this] {
        guarded([this] {
            // Without a handler nothing is handed over, but the dialog is still accepted.
            if (m_replace)
                m_replace(cp1252::fromUnicode(edt_ReplaceWith->text()));
            accept();
        });
    });
    connect(btn_Close, &QPushButton::clicked, this, &QDialog::reject);
}

TThesaurusDialog::~TThesaurusDialog() = default;

void TThesaurusDialog::setReplaceHandler(std::function<void(const std::string &)> handler)
{
    m_replace = std::move(handler);
    // An empty handler hides Replace again.
    btn_Replace->setVisible(bool(m_replace));
}

bool TThesaurusDialog::lookUp(const std::string &word)
{
    edt_LookedUp->setText(cp1252::toUnicode(word));
    // An empty word skips the thesaurus and yields no meanings.
    m_meanings = word.empty() ? std::vector<ThesaurusMeaning>{} : m_thesaurus->lookup(word);
    lb_Meanings->clear();
    lb_Synonyms->clear();
    // Replace With starts as the looked-up word itself until a synonym is selected.
    edt_ReplaceWith->setText(cp1252::toUnicode(word));
    for (const ThesaurusMeaning &m : m_meanings) {
        // The definition is the part of speech with the word naming the
        // meaning, e.g. "(adj) blessed (similar term)".
        lb_Meanings->addItem(cp1252::toUnicode(m.definition));
    }
    // The not-found message appears only for a nonempty word; an empty word clears the status
    // line.
    lbl_Status->setText(m_meanings.empty() && !word.empty()
                            ? QStringLiteral("No meanings found for \"%1\".").arg(cp1252::toUnicode(word))
                            : QString());
    // Selecting row 0 fills the synonyms through the currentRowChanged connection.
    if (!m_meanings.empty())
        lb_Meanings->setCurrentRow(0);
    return !m_meanings.empty();
}

void TThesaurusDialog::showSynonyms(int meaning)
{
    lb_Synonyms->clear();
    // The bound check covers the -1 that a cleared list reports, as well as any stale row.
    if (meaning < 0 || meaning >= int(m_meanings.size()))
        return;
    for (const std::string &s : m_meanings[size_t(meaning)].synonyms)
        lb_Synonyms->addItem(cp1252::toUnicode(s));
    // Selecting the first synonym fills Replace With through the currentTextChanged connection.
    if (lb_Synonyms->count() > 0)
        lb_Synonyms->setCurrentRow(0);
}
