/*
 * Turns date-times into short date and 12-hour time texts, and wraps a post body in the HTML
 * skeleton.
 */
#include "store_publishing/PostText.h"

#include "foundation/Constants.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Schema.h"

#include <cstdio>

std::string shortDateText(const QDateTime &value)
{
    return value.isValid() ? value.date().toString(QStringLiteral("MM/dd/yyyy")).toStdString() : std::string();
}

std::string shortTimeText(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    const QTime t = value.time();
    // Hour 0 becomes 12 AM and hour 13 becomes 1 PM, so 13:05 gives "1:05 PM".
    const int h12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d:%02d %s", h12, t.minute(), t.hour() < 12 ? "AM" : "PM");
    return buf;
}

std::string dateTimeText(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    // Midnight counts as no time of day, so only the date shows.
    if (value.time() == QTime(0, 0))
        return shortDateText(value);
    return shortDateText(value) + " " + shortTimeText(value);
}

std::string wrapPostHtml(const std::string &body)
{
    std::string html = std::string("<HTML><HEAD></HEAD><BODY>") + crlf + body + crlf;
    // Without loaded settings the powered-by block is still added.
    if (!programSettings() || programSettings()->includePoweredBy)
        html += std::string("<DIV>&nbsp;</DIV>") + poweredByLine + crlf;
    return html + "</BODY></HTML>";
}

std::string blankPostHtml()
{
    return wrapPostHtml("<DIV>&nbsp;</DIV>");
}
