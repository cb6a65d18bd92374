// QEV_E2E_SANITIZED is defined when the tests, and so the program they run,
// are built with the address sanitizer, which reserves a large address
// space of its own.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QEV_E2E_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEV_E2E_SANITIZED 1
#endif
#endif
