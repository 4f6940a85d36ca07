#pragma once
#include "support/ResidentMemory.h"
#include "support/Sanitizers.h"
// What a test of a network call watches in the GUI thread while the call
// runs: a window that counts its paints (a timer keeps asking for them), a
// button that must not react, and the progress box with its Cancel.
#include "platform/widgets/CallProgress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <string>

class PaintCounter : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

class CallProbe
{
public:
    // cancelAfterShownMs < 0: never press Cancel.
    explicit CallProbe(int cancelAfterShownMs = -1)
        : m_cancelAfter(cancelAfterShownMs)
    {
        window.resize(240, 120);
        button.setText(QStringLiteral("Another command"));
        button.setGeometry(10, 10, 200, 40);
        QObject::connect(&button, &QPushButton::clicked, [this] { ++otherCommands; });
        window.show();
        (void) QTest::qWaitForWindowExposed(&window);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] { window.update(); });
        QObject::connect(&m_driver, &QTimer::timeout, [this] { drive(); });
    }

    // Call just before the call starts.
    void start()
    {
        paintsAtStart = window.paints;
        m_clock.start();
        m_ticker.start(40);
        m_driver.start(20);
    }
    // Call right after it ended.
    void stop()
    {
        endedAt = m_clock.elapsed();
        m_ticker.stop();
        m_driver.stop();
    }
    int paintsDuringCall() const { return window.paints - paintsAtStart; }

    static QWidget *visibleBox()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(callprogress::kBoxName) && w->isVisible())
                return w;
        return nullptr;
    }

    PaintCounter window;
    QPushButton button{&window};
    int otherCommands = 0;
    int paintsAtStart = 0;
    qint64 shownAt = -1;     // ms after start() when the box was first seen
    qint64 cancelledAt = -1; // when Cancel was pressed
    qint64 endedAt = -1;
    bool clickedOther = false;
    std::string boxText; // what the box said when it showed (UTF-8)

private:
    void drive()
    {
        // A click on the window's button while the call runs, before the box
        // shows: it must not start anything.
        if (!clickedOther && m_clock.elapsed() > 150) {
            clickedOther = true;
            QTest::mouseClick(&button, Qt::LeftButton);
        }
        QWidget *box = visibleBox();
        if (box && shownAt < 0) {
            shownAt = m_clock.elapsed();
            if (auto *label = box->findChild<QLabel *>())
                boxText = label->text().toStdString();
        }
        if (box && m_cancelAfter >= 0 && cancelledAt < 0 && m_clock.elapsed() >= shownAt + m_cancelAfter) {
            auto *cancel = box->findChild<QPushButton *>(QLatin1String(callprogress::kCancelName));
            if (cancel) {
                cancelledAt = m_clock.elapsed();
                QTest::mouseClick(cancel, Qt::LeftButton);
            }
        }
    }

    int m_cancelAfter;
    QElapsedTimer m_clock;
    QTimer m_ticker;
    QTimer m_driver;
};
