#pragma once
// Object names for the widgets a dialog builds in code.
#include <QString>

namespace foundation_ui {

// Gives a widget the name the dialog's code and tests know it by.
template<typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace foundation_ui
