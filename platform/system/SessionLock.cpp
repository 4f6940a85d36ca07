#include "platform/system/SessionLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string systemError(int error)
{
    return std::strerror(error);
}

// A folder only this user can write: it exists as a real folder (no link),
// belongs to the user and is closed to everyone else. A folder of ours that
// is open to others is closed; one of another user is refused.
bool privateFolder(const QString &dir, SessionLockResult &result)
{
    const QByteArray path = QFile::encodeName(dir);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        result.reason = "the folder cannot be created: " + systemError(errno);
        return false;
    }
    struct stat st
    {};
    if (::lstat(path.constData(), &st) != 0) {
        result.reason = "the folder cannot be read: " + systemError(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        result.reason = "it is not a folder";
        return false;
    }
    if (st.st_uid != ::getuid()) {
        result.reason = "the folder belongs to another user";
        return false;
    }
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0) {
        result.reason = "the folder is open to other users and cannot be closed: " + systemError(errno);
        return false;
    }
    return true;
}

} // namespace

SessionLockResult acquireSessionLock(const std::string &name)
{
    SessionLockResult result;
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QDir::isAbsolutePath(dir) || !QFileInfo(dir).isDir()) {
        dir = QDir::tempPath() + QStringLiteral("/pelora-%1").arg(::getuid());
        if (!privateFolder(dir, result)) {
            result.path = QFile::encodeName(dir).toStdString();
            return result;
        }
    }
    const QString file = QStringLiteral("%1/%2-%3.lock").arg(dir, QString::fromStdString(name)).arg(::getuid());
    result.path = QFile::encodeName(file).toStdString();
    const int fd = ::open(result.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        result.reason = "the file cannot be opened: " + systemError(errno);
        return result;
    }
    struct stat st
    {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid() || !S_ISREG(st.st_mode)) {
        result.reason = "the file belongs to another user";
        ::close(fd);
        return result;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            result.state = SessionLockResult::HeldElsewhere;
        } else {
            result.reason = "the file cannot be locked: " + systemError(error);
        }
        return result;
    }
    // The descriptor stays open on purpose: the lock lives as long as the process.
    result.state = SessionLockResult::Acquired;
    return result;
}
