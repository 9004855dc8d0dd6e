// Whether this build runs under AddressSanitizer (LARKSPUR_ASAN then), and its poisoning of
// memory regions, which does nothing otherwise. Under it the page memory keeps nothing for
// reuse, so that a use after free is still caught.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define LARKSPUR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LARKSPUR_ASAN 1
#endif
#endif

#ifdef LARKSPUR_ASAN
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif
