#include "shell/editor/dialogs/SpellSetupDialog.h"

#include "platform/text/Cp1252.h"
#include "platform/widgets/ErrorHandling.h"
#include "platform/text/Rtl.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

SpellSetupDialog::SpellSetupDialog(const SpellConfig &config, QWidget *parent)
    : BaseDialog(parent), m_config(config)
{
    setObjectName(QStringLiteral("SpellSetupDialog"));
    setWindowTitle(QStringLiteral("Spell Setup"));
    auto *layout = new QVBoxLayout(clientArea());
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
    upcaseCheckBox = box("upcaseCheckBox", "Ignore words in UPPERCASE", o.ignoreUpcase);
    numbersCheckBox = box("numbersCheckBox", "Ignore words containing numbers", o.ignoreNumbers);
    primaryOnlyCheckBox = box("primaryOnlyCheckBox", "Use the main dictionary only", o.primaryOnly);
    repeatedCheckBox = box("repeatedCheckBox", "Report repeated words", o.repeated);
    dualCapsCheckBox = box("dualCapsCheckBox", "Report DOuble CApitals", o.dualCaps);
    layout->addWidget(options);

    auto *words = new QGroupBox(QStringLiteral("Custom Dictionary"), clientArea());
    auto *wordsLayout = new QVBoxLayout(words);
    wordsList = new QListWidget(words);
    wordsList->setObjectName(QStringLiteral("wordsList"));
    for (const std::string &w : readCustomWords(config.userDictionary))
        wordsList->addItem(cp1252::toUnicode(w));
    wordEdit = new QLineEdit(words);
    wordEdit->setObjectName(QStringLiteral("wordEdit"));
    auto *row = new QHBoxLayout;
    addWordButton = new QPushButton(QStringLiteral("Add"), words);
    addWordButton->setObjectName(QStringLiteral("addWordButton"));
    deleteWordButton = new QPushButton(QStringLiteral("Delete"), words);
    deleteWordButton->setObjectName(QStringLiteral("deleteWordButton"));
    for (QPushButton *b : {addWordButton, deleteWordButton})
        b->setAutoDefault(false);
    row->addWidget(wordEdit);
    row->addWidget(addWordButton);
    row->addWidget(deleteWordButton);
    wordsLayout->addWidget(wordsList);
    wordsLayout->addLayout(row);
    layout->addWidget(words);

    connect(addWordButton, &QPushButton::clicked, this, [this] {
        const QString w = wordEdit->text().trimmed();
        if (!w.isEmpty() && wordsList->findItems(w, Qt::MatchExactly).isEmpty())
            wordsList->addItem(w);
        wordEdit->clear();
    });
    connect(deleteWordButton, &QPushButton::clicked, this, [this] { delete wordsList->currentItem(); });
 fillMissingHints(); 
}

SpellConfig SpellSetupDialog::result() const
{
    SpellConfig c = m_config;
    c.options.ignoreUpcase = upcaseCheckBox->isChecked();
    c.options.ignoreNumbers = numbersCheckBox->isChecked();
    c.options.primaryOnly = primaryOnlyCheckBox->isChecked();
    c.options.repeated = repeatedCheckBox->isChecked();
    c.options.dualCaps = dualCapsCheckBox->isChecked();
    return c;
}

std::vector<std::string> SpellSetupDialog::customWords() const
{
    std::vector<std::string> words;
    for (int i = 0; i < wordsList->count(); ++i)
        words.push_back(cp1252::fromUnicode(wordsList->item(i)->text()));
    return words;
}

void runSpellSetup(QWidget *parent)
{
    SpellSetupDialog dialog(loadSpellConfig(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const SpellConfig c = dialog.result();
    saveSpellConfig(c);
    writeCustomWords(c.userDictionary, dialog.customWords());
}
