#pragma once
// The settings dialog: page General (how a dropped image becomes content,
// the powered-by line) and page EMail (SMTP server and sender), tabs on the
// left. ProgramSettings::Configure shows it and takes its values over on OK.
#include "foundation/ui/BaseDialog.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;

class ConfigureDialog : public BaseDialog
{
    Q_OBJECT
public:
    explicit ConfigureDialog(QWidget *parent = nullptr);

    QTabWidget *pages = nullptr;
    QWidget *generalPage = nullptr;
    QWidget *emailPage = nullptr;

    QGroupBox *dragDropGroup = nullptr;
    QLabel *imageDropLabel = nullptr;
    QRadioButton *dropImageAsImageButton = nullptr;
    QRadioButton *dropImageAsLinkButton = nullptr;
    QGroupBox *editorGroup = nullptr;
    QCheckBox *showPoweredByCheckBox = nullptr;

    QGroupBox *smtpGroup = nullptr;
    QLabel *smtpHintLabel = nullptr;
    QLineEdit *smtpEdit = nullptr;
    QLabel *smtpServerLabel = nullptr;
    QGroupBox *senderGroup = nullptr;
    QLabel *fromNameLabel = nullptr;
    QLineEdit *fromNameEdit = nullptr;
    QLabel *fromEmailLabel = nullptr;
    QLineEdit *fromEmailEdit = nullptr;

protected:

private:
    void buildGeneralPage();
    void buildEMailPage();
};
