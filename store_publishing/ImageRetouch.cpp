#include "store_publishing/ImageRetouch.h"

#include "foundation/AppPaths.h"
#include "foundation/UrlHelpers.h"
#include "foundation/ui/UiHelpers.h"
#include "platform/Cp1252.h"
#include "platform/MessageService.h"
#include "platform/Rtl.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

using imagecodecs::Image;
using imagecodecs::PixelFormat;

namespace {

std::vector<TPictureFormat> &formatRegistry()
{
    // The formats our codecs read and write, then what the retouch unit
    // registers at start-up when nobody has yet.
    static std::vector<TPictureFormat> formats = [] {
        std::vector<TPictureFormat> f = {
            {"TIF", "TIFF Bitmap", true},          {"TIFF", "TIFF Bitmap", true},
            {"JPG", "JPEG Bitmap", true},          {"JPEG", "JPEG Bitmap", true},
            {"PNG", "Portable Network Graphics", true}, {"GIF", "CompuServe Bitmap", true},
        };
        const auto add = [&f](const TPictureFormat &p) {
            for (const TPictureFormat &e : f) {
                if (rtl::sameText(e.Extension, p.Extension))
                    return;
            }
            f.push_back(p);
        };
        add({"BMP", "Bitmap file", true});
        add({"ICO", "Windows icon", true});
        add({"WMF", "Windows meta file", false});
        add({"EMF", "Enhanced meta file", false});
        return f;
    }();
    return formats;
}

std::string upperExtOf(const std::string &path) { return rtl::upperCase(ExtOf(path)); }

// Set during static initialisation by whoever registers first: made on
// first use, never before.
RetouchDialogs &dialogSlot()
{
    static RetouchDialogs dialogs;
    return dialogs;
}

} // namespace

void setRetouchDialogs(RetouchDialogs dialogs) { dialogSlot() = std::move(dialogs); }
const RetouchDialogs &retouchDialogs() { return dialogSlot(); }

// --- Ttc_PictureHolder -------------------------------------------------------------

void Ttc_PictureHolder::SetPicture(Image picture)
{
    // The old picture goes before the new one is drawn: a large picture is
    // never held twice.
    m_picture = {};
    m_picture = std::move(picture);
    m_fileName.clear();
    m_annotations.clear();
    Redraw();
}

Image Ttc_PictureHolder::TakePicture()
{
    Image picture = std::move(m_picture);
    m_picture = {};
    return picture;
}

void Ttc_PictureHolder::LoadImage(const QString &path, int index)
{
    Image picture;
    if (imagecodecs::kindOfFileName(path) == imagecodecs::FileKind::Tiff) {
        const std::vector<uint8_t> bytes = imagecodecs::readFileBytes(path);
        picture = imagecodecs::decodeTiff(bytes.data(), bytes.size(), index - 1);
    } else {
        if (index != 1)
            throw imagecodecs::ImageError("The file holds one image only.");
        picture = imagecodecs::readImageFile(path);
    }
    SetPicture(std::move(picture));
    m_fileName = path;
}

void Ttc_PictureHolder::SaveImage(const QString &path, const imagecodecs::TiffCompression &compression) const
{
    imagecodecs::writeImageFile(path, m_picture, compression);
}

void Ttc_PictureHolder::SetAnnotations(const std::string &text)
{
    if (m_mouseMode == MouseMode::Annotation)
        m_annotations = text;
}

void RegisterPictureFormat(const TPictureFormat &format)
{
    if (FindPictureFormat(format.Extension))
        return;
    TPictureFormat f = format;
    f.Extension = rtl::upperCase(f.Extension);
    formatRegistry().push_back(f);
}

const TPictureFormat *FindPictureFormat(const std::string &extension)
{
    for (const TPictureFormat &f : formatRegistry()) {
        if (rtl::sameText(f.Extension, extension))
            return &f;
    }
    return nullptr;
}

std::string RasterFileMasks()
{
    std::string masks;
    for (const TPictureFormat &f : formatRegistry()) {
        if (!f.Raster)
            continue;
        if (!masks.empty())
            masks += ';';
        masks += "*." + f.Extension;
    }
    return masks;
}

// --- Ttc_MultiImage --------------------------------------------------------------

Ttc_MultiImage::Ttc_MultiImage() : m_ownView(std::make_unique<Ttc_PictureHolder>())
{
    m_view = m_ownView.get();
    Clear();
}

Ttc_MultiImage::~Ttc_MultiImage()
{
    Clear();
}

void Ttc_MultiImage::Clear()
{
    Ttc_PageList::Clear();
    UndoPicture = {};
    m_view->SetPicture({});
    SetModified(false);
    FileName.clear();
    CurrentPage = 0;
    IsMultiPage = false;
}

void Ttc_MultiImage::SetView(Ttc_PictureHolder *view) { m_view = view ? view : m_ownView.get(); }

void Ttc_MultiImage::LoadFromFile(const std::string &path)
{
    BeginBusy();
    try {
        Clear();
        IsMultiPage = rtl::pos("TIF", upperExtOf(path)) > 0;
        const QString qpath = toQtPath(path);
        if (!IsMultiPage) {
            m_view->LoadImage(qpath, 1);
        } else {
            const std::vector<uint8_t> bytes = imagecodecs::readFileBytes(qpath);
            for (Image &picture : imagecodecs::decodeTiffPages(bytes.data(), bytes.size())) {
                auto page = std::make_unique<Ttc_Page>();
                page->Picture = std::move(picture);
                AddPage(std::move(page));
            }
            if (Count() > 0)
                GotoPage(1);
        }
    } catch (...) {
        EndBusy();
        throw;
    }
    EndBusy();
    FileName = path;
    SetModified(false);
}

void Ttc_MultiImage::GotoPage(int n)
{
    if (!IsMultiPage || !ConfirmSavePage() || Count() == 0)
        return;
    // 0 shows the last page and count + 1 the first; any other number out
    // of range wraps the same way instead of reading past the list.
    const int count = Count();
    n = ((n - 1) % count + count) % count + 1;
    CurrentPage = n;
    UndoPicture = {};
    const Ttc_Page *page = GetPage(n - 1);
    m_view->SetPicture(page->Picture);
    if (page->Annotations.empty() && m_view->Annotations().empty()) {
        m_view->Redraw();
        return;
    }
    const Ttc_PictureHolder::MouseMode mode = m_view->mouseMode();
    m_view->setMouseMode(Ttc_PictureHolder::MouseMode::Annotation);
    m_view->SetAnnotations(page->Annotations);
    m_view->setMouseMode(mode);
    m_view->Redraw();
}

bool Ttc_MultiImage::ConfirmSavePage()
{
    if (!PageChanged)
        return true;
    MsgResult answer = MsgResult::Yes;
    if (m_view != m_ownView.get())
        answer = messageDlg(MsgKind::Confirmation, "Page has been modified. Save it?", MbYes | MbNo | MbCancel);
    if (answer == MsgResult::Cancel || answer == MsgResult::None)
        return false;
    if (answer == MsgResult::Yes && CurrentPage >= 1 && CurrentPage <= Count()) {
        Ttc_Page *page = GetPage(CurrentPage - 1);
        page->Picture = m_view->Picture();
        page->Annotations = m_view->Annotations();
    }
    PageChanged = false;
    return true;
}

void Ttc_MultiImage::SetModified(bool modified)
{
    if (modified)
        UndoPicture = m_view->Picture();
    else
        UndoPicture = {};
    PageChanged = modified;
    DocumentChanged = modified;
}

void Ttc_MultiImage::Undo()
{
    if (UndoPicture.empty())
        return;
    m_view->SetPicture(std::move(UndoPicture));
    UndoPicture = {};
}

void Ttc_MultiImage::Resize()
{
    struct Refresh
    {
        Ttc_MultiImage *doc;
        ~Refresh() { doc->RefreshView(); }
    } refresh{this};
    const Image &picture = m_view->Picture();
    TResizeEntries entries;
    entries.Width = std::to_string(picture.width);
    entries.Height = std::to_string(picture.height);
    entries.Format = static_cast<int>(picture.format);
    const RetouchDialogs &dialogs = retouchDialogs();
    if (!dialogs.askResize || !dialogs.askResize(entries))
        return;
    ApplyResize(entries);
}

void Ttc_MultiImage::ApplyResize(const TResizeEntries &entries)
{
    TResizeTransform transform;
    transform.Interpolate = entries.Interpolated;
    if (transform.Interpolate) {
        transform.Filter = static_cast<TResampleFilter>(std::clamp(entries.Filter, 0, 5));
        const int format = entries.Format;
        if (format >= 0 && format <= 5 && format != static_cast<int>(m_view->Picture().format)) {
            transform.TargetFormat = static_cast<PixelFormat>(format);
            if (*transform.TargetFormat == PixelFormat::Color16 || *transform.TargetFormat == PixelFormat::Color256)
                messageDlg(MsgKind::Warning,
                           "When converting to 16 or 256 colors it is\r"
                           "recommended to use the Format Conversion operation\r"
                           "as the Resize operation will not perform color\r"
                           "quantization.",
                           MbOk);
        }
    }
    const auto number = [](const std::string &text) {
        const auto value = rtl::tryStrToInt(text);
        if (!value)
            throw EConvertError("'" + text + "' is not a valid integer value");
        return *value;
    };
    transform.Width = number(entries.Width);
    transform.Height = number(entries.Height);
    transform.OnProgress = OnProgress;
    // The new picture is made before anything changes: a size the transform
    // refuses leaves the document as it was.
    Image result = transform.apply(m_view->Picture());
    // The undo copy takes the current picture: moved, not copied, since the
    // view gets the result at once.
    UndoPicture = m_view->TakePicture();
    PageChanged = true;
    DocumentChanged = true;
    m_view->SetPicture(std::move(result));
}

bool Ttc_MultiImage::SaveToFile(const std::string &path, bool CurrentOnly, bool NoPrompt)
{
    const auto mayOverwrite = [&] {
        return NoPrompt || !QFile::exists(toQtPath(path))
               || messageDlg(MsgKind::Confirmation, "File " + path + " exists.\r Overwrite ?", MbYes | MbNo)
                      == MsgResult::Yes;
    };
    if (CurrentOnly || Count() == 0) {
        if (ExtOf(path).empty()) {
            messageDlg(MsgKind::Confirmation, "An extension must be specifed to indicate\r the file format.", MbOk);
            return false;
        }
        if (!mayOverwrite())
            return false;
        m_view->SaveImage(toQtPath(path), TiffSettings);
    } else {
        if (rtl::pos("TIF", upperExtOf(path)) == 0) {
            messageDlg(MsgKind::Error, "Multi part images must be saved as TIF files.", MbOk);
            return false;
        }
        if (!mayOverwrite())
            return false;
        if (PageChanged && CurrentPage >= 1 && CurrentPage <= Count()) {
            Ttc_Page *page = GetPage(CurrentPage - 1);
            page->Picture = m_view->Picture();
            page->Annotations = m_view->Annotations();
            PageChanged = false;
        }
        std::vector<const Image *> pictures;
        for (int i = 0; i < Count(); ++i)
            pictures.push_back(&GetPage(i)->Picture);
        imagecodecs::writeFileBytes(toQtPath(path), imagecodecs::encodeTiff(pictures, TiffSettings));
    }
    if (!CurrentOnly) {
        PageChanged = false;
        DocumentChanged = false;
    }
    return true;
}

void Ttc_MultiImage::RefreshView()
{
    if (m_view != m_ownView.get())
        m_view->Redraw();
}

void Ttc_MultiImage::BeginBusy()
{
    ++BusyCount;
    BeginWait();
}

void Ttc_MultiImage::EndBusy()
{
    --BusyCount;
    EndWait();
}

// --- The check before an upload ---------------------------------------------

bool CheckUploadImage(std::string &path)
{
    try {
        const std::string ext = upperExtOf(path);
        if (rtl::pos(ext, rtl::upperCase(RasterFileMasks())) == 0)
            return false;
        if (ext != ".JPG" && ext != ".JPEG" && ext != ".PNG")
            return false;
        // The header is enough: nothing is decoded for pictures that are
        // narrow enough. The width is the upright one, as the picture shows.
        const int width = imagecodecs::readImageHeader(toQtPath(path)).uprightWidth();
        // Only the width counts: tall pictures fit a blog's column.
        if (width > kRetouchWidthLimit)
            return ShowImageRetouch(path);
        return false;
    } catch (...) {
        messageDlg(MsgKind::Error, "Error opening image.", MbOk);
        return false;
    }
}

bool ShowImageRetouch(std::string &path)
{
    const RetouchDialogs &dialogs = retouchDialogs();
    return dialogs.showImageRetouch ? dialogs.showImageRetouch(path) : false;
}

bool SaveRetouchedCopy(Ttc_MultiImage &document, bool accepted, std::string &path)
{
    if (!accepted || !document.DocumentChanged)
        return false;
    const std::string tempName = UploadTempFileName(path);
    if (!document.SaveToFile(tempName, false, false))
        return false;
    path = tempName;
    return true;
}

std::string UploadTempFileName(const std::string &path)
{
    const QString folder = QDir::tempPath();
    const std::string ext = ExtOf(path);
    for (int attempt = 0;; ++attempt) {
        QString name;
        if (attempt == 0) {
            // The system picks a free name and holds it with an empty file,
            // which is ours to delete.
            QTemporaryFile placeholder(folder + QStringLiteral("/plrXXXXXX.tmp"));
            placeholder.setAutoRemove(true);
            if (!placeholder.open())
                throw imagecodecs::ImageError("Cannot create a temporary file in " + cp1252::fromUnicode(folder));
            name = placeholder.fileName();
        } else {
            // Formed from the number alone; a file of that name belongs to
            // someone else and stays where it is.
            name = folder + QStringLiteral("/plr") + QString::number(attempt, 16).toUpper() + QStringLiteral(".tmp");
        }
        const std::string candidate = ChangeFileExt(fromQtPath(name), ext);
        if (!QFile::exists(toQtPath(candidate)))
            return candidate;
    }
}
