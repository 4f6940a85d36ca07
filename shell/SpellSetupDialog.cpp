/*
 * Builds the Spell Setup dialog from a SpellConfig: check boxes for five options and an editable
 * list of the user's own words, read from the user dictionary file. The dialog edits only its
 * widgets. result() and customWords() read the boxes and the list back, and RunSpellSetup stores
 * both when the user presses OK.
 */
#include "shell/SpellSetupDialog.h"

#include "platform/Cp1252.h"
#include "platform/ErrorHandling.h"
#include "platform/Rtl.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TSpellSetupDialog::TSpellSetupDialog(const SpellConfig &config, QWidget *parent)
    : Tfrm_PLR_X_BaseDialog(parent), m_config(config)
{
    setObjectName(QStringLiteral("SpellSetupDialog"));
    setWindowTitle(QStringLiteral("Spell Setup"));
    auto *layout = new QVBoxLayout(ClientArea());
    auto *options = new QGroupBox(QStringLiteral("Options"), ClientArea());
    auto *optionsLayout = new QVBoxLayout(options);
    // Each option box starts from the stored option and goes into the Options group.
    auto box = [&](const char *name, const char *caption, bool on) {
        auto *c = new QCheckBox(QString::fromLatin1(caption), options);
        c->setObjectName(QLatin1String(name));
        c->setChecked(on);
        optionsLayout->addWidget(c);
        return c;
    };
    const SpellOptions &o = config.options;
    cb_Upcase = box("cb_Upcase", "Ignore words in UPPERCASE", o.ignoreUpcase);
    cb_Numbers = box("cb_Numbers", "Ignore words containing numbers", o.ignoreNumbers);
    cb_PrimaryOnly = box("cb_PrimaryOnly", "Use the main dictionary only", o.primaryOnly);
    cb_Repeated = box("cb_Repeated", "Report repeated words", o.repeated);
    cb_DualCaps = box("cb_DualCaps", "Report DOuble CApitals", o.dualCaps);
    layout->addWidget(options);

    auto *words = new QGroupBox(QStringLiteral("Custom Dictionary"), ClientArea());
    auto *wordsLayout = new QVBoxLayout(words);
    lb_Words = new QListWidget(words);
    lb_Words->setObjectName(QStringLiteral("lb_Words"));
    // The list starts with the words of the user's dictionary file, converted from CP-1252.
    for (const std::string &w : ReadCustomWords(config.userDictionary))
        lb_Words->addItem(cp1252::toUnicode(w));
    edt_Word = new QLineEdit(words);
    edt_Word->setObjectName(QStringLiteral("edt_Word"));
    auto *row = new QHBoxLayout;
    btn_AddWord = new QPushButton(QStringLiteral("Add"), words);
    btn_AddWord->setObjectName(QStringLiteral("btn_AddWord"));
    btn_DeleteWord = new QPushButton(QStringLiteral("Delete"), words);
    btn_DeleteWord->setObjectName(QStringLiteral("btn_DeleteWord"));
    for (QPushButton *b : {btn_AddWord, btn_DeleteWord})
        b->setAutoDefault(false);
    row->addWidget(edt_Word);
    row->addWidget(btn_AddWord);
    row->addWidget(btn_DeleteWord);
    wordsLayout->addWidget(lb_Words);
    wordsLayout->addLayout(row);
    layout->addWidget(words);

    // Add trims the typed word and skips it when it is empty or already listed. The match is
    // exact, so a word that differs only in case is added. The box is cleared either way.
    connect(btn_AddWord, &QPushButton::clicked, this, [this] {
        const QString w = edt_Word->text().trimmed();
        if (!w.isEmpty() && lb_Words->findItems(w, Qt::MatchExactly).isEmpty())
            lb_Words->addItem(w);
        edt_Word->clear();
    });
    // Deleting the current item removes it from the list; when no item is current, the pointer is
    // null and nothing is removed.
    connect(btn_DeleteWord, &QPushButton::clicked, this, [this] { delete lb_Words->currentItem(); });
    FormCreate();
}

void TSpellSetupDialog::FormCreate() { Tfrm_PLR_X_BaseDialog::FormCreate(); }

SpellConfig TSpellSetupDialog::result() const
{
    // Starting from the stored configuration keeps the fields the dialog does not show, such as
    // the dictionary file names; only the five options are overwritten.
    SpellConfig c = m_config;
    c.options.ignoreUpcase = cb_Upcase->isChecked();
    c.options.ignoreNumbers = cb_Numbers->isChecked();
    c.options.primaryOnly = cb_PrimaryOnly->isChecked();
    c.options.repeated = cb_Repeated->isChecked();
    c.options.dualCaps = cb_DualCaps->isChecked();
    return c;
}

std::vector<std::string> TSpellSetupDialog::customWords() const
{
    std::vector<std::string> words;
    // The words go back in list order, converted to CP-1252.
    for (int i = 0; i < lb_Words->count(); ++i)
        words.push_back(cp1252::fromUnicode(lb_Words->item(i)->text()));
    return words;
}

void RunSpellSetup(QWidget *parent)
{
    TSpellSetupDialog dialog(LoadSpellConfig(), parent);
    // Cancel saves nothing. On OK the configuration is saved first, then the list is written to
    // the user dictionary file that it names.
    if (dialog.exec() != QDialog::Accepted)
        return;
    const SpellConfig c = dialog.result();
    SaveSpellConfig(c);
    WriteCustomWords(c.userDictionary, dialog.customWords());
}
