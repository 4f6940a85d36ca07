#pragma once
// The pictures of the editor window's commands, from the system's icon theme.
#include <QColor>
#include <QIcon>
#include <QPalette>
#include <QString>

#include <vector>

// Makes sure the theme is searched where the system keeps icons, and draws
// the commands from Breeze (installed with the program) in every session.
void useIconTheme();

// The first of the "; "-separated names that the theme holds, looked up now.
QIcon themeIcon(const char *names);

// The same picture, looked up only when it is first drawn or asked about:
// most commands show only in menus. What it draws is kept in a cache file in
// the Data folder, so that later starts draw the bars without looking the
// pictures up and rendering them again. The cache is thrown away when the
// theme, its search paths or its files change.
QIcon lazyThemeIcon(const char *names);

// The font colour control's picture: a letter over a bar of the colour
// (none for an invalid colour, as for a selection of several colours),
// drawn in the palette's text colour.
QIcon colourGlyphIcon(const QColor &colour, const QPalette &palette);

// The cache file of the pictures drawn.
QString editorIconCacheFile();

// A picture that a window shows as soon as it paints: the theme's names
// ("; "-separated alternatives) and its size in pixels.
struct StartPicture
{
    const char *names;
    int size;
};

// Reads the cache file and decodes its pictures on a worker thread, for the
// window's first paint: called before the window is built, while the engine
// starts. When the file holds nothing made from the installed themes (a
// first start), the worker draws `startPictures` instead, in their normal
// mode, on platforms where Qt draws on any thread. The first picture asked
// for waits for it.
void prefetchEditorIcons(std::vector<StartPicture> startPictures = {});

// Waits until the reading ahead is done. The worker may use the icon theme:
// nothing else may use it until this has returned, the drawing of a message
// box included.
void waitForEditorIcons();
