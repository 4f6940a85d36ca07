#pragma once
// Drives a modal dialog from inside its own event loop: `drive` runs once a
// dialog of type D is the active modal widget.
#include <QApplication>
#include <QTimer>

#include <functional>

template<typename D>
void whenDialogShows(std::function<void(D &)> drive)
{
    auto *timer = new QTimer;
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [timer, drive] {
        if (auto *dialog = qobject_cast<D *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            drive(*dialog);
        }
    });
    timer->start();
}
