#include "platform/system/FileWrite.h"

#include "platform/text/Cp1252.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string writeFileWhole(const QString &path, std::string_view bytes, bool ownerOnly)
{
    QSaveFile file(path);
    // Unbuffered: a buffered device takes the bytes, and a flush that is cut
    // short at commit still renames the truncated file into place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return cp1252::fromUnicode(file.errorString());
    if (ownerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        const std::string reason = "its access rights cannot be restricted: " + cp1252::fromUnicode(file.errorString());
        file.cancelWriting();
        return reason;
    }
    errno = 0;
    const qint64 written = file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    if (written != static_cast<qint64>(bytes.size())) {
        // The file device may report a short write as "Unknown error"; the
        // system's own reason is in errno.
        const int error = errno;
        file.cancelWriting();
        return error != 0 ? std::string(std::strerror(error)) : cp1252::fromUnicode(file.errorString());
    }
    errno = 0;
    if (!file.commit()) {
        const int error = errno;
        const QString reason = file.errorString();
        return reason.isEmpty() || reason == QLatin1String("Unknown error")
                   ? std::string(std::strerror(error ? error : EIO))
                   : cp1252::fromUnicode(reason);
    }
    return {};
}

bool removeOthersRights(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st
    {};
    if (::stat(name.constData(), &st) != 0)
        return true;
    return (st.st_mode & 077) == 0 || ::chmod(name.constData(), st.st_mode & 0700) == 0;
}

std::string whyFileCannotBeMade(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(name.constData());
        return {};
    }
    if (errno != EEXIST)
        return std::strerror(errno);
    // There already: whether it can be written (a file of another user's).
    const int existing = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
    if (existing < 0)
        return std::strerror(errno);
    ::close(existing);
    return {};
}
