#pragma once
// Program-wide constant texts.

inline constexpr const char *crlf = "\r\n";
// A post title equal to this (ignoring case) counts as no title.
inline constexpr const char *defaultItemTitle = "New HTML Item";

// Sections of the main INI file.
inline constexpr const char *sectionEMail = "EMail";
inline constexpr const char *sectionDragDrop = "DragDrop";
inline constexpr const char *sectionEditor = "Editor";

// Folders below the executable's folder; they end with the path delimiter.
inline constexpr const char *dataFolderName = "Data/";
inline constexpr const char *dropDataFolderName = "DropData/";

inline constexpr const char *binaryPackageExt = ".pcp";
inline constexpr const char *xmlPackageExt = ".pxp";

// The executable's file name as the drop window knows it.
inline constexpr const char *exeFileName = "Pelora";
