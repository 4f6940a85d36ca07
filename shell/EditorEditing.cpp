#include "shell/EditorEditing.h"

#include "platform/Cp1252.h"
#include "platform/ErrorHandling.h"
#include "platform/MessageService.h"
#include "platform/Rtl.h"
#include "platform/editing/ProfDHTMLEdit.h"
#include "shell/EditorFiles.h"
#include "shell/EditorWindow.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// What the window keeps for these commands beyond its public fields: a child
// object of the window, so it lives and dies with it.
class EditingState : public QObject
{
public:
    explicit EditingState(QObject *parent) : QObject(parent) { setObjectName(kName); }
    static constexpr const char *kName = "editingCommandsState";

    bool bound = false;
    bool fontUpdate = false;
    bool boxConfirmed = false;
    std::string lastFind;
    QColor fontColour = Qt::black;
};

EditingState &state(const Tdlg_PLRHTMLEditor &w)
{
    auto *s = w.findChild<QObject *>(QLatin1String(EditingState::kName), Qt::FindDirectChildrenOnly);
    if (!s)
        s = new EditingState(const_cast<Tdlg_PLRHTMLEditor *>(&w));
    return *static_cast<EditingState *>(s);
}

// Sets the font-update flag for one scope and clears it on every way out.
class FontUpdateScope
{
public:
    explicit FontUpdateScope(bool &flag) : m_flag(flag) { m_flag = true; }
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

std::function<bool()> &printerCheck()
{
    static std::function<bool()> check;
    return check;
}

bool hasPrinter()
{
    if (printerCheck())
        return printerCheck()();
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

// The alignment each alignment action stands for.
struct AlignAction
{
    const char *name;
    int justify;
};
constexpr AlignAction kAlignActions[] = {
    {"act_Paragraph_Align_None", JustifyNone},   {"act_Paragraph_Align_Left", JustifyLeft},
    {"act_Paragraph_Align_Right", JustifyRight}, {"act_Paragraph_Align_Center", JustifyCenter},
    {"act_Paragraph_Align_Justify", JustifyFull},
};

// Actions whose enabled state (and check) follow one query of the
// component, in the order they are set.
struct StateRow
{
    const char *name;
    bool (TProfDHTMLEdit::*enabled)() const;
    bool (TProfDHTMLEdit::*checked)() const = nullptr;
};
const StateRow kFormatRows[] = {
    {"act_Cut", &TProfDHTMLEdit::canCut},
    {"act_Copy", &TProfDHTMLEdit::canCopy},
    {"act_Paste", &TProfDHTMLEdit::canPaste},
    {"act_EditUndo", &TProfDHTMLEdit::canUndo},
    {"act_EditRedo", &TProfDHTMLEdit::canRedo},
    {"act_Bold", &TProfDHTMLEdit::canBold, &TProfDHTMLEdit::isBold},
    {"act_Italic", &TProfDHTMLEdit::canItalic, &TProfDHTMLEdit::isItalic},
    {"act_Underline", &TProfDHTMLEdit::canUnderline, &TProfDHTMLEdit::isUnderline},
    {"act_HTMLAddHyperlink", &TProfDHTMLEdit::canHyperlink},
    {"act_HTMLAddImage", &TProfDHTMLEdit::canImage},
    {"act_HTMLAddHR", &TProfDHTMLEdit::canHorizontalLine},
};
const StateRow kTableRows[] = {
    {"act_Table_Insert_Table", &TProfDHTMLEdit::canInsertTable},
    {"act_Table_Insert_Column", &TProfDHTMLEdit::canInsertColumn},
    {"act_Table_Insert_Row", &TProfDHTMLEdit::canInsertRow},
    {"act_Table_Insert_Cell", &TProfDHTMLEdit::canInsertCell},
    {"act_Table_Delete_Column", &TProfDHTMLEdit::canDeleteColumns},
    {"act_Table_Delete_Row", &TProfDHTMLEdit::canDeleteRows},
    {"act_Table_Delete_Cells", &TProfDHTMLEdit::canDeleteCells},
    {"act_Table_MergeCells", &TProfDHTMLEdit::canMergeCells},
    {"act_Table_SplitCells", &TProfDHTMLEdit::canSplitCell},
    {"act_Table_Properties", &TProfDHTMLEdit::canTableProperties},
};
const StateRow kParagraphRows[] = {
    {"act_Paragraph_Indent_Increase", &TProfDHTMLEdit::canIndent},
    {"act_Paragraph_Indent_Decrease", &TProfDHTMLEdit::canOutdent},
    {"act_Paragraph_Bullets_Bullets", &TProfDHTMLEdit::canBullet, &TProfDHTMLEdit::isBulleted},
    {"act_Paragraph_Bullets_Numbers", &TProfDHTMLEdit::canNumber, &TProfDHTMLEdit::isNumbered},
};

// Sets the rows' states; off the WYSIWYG page (`edit` null) all are off.
void applyRows(Tdlg_PLRHTMLEditor &w, const TProfDHTMLEdit *edit, const StateRow *rows, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const StateRow &r = rows[i];
        QAction *a = w.action(r.name);
        a->setEnabled(edit && (edit->*r.enabled)());
        if (r.checked)
            a->setChecked(edit && (edit->*r.checked)());
    }
}

template <std::size_t N>
void applyRows(Tdlg_PLRHTMLEditor &w, const TProfDHTMLEdit *edit, const StateRow (&rows)[N])
{
    applyRows(w, edit, rows, N);
}

// Fills the font controls from the component, or disables them off the
// WYSIWYG page, unless a font control's change is being applied.
void refreshFontControls(Tdlg_PLRHTMLEditor &w, const TProfDHTMLEdit *edit)
{
    EditingState &s = state(w);
    if (s.fontUpdate)
        return;
    const FontUpdateScope scope(s.fontUpdate);
    if (!edit) {
        w.fontNameBox->setEnabled(false);
        w.fontSizeBox->setEnabled(false);
        w.fontColorBox->setEnabled(false);
        w.action("act_FontSelect")->setEnabled(false);
        return;
    }
    w.fontNameBox->setCurrentText(cp1252::toUnicode(edit->fontName()));
    w.fontNameBox->setEnabled(edit->canSetFontName());
    // A selection of mixed sizes has none: the box stays empty rather than
    // offering a size of 0.
    const int points = edit->fontSize();
    w.fontSizeBox->setCurrentText(points > 0 ? QString::number(points) : QString());
    w.fontSizeBox->setEnabled(edit->canSetFontSize());
    setFontColorBoxColor(w, edit->foreColor());
    w.fontColorBox->setEnabled(edit->canSetForeColor());
    w.action("act_FontSelect")->setEnabled(edit->canFontDialog());
}

// A command that is not enabled does nothing.
void execWhenEnabled(Tdlg_PLRHTMLEditor &w, bool (TProfDHTMLEdit::*enabled)() const, EditCommand command)
{
    if ((w.DHTMLEdit->*enabled)())
        w.DHTMLEdit->execCommand(command);
}

// Qt confirms a font box more than once for one Enter key: the line edit's
// returnPressed arrives twice, and activated too when the text names an
// entry. The first applies; the others of the same key press are dropped,
// so one change is one step of the undo history.
void confirmFontBox(Tdlg_PLRHTMLEditor &w, QComboBox *box)
{
    EditingState &s = state(w);
    if (s.boxConfirmed)
        return;
    s.boxConfirmed = true;
    QMetaObject::invokeMethod(&s, [&s] { s.boxConfirmed = false; }, Qt::QueuedConnection);
    UpdateFont(w, box);
}

// Checkable actions whose check only the display change sets: a press must
// not flip it. Qt has flipped it before `triggered` arrives, so it goes back.
void restoreCheck(QAction *a, bool checkedNow)
{
    if (a->isCheckable())
        a->setChecked(!checkedNow);
}

} // namespace

void setEditingDialogs(EditingDialogs d) { dialogs() = std::move(d); }

void setPrinterCheck(std::function<bool()> check) { printerCheck() = std::move(check); }

bool isFontUpdating(const Tdlg_PLRHTMLEditor &w) { return state(w).fontUpdate; }

// --- Simple commands -------------------------------------------------------

void act_EditUndoExecute(Tdlg_PLRHTMLEditor &w) { execWhenEnabled(w, &TProfDHTMLEdit::canUndo, EditCommand::Undo); }

void act_EditRedoExecute(Tdlg_PLRHTMLEditor &w) { execWhenEnabled(w, &TProfDHTMLEdit::canRedo, EditCommand::Redo); }

void act_CutExecute(Tdlg_PLRHTMLEditor &w) { execWhenEnabled(w, &TProfDHTMLEdit::canCut, EditCommand::Cut); }

void act_CopyExecute(Tdlg_PLRHTMLEditor &w) { execWhenEnabled(w, &TProfDHTMLEdit::canCopy, EditCommand::Copy); }

void act_PasteExecute(Tdlg_PLRHTMLEditor &w) { execWhenEnabled(w, &TProfDHTMLEdit::canPaste, EditCommand::Paste); }

void act_BoldExecute(Tdlg_PLRHTMLEditor &w) { w.DHTMLEdit->execCommand(EditCommand::Bold); }

void act_ItalicExecute(Tdlg_PLRHTMLEditor &w) { w.DHTMLEdit->execCommand(EditCommand::Italic); }

void act_UnderlineExecute(Tdlg_PLRHTMLEditor &w) { w.DHTMLEdit->execCommand(EditCommand::Underline); }

void act_HTMLAddHRExecute(Tdlg_PLRHTMLEditor &w) { w.DHTMLEdit->execCommand(EditCommand::HorizontalLine); }

void act_Paragraph_Indent_IncreaseExecute(Tdlg_PLRHTMLEditor &w)
{
    execWhenEnabled(w, &TProfDHTMLEdit::canIndent, EditCommand::Indent);
}

void act_Paragraph_Indent_DecreaseExecute(Tdlg_PLRHTMLEditor &w)
{
    execWhenEnabled(w, &TProfDHTMLEdit::canOutdent, EditCommand::Outdent);
}

// --- The dialogs of the editing component ------------------------------------

void act_FindExecute(Tdlg_PLRHTMLEditor &w)
{
    if (!w.DHTMLEdit->isReady())
        return;
    EditingState &s = state(w);
    std::string text = s.lastFind;
    if (!inputQuery("Find", "Find what:", text) || text.empty())
        return;
    s.lastFind = text;
    // From the selection on, then once more from the top, as a find dialog
    // wraps around the document.
    if (w.DHTMLEdit->findText(text))
        return;
    w.DHTMLEdit->placeCaret(CaretPlace::DocumentStart);
    if (!w.DHTMLEdit->findText(text))
        showMessage("Cannot find \"" + text + "\".");
}

void act_FontSelectExecute(Tdlg_PLRHTMLEditor &w)
{
    TProfDHTMLEdit &e = *w.DHTMLEdit;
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

void act_HTMLAddHyperlinkExecute(Tdlg_PLRHTMLEditor &w)
{
    if (!w.DHTMLEdit->canHyperlink())
        return;
    std::string url = "http://";
    if (!inputQuery("Hyperlink", "URL:", url))
        return;
    url = rtl::trim(url);
    if (url.empty() || url == "http://")
        return;
    w.DHTMLEdit->execCommand(EditCommand::Hyperlink, url);
}

void act_HTMLAddImageExecute(Tdlg_PLRHTMLEditor &w)
{
    if (!w.DHTMLEdit->canImage())
        return;
    std::string source;
    if (!inputQuery("Image", "Picture source:", source))
        return;
    source = rtl::trim(source);
    if (!source.empty())
        w.DHTMLEdit->execCommand(EditCommand::Image, source);
}

// --- Lists and alignment ---------------------------------------------------------

void ChangeBullets(Tdlg_PLRHTMLEditor &w, QAction *sender)
{
    TProfDHTMLEdit &e = *w.DHTMLEdit;
    if (sender == w.action("act_Paragraph_Bullets_Bullets")) {
        e.toggleBullets();
    } else if (sender == w.action("act_Paragraph_Bullets_Numbers")) {
        e.toggleNumbers();
    } else if (sender == w.action("act_Paragraph_Bullets_None")) {
        e.setNumbered(false);
        e.setBulleted(false);
    }
}

void ChangeALign(Tdlg_PLRHTMLEditor &w, QAction *sender)
{
    for (const AlignAction &a : kAlignActions) {
        if (sender != w.action(a.name))
            continue;
        // Pressing the alignment the paragraph already has takes it away.
        if (sender->isChecked()) {
            sender->setChecked(false);
            w.DHTMLEdit->setJustify(JustifyNone);
        } else {
            w.DHTMLEdit->setJustify(a.justify);
        }
        return;
    }
}

// --- Font controls ------------------------------------------------------------------

QColor fontColorBoxColor(const Tdlg_PLRHTMLEditor &w) { return state(w).fontColour; }

void setFontColorBoxColor(Tdlg_PLRHTMLEditor &w, const QColor &colour)
{
    state(w).fontColour = colour;
    w.fontColorBox->setStyleSheet(colour.isValid() ? QStringLiteral("background-color: %1").arg(colour.name())
                                                   : QString());
}

void UpdateFont(Tdlg_PLRHTMLEditor &w, QObject *sender)
{
    EditingState &s = state(w);
    if (s.fontUpdate)
        return;
    const FontUpdateScope scope(s.fontUpdate);
    if (sender == w.fontNameBox)
        w.DHTMLEdit->setFontName(cp1252::fromUnicode(w.fontNameBox->currentText()));
    else if (sender == w.fontSizeBox)
        w.DHTMLEdit->setFontSize(rtl::strToIntDef(rtl::trim(cp1252::fromUnicode(w.fontSizeBox->currentText())), 8));
    else if (sender == w.fontColorBox)
        w.DHTMLEdit->setForeColor(s.fontColour);
}

// --- View modes and pages ------------------------------------------------------

void ChangeViewMode(Tdlg_PLRHTMLEditor &w, QAction *sender)
{
    SetViewMode(w, sender == w.action("act_ViewSource") ? 1 : 0);
}

void cxPageControl1PageChanging(Tdlg_PLRHTMLEditor &w, QWidget *newPage)
{
    if (newPage == w.cxts_SourceCode)
        w.cxMemo_HTMLSource->setPlainText(cp1252::toUnicode(w.DHTMLEdit->documentHtml()));
    ProfEditorDisplayChanged(w);
}

void ShowEditorPage(Tdlg_PLRHTMLEditor &w, QWidget *page)
{
    if (page == w.cxPageControl1->currentWidget())
        return;
    cxPageControl1PageChanging(w, page);
    w.cxPageControl1->setCurrentWidget(page);
}

// --- Action states ---------------------------------------------------------------------

void ProfEditorDisplayChanged(Tdlg_PLRHTMLEditor &w)
{
    // Off the editing page every query counts as false.
    const TProfDHTMLEdit *edit = w.cxPageControl1->currentWidget() == w.cxts_ProfHTML ? w.DHTMLEdit : nullptr;

    applyRows(w, edit, kFormatRows);
    QAction *print = w.action("act_FilePrint");
    print->setEnabled(edit && hasPrinter());
    w.action("act_FilePreview")->setEnabled(print->isEnabled());
    applyRows(w, edit, kTableRows);
    w.action("act_Table_ShowGridlines")->setChecked(edit && edit->showBorders());
    applyRows(w, edit, kParagraphRows);
    w.action("act_Paragraph_Bullets_None")
        ->setChecked(!w.action("act_Paragraph_Bullets_Bullets")->isChecked()
                     && !w.action("act_Paragraph_Bullets_Numbers")->isChecked());
    for (const AlignAction &a : kAlignActions) {
        QAction *action = w.action(a.name);
        action->setEnabled(edit && edit->canJustify(a.justify));
        action->setChecked(edit && edit->justify() == a.justify);
    }
    QAction *insertHtml = w.action("act_InsertHTML");
    insertHtml->setEnabled(edit && edit->isReady());
    for (const char *name : {"act_Technorati", "act_Advert_Banner", "act_Kelvora"})
        w.action(name)->setEnabled(insertHtml->isEnabled());

    refreshFontControls(w, edit);
}

// --- Binding ---------------------------------------------------------------------------

void bindEditingCommands(Tdlg_PLRHTMLEditor &w)
{
    // Connected once: a second connection would run every command twice.
    EditingState &s = state(w);
    if (s.bound)
        return;
    s.bound = true;
    Tdlg_PLRHTMLEditor *window = &w;
    auto bind = [window](const char *name, void (*handler)(Tdlg_PLRHTMLEditor &)) {
        QObject::connect(window->action(name), &QAction::triggered, window,
                         [window, handler] { guarded([&] { handler(*window); }); });
    };
    bind("act_EditUndo", act_EditUndoExecute);
    bind("act_EditRedo", act_EditRedoExecute);
    bind("act_Cut", act_CutExecute);
    bind("act_Copy", act_CopyExecute);
    bind("act_Paste", act_PasteExecute);
    bind("act_Find", act_FindExecute);
    bind("act_Bold", act_BoldExecute);
    bind("act_Italic", act_ItalicExecute);
    bind("act_Underline", act_UnderlineExecute);
    bind("act_FontSelect", act_FontSelectExecute);
    bind("act_HTMLAddHyperlink", act_HTMLAddHyperlinkExecute);
    bind("act_HTMLAddImage", act_HTMLAddImageExecute);
    bind("act_HTMLAddHR", act_HTMLAddHRExecute);
    bind("act_Paragraph_Indent_Increase", act_Paragraph_Indent_IncreaseExecute);
    bind("act_Paragraph_Indent_Decrease", act_Paragraph_Indent_DecreaseExecute);

    // Handlers that are told which action was pressed.
    auto bindSender = [window](const char *name, void (*handler)(Tdlg_PLRHTMLEditor &, QAction *),
                               bool ownCheck) {
        QAction *a = window->action(name);
        QObject::connect(a, &QAction::triggered, window, [window, handler, a, ownCheck](bool checked) {
            guarded([&] {
                if (ownCheck)
                    restoreCheck(a, checked);
                handler(*window, a);
            });
        });
    };
    for (const char *name :
         {"act_Paragraph_Bullets_None", "act_Paragraph_Bullets_Bullets", "act_Paragraph_Bullets_Numbers"})
        bindSender(name, ChangeBullets, true);
    for (const AlignAction &a : kAlignActions)
        bindSender(a.name, ChangeALign, true);
    // SetViewMode checks the mode it ends in.
    bindSender("act_ViewSource", ChangeViewMode, false);
    bindSender("act_ViewEditor", ChangeViewMode, false);

    // A font box applies a pick from its list or a text confirmed with
    // Enter; filling it from the selection applies nothing. Typed text is
    // never added to the lists.
    for (QComboBox *box : {w.fontNameBox, w.fontSizeBox}) {
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        QObject::connect(box, &QComboBox::activated, window,
                         [window, box] { guarded([&] { confirmFontBox(*window, box); }); });
        QObject::connect(box->lineEdit(), &QLineEdit::returnPressed, window,
                         [window, box] { guarded([&] { confirmFontBox(*window, box); }); });
    }
    QObject::connect(w.fontColorBox, &QToolButton::clicked, window, [window] {
        guarded([&] {
            QColor c = fontColorBoxColor(*window);
            if (!chooseColour(window, c))
                return;
            setFontColorBoxColor(*window, c);
            UpdateFont(*window, window->fontColorBox);
        });
    });

    QObject::connect(w.DHTMLEdit, &TProfDHTMLEdit::displayChanged, window,
                     [window] { guarded([&] { ProfEditorDisplayChanged(*window); }); });
    // The changing handler sets the states while the old page still shows;
    // once the new page shows they must follow it, or the commands of the
    // editing page would stay enabled over the source page.
    QObject::connect(w.cxPageControl1, &QStackedWidget::currentChanged, window,
                     [window] { guarded([&] { ProfEditorDisplayChanged(*window); }); });
}
