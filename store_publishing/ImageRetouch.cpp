#include "store_publishing/ImageRetouch.h"

#include "foundation/AppPaths.h"
#include "foundation/UrlHelpers.h"
#include "foundation/ui/UiHelpers.h"
#include "platform/text/Cp1252.h"
#include "platform/errors/Failures.h"
#include "platform/widgets/MessageService.h"
#include "platform/text/Rtl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

using imagecodecs::Image;
using imagecodecs::PixelFormat;

namespace {

std::vector<PictureFormat> &formatRegistry()
{
    // The formats our codecs read and write, then what the retouch unit
    // registers at start-up when nobody has yet.
    static std::vector<PictureFormat> formats = [] {
        std::vector<PictureFormat> f = {
            {"TIF", "TIFF Bitmap", true},          {"TIFF", "TIFF Bitmap", true},
            {"JPG", "JPEG Bitmap", true},          {"JPEG", "JPEG Bitmap", true},
            {"PNG", "Portable Network Graphics", true}, {"GIF", "CompuServe Bitmap", true},
        };
        const auto add = [&f](const PictureFormat &p) {
            for (const PictureFormat &e : f) {
                if (rtl::sameText(e.extension, p.extension))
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

std::string upperExtOf(const std::string &path) { return rtl::upperCase(extOf(path)); }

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

// --- PictureHolder -------------------------------------------------------------

void PictureHolder::setPicture(Image picture)
{
    // The old picture goes before the new one is drawn: a large picture is
    // never held twice.
    m_picture = {};
    m_picture = std::move(picture);
    m_fileName.clear();
    m_annotations.clear();
    redraw();
}

Image PictureHolder::takePicture()
{
    Image picture = std::move(m_picture);
    m_picture = {};
    return picture;
}

void PictureHolder::loadImage(const QString &path, int index)
{
    Image picture;
    if (imagecodecs::kindOfFileName(path) == imagecodecs::FileKind::Tiff) {
        picture = imagecodecs::readTiffFile(path, index - 1);
    } else {
        if (index != 1)
            throw imagecodecs::ImageError("The file holds one image only.");
        picture = imagecodecs::readImageFile(path);
    }
    setPicture(std::move(picture));
    m_fileName = path;
}

void PictureHolder::saveImage(const QString &path, const imagecodecs::TiffCompression &compression) const
{
    imagecodecs::writeImageFile(path, m_picture, compression);
}

void PictureHolder::setAnnotations(const std::string &text)
{
    if (m_mouseMode == MouseMode::Annotation)
        m_annotations = text;
}

void registerPictureFormat(const PictureFormat &format)
{
    if (findPictureFormat(format.extension))
        return;
    PictureFormat f = format;
    f.extension = rtl::upperCase(f.extension);
    formatRegistry().push_back(f);
}

const PictureFormat *findPictureFormat(const std::string &extension)
{
    for (const PictureFormat &f : formatRegistry()) {
        if (rtl::sameText(f.extension, extension))
            return &f;
    }
    return nullptr;
}

std::string rasterFileMasks()
{
    std::string masks;
    for (const PictureFormat &f : formatRegistry()) {
        if (!f.raster)
            continue;
        if (!masks.empty())
            masks += ';';
        masks += "*." + f.extension;
    }
    return masks;
}

// --- MultiImage --------------------------------------------------------------

MultiImage::MultiImage() : m_ownView(std::make_unique<PictureHolder>())
{
    m_view = m_ownView.get();
    clear();
}

MultiImage::~MultiImage()
{
    clear();
}

void MultiImage::clear()
{
    ImagePageList::clear();
    undoPicture = {};
    m_view->setPicture({});
    setModified(false);
    fileName.clear();
    currentPage = 0;
    isMultiPage = false;
}

void MultiImage::setView(PictureHolder *view) { m_view = view ? view : m_ownView.get(); }

void MultiImage::loadFromFile(const std::string &path)
{
    beginBusy();
    try {
        clear();
        isMultiPage = rtl::pos("TIF", upperExtOf(path)) > 0;
        const QString qpath = toQtPath(path);
        if (!isMultiPage) {
            m_view->loadImage(qpath, 1);
        } else {
            for (Image &picture : imagecodecs::readTiffFilePages(qpath)) {
                auto page = std::make_unique<ImagePage>();
                page->picture = std::move(picture);
                addPage(std::move(page));
            }
            if (count() > 0)
                gotoPage(1);
        }
    } catch (...) {
        endBusy();
        throw;
    }
    endBusy();
    fileName = path;
    setModified(false);
}

void MultiImage::gotoPage(int n)
{
    if (!isMultiPage || !confirmSavePage() || count() == 0)
        return;
    // 0 shows the last page and count + 1 the first; any other number out
    // of range wraps the same way instead of reading past the list.
    const int pages = count();
    n = ((n - 1) % pages + pages) % pages + 1;
    currentPage = n;
    undoPicture = {};
    const ImagePage *page = getPage(n - 1);
    m_view->setPicture(page->picture);
    if (page->annotations.empty() && m_view->annotations().empty()) {
        m_view->redraw();
        return;
    }
    const PictureHolder::MouseMode mode = m_view->mouseMode();
    m_view->setMouseMode(PictureHolder::MouseMode::Annotation);
    m_view->setAnnotations(page->annotations);
    m_view->setMouseMode(mode);
    m_view->redraw();
}

bool MultiImage::confirmSavePage()
{
    if (!pageChanged)
        return true;
    MsgResult answer = MsgResult::Yes;
    if (m_view != m_ownView.get())
        answer = messageDlg(MsgKind::Confirmation, "Page has been modified. Save it?", MbYes | MbNo | MbCancel);
    if (answer == MsgResult::Cancel || answer == MsgResult::None)
        return false;
    if (answer == MsgResult::Yes && currentPage >= 1 && currentPage <= count()) {
        ImagePage *page = getPage(currentPage - 1);
        page->picture = m_view->picture();
        page->annotations = m_view->annotations();
    }
    pageChanged = false;
    return true;
}

void MultiImage::setModified(bool modified)
{
    if (modified)
        undoPicture = m_view->picture();
    else
        undoPicture = {};
    pageChanged = modified;
    documentChanged = modified;
}

void MultiImage::undo()
{
    if (undoPicture.empty())
        return;
    m_view->setPicture(std::move(undoPicture));
    undoPicture = {};
}

void MultiImage::resize()
{
    struct Refresh
    {
        MultiImage *doc;
        ~Refresh() { doc->refreshView(); }
    } refresh{this};
    const Image &picture = m_view->picture();
    ResizeEntries entries;
    // A picture held reduced is offered at its real size.
    entries.width = std::to_string(picture.reduced() ? picture.fileWidth : picture.width);
    entries.height = std::to_string(picture.reduced() ? picture.fileHeight : picture.height);
    entries.format = static_cast<int>(picture.format);
    const RetouchDialogs &dialogs = retouchDialogs();
    if (!dialogs.askResize || !dialogs.askResize(entries))
        return;
    applyResize(entries);
}

void MultiImage::applyResize(const ResizeEntries &entries)
{
    ResizeTransform transform;
    transform.interpolate = entries.interpolated;
    if (transform.interpolate) {
        transform.filter = static_cast<ResampleFilter>(std::clamp(entries.filter, 0, 5));
        const int format = entries.format;
        if (format >= 0 && format <= 5 && format != static_cast<int>(m_view->picture().format)) {
            transform.targetFormat = static_cast<PixelFormat>(format);
            if (*transform.targetFormat == PixelFormat::Color16 || *transform.targetFormat == PixelFormat::Color256)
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
            throw ConvertError("'" + text + "' is not a valid integer value");
        return *value;
    };
    transform.width = number(entries.width);
    transform.height = number(entries.height);
    transform.onProgress = onProgress;
    // A picture held reduced (its file is larger than a picture may be) is
    // read again from its file, reduced only as far as the new size allows:
    // a large photo goes to a blog's width from a sharp source at little
    // cost.
    Image source;
    const Image &current = m_view->picture();
    if (current.reduced() && !fileName.empty() && !isMultiPage && transform.width >= 1 && transform.height >= 1
        && static_cast<uint64_t>(transform.width) * static_cast<uint64_t>(transform.height) <= imagecodecs::maxImagePixels())
        source = imagecodecs::readImageFile(toQtPath(fileName), {transform.width, transform.height});
    // The new picture is made before anything changes: a size the transform
    // refuses leaves the document as it was.
    Image result = transform.apply(source.empty() ? current : source);
    source = {};
    // The undo copy takes the current picture: moved, not copied, since the
    // view gets the result at once.
    undoPicture = m_view->takePicture();
    pageChanged = true;
    documentChanged = true;
    m_view->setPicture(std::move(result));
}

bool MultiImage::saveToFile(const std::string &path, bool currentOnly, bool noPrompt)
{
    const auto mayOverwrite = [&] {
        return noPrompt || !QFile::exists(toQtPath(path))
               || messageDlg(MsgKind::Confirmation, "File " + path + " exists.\r Overwrite ?", MbYes | MbNo)
                      == MsgResult::Yes;
    };
    if (currentOnly || count() == 0) {
        if (extOf(path).empty()) {
            messageDlg(MsgKind::Confirmation, "An extension must be specifed to indicate\r the file format.", MbOk);
            return false;
        }
        if (!mayOverwrite())
            return false;
        m_view->saveImage(toQtPath(path), tiffSettings);
    } else {
        if (rtl::pos("TIF", upperExtOf(path)) == 0) {
            messageDlg(MsgKind::Error, "Multi part images must be saved as TIF files.", MbOk);
            return false;
        }
        if (!mayOverwrite())
            return false;
        if (pageChanged && currentPage >= 1 && currentPage <= count()) {
            ImagePage *page = getPage(currentPage - 1);
            page->picture = m_view->picture();
            page->annotations = m_view->annotations();
            pageChanged = false;
        }
        std::vector<const Image *> pictures;
        for (int i = 0; i < count(); ++i)
            pictures.push_back(&getPage(i)->picture);
        imagecodecs::writeFileBytes(toQtPath(path), imagecodecs::encodeTiff(pictures, tiffSettings));
    }
    if (!currentOnly) {
        pageChanged = false;
        documentChanged = false;
    }
    return true;
}

void MultiImage::refreshView()
{
    if (m_view != m_ownView.get())
        m_view->redraw();
}

void MultiImage::beginBusy()
{
    ++busyCount;
    beginWait();
}

void MultiImage::endBusy()
{
    --busyCount;
    endWait();
}

// --- The check before an upload ---------------------------------------------

bool checkUploadImage(std::string &path)
{
    try {
        const std::string ext = upperExtOf(path);
        if (rtl::pos(ext, rtl::upperCase(rasterFileMasks())) == 0)
            return false;
        if (ext != ".JPG" && ext != ".JPEG" && ext != ".PNG")
            return false;
        // The header is enough: nothing is decoded for pictures that are
        // narrow enough. The width is the upright one, as the picture shows.
        const int width = imagecodecs::readImageHeader(toQtPath(path)).uprightWidth();
        // Only the width counts: tall pictures fit a blog's column.
        if (width > kRetouchWidthLimit)
            return showImageRetouch(path);
        return false;
    } catch (...) {
        // The user hears what went wrong with which file, and decides
        // whether the file goes up as it is.
        std::string why = exceptionMessage(std::current_exception());
        if (why.find(cp1252::fromUnicode(QFileInfo(toQtPath(path)).fileName())) == std::string::npos)
            why = cp1252::fromUnicode(QFileInfo(toQtPath(path)).fileName()) + " cannot be opened: " + why;
        if (messageDlg(MsgKind::Warning, why + "\r\n\r\n" + kUploadUnchangedQuestion, MbYes | MbNo) != MsgResult::Yes)
            path.clear();
        return false;
    }
}

bool showImageRetouch(std::string &path)
{
    const RetouchDialogs &dialogs = retouchDialogs();
    return dialogs.showImageRetouch ? dialogs.showImageRetouch(path) : false;
}

bool saveRetouchedCopy(MultiImage &document, bool accepted, std::string &path)
{
    if (!accepted || !document.documentChanged)
        return false;
    const std::string tempName = uploadTempFileName(path);
    if (!document.saveToFile(tempName, false, false))
        return false;
    path = tempName;
    return true;
}

std::string uploadTempFileName(const std::string &path)
{
    const QString folder = QDir::tempPath();
    const std::string ext = extOf(path);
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
        const std::string candidate = withExtension(fromQtPath(name), ext);
        if (!QFile::exists(toQtPath(candidate)))
            return candidate;
    }
}
