#include "foundation/ui/AboutBox.h"

#include "foundation/AppPaths.h"
#include "foundation/Schema.h"
#include "foundation/ui/UiHelpers.h"
#include "platform/ErrorHandling.h"

#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

namespace {

QLabel *labelAt(QWidget *parent, const char *name, const QString &text, int left, int top)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(left, top);
    label->adjustSize();
    return label;
}

QString shortDate(const QDate &date) { return QLocale().toString(date, QLocale::ShortFormat); }

} // namespace

AboutTexts AboutBoxTexts(const std::string &productVersion, const std::string &fileVersion,
                         const std::string &exeFile)
{
    if (productVersion.empty() && fileVersion.empty())
        return {QStringLiteral("1"), QStringLiteral("1.0.0.0"), shortDate(QDate::currentDate())};
    AboutTexts t;
    t.version = QString::fromStdString(productVersion.empty() ? fileVersion : productVersion);
    t.build = QString::fromStdString(fileVersion.empty() ? productVersion : fileVersion);
    const QFileInfo exe(toQtPath(exeFile));
    const QDateTime modified = exe.exists() ? exe.lastModified() : QDateTime();
    t.date = shortDate(modified.isValid() ? modified.date() : QDate(1899, 12, 30));
    return t;
}

Tfrm_AboutPelora::Tfrm_AboutPelora(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Pelora"));
    setFixedSize(260, 183);

    Label1 = labelAt(this, "Label1", QStringLiteral("Pelora"), 12, 12);
    QFont big = Label1->font();
    big.setBold(true);
    big.setPointSize(18);
    Label1->setFont(big);
    Label1->adjustSize();
    labelAt(this, "Label2", QStringLiteral("Version :"), 12, 52);
    labelAt(this, "Label3", QStringLiteral("Build :"), 12, 72);
    labelAt(this, "Label4", QStringLiteral("Date :"), 12, 92);
    Label_Version = labelAt(this, "Label_Version", QString(), 68, 52);
    Label_Build = labelAt(this, "Label_Build", QString(), 68, 72);
    Label_Date = labelAt(this, "Label_Date", QString(), 68, 92);

    const QString site = QString::fromLatin1(PeloraWebSite);
    Label5 = labelAt(this, "Label5", QStringLiteral("<a href=\"%1\" style=\"color:blue\">%1</a>").arg(site), 12, 116);
    Label5->setCursor(Qt::PointingHandCursor);
    Label5->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(Label5, &QLabel::linkActivated, this, [this] { guarded([this] { Label5Click(); }); });

    bb_Ok = new QPushButton(QStringLiteral("&OK"), this);
    bb_Ok->setObjectName(QStringLiteral("bb_Ok"));
    bb_Ok->setGeometry(181, 151, 75, 25);
    bb_Ok->setAutoDefault(false);
    connect(bb_Ok, &QPushButton::clicked, this, &QDialog::accept);

    FormCreate();
}

void Tfrm_AboutPelora::FormCreate()
{
    const AboutTexts t = AboutBoxTexts(PELORA_VERSION_TEXT, PELORA_VERSION_TEXT, AppExePath);
    Label_Version->setText(t.version);
    Label_Build->setText(t.build);
    Label_Date->setText(t.date);
    for (QLabel *l : {Label_Version, Label_Build, Label_Date})
        l->adjustSize();
}

// The shell's answer does not matter: there is nothing to tell the user.
void Tfrm_AboutPelora::Label5Click() { ShellOpen(PeloraWebSite); }

void ShowAboutBox()
{
    Tfrm_AboutPelora box;
    box.exec();
}
