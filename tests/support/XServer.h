#pragma once
// An X server of the test's own (Xvfb on the display number it chooses
// itself), for the real program shown as a user sees it.
#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>

class XServer
{
public:
    XServer();
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    const QString &display() const { return m_display; }

    // The names of the top-level windows that are mapped now.
    QStringList windowNames() const;

    // The top-left corner of the first top-level window whose name starts
    // with `prefix`, from xwininfo's "WxH+X+Y" column; (-1, -1) when none.
    QPoint windowPosition(const QString &prefix) const;

private:
    QList<QByteArray> windowLines() const;

    QProcess m_server;
    QString m_display;
};
