/*
 * Finds the shared peers folder, from PELORA_SHARED_DIR or else beside the source folder, and
 * starts the WordPress peer through its start script, reading its settings from KEY=value lines on
 * standard output. The settings live in a function-local static, so after one successful start
 * later calls return them without running the script again, while a failed start leaves ok false
 * and the next call tries again.
 */
#include "support/Peers.h"

#include <QProcess>

QString sharedDir()
{
    const QString env = qEnvironmentVariable("PELORA_SHARED_DIR");
    return env.isEmpty() ? QStringLiteral(PELORA_SOURCE_DIR "/../shared") : env;
}

WordPressPeer wordPressPeer()
{
    static WordPressPeer peer;
    if (peer.ok)
        return peer;
    QProcess p;
    p.start(sharedDir() + QStringLiteral("/peers/wordpress/start"), {});
    // Waits up to ten minutes; a timeout or a non-zero exit returns the settings with ok still
    // false.
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return peer;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq);
        // Trimming also removes a trailing CR; lines without '=' and unknown keys are skipped.
        const QString value = QString::fromUtf8(line.mid(eq + 1)).trimmed();
        if (key == "WP_URL")
            peer.url = value;
        else if (key == "WP_XMLRPC")
            peer.xmlrpc = value;
        else if (key == "WP_USER")
            peer.user = value;
        else if (key == "WP_PASSWORD")
            peer.password = value;
        else if (key == "WP_BLOG_ID")
            peer.blogId = value;
    }
    peer.ok = !peer.xmlrpc.isEmpty();
    return peer;
}
