#pragma once
// Spell Setup: the language of the main dictionary, the options the user
// may change and the words of the user's own dictionary. OK stores them.
#include "foundation/ui/BaseDialog.h"
#include "shell/editor/SpellConfig.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class SpellSetupDialog : public BaseDialog
{
    Q_OBJECT
public:
    explicit SpellSetupDialog(const SpellConfig &config, QWidget *parent = nullptr);

    // The configuration as the boxes show it.
    SpellConfig result() const;
    std::vector<std::string> customWords() const;

private:
    QComboBox *m_dictionaryBox = nullptr;
    QCheckBox *m_upcaseCheckBox = nullptr;
    QCheckBox *m_numbersCheckBox = nullptr;
    QCheckBox *m_primaryOnlyCheckBox = nullptr;
    QCheckBox *m_repeatedCheckBox = nullptr;
    QCheckBox *m_dualCapsCheckBox = nullptr;
    QListWidget *m_wordsList = nullptr;
    QLineEdit *m_wordEdit = nullptr;
    QPushButton *m_addWordButton = nullptr;
    QPushButton *m_deleteWordButton = nullptr;

    SpellConfig m_config;
};

// Shows the dialog modally and stores what the user chose on OK.
void runSpellSetup(QWidget *parent);
