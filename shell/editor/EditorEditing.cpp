#include "shell/editor/EditorEditing.h"
#include "shell/editor/EditorWindowIcons.h"

#include "platform/text/Cp1252.h"
#include "platform/widgets/ErrorHandling.h"
#include "platform/widgets/MessageService.h"
#include "platform/text/StringUtils.h"
#include "platform/editing/HtmlEditor.h"
#include "shell/editor/EditorFiles.h"
#include "shell/editor/EditorWindow.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QToolButton>

namespace EditingCommands {

namespace {

// What the window keeps for these commands beyond its own values: a child
// object of the window, so it lives and dies with it.
class EditingState : public QObject
{
public:
    explicit EditingState(QObject *parent)
        : QObject(parent)
    {
        setObjectName(kName);
    }
    static constexpr const char *kName = "editingCommandsState";

    bool bound = false;
    bool fontUpdate = false;
    bool boxConfirmed = false;
    std::string lastFind;
};

EditingState &state(const EditorWindow &w)
{
    auto *s = w.findChild<QObject *>(QLatin1String(EditingState::kName), Qt::FindDirectChildrenOnly);
    if (!s)
        s = new EditingState(const_cast<EditorWindow *>(&w));
    return *static_cast<EditingState *>(s);
}

// Sets the font-update flag for one scope and clears it on every way out.
class FontUpdateScope
{
public:
    explicit FontUpdateScope(bool &flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~FontUpdateScope() { m_flag = false; }
    FontUpdateScope(const FontUpdateScope &) = delete;
    FontUpdateScope &operator=(const FontUpdateScope &) = delete;

private:
    bool &m_flag;
};

EditingDialogs &dialogs()
{
    static EditingDialogs d;
    return d;
}

bool chooseFont(QWidget *parent, EditorFontChoice &choice)
{
    if (dialogs().chooseFont)
        return dialogs().chooseFont(parent, choice);
    QFont initial(cp1252::toUnicode(choice.name));
    if (choice.points > 0)
        initial.setPointSize(choice.points);
    initial.setBold(choice.bold);
    initial.setItalic(choice.italic);
    initial.setUnderline(choice.underline);
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, initial, parent, QStringLiteral("Font"));
    if (!ok)
        return false;
    choice.name = cp1252::fromUnicode(f.family());
    choice.points = f.pointSize() > 0 ? f.pointSize() : choice.points;
    choice.bold = f.bold();
    choice.italic = f.italic();
    choice.underline = f.underline();
    return true;
}

bool chooseColour(QWidget *parent, QColor &colour)
{
    if (dialogs().chooseColour)
        return dialogs().chooseColour(parent, colour);
    // The standard dialog carries the custom colours the box offers.
    const QColor c = QColorDialog::getColor(colour.isValid() ? colour : QColor(Qt::black), parent,
                                            QStringLiteral("Font Color"));
    if (!c.isValid())
        return false;
    colour = c;
    return true;
}

// The alignment each alignment action stands for.
struct AlignAction
{
    const char *name;
    int justify;
};
constexpr AlignAction kAlignActions[] = {
    {"alignNone", JustifyNone},     {"alignLeft", JustifyLeft},    {"alignRight", JustifyRight},
    {"alignCenter", JustifyCenter}, {"alignJustify", JustifyFull},
};

// Actions whose enabled state (and check) follow one query of the
// component, in the order they are set.
struct StateRow
{
    const char *name;
    bool (HtmlEditor::*enabled)() const;
    bool (HtmlEditor::*checked)() const = nullptr;
};
const StateRow kFormatRows[] = {
    {"cut", &HtmlEditor::canCut},
    {"copy", &HtmlEditor::canCopy},
    {"paste", &HtmlEditor::canPaste},
    {"undo", &HtmlEditor::canUndo},
    {"redo", &HtmlEditor::canRedo},
    {"bold", &HtmlEditor::canBold, &HtmlEditor::isBold},
    {"italic", &HtmlEditor::canItalic, &HtmlEditor::isItalic},
    {"underline", &HtmlEditor::canUnderline, &HtmlEditor::isUnderline},
    {"addHyperlink", &HtmlEditor::canHyperlink},
    {"addImage", &HtmlEditor::canImage},
    {"addHorizontalRule", &HtmlEditor::canHorizontalLine},
};
const StateRow kTableRows[] = {
    {"insertTable", &HtmlEditor::canInsertTable},    {"insertColumn", &HtmlEditor::canInsertColumn},
    {"insertRow", &HtmlEditor::canInsertRow},        {"insertCell", &HtmlEditor::canInsertCell},
    {"deleteColumn", &HtmlEditor::canDeleteColumns}, {"deleteRow", &HtmlEditor::canDeleteRows},
    {"deleteCells", &HtmlEditor::canDeleteCells},    {"mergeCells", &HtmlEditor::canMergeCells},
    {"splitCells", &HtmlEditor::canSplitCell},       {"tableProperties", &HtmlEditor::canTableProperties},
};
const StateRow kParagraphRows[] = {
    {"increaseIndent", &HtmlEditor::canIndent},
    {"decreaseIndent", &HtmlEditor::canOutdent},
    {"bulletList", &HtmlEditor::canBullet, &HtmlEditor::isBulleted},
    {"numberedList", &HtmlEditor::canNumber, &HtmlEditor::isNumbered},
};

// Sets the rows' states; off the WYSIWYG page (`edit` null) all are off.
void applyRows(EditorWindow &w, const HtmlEditor *edit, const StateRow *rows, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const StateRow &r = rows[i];
        QAction *a = w.action(r.name);
        a->setEnabled(edit && (edit->*r.enabled)());
        if (r.checked)
            a->setChecked(edit && (edit->*r.checked)());
    }
}

template<std::size_t N>
void applyRows(EditorWindow &w, const HtmlEditor *edit, const StateRow (&rows)[N])
{
    applyRows(w, edit, rows, N);
}

// Fills the font controls from the component, or disables them off the
// WYSIWYG page, unless a font control's change is being applied.
void refreshFontControls(EditorWindow &w, const HtmlEditor *edit)
{
    EditingState &s = state(w);
    if (s.fontUpdate)
        return;
    const FontUpdateScope scope(s.fontUpdate);
    if (!edit) {
        w.fontNameBox()->setEnabled(false);
        w.fontSizeBox()->setEnabled(false);
        w.fontColorBox()->setEnabled(false);
        w.action("selectFont")->setEnabled(false);
        return;
    }
    w.fontNameBox()->setCurrentText(cp1252::toUnicode(edit->fontName()));
    // The box shows where the name starts: a long name is cut at its end.
    if (QLineEdit *text = w.fontNameBox()->lineEdit(); text && !text->hasFocus())
        text->setCursorPosition(0);
    w.fontNameBox()->setEnabled(edit->canSetFontName());
    // A selection of mixed sizes has none: the box stays empty rather than
    // offering a size of 0.
    const int points = edit->fontSize();
    w.fontSizeBox()->setCurrentText(points > 0 ? QString::number(points) : QString());
    w.fontSizeBox()->setEnabled(edit->canSetFontSize());
    setFontColorBoxColor(w, edit->foreColor());
    w.fontColorBox()->setEnabled(edit->canSetForeColor());
    w.action("selectFont")->setEnabled(edit->canFontDialog());
}

// A command that is not enabled does nothing.
void execWhenEnabled(EditorWindow &w, bool (HtmlEditor::*enabled)() const, EditCommand command)
{
    if ((w.htmlEditor()->*enabled)())
        w.htmlEditor()->execCommand(command);
}

// Qt confirms a font box more than once for one Enter key: the line edit's
// returnPressed arrives twice, and activated too when the text names an
// entry. The first applies; the others of the same key press are dropped,
// so one change is one step of the undo history.
void confirmFontBox(EditorWindow &w, QComboBox *box)
{
    EditingState &s = state(w);
    if (s.boxConfirmed)
        return;
    s.boxConfirmed = true;
    QMetaObject::invokeMethod(
        &s, [&s] { s.boxConfirmed = false; }, Qt::QueuedConnection);
    updateFont(w, box);
}

// Checkable actions whose check only the display change sets: a press must
// not flip it. Qt has flipped it before `triggered` arrives, so it goes back.
void restoreCheck(QAction *a, bool checkedNow)
{
    if (a->isCheckable())
        a->setChecked(!checkedNow);
}

} // namespace

void setEditingDialogs(EditingDialogs d)
{
    dialogs() = std::move(d);
}

bool isFontUpdating(const EditorWindow &w)
{
    return state(w).fontUpdate;
}

// --- Simple commands -------------------------------------------------------

void undo(EditorWindow &w)
{
    execWhenEnabled(w, &HtmlEditor::canUndo, EditCommand::Undo);
}

void redo(EditorWindow &w)
{
    execWhenEnabled(w, &HtmlEditor::canRedo, EditCommand::Redo);
}

void cut(EditorWindow &w)
{
    execWhenEnabled(w, &HtmlEditor::canCut, EditCommand::Cut);
}

void copy(EditorWindow &w)
{
    execWhenEnabled(w, &HtmlEditor::canCopy, EditCommand::Copy);
}

void paste(EditorWindow &w)
{
    execWhenEnabled(w, &HtmlEditor::canPaste, EditCommand::Paste);
}

void bold(EditorWindow &w)
{
    w.htmlEditor()->execCommand(EditCommand::Bold);
}

void italic(EditorWindow &w)
{
    w.htmlEditor()->execCommand(EditCommand::Italic);
}

void underline(EditorWindow &w)
{
    w.htmlEditor()->execCommand(EditCommand::Underline);
}

void addHorizontalRule(EditorWindow &w)
{
    w.htmlEditor()->execCommand(EditCommand::HorizontalLine);
}

void increaseIndent(EditorWindow &w)
{
    execWhenEnabled(w, &HtmlEditor::canIndent, EditCommand::Indent);
}

void decreaseIndent(EditorWindow &w)
{
    execWhenEnabled(w, &HtmlEditor::canOutdent, EditCommand::Outdent);
}

// --- The dialogs of the editing component ------------------------------------

void find(EditorWindow &w)
{
    if (!w.htmlEditor()->isReady())
        return;
    EditingState &s = state(w);
    std::string text = s.lastFind;
    if (auto typed = askForText("Find", "Find what:", text))
        text = std::move(*typed);
    else
        return;
    if (text.empty())
        return;
    s.lastFind = text;
    // From the selection on, then once more from the top, as a find dialog
    // wraps around the document.
    if (w.htmlEditor()->findText(text))
        return;
    w.htmlEditor()->placeCaret(CaretPlace::DocumentStart);
    if (!w.htmlEditor()->findText(text))
        showMessage("Cannot find \"" + text + "\".");
}

void selectFont(EditorWindow &w)
{
    HtmlEditor &e = *w.htmlEditor();
    if (!e.canFontDialog())
        return;
    EditorFontChoice choice{e.fontName(), e.fontSize(), e.isBold(), e.isItalic(), e.isUnderline()};
    const EditorFontChoice before = choice;
    if (!chooseFont(&w, choice))
        return;
    if (!choice.name.empty() && choice.name != before.name)
        e.setFontName(choice.name);
    if (choice.points > 0 && choice.points != before.points)
        e.setFontSize(choice.points);
    // The styles are toggles: only a style that differs from the
    // selection's is pressed.
    if (choice.bold != before.bold)
        e.execCommand(EditCommand::Bold);
    if (choice.italic != before.italic)
        e.execCommand(EditCommand::Italic);
    if (choice.underline != before.underline)
        e.execCommand(EditCommand::Underline);
}

void addHyperlink(EditorWindow &w)
{
    if (!w.htmlEditor()->canHyperlink())
        return;
    const auto typed = askForText("Hyperlink", "URL:", "http://");
    if (!typed)
        return;
    const std::string url = strings::trimmed(*typed);
    if (url.empty() || url == "http://")
        return;
    w.htmlEditor()->execCommand(EditCommand::Hyperlink, url);
}

void addImage(EditorWindow &w)
{
    if (!w.htmlEditor()->canImage())
        return;
    const auto typed = askForPicture("Image", "Picture source:", {});
    if (!typed)
        return;
    const std::string source = strings::trimmed(*typed);
    if (!source.empty())
        w.htmlEditor()->execCommand(EditCommand::Image, source);
}

// --- Lists and alignment ---------------------------------------------------------

void changeBullets(EditorWindow &w, QAction *sender)
{
    HtmlEditor &e = *w.htmlEditor();
    if (sender == w.action("bulletList")) {
        e.toggleBullets();
    } else if (sender == w.action("numberedList")) {
        e.toggleNumbers();
    } else if (sender == w.action("noList")) {
        e.setNumbered(false);
        e.setBulleted(false);
    }
}

void changeAlign(EditorWindow &w, QAction *sender)
{
    for (const AlignAction &a : kAlignActions) {
        if (sender != w.action(a.name))
            continue;
        // Pressing the alignment the paragraph already has takes it away.
        if (sender->isChecked()) {
            sender->setChecked(false);
            w.htmlEditor()->setJustify(JustifyNone);
        } else {
            w.htmlEditor()->setJustify(a.justify);
        }
        return;
    }
}

// --- Font controls ------------------------------------------------------------------

QColor fontColorBoxColor(const EditorWindow &w)
{
    return w.fontBoxColour();
}

void setFontColorBoxColor(EditorWindow &w, const QColor &colour)
{
    w.setFontBoxColour(colour);
    w.fontColorBox()->setIcon(colourGlyphIcon(colour, w.fontColorBox()->palette()));
}

void updateFont(EditorWindow &w, QObject *sender)
{
    EditingState &s = state(w);
    if (s.fontUpdate)
        return;
    const FontUpdateScope scope(s.fontUpdate);
    if (sender == w.fontNameBox())
        w.htmlEditor()->setFontName(cp1252::fromUnicode(w.fontNameBox()->currentText()));
    else if (sender == w.fontSizeBox())
        w.htmlEditor()->setFontSize(
            strings::toInt32(strings::trimmed(cp1252::fromUnicode(w.fontSizeBox()->currentText()))).value_or(8));
    else if (sender == w.fontColorBox())
        w.htmlEditor()->setForeColor(w.fontBoxColour());
}

// --- View modes and pages ------------------------------------------------------

void changeViewMode(EditorWindow &w, QAction *sender)
{
    FileCommands::switchViewMode(w, sender == w.action("viewSource") ? 1 : 0);
}

void pageChanging(EditorWindow &w, QWidget *newPage)
{
    if (newPage == w.sourcePage())
        w.sourceEdit()->setPlainText(cp1252::toUnicode(w.htmlEditor()->documentHtml()));
    editorDisplayChanged(w);
}

void showEditorPage(EditorWindow &w, QWidget *page)
{
    if (page == w.pages()->currentWidget())
        return;
    pageChanging(w, page);
    w.pages()->setCurrentWidget(page);
}

// --- Action states ---------------------------------------------------------------------

void editorDisplayChanged(EditorWindow &w)
{
    // Off the editing page every query counts as false.
    const HtmlEditor *edit = w.pages()->currentWidget() == w.editorPage() ? w.htmlEditor() : nullptr;

    applyRows(w, edit, kFormatRows);
    // Printing needs no printer queue: the print dialog always offers a PDF
    // file, and the preview draws on the page size alone.
    w.action("print")->setEnabled(edit != nullptr);
    w.action("printPreview")->setEnabled(edit != nullptr);
    applyRows(w, edit, kTableRows);
    w.action("showGridlines")->setChecked(edit && edit->showBorders());
    applyRows(w, edit, kParagraphRows);
    w.action("noList")->setChecked(!w.action("bulletList")->isChecked() && !w.action("numberedList")->isChecked());
    for (const AlignAction &a : kAlignActions) {
        QAction *action = w.action(a.name);
        action->setEnabled(edit && edit->canJustify(a.justify));
        action->setChecked(edit && edit->justify() == a.justify);
    }
    QAction *insertHtml = w.action("insertHtml");
    insertHtml->setEnabled(edit && edit->isReady());
    for (const char *name : {"insertTechnoratiTags", "toggleAdvertisingBanner", "configureAdvertising"})
        w.action(name)->setEnabled(insertHtml->isEnabled());

    refreshFontControls(w, edit);
}

// --- Binding ---------------------------------------------------------------------------

void bindEditingCommands(EditorWindow &w)
{
    // Connected once: a second connection would run every command twice.
    EditingState &s = state(w);
    if (s.bound)
        return;
    s.bound = true;
    EditorWindow *window = &w;
    auto bind = [window](const char *name, void (*handler)(EditorWindow &)) {
        QObject::connect(window->action(name), &QAction::triggered, window,
                         [window, handler] { guarded([&] { handler(*window); }); });
    };
    bind("undo", undo);
    bind("redo", redo);
    bind("cut", cut);
    bind("copy", copy);
    bind("paste", paste);
    bind("find", find);
    bind("bold", bold);
    bind("italic", italic);
    bind("underline", underline);
    bind("selectFont", selectFont);
    bind("addHyperlink", addHyperlink);
    bind("addImage", addImage);
    bind("addHorizontalRule", addHorizontalRule);
    bind("increaseIndent", increaseIndent);
    bind("decreaseIndent", decreaseIndent);

    // Handlers that are told which action was pressed.
    auto bindSender = [window](const char *name, void (*handler)(EditorWindow &, QAction *), bool ownCheck) {
        QAction *a = window->action(name);
        QObject::connect(a, &QAction::triggered, window, [window, handler, a, ownCheck](bool checked) {
            guarded([&] {
                if (ownCheck)
                    restoreCheck(a, checked);
                handler(*window, a);
            });
        });
    };
    for (const char *name : {"noList", "bulletList", "numberedList"})
        bindSender(name, changeBullets, true);
    for (const AlignAction &a : kAlignActions)
        bindSender(a.name, changeAlign, true);
    // setViewMode checks the mode it ends in.
    bindSender("viewSource", changeViewMode, false);
    bindSender("viewEditor", changeViewMode, false);

    // A font box applies a pick from its list or a text confirmed with
    // Enter; filling it from the selection applies nothing. (The window
    // makes both boxes editable.)
    for (QComboBox *box : {w.fontNameBox(), w.fontSizeBox()}) {
        QObject::connect(box, &QComboBox::activated, window,
                         [window, box] { guarded([&] { confirmFontBox(*window, box); }); });
        QObject::connect(box->lineEdit(), &QLineEdit::returnPressed, window,
                         [window, box] { guarded([&] { confirmFontBox(*window, box); }); });
    }
    QObject::connect(w.fontColorBox(), &QToolButton::clicked, window, [window] {
        guarded([&] {
            QColor c = fontColorBoxColor(*window);
            if (!chooseColour(window, c))
                return;
            setFontColorBoxColor(*window, c);
            updateFont(*window, window->fontColorBox());
        });
    });

    QObject::connect(w.htmlEditor(), &HtmlEditor::displayChanged, window,
                     [window] { guarded([&] { editorDisplayChanged(*window); }); });
    QObject::connect(window, &EditorWindow::firstShown, window,
                     [window] { guarded([&] { editorDisplayChanged(*window); }); });
    // The changing handler sets the states while the old page still shows;
    // once the new page shows they must follow it, or the commands of the
    // editing page would stay enabled over the source page.
    QObject::connect(w.pages(), &QStackedWidget::currentChanged, window,
                     [window] { guarded([&] { editorDisplayChanged(*window); }); });
}

} // namespace EditingCommands
