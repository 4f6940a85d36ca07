#pragma once
// What crosses the web channel between the page's script and the editing
// component: command names as the script knows them, the state the page
// pushes, and the object the page calls.
#include "platform/editing/EditCommand.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace editing {

// The page's name of a command.
QString commandName(EditCommand command);

// What the page last pushed about the selection.
struct PushedState
{
    QHash<QString, int> status;
    bool collapsed = true;
    QString blockFormat;
    int justify = 0;
    QString fontName;
    int fontSize = 0;
    QString foreColor;
    bool foreColorIndeterminate = false;
    bool inCell = false;
    bool multiCell = false;
    bool tableSelected = false;
    bool inTableOrCaption = false;
    int tableRows = 0;
    int tableColumns = 0;
    int inputs = 0; // input events the document has seen
    bool focused = false;
    int changes = 0; // content changes, whatever made them
    bool dirty = false;
    quint64 writes = 0; // the number of the owner's last write that had run
    QString url;        // the document's
};

PushedState parseState(const QJsonObject &o);

// The page's end of the web channel. Its slots only hand the messages on.
class EditorBridge : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    std::function<void(const QString &)> onReady;
    std::function<void(const QJsonObject &)> onState;
    std::function<void(int, const QString &)> onFirstChange;

public slots:
    void documentReady(const QString &url)
    {
        if (onReady)
            onReady(url);
    }
    void pushState(const QVariantMap &state)
    {
        if (onState)
            onState(QJsonObject::fromVariantMap(state));
    }
    // The first change of a clean document, told before the state that
    // follows it; `changes` counts the document's changes, `url` is the
    // document's.
    void firstChange(int changes, const QString &url)
    {
        if (onFirstChange)
            onFirstChange(changes, url);
    }
};

} // namespace editing
