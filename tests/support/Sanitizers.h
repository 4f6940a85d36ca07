#pragma once
// AddressSanitizer keeps freed memory resident (its quarantine) and adds
// shadow memory, so a peak taken under it says nothing about the program's
// own use: the sanitizer build checks what a call does, not its memory.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kMemoryIsMeasurable = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kMemoryIsMeasurable = false;
#else
inline constexpr bool kMemoryIsMeasurable = true;
#endif
#else
inline constexpr bool kMemoryIsMeasurable = true;
#endif
