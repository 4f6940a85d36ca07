#pragma once
// Reaching the parts of a window as a test must, since they are its own: a
// child by its object name, a private slot by its name. A name that is not
// there fails the test at once (the exception ends the test body) instead of
// crashing on a null pointer further down.
#include <QLatin1String>
#include <QMetaObject>
#include <QObject>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

template<typename T>
T *namedChild(const QObject &parent, const char *name)
{
    T *child = parent.findChild<T *>(QLatin1String(name));
    if (!child) {
        ADD_FAILURE() << "no child named \"" << name << "\" of the expected type";
        throw std::runtime_error(std::string("missing child ") + name);
    }
    return child;
}

// Runs a slot of `object` at once, as its signal would.
template<typename... Arguments>
void invokeSlot(QObject &object, const char *slot, Arguments... arguments)
{
    if (!QMetaObject::invokeMethod(&object, slot, Qt::DirectConnection, arguments...)) {
        ADD_FAILURE() << "no slot named \"" << slot << "\" that takes these arguments";
        throw std::runtime_error(std::string("missing slot ") + slot);
    }
}
