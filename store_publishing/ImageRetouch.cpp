#include "store_publishing/ImageRetouch.h"

#include "foundation/AppPaths.h"
#include "foundation/UrlHelpers.h"
#include "platform/text/Cp1252.h"
#include "platform/errors/Failures.h"
#include "platform/text/StringUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryFile>

using imagecodecs::Image;
using imagecodecs::PixelFormat;

Q_LOGGING_CATEGORY(lcRetouch, "pelora.store.retouch")

namespace {

std::vector<PictureFormat> &formatRegistry()
{
    // The formats our codecs read and write, then what the retouch unit
    // registers at start-up when nobody has yet.
    static std::vector<PictureFormat> formats = [] {
        std::vector<PictureFormat> f = {
            {"TIF", "TIFF Bitmap", true},
            {"TIFF", "TIFF Bitmap", true},
            {"JPG", "JPEG Bitmap", true},
            {"JPEG", "JPEG Bitmap", true},
            {"PNG", "Portable Network Graphics", true},
            {"GIF", "CompuServe Bitmap", true},
        };
        const auto add = [&f](const PictureFormat &p) {
            for (const PictureFormat &e : f) {
                if (strings::equalsIgnoringCase(e.extension, p.extension))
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

std::string upperExtOf(const std::string &path)
{
    return strings::toUpperAscii(extOf(path));
}

// Set during static initialisation by whoever registers first: made on
// first use, never before.
RetouchDialogs &dialogSlot()
{
    static RetouchDialogs dialogs;
    return dialogs;
}

RetouchPrompts &prompts()
{
    static RetouchPrompts installed;
    return installed;
}

bool hasTiffExtension(const std::string &path)
{
    return upperExtOf(path).find("TIF") != std::string::npos;
}

} // namespace

void setRetouchDialogs(RetouchDialogs dialogs)
{
    dialogSlot() = std::move(dialogs);
}
void setRetouchPrompts(RetouchPrompts installed)
{
    prompts() = std::move(installed);
}
const RetouchDialogs &retouchDialogs()
{
    return dialogSlot();
}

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
    f.extension = strings::toUpperAscii(f.extension);
    formatRegistry().push_back(f);
}

const PictureFormat *findPictureFormat(const std::string &extension)
{
    for (const PictureFormat &f : formatRegistry()) {
        if (strings::equalsIgnoringCase(f.extension, extension))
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

MultiImage::MultiImage()
    : m_ownView(std::make_unique<PictureHolder>())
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
    m_undoPicture = {};
    m_view->setPicture({});
    setModified(false);
    m_fileName.clear();
    m_currentPage = 0;
    m_isMultiPage = false;
}

void MultiImage::setView(PictureHolder *view)
{
    m_view = view ? view : m_ownView.get();
}

void MultiImage::loadFromFile(const std::string &path)
{
    beginBusy();
    try {
        clear();
        m_isMultiPage = hasTiffExtension(path);
        const QString qpath = toQtPath(path);
        if (!m_isMultiPage) {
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
    m_fileName = path;
    setModified(false);
}

void MultiImage::gotoPage(int n)
{
    if (!m_isMultiPage || !confirmSavePage() || count() == 0)
        return;
    // 0 shows the last page and count + 1 the first; any other number out
    // of range wraps the same way instead of reading past the list.
    const int pages = count();
    n = ((n - 1) % pages + pages) % pages + 1;
    m_currentPage = n;
    m_undoPicture = {};
    const ImagePage *shown = page(n - 1);
    m_view->setPicture(shown->picture);
    if (shown->annotations.empty() && m_view->annotations().empty()) {
        m_view->redraw();
        return;
    }
    const PictureHolder::MouseMode mode = m_view->mouseMode();
    m_view->setMouseMode(PictureHolder::MouseMode::Annotation);
    m_view->setAnnotations(shown->annotations);
    m_view->setMouseMode(mode);
    m_view->redraw();
}

bool MultiImage::confirmSavePage()
{
    if (!m_pageChanged)
        return true;
    // The document's own hidden view has nobody to ask: its change is kept.
    PageChangeAnswer answer = PageChangeAnswer::Save;
    if (m_view != m_ownView.get())
        answer = prompts().askSaveChangedPage ? prompts().askSaveChangedPage() : PageChangeAnswer::Cancel;
    if (answer == PageChangeAnswer::Cancel)
        return false;
    if (answer == PageChangeAnswer::Save && m_currentPage >= 1 && m_currentPage <= count()) {
        ImagePage *stored = page(m_currentPage - 1);
        stored->picture = m_view->picture();
        stored->annotations = m_view->annotations();
    }
    m_pageChanged = false;
    return true;
}

void MultiImage::setModified(bool modified)
{
    if (modified)
        m_undoPicture = m_view->picture();
    else
        m_undoPicture = {};
    m_pageChanged = modified;
    m_documentChanged = modified;
}

void MultiImage::undo()
{
    if (m_undoPicture.empty())
        return;
    m_view->setPicture(std::move(m_undoPicture));
    m_undoPicture = {};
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
            if ((*transform.targetFormat == PixelFormat::Color16 || *transform.targetFormat == PixelFormat::Color256)
                && prompts().warnNoColorQuantization)
                prompts().warnNoColorQuantization();
        }
    }
    const auto number = [](const std::string &text) {
        const auto value = strings::toInt32(text);
        if (!value)
            throw ConvertError("'" + text + "' is not a valid integer value");
        return *value;
    };
    transform.width = number(entries.width);
    transform.height = number(entries.height);
    transform.onProgress = m_onProgress;
    // A picture held reduced (its file is larger than a picture may be) is
    // read again from its file, reduced only as far as the new size allows:
    // a large photo goes to a blog's width from a sharp source at little
    // cost.
    Image source;
    const Image &current = m_view->picture();
    if (current.reduced() && !m_fileName.empty() && !m_isMultiPage && transform.width >= 1 && transform.height >= 1
        && static_cast<uint64_t>(transform.width) * static_cast<uint64_t>(transform.height)
               <= imagecodecs::maxImagePixels())
        source = imagecodecs::readImageFile(toQtPath(m_fileName), {transform.width, transform.height});
    // The new picture is made before anything changes: a size the transform
    // refuses leaves the document as it was.
    Image result = transform.apply(source.empty() ? current : source);
    source = {};
    // The undo copy takes the current picture: moved, not copied, since the
    // view gets the result at once.
    m_undoPicture = m_view->takePicture();
    m_pageChanged = true;
    m_documentChanged = true;
    m_view->setPicture(std::move(result));
}

bool MultiImage::saveToFile(const std::string &path, bool currentOnly, bool noPrompt)
{
    const auto mayOverwrite = [&] {
        return noPrompt || !QFile::exists(toQtPath(path))
               || (prompts().confirmOverwrite && prompts().confirmOverwrite(path));
    };
    if (currentOnly || count() == 0) {
        if (extOf(path).empty()) {
            if (prompts().tellExtensionMissing)
                prompts().tellExtensionMissing();
            return false;
        }
        if (!mayOverwrite())
            return false;
        m_view->saveImage(toQtPath(path), m_tiffCompression);
    } else {
        if (!hasTiffExtension(path)) {
            if (prompts().tellMultiPageNeedsTiff)
                prompts().tellMultiPageNeedsTiff();
            return false;
        }
        if (!mayOverwrite())
            return false;
        if (m_pageChanged && m_currentPage >= 1 && m_currentPage <= count()) {
            ImagePage *stored = page(m_currentPage - 1);
            stored->picture = m_view->picture();
            stored->annotations = m_view->annotations();
            m_pageChanged = false;
        }
        std::vector<const Image *> pictures;
        for (int i = 0; i < count(); ++i)
            pictures.push_back(&page(i)->picture);
        imagecodecs::writeFileBytes(toQtPath(path), imagecodecs::encodeTiff(pictures, m_tiffCompression));
    }
    if (!currentOnly) {
        m_pageChanged = false;
        m_documentChanged = false;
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
    ++m_busyCount;
    if (prompts().beginWait)
        prompts().beginWait();
}

void MultiImage::endBusy()
{
    --m_busyCount;
    if (prompts().endWait)
        prompts().endWait();
}

// --- The check before an upload ---------------------------------------------

CheckedUpload checkUploadImage(const std::string &path)
{
    const CheckedUpload unchanged{path, false};
    try {
        const std::string ext = upperExtOf(path);
        if (strings::findIgnoringCase(rasterFileMasks(), ext) == std::string::npos)
            return unchanged;
        if (ext != ".JPG" && ext != ".JPEG" && ext != ".PNG")
            return unchanged;
        // The header is enough: nothing is decoded for pictures that are
        // narrow enough. The width is the upright one, as the picture shows.
        const int width = imagecodecs::readImageHeader(toQtPath(path)).uprightWidth();
        // Only the width counts: tall pictures fit a blog's column.
        if (width <= kRetouchWidthLimit)
            return unchanged;
        std::optional<std::string> copy = showImageRetouch(path);
        if (!copy)
            return unchanged;
        return {std::move(*copy), true};
    } catch (...) {
        // The user hears what went wrong with which file, and decides
        // whether the file goes up as it is.
        const RetouchPrompts &ask = prompts();
        if (!ask.askUploadUnchanged) {
            qCWarning(lcRetouch) << "Not uploaded, the picture cannot be checked:" << toQtPath(path);
            return {};
        }
        if (!ask.askUploadUnchanged(path, std::current_exception()))
            return {};
        return unchanged;
    }
}

std::optional<std::string> showImageRetouch(const std::string &path)
{
    const RetouchDialogs &dialogs = retouchDialogs();
    return dialogs.showImageRetouch ? dialogs.showImageRetouch(path) : std::nullopt;
}

std::optional<std::string> saveRetouchedCopy(MultiImage &document, bool accepted, const std::string &path)
{
    if (!accepted || !document.documentChanged())
        return std::nullopt;
    std::string tempName = uploadTempFileName(path);
    if (!document.saveToFile(tempName, false, false))
        return std::nullopt;
    return tempName;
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
