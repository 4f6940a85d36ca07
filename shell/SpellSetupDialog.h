#pragma once
// Spell Setup: the options the user may change and the words of the user's
// own dictionary. OK stores both.
#include "foundation/ui/BaseDialog.h"
#include "shell/EditorSpelling.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class TSpellSetupDialog : public Tfrm_PLR_X_BaseDialog
{
    Q_OBJECT
public:
    explicit TSpellSetupDialog(const SpellConfig &config, QWidget *parent = nullptr);

    // The configuration as the boxes show it.
    SpellConfig result() const;
    std::vector<std::string> customWords() const;

    QCheckBox *cb_Upcase = nullptr;
    QCheckBox *cb_Numbers = nullptr;
    QCheckBox *cb_PrimaryOnly = nullptr;
    QCheckBox *cb_Repeated = nullptr;
    QCheckBox *cb_DualCaps = nullptr;
    QListWidget *lb_Words = nullptr;
    QLineEdit *edt_Word = nullptr;
    QPushButton *btn_AddWord = nullptr;
    QPushButton *btn_DeleteWord = nullptr;

private:
    void FormCreate();

    SpellConfig m_config;
};

// Shows the dialog modally and stores what the user chose on OK.
void RunSpellSetup(QWidget *parent);
