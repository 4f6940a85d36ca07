#include "shell/editor/dialogs/ThesaurusDialog.h"

#include "platform/text/Cp1252.h"
#include "platform/widgets/ErrorHandling.h"
#include "platform/text/Rtl.h"
#include "shell/editor/dialogs/SpellCheckDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// A synonym without the thesaurus's note: "glad (related term)" gives "glad".
QString plainSynonym(const QString &s)
{
    const qsizetype bracket = s.indexOf(QStringLiteral(" ("));
    return (bracket > 0 ? s.left(bracket) : s).trimmed();
}

} // namespace

ThesaurusDialog::ThesaurusDialog(std::unique_ptr<Thesaurus> thesaurus, QWidget *parent)
    : QDialog(parent), m_thesaurus(std::move(thesaurus))
{
    setObjectName(QStringLiteral("ThesaurusDialog"));
    setWindowTitle(QStringLiteral("Thesaurus"));
    auto *grid = new QGridLayout(this);
    lookedUpEdit = new QLineEdit(this);
    lookedUpEdit->setObjectName(QStringLiteral("lookedUpEdit"));
    replaceWithEdit = new QLineEdit(this);
    replaceWithEdit->setObjectName(QStringLiteral("replaceWithEdit"));
    meaningsList = new QListWidget(this);
    meaningsList->setObjectName(QStringLiteral("meaningsList"));
    synonymsList = new QListWidget(this);
    synonymsList->setObjectName(QStringLiteral("synonymsList"));
    statusLabel = new QLabel(this);
    grid->addWidget(new QLabel(QStringLiteral("Looked Up:"), this), 0, 0);
    grid->addWidget(lookedUpEdit, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Replace With:"), this), 0, 1);
    grid->addWidget(replaceWithEdit, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Meanings:"), this), 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("Synonyms:"), this), 2, 1);
    grid->addWidget(meaningsList, 3, 0);
    grid->addWidget(synonymsList, 3, 1);
    grid->addWidget(statusLabel, 4, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto button = [&](const char *name, const char *caption) { return addSpellButton(this, buttons, name, caption); };
    lookUpButton = button("lookUpButton", "&Look Up");
    replaceButton = button("replaceButton", "&Replace");
    closeButton = button("closeButton", "Close");
    replaceButton->hide();
    grid->addLayout(buttons, 5, 0, 1, 2);

    connect(lookUpButton, &QPushButton::clicked, this,
            [this] { guarded([this] { lookUp(rtl::trim(cp1252::fromUnicode(lookedUpEdit->text()))); }); });
    connect(lookedUpEdit, &QLineEdit::returnPressed, lookUpButton, &QPushButton::click);
    connect(meaningsList, &QListWidget::currentRowChanged, this, [this](int row) { showSynonyms(row); });
    connect(synonymsList, &QListWidget::currentTextChanged, this,
            [this](const QString &s) { replaceWithEdit->setText(plainSynonym(s)); });
    // A double click looks the synonym up.
    connect(synonymsList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        guarded([&] {
            lookUp(cp1252::fromUnicode(plainSynonym(item->text())));
        });
    });
    connect(replaceButton, &QPushButton::clicked, this, [this] {
        guarded([this] {
            if (m_replace)
                m_replace(cp1252::fromUnicode(replaceWithEdit->text()));
            accept();
        });
    });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

ThesaurusDialog::~ThesaurusDialog() = default;

void ThesaurusDialog::setReplaceHandler(std::function<void(const std::string &)> handler)
{
    m_replace = std::move(handler);
    replaceButton->setVisible(bool(m_replace));
}

bool ThesaurusDialog::lookUp(const std::string &word)
{
    lookedUpEdit->setText(cp1252::toUnicode(word));
    m_meanings = word.empty() ? std::vector<ThesaurusMeaning>{} : m_thesaurus->lookup(word);
    meaningsList->clear();
    synonymsList->clear();
    replaceWithEdit->setText(cp1252::toUnicode(word));
    for (const ThesaurusMeaning &m : m_meanings) {
        // The definition is the part of speech with the word naming the
        // meaning, e.g. "(adj) blessed (similar term)".
        meaningsList->addItem(cp1252::toUnicode(m.definition));
    }
    statusLabel->setText(m_meanings.empty() && !word.empty()
                            ? QStringLiteral("No meanings found for \"%1\".").arg(cp1252::toUnicode(word))
                            : QString());
    if (!m_meanings.empty())
        meaningsList->setCurrentRow(0);
    return !m_meanings.empty();
}

void ThesaurusDialog::showSynonyms(int meaning)
{
    synonymsList->clear();
    if (meaning < 0 || meaning >= int(m_meanings.size()))
        return;
    for (const std::string &s : m_meanings[size_t(meaning)].synonyms)
        synonymsList->addItem(cp1252::toUnicode(s));
    if (synonymsList->count() > 0)
        synonymsList->setCurrentRow(0);
}
