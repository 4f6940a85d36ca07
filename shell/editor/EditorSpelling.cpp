#include "shell/editor/EditorSpelling.h"

#include "foundation/AppPaths.h"
#include "platform/widgets/ErrorHandling.h"
#include "platform/widgets/MessageService.h"
#include "platform/editing/HtmlEditor.h"
#include "shell/editor/EditorCommandBinding.h"
#include "shell/editor/EditorWindow.h"
#include "shell/editor/dialogs/SpellCheckDialog.h"
#include "shell/editor/dialogs/SpellSetupDialog.h"
#include "shell/editor/dialogs/ThesaurusDialog.h"

#include <QAction>
#include <QPointer>

namespace SpellingCommands {

// --- Commands -----------------------------------------------------------------

void spellCheck(EditorWindow &w)
{
    if (!w.htmlEditor()->isReady())
        return;
    // One check at a time: a second Spell Check brings the running one up.
    if (auto *running = w.findChild<SpellCheckDialog *>()) {
        running->raise();
        running->activateWindow();
        return;
    }
    const SpellConfig config = loadSpellConfig();
    auto *dialog = new SpellCheckDialog(std::make_unique<SpellDictionary>(
                                            findMainDictionary(appPath(), activeDictionary(config))),
                                        config, w.htmlEditor()->bodyHtml(), &w);
    EditorWindow *window = &w;
    // The dialog blocks input to the window while it runs, so the document
    // holds the text the check reads. Each change goes into the document in
    // place, as one step of its undo history; a reload would lose that
    // history.
    dialog->setWindowModality(Qt::WindowModal);
    QPointer<HtmlEditor> edit(w.htmlEditor());
    dialog->check().setChangeHandler([edit](const SpellTextChange &c) {
        if (edit)
            edit->replaceText(c.run, c.start, c.length, c.expected, c.replacement);
    });
    QObject::connect(dialog, &SpellCheckDialog::checkFinished, window, [dialog](bool cancelled) {
        // Changes made before a cancel are kept.
        if (!cancelled)
            guarded([] { showMessage(kSpellCheckComplete); });
        dialog->deleteLater();
    });
    if (!dialog->start()) {
        delete dialog;
        showMessage(kSpellCheckComplete);
        return;
    }
    dialog->show();
}

void thesaurus(EditorWindow &w)
{
    // The thesaurus of the spelling language, where the system has one.
    const std::string language = activeDictionary(loadSpellConfig());
    auto dialog = std::make_unique<ThesaurusDialog>(std::make_unique<Thesaurus>(findThesaurus(appPath(), language)), &w);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog opens on the word at the caret, which stays selected while
    // the dialog (window-modal) is open, so Replace puts the synonym there.
    const std::string word = w.htmlEditor()->isReady() ? w.htmlEditor()->selectWordAtCaret() : std::string();
    if (!word.empty()) {
        dialog->lookUp(word);
        QPointer<HtmlEditor> edit(w.htmlEditor());
        dialog->setReplaceHandler([edit](const std::string &replacement) {
            if (edit && !replacement.empty())
                edit->replaceSelection(replacement);
        });
    }
    dialog.release()->open();
}

void spellSetup(EditorWindow &w)
{
    runSpellSetup(&w);
}

void bindSpellingCommands(EditorWindow &w)
{
    bindEditorHandlers(w, {
                              {"spellCheck", spellCheck},
                              {"thesaurus", thesaurus},
                              {"spellSetup", spellSetup},
                          });
}

} // namespace SpellingCommands
