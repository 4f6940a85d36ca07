#pragma once
// Typing as a user does, for any character. QTest::keyClicks narrows every
// character to Latin-1, so "中" would arrive as "?"; here each character
// (a surrogate pair counts as one) is one key press and release carrying its
// text, as a keyboard layout or an input method delivers it.
#include <QString>
#include <QTest>
#include <QWidget>

inline void typeText(QWidget *widget, const QString &text)
{
    for (const char32_t cp : text.toUcs4()) {
        const QString one = QString::fromUcs4(&cp, 1);
        const Qt::Key key = cp < 0x80 && QChar(cp).isLetterOrNumber()
                                ? static_cast<Qt::Key>(QChar(cp).toUpper().unicode())
                            : cp == U' ' ? Qt::Key_Space
                                         : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Press, widget, key, one, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, one, Qt::NoModifier);
    }
}

// Selects everything in the box with the keyboard, then types text over it.
inline void retypeText(QWidget *widget, const QString &text)
{
    QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(widget, Qt::Key_Delete);
    typeText(widget, text);
}
