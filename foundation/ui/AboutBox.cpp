/*
 * Builds and shows the about box: a fixed-size dialog of labels at fixed positions, a clickable
 * web-site link and an OK button. The constructor first places captions and empty value labels. It
 * then fills the values from aboutBoxTexts and sizes them again, so the value labels must exist
 * before that call. showAboutBox runs the box modally as a local object.
 */
#include "foundation/ui/AboutBox.h"

#include "foundation/AppPaths.h"
#include "foundation/Schema.h"
#include "foundation/ui/UiHelpers.h"
#include "platform/widgets/ErrorHandling.h"

#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

namespace {

// Places the label at fixed coordinates and sizes it to its current text; a later change of text
// or font needs another adjustSize.
QLabel *labelAt(QWidget *parent, const char *name, const QString &text, int left, int top)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(left, top);
    label->adjustSize();
    return label;
}

// The text follows the default locale's short format, so it differs between user locales.
QString shortDate(const QDate &date)
{
    return QLocale().toString(date, QLocale::ShortFormat);
}

} // namespace

AboutTexts aboutBoxTexts(const std::string &productVersion, const std::string &fileVersion, const std::string &exeFile)
{
    // Both versions empty means none was compiled in; this fallback never looks at the executable.
    if (productVersion.empty() && fileVersion.empty())
        return {QStringLiteral("1"), QStringLiteral("1.0.0.0"), shortDate(QDate::currentDate())};
    AboutTexts t;
    // One missing version takes the other: product "2.1" with an empty file version gives "2.1" as
    // both version and build.
    t.version = QString::fromStdString(productVersion.empty() ? fileVersion : productVersion);
    t.build = QString::fromStdString(fileVersion.empty() ? productVersion : fileVersion);
    const QFileInfo exe(toQtPath(exeFile));
    // A missing file gives an invalid QDateTime, which picks the fixed fallback date below.
    const QDateTime modified = exe.exists() ? exe.lastModified() : QDateTime();
    t.date = shortDate(modified.isValid() ? modified.date() : QDate(1899, 12, 30));
    return t;
}

AboutBox::AboutBox(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Pelora"));
    setFixedSize(260, 183);

    QLabel *nameLabel = labelAt(this, "nameLabel", QStringLiteral("Pelora"), 12, 12);
    QFont big = nameLabel->font();
    big.setBold(true);
    big.setPointSize(18);
    nameLabel->setFont(big);
    // Sized again because the bold 18-point font makes the text wider than the first adjustSize
    // measured.
    nameLabel->adjustSize();
    labelAt(this, "versionCaption", QStringLiteral("Version :"), 12, 52);
    labelAt(this, "buildCaption", QStringLiteral("Build :"), 12, 72);
    labelAt(this, "dateCaption", QStringLiteral("Date :"), 12, 92);
    QLabel *versionLabel = labelAt(this, "versionLabel", QString(), 68, 52);
    QLabel *buildLabel = labelAt(this, "buildLabel", QString(), 68, 72);
    QLabel *dateLabel = labelAt(this, "dateLabel", QString(), 68, 92);

    const QString site = QString::fromLatin1(peloraWebSite);
    QLabel *siteLink = labelAt(this, "siteLink", QStringLiteral("<a href=\"%1\" style=\"color:blue\">%1</a>").arg(site),
                               12, 116);
    siteLink->setCursor(Qt::PointingHandCursor);
    siteLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // The link's URL is ignored; the site is opened through guarded, so a failing shell call is
    // handled there and does not escape the signal.
    connect(siteLink, &QLabel::linkActivated, this, [this] { guarded([this] { openWebSite(); }); });

    auto *okButton = new QPushButton(QStringLiteral("&OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setGeometry(181, 151, 75, 25);
    // Not auto-default, so focus alone does not make OK the button that Enter presses.
    okButton->setAutoDefault(false);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);

    const AboutTexts t = aboutBoxTexts(PELORA_VERSION_TEXT, PELORA_VERSION_TEXT, appExePath());
    versionLabel->setText(t.version);
    buildLabel->setText(t.build);
    dateLabel->setText(t.date);
    // The labels were sized while empty, so each must be sized again to its new text.
    for (QLabel *l : {versionLabel, buildLabel, dateLabel})
        l->adjustSize();
}

// The shell's answer does not matter: there is nothing to tell the user.
void AboutBox::openWebSite()
{
    shellOpen(peloraWebSite);
}

void showAboutBox()
{
    AboutBox box;
    box.exec();
}
