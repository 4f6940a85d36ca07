#pragma once
// Reaches a window's widgets, actions and models by object name, as a user
// would find them on screen rather than through the window's members.
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <memory>

// The child of `parent` (at any depth) of type T named `name`. A missing
// child ends the test at once with the name it looked for, instead of a
// null pointer dereferenced somewhere later.
template<typename T>
T *namedChild(const QObject *parent, const char *name)
{
    T *child = parent ? parent->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    if (!child) {
        std::fprintf(stderr, "FAILED: %s has no %s named \"%s\"\n",
                     parent ? parent->metaObject()->className() : "(no window)", T::staticMetaObject.className(), name);
        std::fflush(stderr);
        std::abort();
    }
    return child;
}

template<typename T>
T *namedChild(const QObject &parent, const char *name)
{
    return namedChild<T>(&parent, name);
}

template<typename T, typename W>
T *namedChild(const std::unique_ptr<W> &parent, const char *name)
{
    return namedChild<T>(parent.get(), name);
}

// Runs a slot of `object` at once, as its signal would. A slot that is not
// there (or takes other arguments) ends the test at once with its name.
template<typename... Arguments>
void invokeSlot(QObject &object, const char *slot, Arguments... arguments)
{
    if (!QMetaObject::invokeMethod(&object, slot, Qt::DirectConnection, arguments...)) {
        std::fprintf(stderr, "FAILED: %s has no slot \"%s\" that takes these arguments\n",
                     object.metaObject()->className(), slot);
        std::fflush(stderr);
        std::abort();
    }
}
