/*
 * Turns the blog manager's notices into message service boxes and fills a publisher combo box.
 * installBlogNoticeBoxes hands showNotice and askYesNo to setBlogNotices, so each notice may beep
 * first and then shows as a plain message or an information or error box, and each question
 * becomes a Yes/No confirmation.
 */
#include "store_publishing/ui/BlogNoticeBoxes.h"

#include "store_publishing/blog/BlogManager.h"
#include "store_publishing/blog/BlogNotices.h"

#include "platform/text/Cp1252.h"
#include "platform/widgets/MessageService.h"

#include <QApplication>
#include <QComboBox>
#include <QSignalBlocker>

namespace {

void showNotice(const BlogNotice &notice)
{
    if (notice.beep)
        QApplication::beep();
    switch (notice.kind) {
    case BlogNoticeKind::Plain:
        showMessage(notice.text);
        break;
    case BlogNoticeKind::Information:
        showMessageBox(MessageKind::Information, notice.text);
        break;
    case BlogNoticeKind::Error:
        showMessageBox(MessageKind::Error, notice.text);
        break;
    }
}

bool askYesNo(const std::string &question)
{
    // Any result other than Yes counts as no.
    return showMessageBox(MessageKind::Confirmation, question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

} // namespace

void installBlogNoticeBoxes()
{
    setBlogNotices({showNotice, askYesNo});
}

void fillPublisherCombo(QComboBox *combo, const BlogManager &manager)
{
    if (!combo)
        return;
    const QVariant selected = combo->currentIndex() >= 0 ? combo->currentData() : QVariant();
    // With no current item, or an item without data, -1 is remembered, so the first publisher gets
    // picked.
    const int rememberedId = selected.isValid() ? selected.toInt() : -1;
    {
        // Rebuild quietly; the one change of selection below is what the
        // box's listeners hear.
        const QSignalBlocker blocker(combo);
        combo->clear();
        for (const PublisherChoice &choice : manager.publisherChoices())
            combo->addItem(cp1252::toUnicode(choice.displayName), choice.uniqueId);
        // Adding to an empty box selects item 0, so the index is reset to -1 while signals are
        // blocked; whenever any item is listed, the final setCurrentIndex is then a real change
        // that listeners hear.
        combo->setCurrentIndex(-1);
    }
    int index = rememberedId >= 0 ? combo->findData(rememberedId) : -1;
    if (index < 0 && combo->count() > 0)
        index = 0;
    combo->setCurrentIndex(index);
}
