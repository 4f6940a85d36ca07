#pragma once
// The image check before an upload: a JPEG or PNG picture wider than 640
// pixels is offered in the Image Retouch dialog, where the user may resize
// it; a confirmed change is written to a temporary copy that is uploaded in
// its place.
//
// Ttc_MultiImage is the document behind that dialog: a picture, or all pages
// of a TIFF file, with the working picture in an image view, the change
// flags and one undo step.
#include "platform/ImageCodecs.h"
#include "store_publishing/ImageResize.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class Ttc_ImageView;
class Tfrm_ImgResize;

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
    void SetView(Ttc_ImageView *view);
    Ttc_ImageView *View() const { return m_view; }
    Ttc_ImageView *OwnView() const { return m_ownView.get(); }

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
    // The resize with the Resize dialog's entries, from UndoPicture into
    // the view. Throws EConvertError for a width or height that is no number.
    void ApplyResize(const Tfrm_ImgResize &dialog);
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
    std::unique_ptr<Ttc_ImageView> m_ownView;
    Ttc_ImageView *m_view = nullptr;
};

// --- The check before an upload ---------------------------------------------

inline constexpr int kRetouchWidthLimit = 640;

// True when the user confirmed a changed picture: `path` then names the
// temporary copy, which the caller deletes. Any error shows "Error opening
// image." and answers false.
bool CheckUploadImage(std::string &path);
// Shows the Image Retouch dialog for the picture; same result convention.
// Errors are thrown.
bool ShowImageRetouch(std::string &path);

// A free name in the system's temporary folder, beginning with "plr", with
// the extension of `path` as written there.
std::string UploadTempFileName(const std::string &path);
