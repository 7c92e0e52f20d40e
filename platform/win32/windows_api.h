// <windows.h> as the Windows backend uses it: the wide-character API, no
// min/max macros, without the rarely used parts. Included only by the
// platform/win32 sources; nothing above the seam sees it.
#ifndef TROVANE_PLATFORM_WIN32_WINDOWS_API_H_
#define TROVANE_PLATFORM_WIN32_WINDOWS_API_H_

#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif

#include <windows.h>

#endif  // TROVANE_PLATFORM_WIN32_WINDOWS_API_H_
