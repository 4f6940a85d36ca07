#pragma once
// The settings dialog: page General (how a dropped image becomes content,
// the powered-by line) and page EMail (SMTP server and sender), tabs on the
// left. ProgramSettings::Configure shows it and takes its values over on OK.
#include "foundation/ui/BaseDialog.h"

#include <string>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;

// What the dialog edits, as ProgramSettings keeps it.
struct ConfigureValues
{
    int imageDrop = 0; // 0: the image itself, 1: a link to it
    bool includePoweredBy = false;
    std::string smtpServer;
    std::string fromName;
    std::string fromEmail;
};

class ConfigureDialog : public BaseDialog
{
    Q_OBJECT
public:
    explicit ConfigureDialog(QWidget *parent = nullptr);

    // An image drop other than 0 and 1 leaves the dialog's choice as it was.
    void setValues(const ConfigureValues &values);
    ConfigureValues values() const;
    // Opens on this page (0 General, 1 EMail); any other number is ignored.
    void setCurrentPage(int page);

private:
    void buildGeneralPage();
    void buildEMailPage();

    QTabWidget *m_pages = nullptr;
    QWidget *m_generalPage = nullptr;
    QWidget *m_emailPage = nullptr;
    QRadioButton *m_dropImageAsImageButton = nullptr;
    QRadioButton *m_dropImageAsLinkButton = nullptr;
    QCheckBox *m_showPoweredByCheckBox = nullptr;
    QLineEdit *m_smtpEdit = nullptr;
    QLineEdit *m_fromNameEdit = nullptr;
    QLineEdit *m_fromEmailEdit = nullptr;
};

class ProgramSettings;

// Shows the settings dialog on page 0 (General) or 1 (EMail); on OK takes the
// dialog's values into `settings` and saves them. True when the user pressed
// OK. A failed save is shown in an error box; the values stay in effect for
// this process.
bool configureProgram(ProgramSettings &settings, int page);
