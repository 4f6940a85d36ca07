#pragma once
// Driving modal windows from a test: a handler runs on the next modal
// window that opens, from the window's own event loop.
#include "store_publishing/ui/ImageResizeDialog.h"
#include "store_publishing/ui/ImageRetouchDialog.h"
#include "store_publishing/ui/UploadFileDialog.h"
#include "support/NamedChild.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The upload, retouch and resize dialogs are registered as the program
// registers them at start-up.
inline const bool kUploadDialogsRegistered = (registerUploadDialogs(), true);

// Runs `handler` once a modal window other than the one modal now is
// shown. After 20 s without one the test fails and every open dialog is
// rejected, so nothing waits forever.
inline void onNextModal(std::function<void(QWidget *)> handler)
{
    const QPointer<QWidget> current = QApplication::activeModalWidget();
    auto *timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, current, handler, clock] {
        QWidget *w = QApplication::activeModalWidget();
        if (w && w->isVisible() && w != current.data()) {
            timer->stop();
            timer->deleteLater();
            handler(w);
            return;
        }
        if (clock->elapsed() > 20000) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal window opened";
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *d = qobject_cast<QDialog *>(top); d && d->isVisible())
                    d->reject();
            }
        }
    });
    timer->start(5);
}

template<typename T>
T *asDialog(QWidget *w)
{
    T *d = qobject_cast<T *>(w);
    EXPECT_NE(d, nullptr) << "another window opened: " << (w ? w->metaObject()->className() : "none");
    return d;
}

// In the next Image Retouch dialog: one resize to `width` typed into the
// Resize dialog (the lock keeps the ratio), then `next` (which schedules
// what follows), then OK.
inline void retouchOnce(const QString &width, std::function<void()> next)
{
    onNextModal([width, next](QWidget *w) {
        auto *retouch = asDialog<ImageRetouchDialog>(w);
        if (!retouch)
            return;
        onNextModal([width](QWidget *r) {
            auto *resize = asDialog<ImageResizeDialog>(r);
            if (!resize)
                return;
            namedChild<QComboBox>(resize, "widthBox")->lineEdit()->selectAll();
            QTest::keyClicks(namedChild<QComboBox>(resize, "widthBox")->lineEdit(), width);
            QTest::mouseClick(namedChild<QPushButton>(resize, "okButton"), Qt::LeftButton);
        });
        QTest::mouseClick(namedChild<QPushButton>(retouch, "resizeButton"), Qt::LeftButton);
        next();
        QTest::mouseClick(namedChild<QPushButton>(retouch, "okButton"), Qt::LeftButton);
    });
}
