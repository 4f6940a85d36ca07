#pragma once
// Start modes of the editor role: the drop window's commands launch the
// editor with one (switch `p`), and the role reads it at its start.

inline constexpr int kStartCompose = -1;
inline constexpr int kStartBlank = -2;
