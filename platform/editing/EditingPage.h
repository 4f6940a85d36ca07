#pragma once
// The page the editing component shows its documents in: the scheme handler
// that serves them, the page that refuses to navigate away, its settings and
// the component's own script.
#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineUrlSchemeHandler>

class QWebEngineSettings;
class QWebEngineUrlRequestJob;

Q_DECLARE_LOGGING_CATEGORY(lcEditing)

namespace editing {

// Serves the component's current document to the engine when it cannot be
// handed over as a file (no private folder for it): setHtml() would limit
// documents to 2 MB; a scheme handler has no such limit, but the engine
// reads its answer in small pieces, which makes a large post slow. Anything
// but the current document's address is refused.
class DocumentSchemeHandler : public QWebEngineUrlSchemeHandler
{
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    bool serves(const QByteArray &bytes, const QByteArray &contentType) const
    {
        return bytes == m_bytes && contentType == m_contentType;
    }

    void setDocument(const QUrl &url, const QByteArray &bytes, const QByteArray &contentType)
    {
        m_url = url;
        m_bytes = bytes;
        m_contentType = contentType;
    }

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    QUrl m_url;
    QByteArray m_bytes;
    QByteArray m_contentType;
};

// The main frame shows only the documents the component loads: a link, a
// form, a meta refresh or a dropped file in a post never navigates it away.
class EditorPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;
    QUrl expected;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override;
};

// Settings of the component's page: no scripts of a post, no storage, the
// program's code page for documents that declare none.
void configureSettings(QWebEngineSettings *s);
// The web channel's script and the component's own, as one source.
QString scriptSource();

} // namespace editing
