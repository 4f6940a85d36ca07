#pragma once
// Texts the program makes for a post: dates and times as it shows them, and
// a post's HTML around its body.
#include <QDateTime>

#include <string>

// Dates and times as the program shows them: short date "mm/dd/yyyy", time
// "h:nn ampm"; a date-time without a time of day shows the date only. An
// invalid value gives empty text.
std::string shortDateText(const QDateTime &value);
std::string shortTimeText(const QDateTime &value);
std::string dateTimeText(const QDateTime &value);

// A post's HTML around its body: the skeleton, and the powered-by block when
// the settings ask for it.
std::string wrapPostHtml(const std::string &body);
// The HTML of a new blank post.
std::string blankPostHtml();
