/*
 * Shows the user's spelling configuration for editing and turns the edits back into a new
 * configuration and word list. The constructor fills a language combo from the installed
 * dictionaries, check boxes from the options, and a list from the user's word file; nothing is
 * written while the dialog is open. result and customWords read the widgets back. runSpellSetup
 * loads the configuration, runs the dialog modally and, only on OK, saves both the configuration
 * and the words.
 */
#include "shell/editor/dialogs/SpellSetupDialog.h"

#include "platform/spelling/Spelling.h"
#include "platform/text/Cp1252.h"
#include "platform/widgets/ErrorHandling.h"
#include "platform/text/StringUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

SpellSetupDialog::SpellSetupDialog(const SpellConfig &config, QWidget *parent)
    : BaseDialog(parent)
    , m_config(config)
{
    setObjectName(QStringLiteral("SpellSetupDialog"));
    setWindowTitle(QStringLiteral("Spell Setup"));
    auto *layout = new QVBoxLayout(clientArea());

    // The installed Hunspell dictionaries, the one in use selected.
    auto *language = new QGroupBox(QStringLiteral("Language"), clientArea());
    auto *languageLayout = new QFormLayout(language);
    m_dictionaryBox = new QComboBox(language);
    m_dictionaryBox->setObjectName(QStringLiteral("dictionaryBox"));
    std::vector<std::string> names = installedDictionaries();
    // The default dictionary is offered first even when not installed, so the combo is never
    // empty.
    if (std::find(names.begin(), names.end(), kDefaultDictionary) == names.end())
        names.insert(names.begin(), kDefaultDictionary);
    // Each entry shows the language name with its code in brackets, and the code alone is stored
    // as item data for the lookup below and for result.
    for (const std::string &name : names)
        m_dictionaryBox->addItem(dictionaryLanguageName(name) + QStringLiteral(" [") + cp1252::toUnicode(name)
                                     + QLatin1Char(']'),
                                 cp1252::toUnicode(name));
    // findData gives -1 when the active dictionary is not listed; max turns that into the first
    // entry.
    m_dictionaryBox->setCurrentIndex(
        std::max(0, m_dictionaryBox->findData(cp1252::toUnicode(activeDictionary(config)))));
    auto *dictionaryLabel = new QLabel(QStringLiteral("&Main dictionary:"), language);
    dictionaryLabel->setBuddy(m_dictionaryBox);
    languageLayout->addRow(dictionaryLabel, m_dictionaryBox);
    layout->addWidget(language);

    auto *options = new QGroupBox(QStringLiteral("Options"), clientArea());
    auto *optionsLayout = new QVBoxLayout(options);
    auto box = [&](const char *name, const char *caption, bool on) {
        auto *c = new QCheckBox(QString::fromLatin1(caption), options);
        c->setObjectName(QLatin1String(name));
        c->setChecked(on);
        optionsLayout->addWidget(c);
        return c;
    };
    const SpellOptions &o = config.options;
    m_upcaseCheckBox = box("upcaseCheckBox", "Ignore words in UPPERCASE", o.ignoreUpcase);
    m_numbersCheckBox = box("numbersCheckBox", "Ignore words containing numbers", o.ignoreNumbers);
    m_primaryOnlyCheckBox = box("primaryOnlyCheckBox", "Use the main dictionary only", o.primaryOnly);
    m_repeatedCheckBox = box("repeatedCheckBox", "Report repeated words", o.repeated);
    m_dualCapsCheckBox = box("dualCapsCheckBox", "Report DOuble CApitals", o.dualCaps);
    layout->addWidget(options);

    auto *words = new QGroupBox(QStringLiteral("Custom Dictionary"), clientArea());
    auto *wordsLayout = new QVBoxLayout(words);
    m_wordsList = new QListWidget(words);
    m_wordsList->setObjectName(QStringLiteral("wordsList"));
    // Only the user's own word file is edited here, not the other custom dictionaries.
    for (const std::string &w : readCustomWords(config.userDictionary))
        m_wordsList->addItem(cp1252::toUnicode(w));
    m_wordEdit = new QLineEdit(words);
    m_wordEdit->setObjectName(QStringLiteral("wordEdit"));
    auto *row = new QHBoxLayout;
    m_addWordButton = new QPushButton(QStringLiteral("Add"), words);
    m_addWordButton->setObjectName(QStringLiteral("addWordButton"));
    m_deleteWordButton = new QPushButton(QStringLiteral("Delete"), words);
    m_deleteWordButton->setObjectName(QStringLiteral("deleteWordButton"));
    for (QPushButton *b : {m_addWordButton, m_deleteWordButton})
        b->setAutoDefault(false);
    row->addWidget(m_wordEdit);
    row->addWidget(m_addWordButton);
    row->addWidget(m_deleteWordButton);
    wordsLayout->addWidget(m_wordsList);
    wordsLayout->addLayout(row);
    layout->addWidget(words);

    connect(m_addWordButton, &QPushButton::clicked, this, [this] {
        // The trimmed word is added unless it is empty or already listed exactly, case included;
        // the field is cleared either way.
        const QString w = m_wordEdit->text().trimmed();
        if (!w.isEmpty() && m_wordsList->findItems(w, Qt::MatchExactly).isEmpty())
            m_wordsList->addItem(w);
        m_wordEdit->clear();
    });
    // Deleting the item removes it from the list; with no current item the pointer is null and
    // delete does nothing.
    connect(m_deleteWordButton, &QPushButton::clicked, this, [this] { delete m_wordsList->currentItem(); });
    // As every dialog of the editor: Return is OK, Escape is Cancel, and the
    // keys start in the first field.
    setOkIsDefault(true);
    setCancelOnEscape(true);
    m_dictionaryBox->setFocus();
    fillMissingHints();
}

SpellConfig SpellSetupDialog::result() const
{
    SpellConfig c = m_config;
    // A choice is kept once made; until then the locale decides, also when
    // it changes.
    const std::string chosen = cp1252::fromUnicode(m_dictionaryBox->currentData().toString());
    // The selection is compared with what the locale alone would give. With nothing chosen and a
    // locale giving de_DE, leaving de_DE keeps dictionary empty, so a later locale change is still
    // followed; picking en_GB stores it. Once a dictionary was chosen, the selection is stored
    // whatever it is.
    SpellConfig unchosen = m_config;
    unchosen.dictionary.clear();
    if (!m_config.dictionary.empty() || chosen != activeDictionary(unchosen))
        c.dictionary = chosen;
    // Only the dictionary and the options come from the widgets; every other field is copied from
    // the configuration given to the constructor.
    c.options.ignoreUpcase = m_upcaseCheckBox->isChecked();
    c.options.ignoreNumbers = m_numbersCheckBox->isChecked();
    c.options.primaryOnly = m_primaryOnlyCheckBox->isChecked();
    c.options.repeated = m_repeatedCheckBox->isChecked();
    c.options.dualCaps = m_dualCapsCheckBox->isChecked();
    return c;
}

// The words in list order, converted to Windows-1252 for the word file.
std::vector<std::string> SpellSetupDialog::customWords() const
{
    std::vector<std::string> words;
    for (int i = 0; i < m_wordsList->count(); ++i)
        words.push_back(cp1252::fromUnicode(m_wordsList->item(i)->text()));
    return words;
}

void runSpellSetup(QWidget *parent)
{
    // The configuration is read afresh for every run.
    SpellSetupDialog dialog(loadSpellConfig(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // On OK the configuration is saved and the word list written to the user dictionary named in
    // it; Cancel writes neither.
    const SpellConfig c = dialog.result();
    saveSpellConfig(c);
    writeCustomWords(c.userDictionary, dialog.customWords());
}
