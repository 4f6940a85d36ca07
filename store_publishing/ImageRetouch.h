#pragma once
// The image check before an upload: a JPEG or PNG picture wider than 640
// pixels is offered in the Image Retouch dialog, where the user may resize
// it; a confirmed change is written to a temporary copy that is uploaded in
// its place.
//
// MultiImage is the document behind that dialog: a picture, or all pages
// of a TIFF file, with the working picture in an image view, the change
// flags and one undo step.
//
// The dialogs themselves belong to the dialog layer, which registers them
// (setRetouchDialogs), and so do the questions and notices of the document
// and the check (setRetouchPrompts); until then the check acts as if the
// user cancelled.
#include "platform/images/ImageCodecs.h"
#include "store_publishing/ImageResize.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The run-time library's error for a text that is no number.
class ConvertError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// --- Picture formats ---------------------------------------------------------

struct PictureFormat
{
    std::string extension; // upper case, without the dot: "JPG"
    std::string description;
    bool raster = true; // false for metafiles
};
// Registers a format unless one is already registered for the extension.
void registerPictureFormat(const PictureFormat &format);
const PictureFormat *findPictureFormat(const std::string &extension);
// "*.BMP;*.ICO;..." for every registered raster format.
std::string rasterFileMasks();

// --- The view's picture -----------------------------------------------------------

// What an image view holds: the working picture with its file name and
// annotations. The visible view of the dialog layer derives from it and
// draws in redraw(); the document's own hidden view is this class alone.
class PictureHolder
{
public:
    enum class MouseMode { Scroll, Select, Annotation };

    virtual ~PictureHolder() = default;

    const imagecodecs::Image &picture() const { return m_picture; }
    // Takes a new picture; the view forgets the file it came from and its
    // annotations, and redraws.
    void setPicture(imagecodecs::Image picture);
    // Hands the picture over, leaving the view empty (not redrawn: the
    // caller gives it a new one at once).
    imagecodecs::Image takePicture();
    // Image `index` (from 1) of a JPEG, PNG or TIFF file, turned upright.
    void loadImage(const QString &path, int index);
    // In the format the path's extension selects.
    void saveImage(const QString &path, const imagecodecs::TiffCompression &compression) const;
    const QString &fileName() const { return m_fileName; }

    // Annotations can only be exchanged in the annotation mode.
    const std::string &annotations() const { return m_annotations; }
    void setAnnotations(const std::string &text);
    MouseMode mouseMode() const { return m_mouseMode; }
    void setMouseMode(MouseMode mode) { m_mouseMode = mode; }

    virtual void redraw() { ++m_redraws; }
    // How often the picture was redrawn.
    int redrawCount() const { return m_redraws; }

private:
    imagecodecs::Image m_picture;
    QString m_fileName;
    std::string m_annotations;
    MouseMode m_mouseMode = MouseMode::Scroll;
    int m_redraws = 0;
};

// --- The dialogs -----------------------------------------------------------------

// The entries of the Resize dialog.
struct ResizeEntries
{
    std::string width; // as typed
    std::string height;
    bool interpolated = true;
    int filter = static_cast<int>(ResampleFilter::Lanczos3);
    int format = static_cast<int>(imagecodecs::PixelFormat::TrueColor);
};

struct RetouchDialogs
{
    // The Resize dialog, filled from `entries`; on OK it writes the user's
    // entries back and returns true.
    std::function<bool(ResizeEntries &entries)> askResize;
    // The Image Retouch dialog for the picture at `path` (showImageRetouch).
    std::function<std::optional<std::string>(const std::string &path)> showImageRetouch;
};
void setRetouchDialogs(RetouchDialogs dialogs);
const RetouchDialogs &retouchDialogs();

// What the user answers to a changed page before another is shown.
enum class PageChangeAnswer { Save, Discard, Cancel };

// The questions and notices of the document and of the check before an
// upload. Until they are installed, every question is answered as a Cancel
// (a page change cancels, nothing is overwritten, a picture that cannot be
// checked is not uploaded) and notices are only logged.
struct RetouchPrompts
{
    // The visible page was changed: save it into the document?
    std::function<PageChangeAnswer()> askSaveChangedPage;
    // A resize to 16 or 256 colours does not quantise colours.
    std::function<void()> warnNoColorQuantization;
    // `path` exists: true overwrites it.
    std::function<bool(const std::string &path)> confirmOverwrite;
    // A picture is saved to a name without an extension.
    std::function<void()> tellExtensionMissing;
    // A document of several pages is saved to another format than TIFF.
    std::function<void()> tellMultiPageNeedsTiff;
    // The picture at `path` cannot be checked (`failure` says why): true
    // uploads it unchanged (kUploadUnchangedQuestion).
    std::function<bool(const std::string &path, std::exception_ptr failure)> askUploadUnchanged;
    // A load the user waits for begins and ends.
    std::function<void()> beginWait;
    std::function<void()> endWait;
};
void setRetouchPrompts(RetouchPrompts prompts);

// --- The document ----------------------------------------------------------------

struct ImagePage
{
    std::string annotations;
    imagecodecs::Image picture;
};

class ImagePageList
{
public:
    virtual ~ImagePageList() = default;
    virtual void clear() { m_pages.clear(); }
    int count() const { return static_cast<int>(m_pages.size()); }
    void addPage(std::unique_ptr<ImagePage> page) { m_pages.push_back(std::move(page)); }
    // Index from 0.
    ImagePage *page(int index) const { return m_pages.at(static_cast<size_t>(index)).get(); }

private:
    std::vector<std::unique_ptr<ImagePage>> m_pages;
};

class MultiImage : public ImagePageList
{
public:
    MultiImage();
    ~MultiImage() override;
    MultiImage(const MultiImage &) = delete;
    MultiImage &operator=(const MultiImage &) = delete;

    void clear() override;
    // nullptr goes back to the hidden view of our own.
    void setView(PictureHolder *view);
    PictureHolder *view() const { return m_view; }
    PictureHolder *ownView() const { return m_ownView.get(); }

    // A single picture, or every page of a TIFF file. Throws on any error.
    void loadFromFile(const std::string &path);
    void gotoPage(int n);
    // Stores a changed view into the current page. False when the user
    // cancelled: the command that asked ends without a word.
    bool confirmSavePage();
    void setModified(bool modified);
    void undo();
    // Asks for the new size in the Resize dialog, then applyResize.
    void resize();
    // The resize with the Resize dialog's entries; the picture before it
    // becomes undoPicture(). Throws ConvertError for a width or height that
    // is no number, and ImageError for a size out of range; the picture
    // then stays as it was.
    void applyResize(const ResizeEntries &entries);
    // True when the file was written; false after a silent stop.
    bool saveToFile(const std::string &path, bool currentOnly, bool noPrompt);
    void refreshView();
    void beginBusy();
    void endBusy();

    // The current page changed since it was shown or stored.
    bool pageChanged() const { return m_pageChanged; }
    // Something changed since the document was loaded or saved whole.
    bool documentChanged() const { return m_documentChanged; }
    // The page shown, from 1; 0 for a single picture.
    int currentPage() const { return m_currentPage; }
    // The picture before the last change; empty when there is nothing to undo.
    const imagecodecs::Image &undoPicture() const { return m_undoPicture; }
    // Loaded from a TIFF file, page by page.
    bool isMultiPage() const { return m_isMultiPage; }
    const std::string &fileName() const { return m_fileName; }
    // How many busy sections are open.
    int busyCount() const { return m_busyCount; }
    void setProgressHandler(ProgressHandler handler) { m_onProgress = std::move(handler); }
    void setTiffCompression(const imagecodecs::TiffCompression &compression) { m_tiffCompression = compression; }

private:
    std::unique_ptr<PictureHolder> m_ownView;
    PictureHolder *m_view = nullptr;
    bool m_pageChanged = false;
    bool m_documentChanged = false;
    int m_currentPage = 0;
    imagecodecs::Image m_undoPicture;
    bool m_isMultiPage = false;
    std::string m_fileName;
    int m_busyCount = 0;
    ProgressHandler m_onProgress;
    imagecodecs::TiffCompression m_tiffCompression;
};

// --- The check before an upload ---------------------------------------------

inline constexpr int kRetouchWidthLimit = 640;

// The file an upload sends once its picture has been checked.
struct CheckedUpload
{
    // The picture as it was, the confirmed temporary copy, or empty when
    // nothing is to be uploaded.
    std::string path;
    // True when `path` names the temporary copy, which the caller deletes.
    bool retouched = false;
};

// Retouched when the user confirmed a changed picture. An error (a damaged
// picture, one too large to open, a copy that cannot be written) goes to the
// prompts' askUploadUnchanged, which shows the file's name and the reason and
// asks whether the file goes up unchanged: Yes answers `path` as it was, No
// an empty path (nothing is to be uploaded).
CheckedUpload checkUploadImage(const std::string &path);
inline constexpr const char *kUploadUnchangedQuestion = "Upload the file unchanged?";
// Shows the Image Retouch dialog for the picture (through retouchDialogs()):
// the name of the confirmed temporary copy, or nullopt when nothing changed
// or the user cancelled. Errors are thrown.
std::optional<std::string> showImageRetouch(const std::string &path);
// What the Image Retouch dialog does once the user closed it: with OK and a
// changed document, the picture is saved to a temporary copy with the
// extension of `path`, and the copy's name is the answer; nullopt when
// nothing was saved.
std::optional<std::string> saveRetouchedCopy(MultiImage &document, bool accepted, const std::string &path);

// A free name in the system's temporary folder, beginning with "plr", with
// the extension of `path` as written there.
std::string uploadTempFileName(const std::string &path);
