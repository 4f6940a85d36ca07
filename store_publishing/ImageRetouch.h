#pragma once
// The image check before an upload: a JPEG or PNG picture wider than 640
// pixels is offered in the Image Retouch dialog, where the user may resize
// it; a confirmed change is written to a temporary copy that is uploaded in
// its place.
//
// Ttc_MultiImage is the document behind that dialog: a picture, or all pages
// of a TIFF file, with the working picture in an image view, the change
// flags and one undo step.
//
// The dialogs themselves belong to the dialog layer, which registers them
// (setRetouchDialogs); until then the check acts as if the user cancelled.
#include "platform/ImageCodecs.h"
#include "store_publishing/ImageResize.h"

#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The run-time library's error for a text that is no number.
class EConvertError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// --- Picture formats ---------------------------------------------------------

struct TPictureFormat
{
    std::string Extension;    // upper case, without the dot: "JPG"
    std::string Description;
    bool Raster = true;       // false for metafiles
};
// Registers a format unless one is already registered for the extension.
void RegisterPictureFormat(const TPictureFormat &format);
const TPictureFormat *FindPictureFormat(const std::string &extension);
// "*.BMP;*.ICO;..." for every registered raster format.
std::string RasterFileMasks();

// --- The view's picture -----------------------------------------------------------

// What an image view holds: the working picture with its file name and
// annotations. The visible view of the dialog layer derives from it and
// draws in Redraw; the document's own hidden view is this class alone.
class Ttc_PictureHolder
{
public:
    enum class MouseMode { Scroll, Select, Annotation };

    virtual ~Ttc_PictureHolder() = default;

    const imagecodecs::Image &Picture() const { return m_picture; }
    // Takes a new picture; the view forgets the file it came from and its
    // annotations, and redraws.
    void SetPicture(imagecodecs::Image picture);
    // Hands the picture over, leaving the view empty (not redrawn: the
    // caller gives it a new one at once).
    imagecodecs::Image TakePicture();
    // Image `index` (from 1) of a JPEG, PNG or TIFF file, turned upright.
    void LoadImage(const QString &path, int index);
    // In the format the path's extension selects.
    void SaveImage(const QString &path, const imagecodecs::TiffCompression &compression) const;
    const QString &FileName() const { return m_fileName; }

    // Annotations can only be exchanged in the annotation mode.
    const std::string &Annotations() const { return m_annotations; }
    void SetAnnotations(const std::string &text);
    MouseMode mouseMode() const { return m_mouseMode; }
    void setMouseMode(MouseMode mode) { m_mouseMode = mode; }

    virtual void Redraw() { ++m_redraws; }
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
struct TResizeEntries
{
    std::string Width;   // as typed
    std::string Height;
    bool Interpolated = true;
    int Filter = static_cast<int>(TResampleFilter::Lanczos3);
    int Format = static_cast<int>(imagecodecs::PixelFormat::TrueColor);
};

struct RetouchDialogs
{
    // The Resize dialog, filled from `entries`; on OK it writes the user's
    // entries back and returns true.
    std::function<bool(TResizeEntries &entries)> askResize;
    // The Image Retouch dialog for the picture at `path` (ShowImageRetouch).
    std::function<bool(std::string &path)> showImageRetouch;
};
void setRetouchDialogs(RetouchDialogs dialogs);
const RetouchDialogs &retouchDialogs();

// --- The document ----------------------------------------------------------------

struct Ttc_Page
{
    std::string Annotations;
    imagecodecs::Image Picture;
};

class Ttc_PageList
{
public:
    virtual ~Ttc_PageList() = default;
    virtual void Clear() { m_pages.clear(); }
    int Count() const { return static_cast<int>(m_pages.size()); }
    void AddPage(std::unique_ptr<Ttc_Page> page) { m_pages.push_back(std::move(page)); }
    // Index from 0.
    Ttc_Page *GetPage(int index) const { return m_pages.at(static_cast<size_t>(index)).get(); }

private:
    std::vector<std::unique_ptr<Ttc_Page>> m_pages;
};

class Ttc_MultiImage : public Ttc_PageList
{
public:
    Ttc_MultiImage();
    ~Ttc_MultiImage() override;
    Ttc_MultiImage(const Ttc_MultiImage &) = delete;
    Ttc_MultiImage &operator=(const Ttc_MultiImage &) = delete;

    void Clear() override;
    // nullptr goes back to the hidden view of our own.
    void SetView(Ttc_PictureHolder *view);
    Ttc_PictureHolder *View() const { return m_view; }
    Ttc_PictureHolder *OwnView() const { return m_ownView.get(); }

    // A single picture, or every page of a TIFF file. Throws on any error.
    void LoadFromFile(const std::string &path);
    void GotoPage(int n);
    // Stores a changed view into the current page. False when the user
    // cancelled: the command that asked ends without a word.
    bool ConfirmSavePage();
    void SetModified(bool modified);
    void Undo();
    // Asks for the new size in the Resize dialog, then ApplyResize.
    void Resize();
    // The resize with the Resize dialog's entries; the picture before it
    // becomes UndoPicture. Throws EConvertError for a width or height that
    // is no number, and ImageError for a size out of range; the picture
    // then stays as it was.
    void ApplyResize(const TResizeEntries &entries);
    // True when the file was written; false after a silent stop.
    bool SaveToFile(const std::string &path, bool CurrentOnly, bool NoPrompt);
    void RefreshView();
    void BeginBusy();
    void EndBusy();

    bool PageChanged = false;
    bool DocumentChanged = false;
    int CurrentPage = 0;
    imagecodecs::Image UndoPicture;
    bool IsMultiPage = false;
    std::string FileName;
    int BusyCount = 0;
    TProgressHandler OnProgress;
    imagecodecs::TiffCompression TiffSettings;

private:
    std::unique_ptr<Ttc_PictureHolder> m_ownView;
    Ttc_PictureHolder *m_view = nullptr;
};

// --- The check before an upload ---------------------------------------------

inline constexpr int kRetouchWidthLimit = 640;

// True when the user confirmed a changed picture: `path` then names the
// temporary copy, which the caller deletes. Any error shows "Error opening
// image." and answers false.
bool CheckUploadImage(std::string &path);
// Shows the Image Retouch dialog for the picture (through retouchDialogs());
// same result convention. Errors are thrown.
bool ShowImageRetouch(std::string &path);
// What the Image Retouch dialog does once the user closed it: with OK and a
// changed document, the picture is saved to a temporary copy whose name
// replaces `path`, and the answer is true.
bool SaveRetouchedCopy(Ttc_MultiImage &document, bool accepted, std::string &path);

// A free name in the system's temporary folder, beginning with "plr", with
// the extension of `path` as written there.
std::string UploadTempFileName(const std::string &path);
