#pragma once
// Small helpers shared by the publishing dialogs.
#include "foundation/ui/NamedWidget.h"
#include "platform/text/Cp1252.h"

#include <QLineEdit>
#include <QString>

#include <string>

namespace publishing_ui {

using foundation_ui::named;

// A box's text as the program's text: a character the code page lacks becomes
// its reference "&#N;", and such a reference shows as the character again.
inline std::string boxText(const QLineEdit *box)
{
    return cp1252::fromUnicode(box->text());
}
inline void setBoxText(QLineEdit *box, const std::string &text)
{
    box->setText(cp1252::toUnicode(text));
}

} // namespace publishing_ui
