#pragma once
// Small helpers shared by the publishing dialogs.
#include "platform/Cp1252.h"

#include <QLineEdit>
#include <QString>

#include <string>

namespace publishing_ui {

// Gives a widget the name the dialog's code and tests know it by.
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A box's text as the program's text; characters the code page lacks, which
// only typing can bring in, become "?".
inline std::string boxText(const QLineEdit *box) { return cp1252::fromUnicode(box->text()); }
inline void setBoxText(QLineEdit *box, const std::string &text) { box->setText(cp1252::toUnicode(text)); }

} // namespace publishing_ui
