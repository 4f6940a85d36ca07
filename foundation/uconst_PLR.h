#pragma once
// Program-wide constant texts.

inline constexpr const char *CRLF = "\r\n";
// A post title equal to this (ignoring case) counts as no title.
inline constexpr const char *DefaultItemTitle = "New HTML Item";

// Sections of the main INI file.
inline constexpr const char *SectionEMail = "EMail";
inline constexpr const char *SectionDragDrop = "DragDrop";
inline constexpr const char *SectionEditor = "Editor";

// Folders below the executable's folder; they end with the path delimiter.
inline constexpr const char *DataFolderName = "Data/";
inline constexpr const char *DropDataFolderName = "DropData/";

inline constexpr const char *BinaryPackageExt = ".pcp";
inline constexpr const char *XmlPackageExt = ".pxp";

// The executable's file name as the drop window knows it.
inline constexpr const char *ExeFileName = "Pelora";
