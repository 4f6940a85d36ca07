#pragma once
// The about box: the program's version and build, compiled in from the
// project version, and the date of the executable file.
#include <QDialog>
#include <QString>

#include <string>

struct AboutTexts
{
    QString version;
    QString build;
    QString date;
};

// The three values of the box. An empty product and file version (no version
// compiled in) gives "1", "1.0.0.0" and today; otherwise a missing one takes
// the other. The date is the executable's modification date in the short date
// format, or 30 December 1899 when the file cannot be read.
AboutTexts aboutBoxTexts(const std::string &productVersion, const std::string &fileVersion, const std::string &exeFile);

class AboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit AboutBox(QWidget *parent = nullptr);

private Q_SLOTS:
    void openWebSite();
};

// Shows the about box modally.
void showAboutBox();
