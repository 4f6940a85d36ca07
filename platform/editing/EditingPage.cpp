#include "platform/editing/EditingPage.h"

#include <QBuffer>
#include <QFile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>

Q_LOGGING_CATEGORY(lcEditing, "pelora.editing")

namespace editing {

void DocumentSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    if (job->requestUrl() != m_url || job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto *buffer = new QBuffer(job);
    buffer->setData(m_bytes);
    buffer->open(QIODevice::ReadOnly);
    job->reply(m_contentType, buffer);
}

bool EditorPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (isMainFrame) {
        const bool ok = url == expected;
        if (!ok)
            qCInfo(lcEditing) << "refused navigation to" << url << "type" << type;
        return ok;
    }
    // Frames of a post (embedded players) may show web content.
    const QString s = url.scheme();
    return s == QLatin1String("http") || s == QLatin1String("https") || s == QLatin1String("about")
           || s == QLatin1String("data");
}

void EditorPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                          const QString &source)
{
    // Only the component's own script runs, so a message is ours to see.
    qCWarning(lcEditing).nospace() << "script " << source << ":" << line << " (" << level << "): " << message;
}

void configureSettings(QWebEngineSettings *s)
{
    using S = QWebEngineSettings;
    // Scripts in a post must never run; the component's own run in an
    // isolated world, which this setting does not touch.
    s->setAttribute(S::JavascriptEnabled, false);
    s->setAttribute(S::JavascriptCanOpenWindows, false);
    s->setAttribute(S::JavascriptCanAccessClipboard, false);
    s->setAttribute(S::JavascriptCanPaste, false);
    s->setAttribute(S::AllowWindowActivationFromJavaScript, false);
    s->setAttribute(S::PluginsEnabled, false);
    s->setAttribute(S::PdfViewerEnabled, false);
    s->setAttribute(S::LocalStorageEnabled, false);
    // Documents are local files of the component's own (HtmlEditor.cpp):
    // they reach no other local file, and the pictures and frames of a post
    // still load from the web. The remote setting also lifts the
    // cross-origin rules for scripts, which never run here. (A request
    // interceptor as a second guard was measured to slow the start-up by a
    // tenth: every request would wait for the GUI thread.)
    s->setAttribute(S::LocalContentCanAccessRemoteUrls, true);
    s->setAttribute(S::LocalContentCanAccessFileUrls, false);
    s->setAttribute(S::AllowRunningInsecureContent, false);
    s->setAttribute(S::AllowGeolocationOnInsecureOrigins, false);
    s->setUnknownUrlSchemePolicy(S::DisallowUnknownUrlSchemes);
    s->setAttribute(S::HyperlinkAuditingEnabled, false);
    s->setAttribute(S::DnsPrefetchEnabled, false);
    s->setAttribute(S::FullScreenSupportEnabled, false);
    s->setAttribute(S::ScreenCaptureEnabled, false);
    s->setAttribute(S::WebGLEnabled, false);
    s->setAttribute(S::NavigateOnDropEnabled, false);
    s->setAttribute(S::ErrorPageEnabled, false);
    s->setAttribute(S::AutoLoadIconsForPage, false);
    s->setAttribute(S::FocusOnNavigationEnabled, false);
    // Files and posts that declare no encoding are the program's code page.
    s->setDefaultTextEncoding(QStringLiteral("windows-1252"));
}

QString scriptSource()
{
    QFile channel(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QFile editor(QStringLiteral(":/pelora/editing/editor.js"));
    if (!channel.open(QIODevice::ReadOnly) || !editor.open(QIODevice::ReadOnly))
        qCCritical(lcEditing) << "the editor's scripts are missing from the resources";
    return QString::fromUtf8(channel.readAll()) + QLatin1Char('\n') + QString::fromUtf8(editor.readAll());
}

} // namespace editing
