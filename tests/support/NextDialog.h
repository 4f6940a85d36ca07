#pragma once
// Answering the next modal dialog of a test that opens it through the real
// command (a print dialog, a setup dialog), without a wait that never ends.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Runs `handler` on the next modal dialog once it shows. After 20 s without
// one the test fails and every open dialog is rejected, so nothing waits
// forever.
inline void onNextDialog(std::function<void(QDialog *)> handler)
{
    auto *timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, handler, clock] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()); d && d->isVisible()) {
            timer->deleteLater();
            timer->stop();
            handler(d);
            return;
        }
        if (clock->elapsed() > 20000) {
            timer->deleteLater();
            timer->stop();
            ADD_FAILURE() << "no dialog opened";
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<QDialog *>(top); d && d->isVisible())
                    d->reject();
        }
    });
    timer->start(10);
}
